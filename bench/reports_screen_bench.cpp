// How long the reports screen takes to show a generated year of bills after
// the period is chosen, and the longest stall of the event loop meanwhile,
// side by side with Report::load and the figures alone on the same data.
// Goals: drawn within 1 s, no stall above 100 ms. The stalls while the two
// files of the year are built (synchronously) are printed too.
//
// App is started through its entry point into an offscreen window with a
// temporary HOME (so the real database file), the year is stored once, then
// the screen is asked for January to December of it and back to one day.

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQuickWindow>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "core/data/db.h"
#include "core/platform/clock.h"
#include "core/report/report.h"
#include "core/shell/ui.h"
#include "screens/reports/reports_screen.h"
#include "support/fake_dialogs.h"
#include "support/gui_driver.h"
#include "support/report_year.h"
#include "figures.h"

namespace {

constexpr int kRuns = 7;

// The longest gap between the turns of a 1 ms timer, less its interval.
class StallWatch {
 public:
  StallWatch() {
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setInterval(1);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      const qint64 now = clock_.nsecsElapsed();
      worst_ = std::max(worst_, now - last_);
      last_ = now;
    });
  }
  void start() {
    worst_ = 0;
    clock_.start();
    last_ = 0;
    timer_.start();
  }
  double stopMs() {
    timer_.stop();
    return std::max<qint64>(0, worst_ - 1'000'000) / 1e6;
  }

 private:
  QTimer timer_;
  QElapsedTimer clock_;
  qint64 last_ = 0;
  qint64 worst_ = 0;
};

void storeYear(const Report& year) {
  const std::pair<korvan::StoreRef, const korvan::List*> stores[] = {
      {Db::sales, &year.sales()}, {Db::purchases, &year.purchases()}, {Db::expenses, &year.expenses()},
      {Db::general, &year.general()}};
  for (const auto& [store, records] : stores) {
    // By reference only: see core/tax/eway_store.cpp.
    QCoro::waitFor(Db::db->transaction([&](korvan::Transaction& txn) -> QCoro::Task<int> {
      for (const korvan::Value& record : *records) co_await Db::put(txn, store, record["id"].asInt(), record);
      co_return 0;
    }));
  }
}

struct Run {
  double shownMs;
  double stallMs;
};

// Chooses the period and waits for the tile with its bill count and the next frame.
Run choose(gui::AppWindow& app, ReportsScreenState& state, QQuickItem* saleTile, QDate from, QDate to,
           std::int64_t bills) {
  const QString label = QStringLiteral("Sale (%1 bills)").arg(bills);
  StallWatch stalls;
  QElapsedTimer clock;
  bool framed = false;
  std::optional<double> shown;
  auto* window = qobject_cast<QQuickWindow*>(&app.window());
  const auto connection = QObject::connect(window, &QQuickWindow::frameSwapped, [&] {
    if (saleTile->property("label").toString() == label && !shown) shown = clock.nsecsElapsed() / 1e6;
    framed = true;
  });
  stalls.start();
  clock.start();
  state.setRange(from, to);
  gui::waitFor([&] { return shown.has_value(); }, 30000);
  const double stall = stalls.stopMs();
  QObject::disconnect(connection);
  (void)framed;
  return {shown.value_or(-1), stall};
}

QCoro::Task<std::int64_t> loadFigures(QDate from, QDate to) {
  const Report report = co_await Report::load(from, to);
  // What the screen reads once per report.
  volatile double sum = report.sale() + report.netProfit() + report.gstPayable() + report.purchaseDue();
  (void)sum;
  (void)report.byMode();
  (void)report.expenseByCategory();
  (void)report.topItems();
  co_return report.bills();
}

using bench::median;

}  // namespace

int main(int argc, char** argv) {
  gui::useTemporaryHome();
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication application(argc, argv);
  QGuiApplication::setApplicationName(QStringLiteral("ZARNIK"));
  Clock::set([] { return QDateTime(QDate(2026, 12, 20), QTime(11, 30)); });

  gui::AppWindow app;
  if (!app.start() || !app.waitForShown(QStringLiteral("loginScreen"))) {
    std::fprintf(stderr, "App did not start\n");
    return 1;
  }
  const Report year = generatedYear();
  storeYear(year);
  const QDate first = year.from();
  const QDate last = year.to();
  const QDate day(2026, 6, 15);

  auto opened = push(nullptr, QStringLiteral("screens/reports/ReportsScreen.qml"));
  gui::waitFor([&] { return app.settled() && app.topScreen() && app.topScreen()->objectName() == "reportsScreen"; });
  auto* state = qobject_cast<ReportsScreenState*>(app.topScreen()->property("screenState").value<QObject*>());
  gui::waitFor([&] { return state && state->hasReport(); }, 30000);
  QQuickItem* saleTile = gui::find(app.topScreen(), QStringLiteral("saleTile"));
  if (!state || !saleTile) {
    std::fprintf(stderr, "no reports screen\n");
    return 1;
  }
  const std::int64_t dayBills = QCoro::waitFor(loadFigures(day, day));

  // The file dialog answers "cancel": the build is what is measured.
  FakeDialogs dialogs;
  std::vector<double> shown, stalls, loads, pdfStalls, excelStalls;
  for (int run = 0; run < kRuns; ++run) {
    choose(app, *state, saleTile, day, day, dayBills);
    const Run yearRun = choose(app, *state, saleTile, first, last, year.bills());
    shown.push_back(yearRun.shownMs);
    stalls.push_back(yearRun.stallMs);
    QElapsedTimer clock;
    clock.start();
    QCoro::waitFor(loadFigures(first, last));
    loads.push_back(clock.nsecsElapsed() / 1e6);
    for (const bool excel : {false, true}) {
      StallWatch watch;
      watch.start();
      const int before = dialogs.requests;
      state->exportReport(excel);
      gui::waitFor([&] { return dialogs.requests > before && !state->busy(); }, 30000);
      (excel ? excelStalls : pdfStalls).push_back(watch.stopMs());
    }
  }
  std::printf("year %s: %lld bills, %lld purchase bills, %lld expenses, %lld general purchases; %d runs\n",
              qPrintable(first.toString(Qt::ISODate)), static_cast<long long>(year.bills()),
              static_cast<long long>(year.purchases().size()), static_cast<long long>(year.expenses().size()),
              static_cast<long long>(year.general().size()), kRuns);
  std::printf("%-44s %10s %10s %10s\n", "measure", "median ms", "min ms", "max ms");
  const auto row = [](const char* name, const std::vector<double>& values) {
    std::printf("%-44s %10.1f %10.1f %10.1f\n", name, median(values), *std::min_element(values.begin(), values.end()),
                *std::max_element(values.begin(), values.end()));
  };
  row("screen: range chosen to year drawn (goal 1000)", shown);
  row("screen: longest loop stall meanwhile (goal 100)", stalls);
  row("peer: Report::load + figures alone", loads);
  row("screen: loop stall while the year's PDF is built", pdfStalls);
  row("screen: loop stall while the year's workbook is built", excelStalls);
  return 0;
}
