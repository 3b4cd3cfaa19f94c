/*
 * Computes the shop's daily and monthly figures from stored records. figures() queries sales, both
 * expense stores and the variants one after another and returns plain numbers; load() stores them
 * as one unit, when the screen is made and on each live reload.
 */
#include "screens/dashboard/shop_summary.h"

#include "core/data/db.h"
#include "core/data/live_reload.h"
#include "core/data/numbers.h"
#include "core/platform/clock.h"

namespace {

double sumOf(const korvan::List& records, const char* key) {
  double sum = 0;
  for (const korvan::Value& record : records) sum += finiteNumber(record[key]).value_or(0);
  return sum;
}

}  // namespace

ShopSummaryState::ShopSummaryState(QObject* parent) : ScreenState(parent) {
  new LiveReload(this, [this] { load(); });
  load();
}

QCoro::Task<ShopSummaryState::Figures> ShopSummaryState::figures() {
  const QDate today = Clock::today();
  const QDate firstOfMonth(today.year(), today.month(), 1);
  // Runs from the 1st to today, so on 14 March it spans 1 to 14 March.
  const auto month = Db::dateRange(firstOfMonth.startOfDay(), today.startOfDay());
  const korvan::List todays = co_await Db::all(Db::sales, Db::dateRange(today.startOfDay(), today.startOfDay()));
  const korvan::List months = co_await Db::all(Db::sales, month);
  const korvan::List expenses = co_await Db::all(Db::expenses, month);
  const korvan::List general = co_await Db::all(Db::general, month);
  const double lowStock = Db::settingNumber("lowStock", 2);
  // Counts variants, not products, and the limit itself is low: with a limit of 2, a quantity of 2
  // counts and 3 does not.
  const korvan::List low = co_await Db::all(Db::variants, korvan::Filter::lessThanOrEquals("qty", lowStock));
  co_return Figures{sumOf(todays, "grandTotal"), int(todays.size()), sumOf(months, "grandTotal"),
                    sumOf(expenses, "amount") + sumOf(general, "amount"), int(low.size())};
}

void ShopSummaryState::load() {
  runLoad([] { return figures(); }, [this](Figures loaded) { figures_ = loaded; });
}
