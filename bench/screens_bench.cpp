// Time from opening a list screen to the first frame that shows its rows:
// the expenses screen over a year of 3,000 expenses and the recycle bin with
// 1,000 entries, each beside the same screen over an empty store, in one run.
// Goal: within 300 ms each. The data layer's read alone is timed beside each.
// Run under a display (xvfb-run) for real frames.
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQuickItem>
#include <QSignalSpy>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "core/data/db.h"
#include "core/platform/clock.h"
#include "core/shell/ui.h"
#include "korvan/testing/run_task.h"
#include "korvan/value.h"
#include "support/gui_driver.h"
#include "figures.h"

namespace {

using korvan::List;
using korvan::Map;
using korvan::Value;

const QDateTime benchNow(QDate(2026, 12, 31), QTime(18, 0));
constexpr int kRuns = 5;

void clear(const korvan::StoreRef& store) {
  korvan::testing::run(Db::db->transaction([store](korvan::Transaction& txn) -> QCoro::Task<int> {
    for (const Value& record : co_await Db::all(store)) co_await store.record(record["id"]).del(txn);
    co_return 0;
  }));
}

// A year of expenses, about 8 a day, with the shapes the screen shows.
void storeExpenses(int count) {
  const char* categories[] = {"Rent", "Electricity", "Salary", "Tea & Snacks", "Transport", "Repair"};
  const char* modes[] = {"Cash", "UPI", "Card", "Bank"};
  korvan::testing::run(Db::db->transaction([&](korvan::Transaction& txn) -> QCoro::Task<int> {
    for (int i = 0; i < count; ++i) {
      const QDate day = QDate(2026, 1, 1).addDays(i * 365 / count);
      Value entry = Map{{"date", Db::dayKey(day)}, {"amount", 50.0 + (i % 97) * 12.5}, {"mode", modes[i % 4]},
                        {"note", i % 3 ? "for the shop" : ""}, {"category", categories[i % 6]},
                        {"createdBy", "asha"}};
      co_await Db::put(txn, Db::expenses, std::nullopt, std::move(entry));
    }
    co_return 0;
  }));
}

void storeBin(int count) {
  korvan::testing::run(Db::db->transaction([&](korvan::Transaction& txn) -> QCoro::Task<int> {
    for (int i = 0; i < count; ++i) {
      const Value record = Map{{"date", "2026-12-01"}, {"amount", 100.0 + i}, {"category", "Rent"}};
      List items;
      items.push_back(Db::binItem("expenses", 10'000 + i, record));
      Value entry = Db::binEntry("expenses", Db::binLabel("expenses", record, 0), Db::stamp(benchNow.addSecs(-60 * i)),
                                 i % 2 ? "Asha" : "", std::move(items));
      co_await Db::put(txn, Db::trash, std::nullopt, std::move(entry));
    }
    co_return 0;
  }));
}

// Whether the screen of that object name has taken its first load.
bool loaded(gui::AppWindow& app, const QString& screen) {
  const std::vector<QQuickItem*> screens = gui::all(app.root(), screen);
  if (screens.size() != 1) return false;
  const QObject* state = screens.front()->property("screenState").value<QObject*>();
  return state && state->property("loaded").toBool();
}

// Opens page and gives the milliseconds until the frame after its screen has
// loaded and its list holds `rows` rows (the page may still be sliding in);
// then closes it again.
double openAndDraw(gui::AppWindow& app, const QString& page, const QString& screen, const QString& list, int rows,
                   const QVariantMap& properties = {}) {
  QSignalSpy frames(&app.window(), &QQuickWindow::frameSwapped);
  QElapsedTimer timer;
  timer.start();
  auto opened = push(nullptr, page, properties);
  // An empty list is hidden behind its empty-state message, so found visible or not.
  gui::waitFor(
      [&] {
        const std::vector<QQuickItem*> lists = gui::all(app.root(), list);
        return loaded(app, screen) && lists.size() == 1 && lists.front()->property("count").toInt() == rows;
      },
      10'000);
  frames.clear();
  frames.wait(2000);
  const double milliseconds = static_cast<double>(timer.nsecsElapsed()) / 1e6;
  logOutToLogin();
  gui::waitFor([&] { return app.settled() && app.depth() == 1; });
  return milliseconds;
}

// Opens the expenses screen, then picks the whole year: the time to the frame
// with every row of the year.
double yearDrawn(gui::AppWindow& app, int rows) {
  push(nullptr, QStringLiteral("screens/expenses/ExpensesScreen.qml"));
  gui::waitFor([&] { return app.settled() && gui::find(app.root(), QStringLiteral("expensesScreen")); });
  QObject* state = gui::find(app.root(), QStringLiteral("expensesScreen"))->property("screenState").value<QObject*>();
  QSignalSpy frames(&app.window(), &QQuickWindow::frameSwapped);
  QElapsedTimer timer;
  timer.start();
  QMetaObject::invokeMethod(state, "setRange", Q_ARG(QDate, QDate(2026, 1, 1)), Q_ARG(QDate, QDate(2026, 12, 31)));
  gui::waitFor([&] { return gui::all(app.root(), QStringLiteral("entryList")).front()->property("count").toInt() == rows; },
               10'000);
  frames.clear();
  frames.wait(2000);
  const double milliseconds = static_cast<double>(timer.nsecsElapsed()) / 1e6;
  logOutToLogin();
  gui::waitFor([&] { return app.settled() && app.depth() == 1; });
  return milliseconds;
}

using bench::median;

// The data layer's share alone: the read the screen's load makes.
template <typename Read>
double readTime(Read read) {
  QElapsedTimer timer;
  timer.start();
  const std::size_t count = korvan::testing::run(read()).size();
  const double milliseconds = static_cast<double>(timer.nsecsElapsed()) / 1e6;
  return count > 0 ? milliseconds : -1;
}

template <typename Measure>
void report(const char* what, Measure measure) {
  std::vector<double> times;
  for (int run = 0; run < kRuns; ++run) times.push_back(measure());
  std::printf("%-44s median %7.1f ms   (min %7.1f, max %7.1f, %d runs)\n", what, median(times),
              *std::min_element(times.begin(), times.end()), *std::max_element(times.begin(), times.end()), kRuns);
}

}  // namespace

int main(int argc, char** argv) {
  gui::useTemporaryHome();
  QGuiApplication application(argc, argv);
  QGuiApplication::setApplicationName(QStringLiteral("ZARNIK"));
  Clock::set([] { return benchNow; });
  gui::AppWindow app;
  if (!app.start() || !app.waitForShown(QStringLiteral("loginScreen"))) {
    std::fprintf(stderr, "App did not start\n");
    return 1;
  }
  const QString expenses = QStringLiteral("screens/expenses/ExpensesScreen.qml");
  const QString bin = QStringLiteral("screens/bin/RecycleBinScreen.qml");

  clear(Db::expenses);
  clear(Db::trash);
  report("expenses, empty store, this month", [&] { return openAndDraw(app, expenses, "expensesScreen", "entryList", 0); });
  report("expenses, empty store, whole year", [&] { return yearDrawn(app, 0); });
  report("recycle bin, empty", [&] { return openAndDraw(app, bin, "recycleBinScreen", "binList", 0); });

  storeExpenses(3000);
  const int december = static_cast<int>(korvan::testing::run(Db::all(Db::expenses, Db::dateRange(
      QDateTime(QDate(2026, 12, 1), QTime(0, 0)), benchNow))).size());
  report("expenses, 3,000 a year, this month", [&] { return openAndDraw(app, expenses, "expensesScreen", "entryList", december); });
  report("expenses, 3,000 a year, whole year", [&] { return yearDrawn(app, 3000); });
  report("  of which Db::all of the year, newest first", [] {
    return readTime([] {
      std::vector<korvan::SortOrder> newestFirst{korvan::SortOrder("date", false)};
      return Db::all(Db::expenses, Db::dateRange(QDateTime(QDate(2026, 1, 1), QTime(0, 0)), benchNow),
                     std::move(newestFirst));
    });
  });
  storeBin(1000);
  report("recycle bin, 1,000 entries", [&] { return openAndDraw(app, bin, "recycleBinScreen", "binList", 1000); });
  report("  of which Db::binList", [] { return readTime([] { return Db::binList(); }); });
  return 0;
}
