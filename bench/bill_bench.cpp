// The new bill screen on a shop of 4,000 variants and 100,000 bills, driven
// through App's real root window (offscreen) as a person at the counter
// drives it: a code typed and Enter until its line is drawn, and Save until
// the bill view stands in the new bill's place. Beside each, in the same run,
// the data operations the screen awaits on their own (the lookup; the save),
// so the figures show what the screen adds to them.
//
//   bill_bench [sales] [rounds]     (default 100000 and 40)

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QQuickWindow>
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "core/auth/auth.h"
#include "core/data/db.h"
#include "core/shell/ui.h"
#include "korvan/testing/run_task.h"
#include "korvan/value.h"
#include "shop_data.h"
#include "support/gui_driver.h"
#include "figures.h"
#include "frames.h"

namespace {

using korvan::Value;

// Points to the window that lives in main and is set before any helper below runs; being global,
// it can be used in lambdas without a capture.
gui::AppWindow* app = nullptr;

// Record i of a list gets the key i + 1. Writing goes in transactions of 5000 records, so 100,000
// bills take 20 of them. The closures may capture by reference because run returns only when the
// transaction has ended.
void fill(const bench::ShopData& data) {
  const auto putAll = [](const korvan::StoreRef& store, const std::vector<Value>& records) {
    constexpr std::size_t kBatch = 5000;
    for (std::size_t start = 0; start < records.size(); start += kBatch) {
      korvan::testing::run(Db::db->transaction([&](korvan::Transaction& txn) -> QCoro::Task<> {
        for (std::size_t i = start; i < std::min(records.size(), start + kBatch); ++i) {
          co_await store.record(Value(static_cast<std::int64_t>(i + 1))).put(txn, records[i]);
        }
      }));
    }
  };
  putAll(Db::products, data.products);
  putAll(Db::variants, data.variants);
  putAll(Db::sales, data.sales);
  // Brings the invoice counter in line with the bills just written, which did not go through
  // saveSale.
  korvan::testing::run(Db::db->transaction([&](korvan::Transaction& txn) -> QCoro::Task<> {
    co_await Db::meta.record(Value("counter_invoice")).put(txn, Value(static_cast<std::int64_t>(data.sales.size())));
  }));
}

using bench::Figures;
using bench::report;

// The task of the pushed screen, held for as long as the screen is open.
std::optional<QCoro::Task<QVariant>> opened;

// Returns the barcode field once the screen is in place and the window has settled, so its opening
// is not part of any measured time.
QQuickItem* openNewSale() {
  opened.emplace(push(nullptr, QStringLiteral("screens/billing/NewSaleScreen.qml")));
  gui::waitFor([] { return app->settled() && app->find(QStringLiteral("newSaleScreen")) != nullptr; }, 10000);
  return app->find(QStringLiteral("barcodeField"));
}

// Goes back one screen at a time until only the first is left. Each step waits for a settled
// window before asking and for a smaller depth afterwards, so no request falls into a running
// transition. The task is dropped only when its screen has gone.
void backToHome() {
  while (app->depth() > 1) {
    gui::waitFor([] { return app->settled(); });
    const int depth = app->depth();
    QMetaObject::invokeMethod(app->topScreen()->property("screenState").value<QObject*>(), "back");
    gui::waitFor([&] { return app->depth() < depth && app->settled(); });
  }
  opened.reset();
}

std::size_t linesShown() { return app->shown(QStringLiteral("saleLine")).size(); }

std::string barcodeOf(const bench::ShopData& data, std::size_t index) {
  // The index wraps round, so callers can keep counting up: with 4,000 variants 4090 means 90.
  // There must be at least one variant.
  return std::string(data.variants[index % data.variants.size()]["barcode"].asText());
}

}  // namespace

int main(int argc, char** argv) {
  gui::useTemporaryHome();
  // Qt reads the variable when the application object is made, so it is set before that; a
  // platform chosen by the caller is kept.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication application(argc, argv);
  QGuiApplication::setApplicationName(QStringLiteral("ZARNIK"));
  const int saleCount = argc > 1 ? std::atoi(argv[1]) : 100000;
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 40;
  // Set before the window starts, so that the login below can use this password; the hash needs
  // the same salt.
  Auth::defaultOwnerSalt = "bench-salt";
  Auth::defaultOwnerHash = Auth::hash("bench-pass", Auth::defaultOwnerSalt);

  gui::AppWindow window;
  app = &window;
  if (!window.start() || !window.waitForShown(QStringLiteral("loginScreen"), 20000)) {
    std::fprintf(stderr, "App did not start\n");
    return 1;
  }
  // The shop is written after the start because fill goes through Db::db, the database the App has
  // opened by then.
  const bench::ShopData data = bench::makeShopData(saleCount);
  QElapsedTimer filling;
  filling.start();
  fill(data);
  std::printf("shop: %zu products, %zu variants, %zu bills (written in %.1f s)\n", data.products.size(),
              data.variants.size(), data.sales.size(), static_cast<double>(filling.elapsed()) / 1000);
  // An owner with an e-mail address goes straight to the home screen.
  korvan::testing::run(Db::saveSettings(korvan::Map{{"ownerEmail", "owner@example.com"}}));
  window.type(window.find(QStringLiteral("userId")), QStringLiteral("pellam"));
  window.type(window.find(QStringLiteral("password")), QStringLiteral("bench-pass"));
  window.pressEnter();
  if (!window.waitForShown(QStringLiteral("homeScreen"), 20000)) {
    std::fprintf(stderr, "no home screen after the login\n");
    return 1;
  }

  // A code typed into the barcode field, then Enter: until its line is drawn.
  Figures typed, typedItem, lookup;
  // Moves on by 97 before each use, so the first index is 114. As 97 and 4,000 share no factor, no
  // variant comes twice within 4,000 codes, and each code on a bill is a different one, as the
  // waits for one more line expect. The later measurements continue the same walk.
  std::size_t next = 17;
  // Only the inner loop counts rounds, with ten lines to a bill at most: 40 rounds are four bills,
  // 25 are bills of 10, 10 and 5 lines.
  for (int round = 0; round < rounds;) {
    QQuickItem* field = openNewSale();
    for (int line = 0; line < 10 && round < rounds; ++line, ++round) {
      const QString code = QString::fromStdString(barcodeOf(data, next += 97));
      window.type(field, code);
      // Counted after the typing and before Enter, and the timer starts after it, so neither
      // typing nor counting is measured.
      const std::size_t before = linesShown();
      QElapsedTimer timer;
      timer.start();
      window.pressEnter();
      double held = 0;
      // The figure added runs to the drawn frame; held receives the earlier moment at which the
      // condition was met.
      typed.add(bench::untilDrawn(app->window(), [&] { return linesShown() == before + 1; }, timer, &held));
      typedItem.add(held);
    }
    backToHome();
  }
  // The same two reads without the screen, timed together; the second needs the productId found by
  // the first.
  for (int round = 0; round < rounds; ++round) {
    const std::string code = barcodeOf(data, next += 97);
    QElapsedTimer timer;
    timer.start();
    const Value variant = korvan::testing::run(Db::variantByBarcode(code));
    const Value product = korvan::testing::run(Db::get(Db::products, variant["productId"].asInt()));
    lookup.add(timer);
  }

  // Save on a bill of five lines: until the bill view is drawn in its place.
  Figures saved, savedItem, bareSave;
  for (int round = 0; round < rounds; ++round) {
    QQuickItem* field = openNewSale();
    for (int line = 0; line < 5; ++line) {
      window.type(field, QString::fromStdString(barcodeOf(data, next += 97)));
      window.pressEnter();
    }
    // Save must not be pressed while codes are still being looked up, and their time must not
    // count towards it.
    gui::waitFor([] { return linesShown() == 5; });
    // Found before the timer starts, so that the search for the button is not measured.
    QQuickItem* save = window.find(QStringLiteral("saveBill"));
    QElapsedTimer timer;
    timer.start();
    window.click(save);
    double held = 0;
    saved.add(bench::untilDrawn(
        app->window(),
        [] {
          // The test for null covers moments when no screen is on top during the change.
          QQuickItem* top = app->topScreen();
          return top && top->objectName() == QStringLiteral("saleViewScreen");
        },
        timer, &held));
    savedItem.add(held);
    backToHome();
  }
  for (int round = 0; round < rounds; ++round) {
    // A deep copy leaves the generated data as it was. Each round takes its own bill by index, so
    // there must be at least as many bills as rounds.
    Value bill = Db::deep(data.sales[static_cast<std::size_t>(round)]);
    // Taken out so that the old number does not go along with the bill to saveSale.
    bill.mutableMap().remove("invoiceNo");
    korvan::List items = bill["items"].asList();
    // Five items, to match the bills saved through the screen above; all this preparation is done
    // before the timer starts.
    items.resize(5);
    bill.set("items", Value(std::move(items)));
    QElapsedTimer timer;
    timer.start();
    korvan::testing::run(Db::saveSale(bill));
    bareSave.add(timer);
  }

  std::printf("\n");
  report("typed code + Enter -> line drawn", typed, 20);
  report("  -> its card made (before the frame)", typedItem, 0);
  report("  the lookup alone (variantByBarcode, get)", lookup, 0);
  report("Save -> bill view drawn in its place", saved, 50);
  report("  -> its page in place (before the frame)", savedItem, 0);
  report("  the save alone (Db::saveSale, 5 lines)", bareSave, 0);
  return 0;
}
