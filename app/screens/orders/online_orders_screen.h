#pragma once

#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <cstdint>
#include <unordered_map>

#include <qcoro/qcorotask.h>

#include "korvan/value.h"
#include "screens/components/rows_model.h"
#include "screens/shell/screen_callback.h"
#include "screens/shell/screen_state.h"

// The orders customers placed on the shop's web page, which sync brings in:
// new ones first, newest first. A new order is turned into a bill through
// the new bill screen, or cancelled.
//
// Only one order is handled at a time: while a bill is being prepared, its
// bill screen is open or a cancel is asked and written, "Make bill" and
// "Cancel order" do nothing (a second tap would bill the order twice). Before
// the bill screen opens and after a Yes to cancelling, the order is read
// again: sync may have brought it billed or cancelled by another device.
class OnlineOrdersScreenState : public ScreenState {
  Q_OBJECT
  QML_ELEMENT
  // The cards (order_cards.h) plus "unfolded".
  Q_PROPERTY(RowsModel* cards READ cards CONSTANT)
  Q_PROPERTY(int count READ count NOTIFY changed)
  // The text of an empty list, by whether the online shop is on.
  Q_PROPERTY(QString emptyText READ emptyText NOTIFY changed)

 public:
  explicit OnlineOrdersScreenState(QObject* parent = nullptr);

  RowsModel* cards() const { return cards_; }
  int count() const { return cards_->count(); }
  QString emptyText() const;

  // A tap on a card's head folds or unfolds it.
  Q_INVOKABLE void fold(int card);
  Q_INVOKABLE void bill(int card);
  Q_INVOKABLE void cancel(int card);

  // Marks the order with status, "doneAt" now and "doneBy" the user, then
  // the members of extra over them, and saves it. Gives the failure's text, or
  // the empty text. Not bound to a screen: a bill saved after its opener
  // closed must still mark its order billed.
  static QCoro::Task<QString> mark(korvan::Value order, QString status, korvan::Value extra);

 protected:
  void showFailure(const QString& text) override { toast(text); }

 private:
  void load();
  void take(korvan::List orders);
  void showCards();
  // The order of a card, still new and ready to be handled here; null otherwise.
  korvan::Value actionable(int card) const;
  void handled();

  static QCoro::Task<> billOrder(QPointer<OnlineOrdersScreenState> self, korvan::Value order);
  static QCoro::Task<> cancelOrder(QPointer<OnlineOrdersScreenState> self, korvan::Value order, QCoro::Task<bool> asked);
  // The order as stored now, when it is still new; null when it is gone or
  // was handled meanwhile (the list then shows it as it stands).
  static QCoro::Task<korvan::Value> stillNew(std::int64_t id);
  // A marking's failure is shown, and the list shows the order as it stands.
  static void marked(QPointer<OnlineOrdersScreenState> self, const QString& failure);
  // What the bill screen is opened with; its on-saved callback marks the
  // order billed with the saved bill's number.
  static QVariantMap billProperties(QPointer<OnlineOrdersScreenState> self, const korvan::Value& order,
                                    const QVariantList& lines);
  static ScreenCallback markBilled(QPointer<OnlineOrdersScreenState> self, const korvan::Value& order);

  RowsModel* cards_;
  korvan::List orders_;
  std::unordered_map<std::int64_t, bool> folding_;  // cards folded or unfolded by a tap, by order id
  bool handling_ = false;
  bool covered_ = false;  // the bill screen lies over the list
};
