#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <optional>

#include "korvan/value.h"
#include "screens/shell/screen_state.h"

// The state of the e-way bill form of one sale bill: the consignee, the
// distance and the transport, checked with Eway::check, kept in the stored
// bill, then saved as the portal's JSON file or workbook. The page closes
// with `result`: the sale it was opened with, its "eway" the one stored.
class EwayScreenState : public ScreenState {
  Q_OBJECT
  QML_ELEMENT
  // The bill view's copy of the sale record (a map with its "id").
  Q_PROPERTY(QVariant sale READ sale WRITE setSale NOTIFY changed)
  Q_PROPERTY(QVariant result READ result NOTIFY changed)
  Q_PROPERTY(QString title READ title NOTIFY changed)
  Q_PROPERTY(QString valueNote READ valueNote NOTIFY changed)
  Q_PROPERTY(QString portalNote READ portalNote CONSTANT)
  // The shop block in four lines: name, GSTIN, address, place and PIN code.
  Q_PROPERTY(QStringList shopLines READ shopLines NOTIFY changed)
  // The twelve texts of the form by key.
  Q_PROPERTY(QVariantMap texts READ texts NOTIFY changed)
  // "Gujarat - 24" per state of the table, and the chosen one's index (-1: none).
  Q_PROPERTY(QStringList stateNames READ stateNames CONSTANT)
  Q_PROPERTY(int stateIndex READ stateIndex NOTIFY changed)
  Q_PROPERTY(QStringList modeNames READ modeNames CONSTANT)
  // 1 road, 2 rail, 3 air, 4 ship.
  Q_PROPERTY(int mode READ mode NOTIFY changed)
  Q_PROPERTY(bool road READ road NOTIFY changed)
  Q_PROPERTY(QString transDocNoLabel READ transDocNoLabel NOTIFY changed)
  // The messages of the last save attempt.
  Q_PROPERTY(QStringList problems READ problems NOTIFY changed)
  // The date picker's limits as day keys: 1 January of last year to today
  // (the day it opens on).
  Q_PROPERTY(QString firstPickable READ firstPickable CONSTANT)
  Q_PROPERTY(QString lastPickable READ lastPickable CONSTANT)

 public:
  using ScreenState::ScreenState;

  // The host name shown in the hint of where to upload the file.
  static constexpr const char* portalHost = "ewaybillgst.gov.in";

  QVariant sale() const { return saleVariant_; }
  void setSale(const QVariant& sale);
  QVariant result() const { return result_; }
  QString title() const;
  QString valueNote() const;
  QString portalNote() const;
  QStringList shopLines() const;
  QVariantMap texts() const { return texts_; }
  QStringList stateNames() const;
  int stateIndex() const;
  QStringList modeNames() const;
  int mode() const { return mode_; }
  bool road() const { return mode_ == 1; }
  QString transDocNoLabel() const;
  QStringList problems() const { return problems_; }
  QString firstPickable() const;
  QString lastPickable() const;

  Q_INVOKABLE void setText(const QString& key, const QString& text);
  Q_INVOKABLE void chooseState(int index);
  Q_INVOKABLE void chooseMode(int mode);
  // A day key picked for the transport document date: the field gets it as dd/mm/yyyy.
  Q_INVOKABLE void pickDate(const QString& dayKey);
  // Checks, stores the form in the bill, then saves the workbook (true) or the JSON file.
  Q_INVOKABLE void save(bool excel);
  Q_INVOKABLE void back() { close(result_); }

  // The twelve text keys of the "eway" map, in its order.
  static const QStringList& textKeys();

 protected:
  void showFailure(const QString& text) override { toast(text); }

 private:
  void startForm();
  korvan::Value formMap() const;
  void stored(const korvan::Value& storedSale, const korvan::Value& form, bool excel);

  QVariant saleVariant_;
  korvan::Value sale_;
  korvan::Value saved_;
  QVariantMap texts_;
  std::optional<std::int64_t> state_;
  int mode_ = 1;
  QStringList problems_;
  QVariant result_;
};
