// The label printing screen and its preview, driven through App's real root
// window offscreen on the shop database App's own start-up opens in a private
// HOME. The preview talks to the host's real printing service; its desktop
// opener only records the shared file, which zbarimg then reads back.

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QPrinter>
#include <QWidget>
#include <algorithm>
#include <memory>
#include <vector>

#include "bridge/channels.h"
#include "bridge/plugin_registry.h"
#include "core/auth/auth.h"
#include "core/data/db.h"
#include "core/platform/detached.h"
#include "core/print/pdf_preview.h"
#include "core/shell/ui.h"
#include "korvan/value.h"
#include "screens/stock/label_print_screen.h"
#include "services/printing.h"
#include "support/gui_driver.h"
#include "support/gui_pages.h"
#include "support/gui_start.h"
#include "support/pdf_tools.h"
#include "support/shop_records.h"
#include "support/ui_hooks.h"

namespace {

using korvan::List;
using korvan::Map;
using korvan::Value;

// Set once in main, before the tests run. The cases share this one window and its database, so
// SetUp has to bring both back to a known state.
gui::AppWindow* app = nullptr;
// Filled by the recorder that main installs; SetUp empties it, so a case sees just its own
// messages.
QStringList toasts;

const Value kOwner = Map{{"id", -1}, {"username", "pellam"}, {"name", "Pellam"}, {"role", "super"}};

// The host's printing service with a desktop opener that records the paths.
struct PrintingHost {
  // Stands in for the host's native window. It must have been shown before serve(), because
  // windowHandle() is null until the native window exists.
  QWidget window;
  QStringList opened;
  std::unique_ptr<bridge::PluginRegistry> registry;

  // Registers the real service on the messenger of App's window. The opener keeps a pointer to
  // this object, so the object must stay at its address as long as the registry lives.
  void serve() {
    registry = std::make_unique<bridge::PluginRegistry>(app->messenger(), app->textures());
    registry->setView(window.windowHandle());
    PrintingService::registerWith(
        registry->registrarFor(QString::fromLatin1(bridge::channels::kPrintingKey)),
        [this](const QString& path) {
          // Reports success without starting a program, so the share runs to its end and the test
          // can read the file at the recorded path.
          opened.append(path);
          return true;
        },
        [](QPrinter&, QWidget*) { return false; });
  }
};
PrintingHost* host = nullptr;

void open(const QString& page) { gui::pushPage(page); }

bool on(const char* screen) { return gui::onTop(*app, screen); }

// Looks the state up afresh on each call, since the page on top changes during a case. It gives
// null when there is no page or the top page belongs to another screen, such as the preview.
LabelPrintScreenState* labels() {
  QQuickItem* page = app->topScreen();
  return page ? qobject_cast<LabelPrintScreenState*>(page->property("screenState").value<QObject*>()) : nullptr;
}

// Searches by item name instead of taking the top page; null until the preview's item exists, so
// callers wait for it before they use it.
PdfPreviewState* preview() {
  QQuickItem* item = app->find(QStringLiteral("labelsPreview"));
  return item ? qobject_cast<PdfPreviewState*>(item->property("previewState").value<QObject*>()) : nullptr;
}

// The shown items of that name, top to bottom.
std::vector<QQuickItem*> shownInOrder(const char* name) {
  std::vector<QQuickItem*> items = app->shown(QString::fromLatin1(name));
  // Scene positions are compared because an item's own y counts from its parent, and each line's
  // items may have a different parent. Items at the same height have no fixed order between them.
  std::sort(items.begin(), items.end(), [](QQuickItem* a, QQuickItem* b) {
    return a->mapToScene(QPointF()).y() < b->mapToScene(QPointF()).y();
  });
  return items;
}

// Reads the texts in screen order, so that comparing with a list checks the order of the lines as
// well as their words.
QStringList shownTexts(const char* name) {
  QStringList texts;
  for (QQuickItem* item : shownInOrder(name)) texts.append(item->property("text").toString());
  return texts;
}

// Waits for the item first, as a button may appear only after an earlier step has taken effect. A
// failed ASSERT here leaves this helper, not the test that called it.
void clickNamed(const char* name) {
  QQuickItem* item = app->waitForShown(QString::fromLatin1(name));
  ASSERT_NE(item, nullptr) << name;
  app->click(item);
}

// The line's button of that name, on the line whose title starts with `title`.
QQuickItem* lineButton(const QString& title, const char* button) {
  // The first line with a matching title decides, so the given start must be unique: "Kurta  L"
  // does not match "Kurta  XL". The result is null unless that line shows exactly one such button.
  for (QQuickItem* line : app->shown(QStringLiteral("labelLine"))) {
    if (!line->property("title").toString().startsWith(title)) continue;
    const std::vector<QQuickItem*> found = gui::shown(line, QString::fromLatin1(button));
    return found.size() == 1 ? found.front() : nullptr;
  }
  return nullptr;
}
void tap(const QString& title, const char* button, int times = 1) {
  // The button is looked up once and clicked repeatedly, so the line must survive its own count
  // changing.
  QQuickItem* item = lineButton(title, button);
  ASSERT_NE(item, nullptr) << title.toStdString() << " " << button;
  for (int i = 0; i < times; ++i) app->click(item);
}

void setSearch(const QString& text) {
  QQuickItem* field = app->find(QStringLiteral("labelSearch"));
  ASSERT_NE(field, nullptr);
  // Replaces the whole text of the inner editor at once, without key presses, so leading and
  // trailing spaces arrive exactly as given.
  field->property("editor").value<QQuickItem*>()->setProperty("text", text);
}

Value product(const std::string& name) { return Map{{"name", name}, {"category", "Shirt"}, {"gst", -1}}; }
// The quantity is passed as a Value so that a case can choose between an integer and a double: 3
// and 5.0 are shown differently in the list.
Value variant(std::int64_t productId, const std::string& size, const std::string& barcode, Value qty) {
  return Map{{"productId", productId}, {"size", size},        {"color", "Blue"}, {"barcode", barcode},
             {"purchasePrice", 200.0},  {"salePrice", 499.0}, {"qty", std::move(qty)}};
}

void saveSetting(std::string_view key, Value value) {
  Map patch;
  patch.set(key, std::move(value));
  // Waits until the save has ended, so the next step already meets the new setting. Settings
  // outlast a case, because SetUp clears products and variants but resets no setting except
  // labelFormat.
  wait(Db::saveSettings(Value(std::move(patch))));
}

class Labels : public ::testing::Test {
 protected:
  void SetUp() override {
    // Signs the owner in directly, without going through the login form.
    Auth::currentUser = kOwner;
    host->window.show();
    host->opened.clear();
    // The records go before a case stores its own, so the line counts given to openLabels hold
    // whatever ran earlier.
    for (korvan::StoreRef where : {Db::products, Db::variants}) clearStore(where);
    saveSetting("labelFormat", Value("roll"));
    // A case may end with the label page or the preview still open. Going back to the first screen
    // and waiting for depth 1 makes sure the next case gets a new label page with no copies
    // chosen.
    QMetaObject::invokeMethod(app->find(QStringLiteral("rootWindow")), "showFirstScreen");
    ASSERT_TRUE(gui::waitFor([] { return on("loginScreen") && app->depth() == 1; }));
    // Comes last, so that messages caused by the reset itself are dropped too.
    toasts.clear();
  }
  // Expects the number of variant lines, not of products. Loading ends before the lines need be on
  // screen, hence the second wait; when it fails, the number found is printed.
  void openLabels(std::size_t lines) {
    open(QStringLiteral("screens/stock/LabelPrintScreen.qml"));
    ASSERT_TRUE(gui::waitFor([] { return on("labelPrintScreen") && labels() && labels()->loaded(); }));
    ASSERT_TRUE(gui::waitFor([lines] { return app->shown(QStringLiteral("labelLine")).size() == lines; }))
        << app->shown(QStringLiteral("labelLine")).size();
  }
  // Print, then the preview's pages drawn by the host.
  void printToPreview() {
    clickNamed("printSheetButton");
    waitForPreview();
  }
  void waitForPreview() {
    // The order matters: the next wait uses preview() without a null check, so the state must
    // exist first.
    ASSERT_TRUE(gui::waitFor([] { return on("labelsPreviewScreen") && preview(); }));
    // Both are needed: the state may already have its pages while the view has not yet shown them.
    ASSERT_TRUE(gui::waitFor([] { return !preview()->pages().isEmpty() && !app->shown(QStringLiteral("previewPage")).empty(); }));
  }
};

TEST_F(Labels, LinesShowEachVariantWithItsStockAndTheSearchFindsAnyOfItsTexts) {
  const std::int64_t kurta = store(Db::products, product("Cotton Kurta"));
  const std::int64_t saree = store(Db::products, product("Silk Saree"));
  store(Db::variants, variant(kurta, "M", "20000001", Value(5.0)));
  Value plain = variant(saree, "", "8901234", Value(3));
  plain.set("color", Value("Dark Red"));
  store(Db::variants, plain);
  store(Db::variants, variant(77, "L", "555", Value(1.0)));  // its product is gone

  // Three variants are stored but two lines are expected, since a variant without its product is
  // left out.
  openLabels(2);
  // A title is the name, two spaces, the size, a space and the colour. The saree's empty size
  // therefore leaves three spaces in a row.
  EXPECT_EQ(shownTexts("labelTitle"), (QStringList{"Cotton Kurta  M Blue", "Silk Saree   Dark Red"}));
  EXPECT_EQ(shownTexts("labelSubtitle"), (QStringList{"20000001  •  Stock 5.0", "8901234  •  Stock 3"}));
  EXPECT_EQ(app->text(app->find(QStringLiteral("pageTitle"))), QStringLiteral("Barcode Labels"));
  EXPECT_TRUE(app->shown(QStringLiteral("printSheetButton")).empty()) << "nothing chosen yet";

  struct Case {
    QString search;
    QStringList titles;
  };
  // The search ignores case, finds parts of a barcode and is not trimmed. The text searched is not
  // the title: "kurta m" matches with one space where the title has two, and two spaces find just
  // the saree, whose empty size leaves two separators side by side.
  for (const Case& c : std::vector<Case>{{"dark RED", {"Silk Saree   Dark Red"}},
                                         {"00000", {"Cotton Kurta  M Blue"}},
                                         {"kurta m", {"Cotton Kurta  M Blue"}},
                                         {" ", {"Cotton Kurta  M Blue", "Silk Saree   Dark Red"}},
                                         {"  ", {"Silk Saree   Dark Red"}}}) {
    SCOPED_TRACE(c.search.toStdString());
    setSearch(c.search);
    // Waits instead of comparing at once, because the list may follow the search text a little
    // later.
    EXPECT_TRUE(gui::waitFor([&] { return shownTexts("labelTitle") == c.titles; }))
        << shownTexts("labelTitle").join('|').toStdString();
  }
}

TEST_F(Labels, PlusAndMinusCountFromZeroAndThePrintButtonGoesWithTheLastLabel) {
  const std::int64_t kurta = store(Db::products, product("Kurta"));
  store(Db::variants, variant(kurta, "M", "111", Value(4.0)));
  store(Db::variants, variant(kurta, "L", "222", Value(4.0)));
  openLabels(2);
  EXPECT_FALSE(lineButton(QStringLiteral("Kurta  M"), "minusButton")->isEnabled()) << "no minus below 0";

  // Two on M and one on L give the counts 2 and 1, and the button names their sum, 3.
  tap(QStringLiteral("Kurta  M"), "plusButton", 2);
  tap(QStringLiteral("Kurta  L"), "plusButton");
  EXPECT_EQ(shownTexts("copiesText"), (QStringList{"2", "1"}));
  EXPECT_TRUE(lineButton(QStringLiteral("Kurta  M"), "minusButton")->isEnabled());
  ASSERT_NE(app->find(QStringLiteral("printSheetButton")), nullptr);
  EXPECT_EQ(app->text(app->find(QStringLiteral("printSheetButton"))), QStringLiteral("Print 3 labels"));

  tap(QStringLiteral("Kurta  M"), "minusButton", 2);
  tap(QStringLiteral("Kurta  L"), "minusButton");
  EXPECT_EQ(shownTexts("copiesText"), (QStringList{"0", "0"}));
  EXPECT_TRUE(gui::waitFor([] { return app->shown(QStringLiteral("printSheetButton")).empty(); }));
  // Variants put back to 0 must drop out of the print order, not stay in it with zero copies.
  EXPECT_TRUE(labels()->requests().empty());
}

TEST_F(Labels, SameAsStockTakesTheWholeStockWithinTheRangeOfTheShownVariantsOnly) {
  const std::int64_t kurta = store(Db::products, product("Kurta"));
  const std::int64_t saree = store(Db::products, product("Saree"));
  struct Case {
    const char* size;
    Value qty;
    int copies;
  };
  // Fractions are cut, not rounded, and the result is held between 0 and 999: 5.7 gives 5, -0.5
  // gives 0, and both 1500 and 999.9 give 999.
  const std::vector<Case> cases = {{"A", Value(5.0), 5},   {"B", Value(5.7), 5},     {"C", Value(-2.0), 0},
                                   {"D", Value(1500), 999}, {"E", Value(-0.5), 0},  {"F", Value(999.9), 999},
                                   {"G", Value(7), 7}};
  std::vector<std::int64_t> ids;
  for (const Case& c : cases) ids.push_back(store(Db::variants, variant(kurta, c.size, c.size, c.qty)));
  const std::int64_t hidden = store(Db::variants, variant(saree, "M", "S-1", Value(40.0)));
  // Seven kurta variants and the one saree.
  openLabels(cases.size() + 1);
  // Chosen before the search hides it. Its 2 differs from its stock of 40, so a button that also
  // reached hidden lines would show.
  tap(QStringLiteral("Saree  M"), "plusButton", 2);

  setSearch(QStringLiteral("kurta"));
  ASSERT_TRUE(gui::waitFor([&] { return app->shown(QStringLiteral("labelLine")).size() == cases.size(); }));
  clickNamed("sameAsStockButton");
  for (std::size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(labels()->copiesOf(ids[i]), cases[i].copies) << cases[i].size;
  }
  EXPECT_EQ(labels()->copiesOf(hidden), 2) << "a hidden variant keeps its number";
  // C and E add nothing; the final 2 is the hidden saree, so the button counts it although its
  // line is not shown: 2017 in all.
  const int total = 5 + 5 + 999 + 999 + 7 + 2;
  EXPECT_EQ(app->text(app->find(QStringLiteral("printSheetButton"))), QStringLiteral("Print %1 labels").arg(total));

  // The print takes every chosen variant in list order, hidden ones too, as whole numbers.
  const List requests = labels()->requests();
  std::vector<std::pair<std::string, Value>> chosen;
  for (const Value& request : requests) chosen.emplace_back(request["variant"]["barcode"].textOr(""), request["copies"]);
  // A, B, D, F and G plus the saree; C and E have zero copies and are left out.
  ASSERT_EQ(chosen.size(), 6u);
  EXPECT_EQ(chosen.front().first, "A");
  EXPECT_EQ(chosen.back().first, "S-1");
  // Most of the stocks were doubles, so this checks that the copies were turned into integers and
  // not merely cut to a whole double.
  for (const auto& [code, copies] : chosen) EXPECT_TRUE(copies.isInt()) << code;
  EXPECT_EQ(requests.back()["product"]["name"].textOr(""), "Saree");
}

TEST_F(Labels, ThreeCopiesPrintThreeLabelsThatScanAndTheCopiesOutliveThePreview) {
  const std::int64_t kurta = store(Db::products, product("Kurta"));
  const std::int64_t m = store(Db::variants, variant(kurta, "M", "20000017", Value(9.0)));
  const std::int64_t l = store(Db::variants, variant(kurta, "L", "DUP-9", Value(9.0)));
  openLabels(2);
  tap(QStringLiteral("Kurta  M"), "plusButton", 3);
  tap(QStringLiteral("Kurta  L"), "plusButton");
  printToPreview();
  EXPECT_EQ(app->text(app->find(QStringLiteral("pageTitle"))), QStringLiteral("Labels"));
  // Three for M and one for L; this relies on the roll format that SetUp saves.
  EXPECT_EQ(preview()->pages().size(), 4) << "one page per label on a roll";

  clickNamed("shareButton");
  // The path is recorded while the share may still be running, so the test waits for both before
  // it reads the file.
  ASSERT_TRUE(gui::waitFor([] { return !host->opened.isEmpty() && !preview()->sharing(); }));
  EXPECT_EQ(QFileInfo(host->opened[0]).fileName(), QStringLiteral("labels.pdf"));
  QFile shared(host->opened[0]);
  ASSERT_TRUE(shared.open(QIODevice::ReadOnly));
  const QByteArray pdf = shared.readAll();
  // What is shared must be the very bytes that were previewed, not a second rendering.
  EXPECT_EQ(pdf, preview()->document());
  std::vector<QImage> pages;
  for (int page = 1; page <= 4; ++page) pages.push_back(pdftools::render(pdf, page, 203));
  // Reading the codes back proves more than the page count: each copy scans, and the copies of one
  // variant stay together in list order.
  EXPECT_EQ(pdftools::decodeBarcodes(pages), (std::vector<std::string>{"20000017", "20000017", "20000017", "DUP-9"}));
  EXPECT_EQ(pdftools::title(pdf), "Barcode Labels");

  clickNamed("backButton");
  ASSERT_TRUE(gui::waitFor([] { return on("labelPrintScreen"); }));
  // The label page stayed beneath the preview, so its counts must be unchanged after going back.
  EXPECT_EQ(labels()->copiesOf(m), 3);
  EXPECT_EQ(labels()->copiesOf(l), 1);
  EXPECT_EQ(app->text(app->find(QStringLiteral("printSheetButton"))), QStringLiteral("Print 4 labels"));
  EXPECT_TRUE(toasts.isEmpty()) << toasts.join('|').toStdString();
}

TEST_F(Labels, ChosenLabelsThatWillNotScanAreNamedBeforePrintingAndTheRestStillPrint) {
  const std::int64_t kurta = store(Db::products, product("Kurta"));
  store(Db::variants, variant(kurta, "M", "20000001", Value(1.0)));
  store(Db::variants, variant(kurta, "L", "Ä-12", Value(1.0)));
  // Forty letters: each can be printed, but together they make a barcode too wide for the label.
  store(Db::variants, variant(kurta, "XL", "ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEFGHIJKLMN", Value(1.0)));
  store(Db::variants, variant(kurta, "S", "", Value(1.0)));
  openLabels(4);
  // Every variant has a stock of 1, so one click chooses all four.
  clickNamed("sameAsStockButton");
  tap(QStringLiteral("Kurta  L"), "plusButton");  // one variant twice is named once
  ASSERT_TRUE(gui::waitFor([] { return !app->shown(QStringLiteral("labelProblem")).empty(); }));
  // M has a sound code and is not named. The others follow the order of the lines, each with its
  // own reason, and the one without a code has no brackets.
  EXPECT_EQ(shownTexts("labelProblem"),
            (QStringList{"Kurta  L / Blue (Ä-12): this barcode cannot be printed",
                         "Kurta  XL / Blue (ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEFGHIJKLMN): too long to scan at this label "
                         "size",
                         "Kurta  S / Blue: no barcode"}));

  // Wider labels give the long code room: it is no longer named.
  saveSetting("labelWidth", Value(100));
  // L goes from 2 to 1 and so stays chosen. Of the three messages only the one for XL may go,
  // which leaves those for L and S.
  tap(QStringLiteral("Kurta  L"), "minusButton");
  EXPECT_TRUE(gui::waitFor([] { return app->shown(QStringLiteral("labelProblem")).size() == 2; }))
      << shownTexts("labelProblem").join('|').toStdString();
  // SetUp does not reset the width, so 100 would carry over into the following cases.
  saveSetting("labelWidth", Value(50));

  const int depth = app->depth();
  // Kept in a variable because labels() gives null once the preview is on top, which may be so
  // before the second print().
  LabelPrintScreenState* screen = labels();
  screen->print();
  screen->print();  // a double tap
  waitForPreview();
  // Compared with the depth before printing, so a second preview on top of the first would be
  // noticed.
  EXPECT_EQ(app->depth(), depth + 1) << "one preview";
  // One copy each of M, L, XL and S: the messages warn but hold nothing back.
  EXPECT_EQ(preview()->pages().size(), 4) << "every chosen label prints";
  EXPECT_TRUE(preview()->error().isEmpty());
  clickNamed("backButton");
  ASSERT_TRUE(gui::waitFor([] { return on("labelPrintScreen"); }));
  // Taking the three named variants back to 0 leaves just M, so no message may remain.
  tap(QStringLiteral("Kurta  L"), "minusButton");
  tap(QStringLiteral("Kurta  XL"), "minusButton");
  tap(QStringLiteral("Kurta  S"), "minusButton");
  EXPECT_TRUE(gui::waitFor([] { return app->shown(QStringLiteral("labelProblem")).empty(); }));
}

// Pictures for a person to look at (the Xvfb run of this program).
TEST_F(Labels, Screenshots) {
  // The start-up's message about the data folder would cover the bar under the pages.
  const auto screenshot = [](const QString& name) {
    // Allows more time than usual, because a message leaves by itself only after it has been shown
    // for a while.
    EXPECT_TRUE(gui::waitFor([] { return app->shown(QStringLiteral("toast")).empty(); }, 8000));
    EXPECT_TRUE(app->saveScreenshot(name));
  };
  const std::int64_t kurta = store(Db::products, product("Men Cotton Kurta"));
  const std::int64_t saree = store(Db::products, product("Silk Saree"));
  store(Db::variants, variant(kurta, "M", "20000001", Value(5.0)));
  store(Db::variants, variant(kurta, "L", "20000002", Value(2.0)));
  // A code that cannot be printed, so that the picture also shows the problem line.
  store(Db::variants, variant(kurta, "XL", "Ä-12", Value(1.0)));
  store(Db::variants, variant(saree, "Free", "20000004", Value(12.0)));
  saveSetting("shopName", Value("Tillora Fashions"));
  openLabels(4);
  tap(QStringLiteral("Men Cotton Kurta  M"), "plusButton", 3);
  tap(QStringLiteral("Men Cotton Kurta  XL"), "plusButton");
  // The name alone is enough here, as the saree has a single variant.
  tap(QStringLiteral("Silk Saree"), "plusButton", 2);
  ASSERT_TRUE(gui::waitFor([] { return !app->shown(QStringLiteral("labelProblem")).empty(); }));
  // Gives the page time to settle, as a condition on the items does not tell when drawing has
  // finished.
  QTest::qWait(300);
  screenshot(QStringLiteral("labels-choose"));
  printToPreview();
  QTest::qWait(400);
  screenshot(QStringLiteral("labels-preview"));
}

}  // namespace

int main(int argc, char** argv) {
  // Must come before the start-up opens the database, so that the shop's data is made in the
  // temporary home and not in the user's own.
  gui::useTemporaryHome();
  // QApplication and not QGuiApplication, because the printing host uses a QWidget.
  QApplication application(argc, argv);
  QApplication::setApplicationName(QStringLiteral("ZARNIK"));
  ::testing::InitGoogleTest(&argc, argv);
  gui::AppWindow window;
  app = &window;
  // Declared after the window so that it is destroyed before it: its registry was built on the
  // window's messenger and textures.
  PrintingHost printingHost;
  host = &printingHost;
  printingHost.window.resize(200, 100);
  // Showing the window creates the native handle that serve() passes on in the next step.
  printingHost.window.show();
  printingHost.serve();
  // Done once for the whole run, as the cases share the database opened here. Without a login
  // screen no case could work, so the program ends with an error.
  if (!gui::startToLogin(window)) return 1;
  // Starts after the start-up, whose own messages are of no interest to the cases.
  gui::recordToasts(toasts);
  const int result = RUN_ALL_TESTS();
  host = nullptr;
  return result;
}
