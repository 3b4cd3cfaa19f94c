// The bills screens on a year of 100,000 sales, through App's real root window
// (offscreen) and the host's real printing service. Each figure runs from the
// person's action to the first frame that shows its result. Goals (medians):
// "This month" shown within 150 ms, a keystroke in the search within 16 ms,
// a bill view to its first page within 200 ms, a saved bill to the first page
// of its view within 250 ms.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QWidget>
#include <map>
#include <memory>

#include "bridge/channels.h"
#include "bridge/plugin_registry.h"
#include "core/auth/auth.h"
#include "core/data/db.h"
#include "screens/shell/record_variant.h"
#include "core/platform/clock.h"
#include "core/platform/detached.h"
#include "core/print/pdf_preview.h"
#include "core/shell/ui.h"
#include "korvan/testing/memory_file_system.h"
#include "korvan/testing/run_task.h"
#include "screens/billing/sale_view_screen.h"
#include "screens/billing/sales_list_screen.h"
#include "frames.h"
#include "services/printing.h"
#include "shop_data.h"
#include "support/gui_driver.h"

namespace {

using korvan::Value;

// The generated sales are stored under the keys 1 to kSales, so a sale's place in ShopData::sales
// plus one is its key in the database.
constexpr int kSales = 100000;
// The last day of June: "This month" holds about 8,000 of the year's bills.
const QDate kToday(2026, 6, 30);

// Benchmark functions receive nothing but their State, so the window and the data reach them
// through these two pointers. Both point at locals of main, which sets them before
// RunSpecifiedBenchmarks and outlives every run.
gui::AppWindow* app = nullptr;
const bench::ShopData* shop = nullptr;

// The generated sales lack the totals per GST rate that a saved bill carries
// and its invoice prints.
Value withTotalsByRate(const Value& sale) {
  // The map sorts by rate, and a rate's first line starts from zero sums. Lines of 18 (taxable
  // 100, tax 18), 5 (200, 10) and 18 (50, 9) give two entries: 5 with 200 and 10, then 18 with 150
  // and 27. A sale without items gets an empty list.
  std::map<std::int64_t, std::pair<double, double>> byRate;
  for (const Value& line : sale["items"].asList()) {
    auto& [taxable, tax] = byRate[line["gstRate"].asInt()];
    taxable += line["taxable"].asDouble();
    tax += line["tax"].asDouble();
  }
  korvan::List rates;
  for (const auto& [rate, sums] : byRate) {
    rates.push_back(korvan::Map{{"rate", rate}, {"taxable", bench::paise(sums.first)}, {"tax", bench::paise(sums.second)}});
  }
  Value complete = Db::deep(sale);
  complete.set("byRate", Value(std::move(rates)));
  return complete;
}

// Makes the database on the given disk the current one through Db::init and fills it. The database
// keeps using the disk, so the disk has to outlive it.
void storeShop(korvan::MemoryFileSystem& disk) {
  korvan::OpenOptions options;
  options.fileSystem = &disk;
  korvan::testing::run(Db::init(korvan::testing::run(korvan::Database::open("/shop/tillora.db", options))));
  const std::pair<korvan::StoreRef, const std::vector<Value>*> stores[] = {
      {Db::products, &shop->products}, {Db::variants, &shop->variants}, {Db::sales, &shop->sales}};
  for (const auto& [store, records] : stores) {
    // Each transaction takes up to 5,000 records and is finished before the next begins: 100,000
    // sales make 20 transactions, and 12,000 records would make batches of 5,000, 5,000 and 2,000.
    for (std::size_t first = 0; first < records->size(); first += 5000) {
      korvan::testing::run(Db::db->transaction([store, records, first](korvan::Transaction& txn) -> QCoro::Task<int> {
        const std::size_t end = std::min(records->size(), first + 5000);
        for (std::size_t i = first; i < end; ++i) {
          // Keys start at 1, not 0. BillViewToFirstPage rebuilds the same pairing when it gives
          // sales[next] the id next + 1.
          co_await Db::put(txn, store, static_cast<std::int64_t>(i + 1), (*records)[i]);
        }
        co_return 0;
      }));
    }
  }
}

// Starts the push and returns without waiting for the screen, so a caller has to wait for the
// state it needs.
void open(const QString& page, QVariantMap properties = {}) {
  // The page and properties are parameters of the coroutine lambda, not captures. Parameters are
  // copied into the coroutine's frame, while captures would die with the temporary lambda if the
  // push suspends.
  runDetached(
      [](QString page, QVariantMap properties) -> QCoro::Task<> {
        co_await push(nullptr, std::move(page), std::move(properties));
      }(page, std::move(properties)),
      "bench push");
}

// Gives null when no screen is up or when the top screen's state is of another type, which lets
// the waits below use it as a test while screens change.
template <typename State>
State* topState() {
  QQuickItem* top = app->topScreen();
  return top ? qobject_cast<State*>(top->property("screenState").value<QObject*>()) : nullptr;
}

void backToFirstScreen() {
  QMetaObject::invokeMethod(app->find(QStringLiteral("rootWindow")), "showFirstScreen");
  gui::waitFor([] { return app->settled() && app->depth() == 1; }, 10000);
}

// Goes back to the first screen before pushing, so repeated runs don't pile one list upon another.
void openList() {
  backToFirstScreen();
  open(QStringLiteral("screens/billing/SalesListScreen.qml"));
  gui::waitFor([] { return app->settled() && topState<SalesListScreenState>() && topState<SalesListScreenState>()->loaded(); },
               10000);
}

void ThisMonthShown(benchmark::State& state) {
  openList();
  SalesListScreenState* list = topState<SalesListScreenState>();
  int bills = 0;
  for (auto _ : state) {
    // Narrows the list to one day first. A year of 100,000 sales averages about 274 a day against
    // some 8,000 in the month, so a count of 1,000 tells the two apart. Without this step the
    // timed condition could already hold before the click.
    list->setRange(kToday, kToday);
    gui::waitFor([&] { return list->from() == kToday && !list->busy() && list->count() < 1000; }, 10000);
    // Lets events still queued by the reset run before the timer starts.
    QTest::qWait(50);
    QElapsedTimer timer;
    timer.start();
    app->click(app->find(QStringLiteral("monthChip")));
    // The frame counts only once the month's bills are in the list and a row is visible.
    // SetIterationTime takes seconds, hence the division by 1000.
    state.SetIterationTime(bench::untilDrawn(app->window(), [&] { return list->count() > 1000 && !app->shown(QStringLiteral("billRow")).empty(); }, timer) / 1000);
    bills = list->count();
  }
  state.counters["bills"] = bills;
}
// With one iteration per repetition, each of the 15 samples is a single click after a fresh
// openList, and the reported median is taken over those samples.
BENCHMARK(ThisMonthShown)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(15)->ReportAggregatesOnly(true);

void Keystroke(benchmark::State& state) {
  openList();
  SalesListScreenState* list = topState<SalesListScreenState>();
  list->setRange(QDate(2026, 6, 1), kToday);
  // The month has to be loaded before the key is sent, so that the search works on thousands of
  // bills.
  gui::waitFor([&] { return list->count() > 1000; }, 10000);
  QQuickItem* search = app->find(QStringLiteral("search"));
  // Key events go to the window, which passes them to the item with active focus.
  search->forceActiveFocus();
  int shown = 0;
  for (auto _ : state) {
    // An empty field gets a 9 and a filled one a Backspace, so the text never grows beyond one
    // character.
    const bool typing = list->search().isEmpty();
    QElapsedTimer timer;
    timer.start();
    if (typing) {
      QTest::sendKeyEvent(QTest::Click, &app->window(), Qt::Key_9, QStringLiteral("9"), Qt::NoModifier);
    } else {
      QTest::sendKeyEvent(QTest::Click, &app->window(), Qt::Key_Backspace, QString(), Qt::NoModifier);
    }
    // Waits for the field to change sides: after typing, isEmpty() turns false while typing is
    // true, and after Backspace the reverse.
    state.SetIterationTime(bench::untilDrawn(app->window(), [&] { return list->search().isEmpty() != typing; }, timer) / 1000);
    shown = list->count();
  }
  state.counters["bills_after"] = shown;
}
BENCHMARK(Keystroke)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(31)->ReportAggregatesOnly(true);

// Polled from the moment the push starts, so the preview or its state may not exist yet. Pages in
// the state are not enough; one has to be visible as well.
bool firstPageShown() {
  QQuickItem* preview = app->find(QStringLiteral("billPreview"));
  auto* pdf = preview ? qobject_cast<PdfPreviewState*>(preview->property("previewState").value<QObject*>()) : nullptr;
  return pdf && !pdf->pages().isEmpty() && !app->shown(QStringLiteral("previewPage")).empty();
}

void BillViewToFirstPage(benchmark::State& state) {
  openList();
  std::size_t next = 0;
  for (auto _ : state) {
    // The record is prepared before the timer starts, so the figure covers the opening of the view
    // alone.
    const Value sale = Db::withId(Value(static_cast<std::int64_t>(next + 1)), shop->sales[next]);
    ++next;
    QElapsedTimer timer;
    timer.start();
    open(QStringLiteral("screens/billing/SaleViewScreen.qml"), {{QStringLiteral("sale"), recordCarrier(sale)}});
    state.SetIterationTime(bench::untilDrawn(app->window(), firstPageShown, timer) / 1000);
    state.PauseTiming();
    // The view has to be gone before another is timed, otherwise firstPageShown would find the old
    // preview and hold at once.
    topState<SaleViewScreenState>()->back();
    gui::waitFor([] { return app->settled() && topState<SalesListScreenState>(); }, 10000);
    state.ResumeTiming();
  }
}
BENCHMARK(BillViewToFirstPage)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(15)->ReportAggregatesOnly(true);

// Takes its arguments by value because it runs on after the caller's statement has ended. The view
// gets the record that saveSale returned, not the one passed in.
QCoro::Task<> saveAndView(Value sale, QString page, QString key) {
  const Value saved = co_await Db::saveSale(sale);
  QVariantMap properties;
  properties.insert(key, recordCarrier(saved));
  co_await push(nullptr, page, properties);
}

// What the new-bill screen does on Save: the bill stored by Db::saveSale,
// then its view in the screen's place.
void SaveToFirstPage(benchmark::State& state) {
  backToFirstScreen();
  std::size_t next = 100;
  for (auto _ : state) {
    Value sale = Db::deep(shop->sales[next++]);
    // Takes the number off the copy, so the sale goes to saveSale without one and the shared data
    // stays as generated.
    sale.mutableMap().remove("invoiceNo");
    QElapsedTimer timer;
    timer.start();
    runDetached(saveAndView(std::move(sale), QStringLiteral("screens/billing/SaleViewScreen.qml"), QStringLiteral("sale")),
                "bench save");
    state.SetIterationTime(bench::untilDrawn(app->window(), firstPageShown, timer) / 1000);
    state.PauseTiming();
    topState<SaleViewScreenState>()->back();
    gui::waitFor([] { return app->settled() && app->depth() == 1; }, 10000);
    state.ResumeTiming();
  }
}
BENCHMARK(SaveToFirstPage)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(15)->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
  gui::useTemporaryHome();
  // Qt picks its platform plugin while QApplication is constructed, so the variable has to be set
  // before that. A value already in the environment wins.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  QApplication::setApplicationName(QStringLiteral("ZARNIK"));
  benchmark::Initialize(&argc, argv);
  // Fixes the program's time at 18:00 on kToday, so that "This month" means June 2026 whenever the
  // benchmark runs.
  Clock::set([] { return QDateTime(kToday, QTime(18, 0)); });

  gui::AppWindow window;
  app = &window;
  QWidget hostWindow;
  // windowHandle() is null until the widget has a native window, which show() creates.
  hostWindow.show();
  bridge::PluginRegistry registry(window.messenger(), window.textures());
  registry.setView(hostWindow.windowHandle());
  PrintingService::registerWith(registry.registrarFor(QString::fromLatin1(bridge::channels::kPrintingKey)), {});
  if (!window.start() || !window.waitForShown(QStringLiteral("loginScreen"), 10000)) {
    std::fprintf(stderr, "App did not start\n");
    return 1;
  }
  bench::ShopData data = bench::makeShopData(kSales);
  for (Value& sale : data.sales) sale = withTotalsByRate(sale);
  std::fprintf(stderr, "made %d sales\n", kSales);
  shop = &data;
  // The start-up's own file stays open (the folder copy may still be writing
  // its state there), and the folder copy leaves the generated year alone.
  QTest::qWait(1000);
  const std::shared_ptr<korvan::Database> startupFile = Db::db;
  Db::onWrite = nullptr;
  korvan::MemoryFileSystem disk;
  QElapsedTimer stored;
  stored.start();
  storeShop(disk);
  std::fprintf(stderr, "stored %d sales in %lld ms\n", kSales, stored.elapsed());
  // Reads the month and builds its rows without any screen, which splits the cost that
  // ThisMonthShown measures as a whole. The second figure is the total less the read: 30 ms in all
  // with 20 ms read leaves 10 ms for the rows.
  for (int i = 0; i < 5; ++i) {
    QElapsedTimer query;
    query.start();
    const korvan::List month = korvan::testing::run(SalesListScreenState::loadPeriod(QDate(2026, 6, 1), kToday));
    const qint64 read = query.elapsed();
    SaleRows rows;
    rows.setBills(month);
    std::fprintf(stderr, "month: %zu bills read in %lld ms, rows made in %lld ms\n", month.size(), read, query.elapsed() - read);
  }
  // Sets the user directly instead of going through the login screen.
  Auth::currentUser = korvan::Map{{"id", -1}, {"username", "pellam"}, {"role", "super"}};
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  backToFirstScreen();
  Db::db.reset();  // before the disk it lies on
  return 0;
}
