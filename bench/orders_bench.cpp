// Time from opening the online orders screen over 2,000 orders to the first
// frame that shows them sorted in its list, beside the same screen over no
// orders, in one run; the read and the sort with the cards' texts are timed
// alone beside it. Goal: within 200 ms. Run under a display (xvfb-run) for
// real frames.
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQuickItem>
#include <QSignalSpy>
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "core/auth/auth.h"
#include "core/data/db.h"
#include "core/platform/clock.h"
#include "core/shell/ui.h"
#include "korvan/testing/run_task.h"
#include "korvan/value.h"
#include "screens/orders/order_cards.h"
#include "support/gui_driver.h"
#include "figures.h"

namespace {

using korvan::List;
using korvan::Map;
using korvan::Value;

const QDateTime benchNow(QDate(2026, 12, 31), QTime(18, 0));
constexpr int kRuns = 7;
constexpr int kOrders = 2000;

// Orders of a year as the service makes them: one in ten still new, the rest
// billed or cancelled here; one to three lines each; ids in the service's order.
void storeOrders(int count) {
  const char* names[] = {"Meera", "Farah Khan", "Ravi", "Asha Rao", "Devi", "Kavya"};
  korvan::testing::run(Db::db->transaction([&](korvan::Transaction& txn) -> QCoro::Task<int> {
    for (int i = 0; i < count; ++i) {
      List items;
      for (int l = 0; l <= i % 3; ++l) {
        items.push_back(Map{{"variantId", 100 + (i * 7 + l) % 400}, {"name", "Cotton kurta"}, {"size", "M"},
                            {"color", l % 2 ? "Blue" : "Red"}, {"qty", 1 + l}, {"price", 449.5 + l * 100}});
      }
      const QDateTime at = QDateTime(QDate(2026, 1, 1), QTime(9, 0), Qt::UTC).addSecs(qint64(i) * 15'000 + (i % 7) * 60);
      Map order{{"name", names[i % 6]},
                {"phone", "98450 12345"},
                {"address", "12 MG Road, Bengaluru 560001"},
                {"items", Value(std::move(items))},
                {"total", 1349.5},
                {"at", at.toString(Qt::ISODateWithMs).toStdString()},
                {"status", i % 10 == 0 ? "new" : (i % 10 == 5 ? "cancelled" : "billed")}};
      if (i % 4 == 0) order.set("note", "Call before coming");
      if (i % 10 != 0) {
        order.set("doneAt", "2026-06-01T12:00:00.000");
        order.set("doneBy", "Asha");
        if (i % 10 != 5) order.set("invoiceNo", "INV-" + std::to_string(i));
      }
      co_await Db::orders.record(Value(5000 + i)).put(txn, Value(std::move(order)));
    }
    co_return 0;
  }));
}

// Opens the screen and gives the milliseconds until the frame after its list
// holds `rows` cards; then closes it again.
double openAndDraw(gui::AppWindow& app, int rows) {
  Auth::currentUser = Auth::ownerRecord();
  QSignalSpy frames(&app.window(), &QQuickWindow::frameSwapped);
  QElapsedTimer timer;
  timer.start();
  auto opened = push(nullptr, QStringLiteral("screens/orders/OnlineOrdersScreen.qml"));
  gui::waitFor(
      [&] {
        const std::vector<QQuickItem*> screens = gui::all(app.root(), QStringLiteral("onlineOrdersScreen"));
        const std::vector<QQuickItem*> lists = gui::all(app.root(), QStringLiteral("orderList"));
        if (screens.size() != 1 || lists.size() != 1) return false;
        const QObject* state = screens.front()->property("screenState").value<QObject*>();
        return state && state->property("loaded").toBool() && lists.front()->property("count").toInt() == rows;
      },
      10'000);
  frames.clear();
  frames.wait(2000);
  const double milliseconds = static_cast<double>(timer.nsecsElapsed()) / 1e6;
  logOutToLogin();
  gui::waitFor([&] { return app.settled() && app.depth() == 1; });
  return milliseconds;
}

double readTime() {
  QElapsedTimer timer;
  timer.start();
  const std::size_t count = korvan::testing::run(Db::all(Db::orders)).size();
  return count == std::size_t(kOrders) ? static_cast<double>(timer.nsecsElapsed()) / 1e6 : -1;
}

double sortAndCardsTime(const List& stored) {
  QElapsedTimer timer;
  timer.start();
  List orders = stored;
  sortOrders(orders);
  QList<QVariantMap> cards;
  cards.reserve(qsizetype(orders.size()));
  for (const Value& order : orders) cards.append(orderCard(order, true));
  return cards.size() == kOrders ? static_cast<double>(timer.nsecsElapsed()) / 1e6 : -1;
}

using bench::median;

template <typename Measure>
void report(const char* what, Measure measure) {
  std::vector<double> times;
  for (int run = 0; run < kRuns; ++run) times.push_back(measure());
  std::printf("%-48s median %7.1f ms   (min %7.1f, max %7.1f, %d runs)\n", what, median(times),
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

  report("online orders, none", [&] { return openAndDraw(app, 0); });
  storeOrders(kOrders);
  report("online orders, 2,000 (goal 200 ms)", [&] { return openAndDraw(app, kOrders); });
  report("  of which Db::all of the orders", [] { return readTime(); });
  const List stored = korvan::testing::run(Db::all(Db::orders));
  report("  of which the sort and the cards' texts", [&] { return sortAndCardsTime(stored); });
  return 0;
}
