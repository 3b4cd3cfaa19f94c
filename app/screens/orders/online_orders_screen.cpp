/*
 * Keeps the list of online orders in step with the store and turns a new order into a bill or a
 * cancellation. Loaded orders are sorted into orders_ and shown as cards at the same positions, so
 * a card's number is also the index of its order. A tap passes through actionable(), which hands
 * out an order only while handling_ is false; a detached coroutine then reads the order again,
 * acts on it, clears the flag and reloads. These coroutines hold the screen by QPointer and test
 * it after waiting, because it may be closed meanwhile.
 */
#include "screens/orders/online_orders_screen.h"

#include <QStringList>
#include <QVariantMap>
#include <exception>
#include <utility>

#include "core/auth/auth.h"
#include "core/data/db.h"
#include "core/data/live_reload.h"
#include "core/platform/detached.h"
#include "core/shell/ui.h"
#include "screens/orders/order_bill.h"
#include "screens/orders/order_cards.h"
#include "screens/shell/record_variant.h"
#include "screens/shell/screen_callback.h"

using korvan::Value;

namespace {

// The texts are made here, outside the coroutines (g++ 12 mishandles string
// literals made inside their bodies).
QString billPage() { return QStringLiteral("screens/billing/NewSaleScreen.qml"); }
// statusText() in order_cards.cpp compares with this exact text; an order marked with another
// spelling would be listed as cancelled.
QString billedStatus() { return QStringLiteral("billed"); }
QString cancelledStatus() { return QStringLiteral("cancelled"); }
QString nothingInStockText() { return QStringLiteral("These products are no longer in stock records"); }
QString leftOutText(const QStringList& missing) {
  return QStringLiteral("Not found any more, left out: ") + missing.join(QStringLiteral(", "));
}
QString textOf(const std::exception& error) { return QString::fromUtf8(error.what()); }
QString unknownFailureText() { return QStringLiteral("Something went wrong"); }

// Works on its own copy, so the caller's order stays unmarked. The members of extra are set last
// and win over a status or stamp of the same name.
Value markedCopy(Value order, const QString& status, const Value& extra) {
  order.set("status", status.toStdString());
  order.set("doneAt", Db::nowStamp());
  order.set("doneBy", Auth::name());
  if (extra.isMap()) {
    for (const korvan::Map::Entry& entry : extra.asMap()) order.set(entry.name(), entry.value);
  }
  return order;
}

Value noExtra() { return korvan::Map(); }

// The one extra member of a billed order. The card's subtitle later shows it after "Billed".
Value invoiceOf(const QVariant& sale) { return korvan::Map{{"invoiceNo", valueFromVariant(sale)["invoiceNo"]}}; }

}  // namespace

// The role names must match the keys of orderCard(), plus "unfolded", which showCards() adds.
OnlineOrdersScreenState::OnlineOrdersScreenState(QObject* parent)
    : ScreenState(parent),
      cards_(new RowsModel({"orderId", "title", "subtitle", "isNew", "details", "lines", "actions", "unfolded"}, this)) {
  // Orders that sync brings in show by themselves.
  new LiveReload(this, [this] { load(); }, [this] { return !covered_; });
  load();
}

QString OnlineOrdersScreenState::emptyText() const {
  return Db::settingBool("storeOn", false)
             ? QStringLiteral("No online orders yet. They show here when a customer orders from the shop page.")
             : QStringLiteral("The online shop is off. Turn it on in Settings > Online shop.");
}

// ---- the list ----------------------------------------------------------------

void OnlineOrdersScreenState::load() {
  runLoad([] { return Db::all(Db::orders); }, [this](korvan::List orders) { take(std::move(orders)); });
}

void OnlineOrdersScreenState::take(korvan::List orders) {
  // Sorting comes before the cards are made: fold() and actionable() use a card's row to index
  // orders_.
  sortOrders(orders);
  orders_ = std::move(orders);
  showCards();
}

void OnlineOrdersScreenState::showCards() {
  const bool maySell = Auth::can("sale");
  QList<QVariantMap> cards;
  cards.reserve(qsizetype(orders_.size()));
  for (const Value& order : orders_) {
    QVariantMap card = orderCard(order, maySell);
    // A tap is remembered by order id, as sorting may move the card to another row. Without a tap
    // the card is unfolded while its order is new: it opens as new and folds by itself once
    // billed, but one the user has folded stays folded through later loads.
    const auto folded = folding_.find(order["id"].intOr(0));
    card.insert(QStringLiteral("unfolded"), folded != folding_.end() ? folded->second : isNewOrder(order));
    cards.append(std::move(card));
  }
  cards_->setRows(std::move(cards));
}

void OnlineOrdersScreenState::fold(int card) {
  if (card < 0 || card >= count()) return;
  // Only the one card changes, so the rows are copied, altered and set again without reading the
  // store.
  QList<QVariantMap> cards = cards_->rows();
  const bool unfolded = !cards[card].value(QStringLiteral("unfolded")).toBool();
  folding_[orders_[std::size_t(card)]["id"].intOr(0)] = unfolded;
  cards[card].insert(QStringLiteral("unfolded"), unfolded);
  cards_->setRows(std::move(cards));
}

// ---- billing and cancelling --------------------------------------------------------

Value OnlineOrdersScreenState::actionable(int card) const {
  // The bounds are tested before orders_ is indexed. A null answer makes bill() and cancel()
  // return without touching handling_.
  if (handling_ || card < 0 || card >= count() || !Auth::can("sale")) return {};
  const Value& order = orders_[std::size_t(card)];
  return isNewOrder(order) ? order : Value();
}

void OnlineOrdersScreenState::handled() {
  handling_ = false;
  load();
}

void OnlineOrdersScreenState::bill(int card) {
  const Value order = actionable(card);
  if (order.isNull()) return;
  // Set before the coroutine starts, so a second tap already finds it. From here billOrder() has
  // to clear it on each path where the screen still exists.
  handling_ = true;
  runDetached(billOrder(QPointer<OnlineOrdersScreenState>(this), order), "online order bill");
}

void OnlineOrdersScreenState::cancel(int card) {
  const Value order = actionable(card);
  if (order.isNull()) return;
  handling_ = true;
  const QString question = QStringLiteral("W-") + QString::number(order["id"].intOr(0)) + QStringLiteral(" of ") +
                           recordText(order["name"]) + QStringLiteral(" will be marked cancelled.");
  // The question is asked here and its pending answer handed to the coroutine, which owns the task
  // and waits for it.
  runDetached(cancelOrder(QPointer<OnlineOrdersScreenState>(this), order,
                          confirm(QStringLiteral("Cancel this order?"), question)),
              "online order cancel");
}

QCoro::Task<Value> OnlineOrdersScreenState::stillNew(std::int64_t id) {
  Value current = co_await Db::get(Db::orders, id);
  co_return isNewOrder(current) ? current : Value();
}

QCoro::Task<QString> OnlineOrdersScreenState::mark(Value order, QString status, Value extra) {
  // The marked record is a named local, so it lives in the coroutine's frame until the save ends.
  const Value marked = markedCopy(std::move(order), status, extra);
  QString failure;
  try {
    co_await Db::save(Db::orders, marked);
  } catch (const std::exception& error) {
    // A korvan::WriteError, too: the status stands in memory, and the
    // person learns that the file lacks it for now.
    failure = textOf(error);
  }
  co_return failure;
}

void OnlineOrdersScreenState::marked(QPointer<OnlineOrdersScreenState> self, const QString& failure) {
  // The failure is passed on even when the screen is gone; only the reload needs it.
  if (!failure.isEmpty()) ::toast(self, failure);
  if (self) self->load();
}

ScreenCallback OnlineOrdersScreenState::markBilled(QPointer<OnlineOrdersScreenState> self, const Value& order) {
  // Screen pointer and order are captured by value, since the callback runs long after this
  // function has returned. The inner lambda captures nothing and takes all it needs as parameters:
  // those are kept in the coroutine's frame, while captures would die with the lambda at the end
  // of the statement.
  return ScreenCallback([self, order](const QVariant& sale) {
    runDetached(
        [](QPointer<OnlineOrdersScreenState> screen, Value billed, Value extra) -> QCoro::Task<> {
          const QString failure = co_await mark(std::move(billed), billedStatus(), std::move(extra));
          marked(screen, failure);
        }(self, order, invoiceOf(sale)),
        "online order billed");
  });
}

QVariantMap OnlineOrdersScreenState::billProperties(QPointer<OnlineOrdersScreenState> self, const Value& order,
                                                    const QVariantList& lines) {
  return {{QStringLiteral("startLines"), lines},
          {QStringLiteral("customerName"), recordText(order["name"])},
          {QStringLiteral("customerPhone"), recordText(order["phone"])},
          {QStringLiteral("onSaved"), markBilled(std::move(self), order).toVariant()}};
}

QCoro::Task<> OnlineOrdersScreenState::billOrder(QPointer<OnlineOrdersScreenState> self, Value order) {
  QString failure;
  try {
    const korvan::List variants = co_await Db::variantsWithProduct();
    const Value current = co_await stillNew(order["id"].intOr(0));
    // Tested once after both reads, before the first use of self; the reads themselves are static
    // and need no screen.
    if (!self) co_return;
    if (current.isNull()) {
      self->handled();
      co_return;
    }
    const OrderBill bill = orderBill(current, variants);
    if (bill.lines.isEmpty()) {
      // No bill screen opens, so the flag is released here and the order stays new and can be
      // tried again.
      self->handling_ = false;
      self->toast(nothingInStockText());
      co_return;
    }
    if (!bill.missing.isEmpty()) self->toast(leftOutText(bill.missing));
    // Set before the push, so the live reload's condition is already false when the bill screen
    // comes up.
    self->covered_ = true;
    QCoro::Task<QVariant> shown = self->push(billPage(), billProperties(self, current, bill.lines));
    co_await std::move(shown);
    if (!self) co_return;
    self->covered_ = false;
    // The reload also picks up what sync changed while the list was covered.
    self->handled();
    co_return;
  } catch (const std::exception& error) {
    failure = textOf(error);
  } catch (...) {
    failure = unknownFailureText();
  }
  if (!self) co_return;
  // The failure may come from the push, after covered_ was set; left true, it would keep the
  // condition for live reloads false.
  self->covered_ = false;
  self->toast(failure);
  self->handled();
}

QCoro::Task<> OnlineOrdersScreenState::cancelOrder(QPointer<OnlineOrdersScreenState> self, Value order,
                                                   QCoro::Task<bool> asked) {
  QString failure;
  try {
    const bool yes = co_await std::move(asked);
    if (yes) {
      const Value current = co_await stillNew(order["id"].intOr(0));
      // An order handled elsewhere meanwhile is not written. The failure then stays empty and the
      // reload below shows its present status.
      if (!current.isNull()) failure = co_await mark(current, cancelledStatus(), noExtra());
    }
  } catch (const std::exception& error) {
    failure = textOf(error);
  } catch (...) {
    failure = unknownFailureText();
  }
  marked(self, failure);
  // Reached after Yes, No and a failure alike, so the next order can be handled.
  if (self) self->handling_ = false;
}
