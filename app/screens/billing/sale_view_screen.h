#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include "korvan/value.h"
#include "screens/shell/screen_state.h"

// One saved bill shown as its invoice PDF. It keeps its own changeable copy
// of the bill, never reading the database again: the e-way screen's details
// come back into that copy, so a second visit there finds them.
class SaleViewScreenState : public ScreenState {
  Q_OBJECT
  QML_ELEMENT
  // The bill as opened: a record carrier (screens/shell/record_variant.h) or a map.
  Q_PROPERTY(QVariant sale READ sale WRITE setSale NOTIFY changed)
  Q_PROPERTY(QString title READ title NOTIFY changed)
  Q_PROPERTY(QString fileName READ fileName NOTIFY changed)
  Q_PROPERTY(QByteArray pdf READ pdf NOTIFY changed)
  Q_PROPERTY(QString buildError READ buildError NOTIFY changed)
  Q_PROPERTY(bool canDelete READ canDelete CONSTANT)

 public:
  using ScreenState::ScreenState;

  QVariant sale() const;
  void setSale(const QVariant& sale);
  const korvan::Value& record() const { return sale_; }
  QString title() const;
  QString fileName() const { return fileNameFor(sale_); }
  QByteArray pdf() const { return pdf_; }
  QString buildError() const { return buildError_; }
  bool canDelete() const;

  // "Bill_" + invoiceNo + ".pdf", every character but ASCII letters, digits,
  // "_", "." and "-" made "_".
  static QString fileNameFor(const korvan::Value& sale);

  // The back arrow.
  Q_INVOKABLE void back() { close(); }
  // The lorry: the e-way screen with this bill; its saved details join the copy.
  Q_INVOKABLE void openEway();
  // The bin: asks, then deletes the bill (stock back, to the recycle bin) and closes.
  Q_INVOKABLE void deleteBill();

 protected:
  void showFailure(const QString& text) override { toast(text); }

 private:
  void build();

  korvan::Value sale_;
  QByteArray pdf_;
  QString buildError_;
};
