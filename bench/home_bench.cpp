// The home screen's catalogue on a shop of 1,000 products with 4,000
// variants, through App's real root window (offscreen): a load until its grid
// is drawn, and one keystroke in the search field until the filtered grid is
// drawn. Beside each, in the same run, what the screen does on its own: the
// database read with the catalogue built from it, and the filter over the
// loaded items in memory, so the figures show what drawing adds to them.
//
//   home_bench [rounds]     (default 30)

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QQuickWindow>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

#include "core/auth/auth.h"
#include "core/data/db.h"
#include "korvan/testing/run_task.h"
#include "korvan/value.h"
#include "screens/home/home_screen.h"
#include "shop_data.h"
#include "support/gui_driver.h"
#include "figures.h"
#include "frames.h"

namespace {

using korvan::Value;

gui::AppWindow* app = nullptr;


void fill(const bench::ShopData& data) {
  const auto putAll = [](const korvan::StoreRef& store, const std::vector<Value>& records) {
    korvan::testing::run(Db::db->transaction([&](korvan::Transaction& txn) -> QCoro::Task<> {
      for (std::size_t i = 0; i < records.size(); ++i) {
        co_await store.record(Value(static_cast<std::int64_t>(i + 1))).put(txn, records[i]);
      }
    }));
  };
  putAll(Db::products, data.products);
  putAll(Db::variants, data.variants);
}

using bench::Figures;
using bench::report;

HomeScreenState* home() {
  QQuickItem* top = app->topScreen();
  return top ? qobject_cast<HomeScreenState*>(top->property("screenState").value<QObject*>()) : nullptr;
}

// One character typed into the search field, as the keyboard sends it.
void typeKey(QQuickItem* editor, QChar c) {
  editor->forceActiveFocus();
  QTest::sendKeyEvent(QTest::Click, &app->window(), Qt::Key(c.toUpper().unicode()), QString(c), Qt::NoModifier);
}

}  // namespace

int main(int argc, char** argv) {
  gui::useTemporaryHome();
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication application(argc, argv);
  QGuiApplication::setApplicationName(QStringLiteral("ZARNIK"));
  const int rounds = argc > 1 ? std::atoi(argv[1]) : 30;
  Auth::defaultOwnerSalt = "bench-salt";
  Auth::defaultOwnerHash = Auth::hash("bench-pass", Auth::defaultOwnerSalt);

  gui::AppWindow window;
  app = &window;
  window.window().resize(1200, 900);
  if (!window.start() || !window.waitForShown(QStringLiteral("loginScreen"), 20000)) {
    std::fprintf(stderr, "App did not start\n");
    return 1;
  }
  const bench::ShopData data = bench::makeShopData(0);
  fill(data);
  std::printf("shop: %zu products, %zu variants\n", data.products.size(), data.variants.size());
  // An owner with an e-mail address goes straight to the home screen.
  korvan::testing::run(Db::saveSettings(korvan::Map{{"ownerEmail", "owner@example.com"}}));
  window.type(window.find(QStringLiteral("userId")), QStringLiteral("pellam"));
  window.type(window.find(QStringLiteral("password")), QStringLiteral("bench-pass"));
  window.pressEnter();
  if (!window.waitForShown(QStringLiteral("homeScreen"), 20000) ||
      !gui::waitFor([] { return home() && home()->loaded() && home()->cards()->count() == 1000; }, 20000)) {
    std::fprintf(stderr, "no home screen with the catalogue after the login\n");
    return 1;
  }

  // A load (as after a pull-down or a screen closing) until the grid is drawn.
  Figures loadDrawn, readAndBuild;
  for (int round = 0; round < rounds; ++round) {
    bool applied = false;
    const auto connection = QObject::connect(home(), &ScreenState::changed, [&] { applied = true; });
    QElapsedTimer timer;
    timer.start();
    home()->reload();
    loadDrawn.ms.push_back(bench::untilDrawn(app->window(), [&] { return applied; }, timer));
    QObject::disconnect(connection);
  }
  std::size_t items = 0;
  for (int round = 0; round < rounds; ++round) {
    QElapsedTimer timer;
    timer.start();
    items = catalogueOf(korvan::testing::run(Db::variantsWithProduct())).size();
    readAndBuild.ms.push_back(bench::msSince(timer));
  }

  // One keystroke in the search field until the filtered grid is drawn: a
  // first character over the whole catalogue, then one that narrows it.
  QQuickItem* search = window.find(QStringLiteral("homeSearch"));
  QQuickItem* editor = search->property("editor").value<QQuickItem*>();
  Figures firstKey, firstHeld, nextKey, filterOnly;
  for (int round = 0; round < rounds; ++round) {
    const QString digits = QString::number(round % 9 + 1) + QString::number((round * 7) % 10);
    QElapsedTimer first;
    first.start();
    typeKey(editor, digits[0]);
    double held = 0;
    firstKey.ms.push_back(bench::untilDrawn(app->window(), [&] { return home()->search() == digits.left(1); }, first, &held));
    firstHeld.ms.push_back(held);
    QElapsedTimer next;
    next.start();
    typeKey(editor, digits[1]);
    nextKey.ms.push_back(bench::untilDrawn(app->window(), [&] { return home()->search() == digits; }, next));
    window.clear(search);
    gui::waitFor([] { return home()->cards()->count() == 1000; });
  }
  const std::vector<CatalogueItem> catalogue = catalogueOf(korvan::testing::run(Db::variantsWithProduct()));
  int passed = 0;
  for (int round = 0; round < rounds; ++round) {
    const QString needle = QString::number(round % 9 + 1);
    QElapsedTimer timer;
    timer.start();
    for (const CatalogueItem& item : catalogue) passed += passesFilter(item, needle, QString()) ? 1 : 0;
    filterOnly.ms.push_back(bench::msSince(timer));
  }

  std::printf("catalogue: %zu items; %d passes of one digit over %d rounds\n", items, passed, rounds);
  report("load, until the grid is drawn", loadDrawn, 250);
  report("  the read and the catalogue alone", readAndBuild, 0);
  report("first keystroke, until the grid is drawn", firstKey, 10);
  report("  first keystroke, until its grid is set", firstHeld, 0);
  report("second keystroke, until the grid is drawn", nextKey, 10);
  report("  the filter over the items alone", filterOnly, 0);
  return 0;
}
