/*
 * Exposes one Figures value through read-only properties that share the changed signal. load()
 * swaps in a whole new Figures, so the properties never mix the results of two loads.
 */
#pragma once

#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include "screens/shell/screen_state.h"

// The day's and the month's figures: sales, bills, expenses and low stock.
class ShopSummaryState : public ScreenState {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(double todaySale READ todaySale NOTIFY changed)
  Q_PROPERTY(int todayBills READ todayBills NOTIFY changed)
  Q_PROPERTY(double monthSale READ monthSale NOTIFY changed)
  Q_PROPERTY(double monthExp READ monthExp NOTIFY changed)
  Q_PROPERTY(int lowStock READ lowStock NOTIFY changed)

 public:
  // The zeros are what the properties read until the first load has finished.
  struct Figures {
    double todaySale = 0;
    int todayBills = 0;
    double monthSale = 0;
    double monthExp = 0;
    int lowStock = 0;
  };

  explicit ShopSummaryState(QObject* parent = nullptr);

  // Static, so the waiting coroutine holds no pointer to the screen.
  static QCoro::Task<Figures> figures();

  double todaySale() const { return figures_.todaySale; }
  int todayBills() const { return figures_.todayBills; }
  double monthSale() const { return figures_.monthSale; }
  double monthExp() const { return figures_.monthExp; }
  int lowStock() const { return figures_.lowStock; }

 private:
  void load();

  Figures figures_;
};
