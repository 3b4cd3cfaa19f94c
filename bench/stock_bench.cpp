// The stock screens on a shop of 1,000 products and 4,000 variants, driven
// through App's real root window as a person drives them: the stock list and
// the label screen opened until their first entries are drawn, a key typed
// into their search until the filtered list is drawn, and Save on a product
// of 20 variants until the editor has given way to the stock list. Beside
// each, in the same run, the data operation the screen awaits on its own
// (the reads; the filter; the save of the same form), so the figures show
// what the screens add. Medians against the goals 300 ms, 16 ms and 20 ms.
//
//   stock_bench [rounds]     (default 20)

#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <optional>
#include <vector>

#include "core/auth/auth.h"
#include "core/data/db.h"
#include "core/shell/ui.h"
#include "korvan/testing/run_task.h"
#include "korvan/value.h"
#include "screens/stock/label_print_screen.h"
#include "screens/stock/product_save.h"
#include "screens/stock/stock_screen.h"
#include "shop_data.h"
#include "support/gui_driver.h"
#include "figures.h"
#include "frames.h"

namespace {

using korvan::Value;

gui::AppWindow* app = nullptr;
constexpr int kBigProduct = 1;   // given 20 variants for the save
constexpr int kBigVariants = 20;


// The shop's products and variants; product 1 (whose own 4 come first) gets
// 16 more, the 20 the save rewrites.
void fill(const bench::ShopData& data) {
  std::vector<Value> variants = data.variants;
  for (int i = 0; i < kBigVariants - bench::kVariantsPerProduct; ++i) {
    Value extra = Db::deep(variants[static_cast<std::size_t>(i)]);
    extra.set("productId", Value(kBigProduct));
    extra.set("barcode", Value("77" + std::to_string(100000 + i)));
    variants.push_back(std::move(extra));
  }
  const auto putAll = [](const korvan::StoreRef& store, const std::vector<Value>& records) {
    korvan::testing::run(Db::db->transaction([&](korvan::Transaction& txn) -> QCoro::Task<> {
      for (std::size_t i = 0; i < records.size(); ++i) {
        co_await store.record(Value(static_cast<std::int64_t>(i + 1))).put(txn, records[i]);
      }
    }));
  };
  putAll(Db::products, data.products);
  putAll(Db::variants, variants);
}

using bench::Figures;
using bench::report;

std::vector<std::optional<QCoro::Task<QVariant>>> opened;

void openPage(const QString& page, const QVariantMap& properties = {}) {
  opened.emplace_back(push(nullptr, page, properties));
}

// Found once: a search of the whole item tree on every turn of the loop
// would cost more than what is measured.
QQuickItem* navigator = nullptr;

QQuickItem* topScreen() { return navigator->property("currentItem").value<QQuickItem*>(); }

QObject* topState() {
  QQuickItem* top = topScreen();
  return top ? top->property("screenState").value<QObject*>() : nullptr;
}

bool onLoaded(const char* screen) {
  QQuickItem* top = topScreen();
  if (!top || top->objectName() != QLatin1String(screen) || navigator->property("busy").toBool()) return false;
  const QObject* state = top->property("screenState").value<QObject*>();
  return state && state->property("loaded").toBool();
}

void backToHome() {
  while (navigator->property("depth").toInt() > 1) {
    gui::waitFor([] { return !navigator->property("busy").toBool(); });
    const int depth = navigator->property("depth").toInt();
    QMetaObject::invokeMethod(topState(), "back");
    gui::waitFor([&] { return navigator->property("depth").toInt() < depth && !navigator->property("busy").toBool(); });
  }
  opened.clear();
}

// Opens the page until its list has entries and the frame after that is drawn
// (a list makes the delegates it shows before the frame).
double openUntilDrawn(const QString& page, const char* screen, const char* list) {
  QElapsedTimer timer;
  timer.start();
  openPage(page);
  QQuickItem* view = nullptr;
  return bench::untilDrawn(
      app->window(),
      [&] {
        if (!onLoaded(screen)) return false;
        if (!view) view = gui::find(topScreen(), QString::fromLatin1(list));
        return view && view->property("count").toInt() > 0;
      },
      timer);
}

// One key into the search field (each screen filters at every change) until the frame after it.
void typeKeys(const char* field, const QString& keys, Figures& figures) {
  QQuickItem* search = app->find(QString::fromLatin1(field));
  QQuickItem* editor = search->property("editor").value<QQuickItem*>();
  editor->forceActiveFocus();
  for (const QChar c : keys) {
    QObject* state = topState();
    const QString before = state->property("search").toString();
    QElapsedTimer timer;
    timer.start();
    QTest::sendKeyEvent(QTest::Click, &app->window(), Qt::Key(c.toUpper().unicode()), QString(c), Qt::NoModifier);
    figures.add(bench::untilDrawn(app->window(), [&] { return state->property("search").toString() != before; }, timer));
  }
  editor->setProperty("text", QString());
}

ProductForm bigForm() {
  const Value product = korvan::testing::run(Db::get(Db::products, kBigProduct));
  ProductForm form;
  form.id = kBigProduct;
  form.name = QString::fromStdString(std::string(product["name"].asText()));
  form.gst = 5;
  for (const Value& variant : korvan::testing::run(Db::all(Db::variants))) {
    if (!variant["productId"].isInt() || variant["productId"].asInt() != kBigProduct) continue;
    VariantRow row;
    row.id = variant["id"].asInt();
    row.size = QString::fromStdString(std::string(variant["size"].asText()));
    row.barcode = QString::fromStdString(std::string(variant["barcode"].asText()));
    row.purchase = QStringLiteral("200");
    row.sale = QStringLiteral("499");
    row.stock = row.stockAtOpening = QStringLiteral("10");
    form.rows.push_back(row);
  }
  return form;
}

}  // namespace

int main(int argc, char** argv) {
  gui::useTemporaryHome();
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication application(argc, argv);
  QGuiApplication::setApplicationName(QStringLiteral("ZARNIK"));
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
  Auth::defaultOwnerSalt = "bench-salt";
  Auth::defaultOwnerHash = Auth::hash("bench-pass", Auth::defaultOwnerSalt);

  gui::AppWindow window;
  app = &window;
  if (!window.start() || !window.waitForShown(QStringLiteral("loginScreen"), 20000)) {
    std::fprintf(stderr, "App did not start\n");
    return 1;
  }
  const bench::ShopData data = bench::makeShopData(0);
  fill(data);
  std::printf("shop: %zu products, %zu variants\n", korvan::testing::run(Db::all(Db::products)).size(),
              korvan::testing::run(Db::all(Db::variants)).size());
  korvan::testing::run(Db::saveSettings(korvan::Map{{"ownerEmail", "owner@example.com"}}));
  window.type(window.find(QStringLiteral("userId")), QStringLiteral("pellam"));
  window.type(window.find(QStringLiteral("password")), QStringLiteral("bench-pass"));
  window.pressEnter();
  if (!window.waitForShown(QStringLiteral("homeScreen"), 20000)) {
    std::fprintf(stderr, "no home screen after the login\n");
    return 1;
  }
  navigator = window.navigator();
  const QString stockPage = QStringLiteral("screens/stock/StockScreen.qml");
  const QString labelsPage = QStringLiteral("screens/stock/LabelPrintScreen.qml");
  const QString keys = QStringLiteral("kurta 1");

  Figures stockOpen, stockReads, stockKeys, stockFilter, labelsOpen, labelsRead, labelsKeys;
  for (int round = 0; round < rounds; ++round) {
    stockOpen.add(openUntilDrawn(stockPage, "stockScreen", "stockList"));
    if (round < 3) typeKeys("stockSearch", keys, stockKeys);
    auto* stock = qobject_cast<StockScreenState*>(topState());
    for (const QString& search : {QStringLiteral("k"), QStringLiteral("ku"), QStringLiteral("kurta 1")}) {
      stock->setProperty("search", search);
      QElapsedTimer timer;
      timer.start();
      const auto shown = stock->products();
      stockFilter.add(bench::msSince(timer));
    }
    backToHome();
    labelsOpen.add(openUntilDrawn(labelsPage, "labelPrintScreen", "labelList"));
    if (round < 3) typeKeys("labelSearch", keys, labelsKeys);
    backToHome();
  }
  for (int round = 0; round < rounds; ++round) {
    QElapsedTimer timer;
    timer.start();
    korvan::testing::run(Db::all(Db::products));
    korvan::testing::run(Db::all(Db::variants));
    stockReads.add(bench::msSince(timer));
    timer.start();
    korvan::testing::run(Db::variantsWithProduct());
    labelsRead.add(bench::msSince(timer));
  }

  // Save on the product of 20 variants, a price changed: until the editor has
// given way to the stock list and it is drawn (its reload comes after).
  Figures saved, savedClosed, bareSave;
  for (int round = 0; round < rounds; ++round) {
    openPage(stockPage);
    gui::waitFor([] { return onLoaded("stockScreen"); }, 10000);
    QMetaObject::invokeMethod(topState(), "editProduct", Q_ARG(qint64, kBigProduct));
    gui::waitFor([] { return topScreen()->objectName() == QLatin1String("productEditScreen") &&
                             !navigator->property("busy").toBool() && topState()->property("rowsLoaded").toBool(); },
                 10000);
    QMetaObject::invokeMethod(topState(), "setRowField", Q_ARG(int, 0), Q_ARG(QString, QStringLiteral("sale")),
                              Q_ARG(QString, QString::number(500 + round)));
    QQuickItem* save = window.find(QStringLiteral("saveButton"));
    QElapsedTimer timer;
    timer.start();
    window.click(save);
    double closed = 0;
    saved.add(bench::untilDrawn(app->window(), [] { return onLoaded("stockScreen"); }, timer, &closed));
    savedClosed.add(closed);
    backToHome();
  }
  for (int round = 0; round < rounds; ++round) {
    ProductForm form = bigForm();
    form.rows[0].sale = QString::number(600 + round);
    QElapsedTimer timer;
    timer.start();
    const SaveOutcome outcome = korvan::testing::run(saveProduct(form, QPointer<QObject>(app->root())));
    bareSave.add(bench::msSince(timer));
    if (outcome.kind != SaveOutcome::Kind::Saved) {
      std::fprintf(stderr, "the bare save was refused: %s\n", qPrintable(outcome.message));
      return 1;
    }
  }

  std::printf("\n");
  report("stock screen open -> first entries drawn", stockOpen, 300);
  report("  the reads alone (Db::all products, variants)", stockReads, 0);
  report("stock search: a key -> list drawn", stockKeys, 16);
  report("  the filter alone (1,000 products)", stockFilter, 0);
  report("label screen open -> first lines drawn", labelsOpen, 300);
  report("  the read alone (Db::variantsWithProduct)", labelsRead, 0);
  report("label search: a key -> list drawn", labelsKeys, 16);
  report("Save, 20 variants -> editor gone, list drawn", saved, 0);
  report("  -> the editor gone (before the frame)", savedClosed, 0);
  report("  the save alone (checks + transaction)", bareSave, 20);
  return 0;
}
