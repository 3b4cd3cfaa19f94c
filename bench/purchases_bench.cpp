// How long the purchase bills list takes to show a year of 1,500 bills after
// the range is chosen: from the choice to the first frame with the year's
// count and rows, beside the read of the year alone (the list's load). Goal:
// drawn within 300 ms.
//
// App is started through its entry point into an offscreen window (or the
// display of xvfb-run) with a temporary HOME, so on the real database file.
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

#include "core/data/db.h"
#include "core/platform/clock.h"
#include "core/shell/ui.h"
#include "core/tax/gst.h"
#include "korvan/testing/run_task.h"
#include "korvan/value.h"
#include "screens/purchases/purchases_screen.h"
#include "support/gui_driver.h"
#include "figures.h"

namespace {

using korvan::List;
using korvan::Map;
using korvan::Value;

constexpr int kBills = 1500;
constexpr int kRuns = 7;
constexpr double kGoalMs = 300;
const QDate kToday(2026, 12, 20);
const QDate kYearStart(2026, 1, 1);

// One to three lines of clothing, with the amounts the form works out.
Value bill(int i) {
  const char* names[] = {"Cotton kurta", "Linen shirt", "Silk saree", "Denim jeans"};
  const char* sizes[] = {"S", "M", "L", "XL"};
  List lines;
  double taxable = 0;
  double tax = 0;
  for (int n = 0; n <= i % 3; ++n) {
    const double qty = 1 + (i + n) % 12;
    const double rate = 150 + ((i * 7 + n) % 40) * 12.5;
    const double lineTaxable = gst::r2(qty * rate);
    const double lineTax = gst::r2(lineTaxable * 5 / 100);
    taxable += lineTaxable;
    tax += lineTax;
    lines.push_back(Map{{"variantId", 1 + (i + n) % 400}, {"name", names[(i + n) % 4]}, {"size", sizes[n % 4]},
                        {"color", "Blue"}, {"qty", qty}, {"rate", rate}, {"gstRate", 5.0}, {"taxable", lineTaxable},
                        {"tax", lineTax}, {"total", gst::r2(lineTaxable + lineTax)}});
  }
  const QDate day = kYearStart.addDays(i * kYearStart.daysTo(kToday) / kBills);
  return Map{{"date", Db::dayKey(day)}, {"supplierId", Value()}, {"supplierName", i % 5 ? "Mehta Textiles" : ""},
             {"billNo", "B-" + std::to_string(i + 1)}, {"items", std::move(lines)}, {"taxable", gst::r2(taxable)},
             {"tax", gst::r2(tax)}, {"total", gst::r2(taxable + tax)}, {"paid", i % 2 ? 0.0 : 1000.0},
             {"note", ""}, {"createdBy", "pellam"}};
}

void storeYear() {
  korvan::testing::run(Db::db->transaction([](korvan::Transaction& txn) -> QCoro::Task<int> {
    for (int i = 0; i < kBills; ++i) co_await Db::put(txn, Db::purchases, std::nullopt, bill(i));
    co_return 0;
  }));
}

// Chooses the range and gives the milliseconds to the first frame whose list
// holds `count` bills with its first rows made.
double drawn(gui::AppWindow& app, PurchasesScreenState& state, QQuickItem* list, QDate from, int count) {
  QElapsedTimer clock;
  std::optional<double> shown;
  const auto connection = QObject::connect(&app.window(), &QQuickWindow::frameSwapped, [&] {
    if (!shown && state.count() == count && list->property("count").toInt() == count &&
        !gui::shown(list, QStringLiteral("purchaseTitle")).empty()) {
      shown = static_cast<double>(clock.nsecsElapsed()) / 1e6;
    }
  });
  clock.start();
  state.setRange(from, kToday);
  gui::waitFor([&] { return shown.has_value(); }, 30'000);
  QObject::disconnect(connection);
  return shown.value_or(-1);
}

double readYear() {
  QElapsedTimer clock;
  clock.start();
  const std::size_t count = korvan::testing::run(PurchasesScreenState::loadPeriod(kYearStart, kToday)).size();
  const double milliseconds = static_cast<double>(clock.nsecsElapsed()) / 1e6;
  return count == kBills ? milliseconds : -1;
}

using bench::median;

template <typename Measure>
double report(const char* what, Measure measure) {
  std::vector<double> times;
  for (int run = 0; run < kRuns; ++run) times.push_back(measure());
  const double middle = median(times);
  std::printf("%-46s median %7.1f ms   (min %7.1f, max %7.1f, %d runs)\n", what, middle,
              *std::min_element(times.begin(), times.end()), *std::max_element(times.begin(), times.end()), kRuns);
  return middle;
}

}  // namespace

int main(int argc, char** argv) {
  gui::useTemporaryHome();
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication application(argc, argv);
  QGuiApplication::setApplicationName(QStringLiteral("ZARNIK"));
  Clock::set([] { return QDateTime(kToday, QTime(18, 0)); });

  gui::AppWindow app;
  if (!app.start() || !app.waitForShown(QStringLiteral("loginScreen"))) {
    std::fprintf(stderr, "App did not start\n");
    return 1;
  }
  storeYear();
  const QDate monthStart(kToday.year(), kToday.month(), 1);
  const int inMonth = static_cast<int>(korvan::testing::run(PurchasesScreenState::loadPeriod(monthStart, kToday)).size());

  auto opened = push(nullptr, QStringLiteral("screens/purchases/PurchasesScreen.qml"));
  gui::waitFor([&] { return app.settled() && app.topScreen() && app.topScreen()->objectName() == "purchasesScreen"; });
  QQuickItem* screen = app.topScreen();
  auto* state = screen ? qobject_cast<PurchasesScreenState*>(screen->property("screenState").value<QObject*>()) : nullptr;
  // Hidden while it is empty, so looked for shown or not.
  const std::vector<QQuickItem*> lists = screen ? gui::all(screen, QStringLiteral("purchaseList")) : std::vector<QQuickItem*>{};
  QQuickItem* list = lists.size() == 1 ? lists.front() : nullptr;
  if (!state || !list || !gui::waitFor([&] { return state->loaded() && state->count() == inMonth; }, 10'000)) {
    std::fprintf(stderr, "no purchases screen with this month's %d bills (top %s, %d shown)\n", inMonth,
                 screen ? qPrintable(screen->objectName()) : "none", state ? state->count() : -1);
    return 1;
  }

  std::printf("purchase bills list, %d bills over a year, %d this month\n", kBills, inMonth);
  const double year = report("whole year chosen, to the frame with its rows", [&] {
    const double milliseconds = drawn(app, *state, list, kYearStart, kBills);
    drawn(app, *state, list, monthStart, inMonth);
    return milliseconds;
  });
  report("  of which the year's read (Db::all, newest first)", readYear);
  report("this month chosen again", [&] {
    drawn(app, *state, list, kYearStart, kBills);
    return drawn(app, *state, list, monthStart, inMonth);
  });
  std::printf("goal: the year drawn within %.0f ms of choosing it: %s\n", kGoalMs,
              year >= 0 && year <= kGoalMs ? "met" : "missed");
  return 0;
}
