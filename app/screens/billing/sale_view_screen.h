#pragma once

#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include "screens/shell/screen_state.h"

// The bill view of a saved bill (for now its title only).
class SaleViewScreenState : public ScreenState {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QVariantMap sale READ sale WRITE setSale NOTIFY changed)
  Q_PROPERTY(QString title READ title NOTIFY changed)

 public:
  using ScreenState::ScreenState;

  QVariantMap sale() const { return sale_; }
  void setSale(const QVariantMap& sale);
  QString title() const { return QStringLiteral("Bill ") + sale_.value(QStringLiteral("invoiceNo")).toString(); }

 private:
  QVariantMap sale_;
};
