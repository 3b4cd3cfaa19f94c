// The shop summary's figures on a shop database in memory, the clock fixed.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickView>
#include <functional>

#include "core/data/db.h"
#include "core/data/db_tick.h"
#include "core/platform/clock.h"
#include "screens/dashboard/shop_summary.h"
#include "support/db_fixture.h"

namespace {

// Seeds an in-memory shop database with bills, spendings and variants, then checks the dashboard's
// totals for today, for the month so far and for low stock. A test pins the clock first, because
// the bounds of the day and the month follow from it, then writes records through put and reads
// figures() directly or watches a live panel. The panel works asynchronously, so waitUntil keeps
// the event loop running while it polls, and gives up with false after about 3 seconds.
bool waitUntil(const std::function<bool()>& done) {
  QElapsedTimer timer;
  timer.start();
  while (!done()) {
    if (timer.elapsed() > 3000) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return true;
}

using korvan::Map;
using korvan::Value;

class ShopSummary : public DbFixture {
 protected:
  // No key is passed, so each call adds a record of its own; two bills with the same date both
  // stay and both count.
  static void put(const korvan::StoreRef& store, Value record) {
    inTxn([store, record](korvan::Transaction& txn) -> QCoro::Task<int> {
      co_await Db::put(txn, store, std::nullopt, record);
      co_return 0;
    });
  }
  static void bill(QDate day, double total) {
    put(Db::sales, Map{{"date", Db::dayKey(day)}, {"grandTotal", total}});
  }
  static void spent(const korvan::StoreRef& store, QDate day, double amount) {
    put(store, Map{{"date", Db::dayKey(day)}, {"amount", amount}});
  }
  static void today(QDate day) {
    // The function given to the clock is kept after this call returns, so the day is captured by
    // value.
    Clock::set([day] { return QDateTime(day, QTime(18, 30)); });
  }
};

TEST_F(ShopSummary, TodayAndTheMonthToDate) {
  today(QDate(2026, 12, 15));
  bill(QDate(2026, 12, 15), 1050);
  bill(QDate(2026, 12, 15), 200);
  bill(QDate(2026, 12, 14), 300);   // yesterday: the month, not today
  bill(QDate(2026, 11, 30), 999);   // last month
  bill(QDate(2026, 12, 16), 5000);  // tomorrow
  put(Db::sales, Map{{"date", Db::dayKey(QDate(2026, 12, 15))}});  // no total counts 0
  spent(Db::expenses, QDate(2026, 12, 1), 400);
  spent(Db::general, QDate(2026, 12, 10), 35.5);
  spent(Db::expenses, QDate(2026, 11, 30), 800);
  const ShopSummaryState::Figures figures = run(ShopSummaryState::figures());
  // 1050 + 200; the bill without a total adds nothing here but still makes the count of bills 3.
  EXPECT_DOUBLE_EQ(figures.todaySale, 1250);
  EXPECT_EQ(figures.todayBills, 3);
  // Today's 1250 plus yesterday's 300. The bills of 30 November and 16 December lie on either side
  // of the range.
  EXPECT_DOUBLE_EQ(figures.monthSale, 1550);
  // Both spending stores are summed: 400 from the expenses and 35.5 from the general purchases.
  EXPECT_DOUBLE_EQ(figures.monthExp, 435.5);
}

TEST_F(ShopSummary, OnTheFirstOfTheMonthTheMonthIsToday) {
  today(QDate(2026, 12, 1));
  bill(QDate(2026, 12, 1), 700);
  bill(QDate(2026, 11, 30), 300);  // yesterday, last month
  const ShopSummaryState::Figures figures = run(ShopSummaryState::figures());
  EXPECT_DOUBLE_EQ(figures.todaySale, 700);
  EXPECT_DOUBLE_EQ(figures.monthSale, 700);
}

TEST_F(ShopSummary, LowStockCountsVariantsAtOrBelowTheSetting) {
  today(QDate(2026, 12, 15));
  // With the setting at 2, the quantities 2, 0 and -1 count; 2.5 and 3 join them once the setting
  // is 3. A negative stock counts as low.
  for (const double qty : {2.0, 0.0, -1.0, 3.0, 2.5}) put(Db::variants, Map{{"productId", 1}, {"qty", qty}});
  EXPECT_EQ(run(ShopSummaryState::figures()).lowStock, 3);  // the default of 2
  run(Db::saveSettings(Value(Map{{"lowStock", 3}})));
  EXPECT_EQ(run(ShopSummaryState::figures()).lowStock, 5);
}

TEST_F(ShopSummary, ThePanelLoadsAndFollowsRemoteChanges) {
  today(QDate(2026, 12, 15));
  bill(QDate(2026, 12, 15), 100);
  // Nothing asks the panel to load: constructing it is enough, and loaded() turns true later, from
  // the event loop.
  ShopSummaryState panel;
  ASSERT_TRUE(waitUntil([&] { return panel.loaded(); }));
  EXPECT_DOUBLE_EQ(panel.todaySale(), 100);
  bill(QDate(2026, 12, 15), 50);
  // The bump stands for changes arriving by sync. The reload runs in the background, so the new
  // sum, 100 + 50, is polled for.
  Db::tick().bump();
  EXPECT_TRUE(waitUntil([&] { return panel.todaySale() == 150; }));
  EXPECT_EQ(panel.todayBills(), 2);
}

// The panel drawn as the settings screen shows it, under Xvfb.
TEST_F(ShopSummary, Screenshot) {
  const QString folder = qEnvironmentVariable("ZARNIK_SCREENSHOTS");
  if (folder.isEmpty()) GTEST_SKIP() << "no folder for screenshots";
  today(QDate(2026, 12, 15));
  for (const double total : {1250.0, 899.0, 4520.5}) bill(QDate(2026, 12, 15), total);
  bill(QDate(2026, 12, 3), 128400);
  spent(Db::expenses, QDate(2026, 12, 2), 18250);
  spent(Db::general, QDate(2026, 12, 9), 3100);
  for (const double qty : {1.0, 0.0, 12.0}) put(Db::variants, Map{{"productId", 1}, {"qty", qty}});
  // The style has to be chosen before any QML that uses the controls is loaded; afterwards it
  // would have no effect.
  QQuickStyle::setStyle(QStringLiteral("Material"));
  QQuickView view;
  view.engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
  view.setColor(QColor(0xF4F8EC));
  view.setResizeMode(QQuickView::SizeRootObjectToView);
  view.resize(420, 300);
  view.setSource(QUrl(QStringLiteral("qrc:/qt/qml/Zarnik/App/screens/dashboard/ShopSummary.qml")));
  ASSERT_EQ(view.status(), QQuickView::Ready);
  view.show();
  QElapsedTimer counting;
  counting.start();
  // This condition comes true at 1800 ms, below waitUntil's own limit, so the call is a pause in
  // which animations go on running.
  waitUntil([&] { return counting.elapsed() > 1800; });  // the figures count up
  EXPECT_GT(view.rootObject()->implicitHeight(), 120) << "the figures replaced the blank";
  // Saving a picture does not create folders, so the whole path is made first.
  QDir().mkpath(folder);
  EXPECT_TRUE(view.grabWindow().save(folder + QStringLiteral("/shop-summary.png")));
}

}  // namespace
