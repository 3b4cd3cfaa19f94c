/*
 * Loads the purchase bills of a period, turns them into display rows and adds up their totals. The
 * start, a new range, a closed form and a delete all go through load(), which passes the bills to
 * take(). That replaces purchases_, rows_ and sum_ together, so a row number from the page is also
 * an index into purchases_. covered_ is set while the new-purchase form is open.
 */
#include "screens/purchases/purchases_screen.h"

#include <QPointer>

#include "core/auth/auth.h"
#include "core/data/db.h"
#include "core/data/live_reload.h"
#include "core/data/numbers.h"
#include "core/formats/plain_number.h"
#include "core/platform/clock.h"
#include "core/platform/detached.h"
#include "core/shell/ui.h"
#include "screens/purchases/purchase_text.h"
#include "screens/shell/record_variant.h"

namespace {

// A missing or unusable amount counts as 0, so one bad record cannot spoil the whole sum.
double amountOf(const korvan::Value& value) { return finiteNumber(value).value_or(0); }

QVariantMap lineRow(const korvan::Value& line) {
  return {{QStringLiteral("title"), purchaseLineTitle(line)},
          {QStringLiteral("subtitle"), plainNumber(line["qty"]) + QStringLiteral(" x ") + money(amountOf(line["rate"])) +
                                           QStringLiteral(" + GST ") + plainNumber(line["gstRate"]) + QLatin1Char('%')},
          {QStringLiteral("total"), money(amountOf(line["total"]))}};
}

QVariantMap billRow(const korvan::Value& purchase) {
  const korvan::Value items = purchase["items"];
  QVariantList lines;
  // A bill whose items are not a list still gets a row, with no lines and "0 items".
  if (items.isList()) {
    for (const korvan::Value& line : items.asList()) lines.append(lineRow(line));
  }
  return {{QStringLiteral("title"), recordText(purchase["supplierName"]) + QStringLiteral("  ") + recordText(purchase["billNo"])},
          {QStringLiteral("subtitle"), recordText(purchase["date"]) + QStringLiteral("  •  ") + QString::number(lines.size()) +
                                           QStringLiteral(" items  •  Paid ") + money(amountOf(purchase["paid"]))},
          {QStringLiteral("total"), money(amountOf(purchase["total"]))},
          {QStringLiteral("lines"), lines}};
}

}  // namespace

PurchasesScreenState::Loader PurchasesScreenState::loader = PurchasesScreenState::loadPeriod;

QCoro::Task<korvan::List> PurchasesScreenState::loadPeriod(QDate from, QDate to) {
  return Db::all(Db::purchases, Db::dateRange(from.startOfDay(), to.startOfDay()), {korvan::SortOrder("date", false)});
}

// The period starts on the first of this month: on the 17th, 1 - 17 = -16 days are added to today.
PurchasesScreenState::PurchasesScreenState(QObject* parent)
    : ScreenState(parent), from_(Clock::today().addDays(1 - Clock::today().day())), to_(Clock::today()) {
  new LiveReload(this, [this] { load(); }, [this] { return !covered_; });
  load();
}

QString PurchasesScreenState::sumText() const { return money(sum_); }

bool PurchasesScreenState::canDelete() const { return Auth::isAdmin(); }

void PurchasesScreenState::setRange(const QDate& from, const QDate& to) {
  if (!from.isValid() || !to.isValid()) return;
  from_ = from;
  to_ = to;
  // Shows the new dates at once; the old rows stay until the load hands over its bills.
  notify();
  load();
}

void PurchasesScreenState::load() {
  runLoad([from = from_, to = to_] { return loader(from, to); },
          [this](korvan::List purchases) { take(std::move(purchases)); });
}

void PurchasesScreenState::take(korvan::List purchases) {
  purchases_ = std::move(purchases);
  rows_.clear();
  rows_.reserve(qsizetype(purchases_.size()));
  sum_ = 0;
  for (const korvan::Value& purchase : purchases_) {
    rows_.append(billRow(purchase));
    sum_ += amountOf(purchase["total"]);
  }
}

void PurchasesScreenState::newPurchase() {
  if (covered_) return;
  covered_ = true;
  // The lambda captures nothing and takes what it needs as parameters, because those live in the
  // coroutine while the closure itself is gone after this call.
  runDetached(
      [](QPointer<PurchasesScreenState> self, QCoro::Task<QVariant> form) -> QCoro::Task<> {
        co_await std::move(form);
        // The page may have been destroyed while the form was open, so the guard is tested before
        // any member is touched.
        if (!self) co_return;
        self->covered_ = false;
        self->load();
      }(QPointer<PurchasesScreenState>(this), push(QStringLiteral("screens/purchases/NewPurchaseScreen.qml"))),
      "new purchase");
}

void PurchasesScreenState::remove(int row) {
  if (!canDelete() || row < 0 || row >= count()) return;
  // The purchase is copied before the question is answered, so a reload in the meantime cannot
  // make the row number point to another bill.
  runDetached(
      [](QPointer<PurchasesScreenState> self, QCoro::Task<bool> asked, korvan::Value purchase) -> QCoro::Task<> {
        const bool yes = co_await std::move(asked);
        if (!yes || !self) co_return;
        self->runAction([purchase] { return Db::deletePurchase(purchase); }, [self] { self->load(); });
      }(QPointer<PurchasesScreenState>(this),
        confirm(QStringLiteral("Delete?"), QStringLiteral("Deleting this purchase will remove these goods from stock.")),
        purchases_[std::size_t(row)]),
      "purchase delete");
}
