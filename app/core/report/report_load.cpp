// Reading one period's records for the report through the shop data layer.
#include "core/data/db.h"
#include "core/report/report.h"
#include "korvan/finder.h"

QCoro::Task<Report> Report::load(QDate from, QDate to) {
  const korvan::Filter period = Db::dateRange(QDateTime(from, QTime(0, 0)), QDateTime(to, QTime(0, 0)));
  const std::vector<korvan::SortOrder> order{korvan::SortOrder("date"),
                                             korvan::SortOrder(std::string(korvan::kKeyField))};
  // One store after the other, without a transaction: a write landing
  // between two reads may show in a later list and not in an earlier one.
  korvan::List sales = co_await Db::all(Db::sales, period, order);
  korvan::List purchases = co_await Db::all(Db::purchases, period, order);
  korvan::List expenses = co_await Db::all(Db::expenses, period, order);
  korvan::List general = co_await Db::all(Db::general, period, order);
  co_return Report(from, to, std::move(sales), std::move(purchases), std::move(expenses), std::move(general));
}
