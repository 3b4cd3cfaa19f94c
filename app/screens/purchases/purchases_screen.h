#pragma once

#include <QDate>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <functional>

#include <qcoro/qcorotask.h>

#include "korvan/value.h"
#include "screens/shell/screen_state.h"

// The purchase bills of a period (this month at first), newest first; admins
// may delete one, which takes its goods out of stock again.
class PurchasesScreenState : public ScreenState {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QDate from READ from NOTIFY changed)
  Q_PROPERTY(QDate to READ to NOTIFY changed)
  // Each row {title, subtitle, total, lines: [{title, subtitle, total}]}.
  Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
  Q_PROPERTY(int count READ count NOTIFY changed)
  Q_PROPERTY(QString countText READ countText NOTIFY changed)
  Q_PROPERTY(QString sumText READ sumText NOTIFY changed)
  Q_PROPERTY(bool canDelete READ canDelete NOTIFY changed)

 public:
  explicit PurchasesScreenState(QObject* parent = nullptr);

  QDate from() const { return from_; }
  QDate to() const { return to_; }
  QVariantList rows() const { return rows_; }
  int count() const { return int(purchases_.size()); }
  QString countText() const { return QString::number(count()) + QStringLiteral(" purchase bills"); }
  QString sumText() const;
  bool canDelete() const;

  Q_INVOKABLE void setRange(const QDate& from, const QDate& to);
  // "New purchase": the form; the list is loaded again when it closes.
  Q_INVOKABLE void newPurchase();
  // An admin's delete of a row, after asking.
  Q_INVOKABLE void remove(int row);

  // How the purchases of a period are read; tests wrap it to delay one load.
  using Loader = std::function<QCoro::Task<korvan::List>(QDate from, QDate to)>;
  static Loader loader;
  static QCoro::Task<korvan::List> loadPeriod(QDate from, QDate to);

 protected:
  void showFailure(const QString& text) override { toast(text); }

 private:
  void load();
  void take(korvan::List purchases);

  QDate from_;
  QDate to_;
  korvan::List purchases_;
  QVariantList rows_;
  double sum_ = 0;
  bool covered_ = false;  // the form lies over the list
};
