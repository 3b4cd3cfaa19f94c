#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/data/db.h"
#include "core/report/report.h"
#include "support/db_fixture.h"

namespace {

using korvan::List;
using korvan::Map;
using korvan::StoreRef;
using korvan::Value;

class ReportLoad : public DbFixture {
 protected:
  // Saves one record per date, in the order given, and gives their ids.
  static std::vector<std::int64_t> saveDated(const StoreRef& store, std::initializer_list<Value> dates) {
    std::vector<std::int64_t> ids;
    for (const Value& date : dates) ids.push_back(run(Db::save(store, Map{{"date", date}, {"amount", 1.5}})));
    return ids;
  }
  // "date" and "id" of each record, for comparing orders.
  static std::vector<std::string> seen(const List& records) {
    std::vector<std::string> out;
    for (const Value& record : records) out.push_back(record["date"].textOr("?") + "#" + record["id"].toString());
    return out;
  }
  static std::string tag(const char* date, std::int64_t id) { return std::string(date) + "#" + std::to_string(id); }
};

TEST_F(ReportLoad, ReadsEachStoreForThePeriodByDateThenKey) {
  const QDate from(2026, 12, 1);
  const QDate to(2026, 12, 20);
  const auto sales = saveDated(Db::sales, {"2026-12-20", "2026-11-30", "2026-12-01", "2026-12-21", "2026-12-05",
                                           "2026-12-01", Value()});
  // Written later under keys out of order: the key decides among equal dates.
  run(Db::save(Db::sales, Map{{"id", 900}, {"date", "2026-12-05"}}));
  run(Db::save(Db::sales, Map{{"id", 800}, {"date", "2026-12-05"}}));
  const auto purchases = saveDated(Db::purchases, {"2026-12-10", "2026-12-02"});
  const auto expenses = saveDated(Db::expenses, {"2026-12-21", "2026-12-20"});
  saveDated(Db::general, {"2026-11-01"});

  const Report report = run(Report::load(from, to));
  EXPECT_EQ(report.from(), from);
  EXPECT_EQ(report.to(), to);
  EXPECT_EQ(seen(report.sales()), (std::vector<std::string>{tag("2026-12-01", sales[2]), tag("2026-12-01", sales[5]),
                                                            tag("2026-12-05", sales[4]), tag("2026-12-05", 800),
                                                            tag("2026-12-05", 900), tag("2026-12-20", sales[0])}));
  EXPECT_EQ(seen(report.purchases()),
            (std::vector<std::string>{tag("2026-12-02", purchases[1]), tag("2026-12-10", purchases[0])}));
  EXPECT_EQ(seen(report.expenses()), std::vector<std::string>{tag("2026-12-20", expenses[1])});
  EXPECT_TRUE(report.general().empty());
  EXPECT_EQ(report.bills(), 6);
  EXPECT_EQ(report.expense(), 1.5);

  // One day: the first and the last day are the same.
  EXPECT_EQ(run(Report::load(from, from)).bills(), 2);
  // Records loaded are copies: the report keeps them as they were read.
  run(Db::save(Db::sales, Map{{"date", "2026-12-03"}}));
  EXPECT_EQ(report.bills(), 6);
  EXPECT_EQ(run(Report::load(from, to)).bills(), 7);
}

}  // namespace
