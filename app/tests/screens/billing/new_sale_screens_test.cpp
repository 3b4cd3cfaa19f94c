// The new bill screen, the variant picker and the scan screen, driven through
// the real controls of App's root window (offscreen) on the shop database
// that App's own start-up opens in a private HOME, with a camera scanner on
// the real channels.

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QQuickWindow>
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "core/auth/auth.h"
#include "core/data/db.h"
#include "screens/shell/record_variant.h"
#include "core/platform/clock.h"
#include "core/platform/host.h"
#include "core/shell/ui.h"
#include "fake_scanner.h"
#include "korvan/json.h"
#include "korvan/testing/fault_file_system.h"
#include "korvan/testing/memory_file_system.h"
#include "korvan/testing/run_task.h"
#include "korvan/value.h"
#include "screens/shell/screen_callback.h"
#include "support/gui_driver.h"
#include "support/gui_start.h"

namespace {

using korvan::List;
using korvan::Map;
using korvan::Transaction;
using korvan::Value;

// Used twice in main: hashed into the owner's default hash before start-up, then typed into the
// login form. Both uses must keep the same text, or the login fails and no test runs.
const QString ownerPassword = QStringLiteral("first-pass");
// Points at main's local window, set before the tests run. The tests share this one window and its
// login, so a screen left open by one test would be there for the next.
gui::AppWindow* app = nullptr;
FakeScanner* camera = nullptr;

// Runs the action as one transaction and returns when it has finished. That wait is what lets the
// callers below hand in lambdas that capture their own parameters and locals by reference.
void inTxn(std::function<QCoro::Task<>(Transaction&)> action) { korvan::testing::run(Db::db->transaction(std::move(action))); }

// Writes the whole record under the id given. The id is not added to the fields here, and a second
// put with the same id replaces the record, which the picker test uses to change a stock figure.
void put(const korvan::StoreRef& store, std::int64_t id, Value record) {
  inTxn([&](Transaction& txn) -> QCoro::Task<> { co_await store.record(Value(id)).put(txn, record); });
}
// A null value removes the key instead of storing a null, so a counter can be put back to the
// state of a shop that has not used it yet.
void setMeta(const std::string& key, Value value) {
  inTxn([&](Transaction& txn) -> QCoro::Task<> {
    if (value.isNull()) {
      co_await Db::meta.record(Value(key)).del(txn);
    } else {
      co_await Db::meta.record(Value(key)).put(txn, value);
    }
  });
}
Value meta(const std::string& key) { return korvan::testing::run(Db::meta.record(Value(key)).get(*Db::db)); }
// Gives the quantity as a Value and not as a number, so that the tests can compare with sameAs and
// tell an integer 8 from a double 4.0.
Value stock(std::int64_t variant) { return korvan::testing::run(Db::get(Db::variants, variant))["qty"]; }
List sales() { return korvan::testing::run(Db::all(Db::sales)); }
std::string json(const Value& value) { return korvan::toJson(Db::deep(value)); }

// Every record of the shop's stores goes, and the counters with them.
void emptyShop() {
  // The records are read first and then deleted by their own id, with one transaction for each
  // store. The outbox is emptied too, so nothing queued by an earlier test is left over.
  for (const korvan::StoreRef& store : {Db::products, Db::variants, Db::sales, Db::outbox}) {
    const List records = korvan::testing::run(Db::all(store));
    inTxn([&](Transaction& txn) -> QCoro::Task<> {
      for (const Value& record : records) co_await store.record(record["id"]).del(txn);
    });
  }
  // With the counters gone, numbering starts again: each test that saves a first bill can expect
  // INV-1 whatever ran before it.
  for (const char* counter : {"counter_invoice", "counter_id", "counter_op"}) setMeta(counter, Value());
}

// Two products and their variants; variant 31 belongs to a product that is gone.
void stockShop() {
  // The fixture covers the odd cases on purpose. Product 1 has no "gst", and its lines show 5%;
  // product 2 carries 12. Variant 12 has no stock, 21 has less than none, 13 has no colour and an
  // integer price, and 31 has neither a price nor a living product.
  put(Db::products, 1, Map{{"name", "Cotton Kurta"}, {"category", "Kurtas"}, {"brand", "Tillora"}, {"hsn", "6109"}});
  put(Db::products, 2, Map{{"name", "Silk Saree"}, {"category", "Sarees"}, {"brand", "Weaves"}, {"gst", 12}});
  put(Db::variants, 11, Map{{"productId", 1}, {"size", "M"}, {"color", "Indigo"}, {"barcode", "8901001"},
                            {"salePrice", 1299.0}, {"purchasePrice", 700.0}, {"qty", 10}});
  put(Db::variants, 12, Map{{"productId", 1}, {"size", "XL"}, {"color", "Maroon"}, {"barcode", "8901002"},
                            {"salePrice", 999.0}, {"qty", 0}});
  put(Db::variants, 13, Map{{"productId", 1}, {"size", "L"}, {"barcode", "8901003"}, {"salePrice", 500}, {"qty", 5}});
  put(Db::variants, 21, Map{{"productId", 2}, {"size", "Free"}, {"color", "Ivory"}, {"barcode", "8902001"},
                            {"salePrice", 4999.0}, {"qty", -2}});
  put(Db::variants, 31, Map{{"productId", 99}, {"size", "S"}, {"barcode", "8909999"}, {"qty", 2}});
}

// The variant with its product, as the home screen hands it over.
QVariant variantWithProduct(std::int64_t id) {
  // Reads the variant, looks up its product by "productId" and nests that record under "product".
  // The result is a QVariant because it is passed to the page as a property.
  Value variant = korvan::testing::run(Db::get(Db::variants, id));
  variant.set("product", korvan::testing::run(Db::get(Db::products, variant["productId"].asInt())));
  return variantFromValue(variant);
}

// There must be a toast item under the root already, since front() is taken without a check for an
// empty list.
QQuickItem* toastItem() { return gui::all(app->root(), QStringLiteral("toast")).front(); }
// Returns the text only while the toast is showing, so an old message that has faded counts as
// none. toastSays below reads the raw text instead, and therefore also accepts a toast that has
// already gone.
QString toastText() { return toastItem()->property("showing").toBool() ? toastItem()->property("text").toString() : QString(); }
// Call this before an action whose toast is to be checked. The text property outlives the toast,
// so the same message from an earlier step would satisfy toastSays at once.
void clearToast() { toastItem()->setProperty("text", QString()); }
bool toastSays(const QString& text) {
  return gui::waitFor([&] { return toastItem()->property("text").toString() == text; }, 3000);
}

QString textIn(QQuickItem* under, const char* name) { return app->text(gui::find(under, QString::fromLatin1(name))); }

// Holds copies of a card's texts, not the items, so a result can still be compared after the list
// has rebuilt its cards.
struct LineShown {
  QString title, subtitle, total;
};
// Takes a snapshot without waiting. After a scan or an edit, wait with linesAre or gui::waitFor
// first, because the lookup and the new card come later.
std::vector<LineShown> linesShown() {
  std::vector<LineShown> lines;
  for (QQuickItem* line : app->shown(QStringLiteral("saleLine"))) {
    lines.push_back({textIn(line, "lineTitle"), textIn(line, "lineSubtitle"), textIn(line, "lineTotal")});
  }
  return lines;
}
// The count of cards, laid out one under the other (the column places a new
// card only before the next frame).
bool linesAre(std::size_t count) {
  // Position is checked before the count. Two cards both at y 0 give false even when two are
  // expected, as the second starts above the first one's lower edge. With no cards the loop is
  // skipped and only the count decides.
  return gui::waitFor(
      [&] {
        const std::vector<QQuickItem*> cards = app->shown(QStringLiteral("saleLine"));
        for (std::size_t i = 1; i < cards.size(); ++i) {
          if (cards[i]->y() < cards[i - 1]->y() + cards[i - 1]->height()) return false;
        }
        return cards.size() == count;
      },
      3000);
}

// No page but the top one is drawn (a page that has just left may still be,
// on a busy machine, for a moment after the navigator says it is done).
bool onlyTopPageShown() {
  // A page is recognised by its valid "screenState" property. The search goes two levels below the
  // navigator, so a page is found whether it is a direct child or sits inside a wrapper item.
  QQuickItem* top = app->topScreen();
  std::vector<QQuickItem*> pages;
  for (QQuickItem* child : app->navigator()->childItems()) {
    pages.push_back(child);
    for (QQuickItem* inner : child->childItems()) pages.push_back(inner);
  }
  return std::none_of(pages.begin(), pages.end(), [top](QQuickItem* page) {
    return page != top && page->property("screenState").isValid() && gui::shownInScene(page);
  });
}

// The window has drawn a frame from now on: what a person clicks is laid out
// (a column places a new card only before the next frame).
bool frameDrawn() {
  // The signal is connected before the update is requested, so the frame cannot slip by unseen.
  // The lambda writes to a local variable, hence the disconnect before returning, on a timeout as
  // well.
  bool drawn = false;
  const auto connection = QObject::connect(&app->window(), &QQuickWindow::frameSwapped, [&] { drawn = true; });
  app->window().requestUpdate();
  const bool held = gui::waitFor([&] { return drawn; }, 15000);
  QObject::disconnect(connection);
  return held;
}

// A click once no page is moving in or out or still drawn over the top one,
// and the window shows what is clicked (else a click lands where the control
// is not yet, or on the page leaving).
void tap(QQuickItem* item) {
  // The ASSERT macros leave just this helper. The failure is recorded, but the calling test
  // carries on with its next statement.
  ASSERT_NE(item, nullptr);
  ASSERT_TRUE(gui::waitFor([] { return app->settled() && onlyTopPageShown(); }));
  ASSERT_TRUE(frameDrawn());
  // The pointer comes to the control first, as a hand's would.
  QTest::mouseMove(&app->window(), item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
  // Lets the window handle the pointer's move before the press arrives.
  QCoreApplication::processEvents();
  app->click(item);
}

// The object behind a page, on which the tests read properties such as "title" and "torchOn" and
// call "back". A null page gives null.
QObject* stateOf(QQuickItem* page) { return page ? page->property("screenState").value<QObject*>() : nullptr; }

// Runs each test against the same window, logged in once by main. SetUp brings back a known state:
// home screen on top, the fixture's stock, no counters, no sync device, a reset camera and an
// empty toast.
class NewSaleScreens : public ::testing::Test {
 protected:
  void SetUp() override {
    // Screens are closed before the data is replaced, so no open bill or picker is looking at
    // records while they are deleted.
    backToHome();
    // One test turns this into a synced device. Clearing it here keeps the other tests apart from
    // that, even if that test stopped early.
    Db::syncConfig = Value();
    emptyShop();
    stockShop();
    camera->reset();
    clearToast();
  }
  void TearDown() override { backToHome(); }

  // Closes every screen above the home screen, through their back arrows.
  void backToHome() {
    while (app->depth() > 1) {
      ASSERT_TRUE(gui::waitFor([] { return app->settled(); }));
      // The depth is noted before going back, and the loop waits until it is smaller and the
      // navigator has settled. Without that wait the next round could call back again on the page
      // that is already leaving.
      const int depth = app->depth();
      // Calls the page's own back method by name, so no click has to find the arrow on the screen.
      QMetaObject::invokeMethod(stateOf(app->topScreen()), "back");
      ASSERT_TRUE(gui::waitFor([&] { return app->depth() < depth && app->settled(); }));
    }
    // The task of the push is dropped last, when the page it belongs to has been closed.
    opened.reset();
  }

  // Opens the new bill screen as its openers do, with the page's properties.
  void openNewSale(QVariantMap properties = {}) {
    // The task returned by push is kept in the fixture for as long as the page is open, not thrown
    // away at the end of this statement.
    opened.emplace(push(nullptr, QStringLiteral("screens/billing/NewSaleScreen.qml"), std::move(properties)));
    ASSERT_TRUE(gui::waitFor([] { return app->settled() && app->find(QStringLiteral("newSaleScreen")) != nullptr; }));
    // These pointers belong to the page just opened. They are out of date once it closes, so a
    // test that goes home and opens a second bill gets new ones from here.
    screen = app->find(QStringLiteral("newSaleScreen"));
    barcode = app->find(QStringLiteral("barcodeField"));
    ASSERT_NE(barcode, nullptr);
  }
  // A code typed into the barcode field, as a keyboard scanner sends it.
  void scanIn(const QString& code) {
    // Returns without waiting for the lookup. That is what lets a test send several codes back to
    // back; the others wait for the line afterwards.
    app->type(barcode, code);
    app->pressEnter();
  }
  void clickNamed(const char* name) {
    // The wait comes before the lookup as well as inside tap, because names such as "backButton"
    // exist on more than one page and a leaving page could otherwise supply the item.
    ASSERT_TRUE(gui::waitFor([] { return app->settled() && onlyTopPageShown(); }));
    QQuickItem* item = app->waitForShown(QString::fromLatin1(name));
    ASSERT_NE(item, nullptr) << name;
    tap(item);
  }
  // Edits one line through the dialog. A null QString leaves a field as the dialog filled it,
  // while any other text replaces the content. The index counts the cards as shown, from 0.
  void editLine(int index, const QString& qty, const QString& rate, const QString& discount) {
    // Asks for the count that is already there, so this waits for the layout and not for a new
    // line.
    ASSERT_TRUE(linesAre(app->shown(QStringLiteral("saleLine")).size())) << "laid out";
    tap(app->shown(QStringLiteral("saleLine")).at(static_cast<std::size_t>(index)));
    QQuickItem* ok = app->waitForShown(QStringLiteral("editOk"));
    ASSERT_NE(ok, nullptr);
    // The button is found while the dialog is still fading in; full opacity marks the end of the
    // opening.
    ASSERT_TRUE(gui::waitFor([&] { return ok->opacity() == 1; }));
    const std::pair<const char*, QString> fields[] = {{"editQty", qty}, {"editRate", rate}, {"editDiscount", discount}};
    for (const auto& [name, text] : fields) {
      if (text.isNull()) continue;
      QQuickItem* field = app->find(QString::fromLatin1(name));
      app->clear(field);
      app->type(field, text);
    }
    tap(ok);
    ASSERT_TRUE(dialogClosed()) << "the dialog is gone";
  }
  // The edit dialog has closed, its closing transition included.
  static bool dialogClosed() {
    // The dialog is looked up as a plain QObject and by its "visible" property, not through the
    // item search that the controls use.
    QObject* dialog = app->root()->findChild<QObject*>(QStringLiteral("editLineDialog"));
    return dialog && gui::waitFor([dialog] { return !dialog->property("visible").toBool(); });
  }
  // The bill view (which builds the invoice PDF; slow under the sanitizers).
  bool atSaleView(const QString& title) {
    // Requires the title as well as the page, since the bill's number is part of it: "Bill INV-1"
    // proves both that the view opened and which number was given.
    return gui::waitFor(
        [&] {
          QQuickItem* view = app->find(QStringLiteral("saleViewScreen"));
          return app->settled() && view && stateOf(view)->property("title").toString() == title;
        },
        20000);
  }

  // The running push of the open page. It is empty between tests, and backToHome clears it after
  // the pages have gone.
  std::optional<QCoro::Task<QVariant>> opened;
  QQuickItem* screen = nullptr;
  QQuickItem* barcode = nullptr;
};

TEST_F(NewSaleScreens, AnEmptyBillAsksForItemsAndSavesNothing) {
  openNewSale();
  EXPECT_EQ(app->text(app->find(QStringLiteral("pageTitle"))), QStringLiteral("New Bill"));
  EXPECT_TRUE(gui::waitFor([&] { return barcode->property("editing").toBool(); })) << "the barcode field has the focus";
  QQuickItem* empty = app->find(QStringLiteral("noLines"));
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->property("message").toString(), QStringLiteral("Scan a barcode or add an item using search"));
  EXPECT_EQ(app->text(app->find(QStringLiteral("saveBillLabel"))), QStringLiteral("Save Bill  ₹0.00"));
  // A new bill starts as a sale within the state, with the tax split into CGST and SGST; the IGST
  // row does not exist until the switch is turned on.
  EXPECT_NE(app->find(QStringLiteral("cgstRow")), nullptr);
  EXPECT_EQ(app->find(QStringLiteral("igstRow")), nullptr);
  EXPECT_EQ(app->find(QStringLiteral("customerName")), nullptr) << "the customer section starts folded";

  clickNamed("saveBill");
  EXPECT_TRUE(toastSays(QStringLiteral("Add an item first")));
  EXPECT_TRUE(sales().empty());
  // Refusing an empty bill must not leave the button locked, as it is while a save is running.
  EXPECT_TRUE(app->find(QStringLiteral("saveBill"))->isEnabled());
}

TEST_F(NewSaleScreens, CodesFoundMissingOrWithoutStock) {
  openNewSale();
  struct Case {
    const char* name;
    QString code;
    QString toast;        // empty: none
    std::size_t lines;    // after the code
  };
  // The cases share one bill, so the line counts add up: the two codes without a line leave 0, the
  // next three give 1, 2 and 3, and the blank leaves 3. An unknown code is reported, but a known
  // variant without its product adds nothing and shows no toast.
  const std::vector<Case> cases = {
      {"unknown, quoted as typed", QStringLiteral(" 123 "), QStringLiteral("Barcode \" 123 \" not found in stock"), 0},
      {"the product is gone", QStringLiteral("8909999"), QString(), 0},
      {"in stock", QStringLiteral("8901001"), QString(), 1},
      {"no stock: a note, and the line all the same", QStringLiteral("8901002"),
       QStringLiteral("Note: \"Cotton Kurta\" has 0 stock"), 2},
      {"stock below zero", QStringLiteral("8902001"), QStringLiteral("Note: \"Silk Saree\" has 0 stock"), 3},
      {"blank: nothing at all", QStringLiteral("   "), QString(), 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    clearToast();
    scanIn(c.code);
    if (!c.toast.isEmpty()) {
      EXPECT_TRUE(toastSays(c.toast));
    }
    EXPECT_TRUE(linesAre(c.lines));
    // Where the count does not change, linesAre is true at once. The short wait gives an unwanted
    // toast or line the time to appear.
    QTest::qWait(50);
    if (c.toast.isEmpty()) {
      EXPECT_EQ(toastText(), QString());
    }
    // For the blank code the field's content is left open. It is the last case, so whatever stays
    // in the field cannot mix with a later code.
    if (!c.code.trimmed().isEmpty()) {
      EXPECT_EQ(app->text(barcode), QString()) << "the field is emptied";
    }
    EXPECT_TRUE(barcode->property("editing").toBool()) << "and keeps the focus";
  }
  const std::vector<LineShown> lines = linesShown();
  EXPECT_EQ(lines[0].title, QStringLiteral("Cotton Kurta  M Indigo"));
  EXPECT_EQ(lines[0].subtitle, QStringLiteral("1 x ₹1,299.00   GST 5%"));
  EXPECT_EQ(lines[0].total, QStringLiteral("₹1,299.00"));
  EXPECT_EQ(lines[2].title, QStringLiteral("Silk Saree  Free Ivory"));
}

TEST_F(NewSaleScreens, TheSameCodeThriceIsOneLineAndCodesComeInTheirOrder) {
  openNewSale();
  // A keyboard scanner sends its codes back to back, each before the last
  // one's lookup is done.
  for (const char* code : {"8901003", "8901001", "8901003", "8901003"}) scanIn(QString::fromLatin1(code));
  // Waits for "3 x", which the last code brings about. Waiting for two lines alone could end while
  // later codes are still being looked up.
  ASSERT_TRUE(gui::waitFor([] {
    const auto lines = linesShown();
    return lines.size() == 2 && lines[0].subtitle.startsWith(QStringLiteral("3 x"));
  }));
  const std::vector<LineShown> lines = linesShown();
  EXPECT_EQ(lines[0].title, QStringLiteral("Cotton Kurta  L ")) << "no colour: empty text";
  EXPECT_EQ(lines[0].subtitle, QStringLiteral("3 x ₹500.00   GST 5%"));
  EXPECT_EQ(lines[1].title, QStringLiteral("Cotton Kurta  M Indigo"));
  EXPECT_EQ(app->text(barcode), QString());
}

TEST_F(NewSaleScreens, TheEditDialogReadsWhatIsTyped) {
  openNewSale();
  scanIn(QStringLiteral("8901003"));
  ASSERT_TRUE(linesAre(1));
  struct Case {
    QString qty, rate, discount;
    QString subtitle;
  };
  // The cases edit the same line one after the other. Quantities 0, -1 and "abc" leave it at "1
  // x", a discount of 150 becomes 100 and -5 becomes none, and a rate that is no number becomes 0.
  // A quantity that was read shows as a decimal: 2 becomes "2.0 x". The last case leaves the
  // values that the dialog check below expects.
  const std::vector<Case> cases = {
      {"0", "500", "0", "1 x ₹500.00   GST 5%"},
      {"-1", "500", "0", "1 x ₹500.00   GST 5%"},
      {"abc", "500", "0", "1 x ₹500.00   GST 5%"},
      {"2", "450.5", "0", "2.0 x ₹450.50   GST 5%"},
      {"2", "500", "150", "2.0 x ₹500.00  (-100.0%)   GST 5%"},
      {"2", "500", "-5", "2.0 x ₹500.00   GST 5%"},
      {"2.5", "abc", "10", "2.5 x ₹0.00  (-10.0%)   GST 5%"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE((c.qty + " / " + c.rate + " / " + c.discount).toStdString());
    editLine(0, c.qty, c.rate, c.discount);
    EXPECT_TRUE(gui::waitFor([&] { return linesShown().at(0).subtitle == c.subtitle; })) << linesShown().at(0).subtitle.toStdString();
  }
  // The dialog opens with the values as they are stored.
  tap(app->shown(QStringLiteral("saleLine")).at(0));
  ASSERT_NE(app->waitForShown(QStringLiteral("editOk")), nullptr);
  EXPECT_EQ(app->text(app->find(QStringLiteral("editLineTitle"))), QStringLiteral("Cotton Kurta"));
  EXPECT_EQ(app->text(app->find(QStringLiteral("editQty"))), QStringLiteral("2.5"));
  // The dialog shows the bare decimal 0.0, where the card shows the same rate as money, ₹0.00.
  EXPECT_EQ(app->text(app->find(QStringLiteral("editRate"))), QStringLiteral("0.0"));
  EXPECT_EQ(app->text(app->find(QStringLiteral("editDiscount"))), QStringLiteral("10.0"));
  // Escape closes it and changes nothing, whatever was typed.
  app->type(app->find(QStringLiteral("editQty")), QStringLiteral("9"));
  QTest::keyClick(&app->window(), Qt::Key_Escape);
  ASSERT_TRUE(dialogClosed());
  EXPECT_EQ(linesShown().at(0).subtitle, QStringLiteral("2.5 x ₹0.00  (-10.0%)   GST 5%"));

  // The minus button: 2.5 leaves 1.5; at 1 the line goes.
  editLine(0, QStringLiteral("2.5"), QStringLiteral("500"), QStringLiteral("0"));
  clickNamed("lineMinus");
  EXPECT_TRUE(gui::waitFor([] { return linesShown().at(0).subtitle.startsWith(QStringLiteral("1.5 x")); }));
  // The null strings keep the rate of 500 and the discount of 0, so just the quantity is brought
  // down to 1 before the minus.
  editLine(0, QStringLiteral("1"), QString(), QString());
  clickNamed("lineMinus");
  EXPECT_TRUE(linesAre(0));

  // "Remove" takes the line away.
  scanIn(QStringLiteral("8901001"));
  ASSERT_TRUE(linesAre(1));
  tap(app->shown(QStringLiteral("saleLine")).at(0));
  clickNamed("editRemove");
  EXPECT_TRUE(linesAre(0));
  EXPECT_TRUE(dialogClosed());
}

TEST_F(NewSaleScreens, TheInterStateSwitchMovesTheTaxToIgstAlone) {
  openNewSale();
  scanIn(QStringLiteral("8901001"));
  scanIn(QStringLiteral("8902001"));
  ASSERT_TRUE(linesAre(2));
  // Each figure sits in an item named after its row with "Value" added, so "cgstRow" is read from
  // "cgstRowValue".
  const auto figure = [](const char* row) { return app->text(app->find(QString::fromLatin1(row) + QStringLiteral("Value"))); };
  const QString taxable = figure("taxableRow"), total = figure("totalRow"), roundOff = figure("roundOffRow");
  // The prices include the tax. 1299 / 1.05 gives 1237.14 with 61.86 tax, and 4999 / 1.12 gives
  // 4463.39 with 535.61. Together that is 5700.53 taxable and 597.47 tax, in all 6298.00.
  EXPECT_EQ(taxable, QStringLiteral("₹5,700.53"));
  // Half of 597.47 is 298.735, which cannot be shown in paise. CGST takes the rounded-up 298.74
  // and SGST the remaining 298.73, so the two still add up to the whole tax.
  EXPECT_EQ(figure("cgstRow"), QStringLiteral("₹298.74"));
  EXPECT_EQ(figure("sgstRow"), QStringLiteral("₹298.73"));
  EXPECT_EQ(total, QStringLiteral("₹6,298.00"));

  clickNamed("customerToggle");
  clickNamed("interState");
  ASSERT_TRUE(gui::waitFor([] { return app->find(QStringLiteral("igstRow")) != nullptr; }));
  EXPECT_EQ(app->find(QStringLiteral("cgstRow")), nullptr);
  EXPECT_EQ(app->find(QStringLiteral("sgstRow")), nullptr);
  // The undivided tax, equal to the 298.74 and 298.73 from before. The taxable amount, the
  // round-off and the total must not move with the switch.
  EXPECT_EQ(figure("igstRow"), QStringLiteral("₹597.47"));
  EXPECT_EQ(figure("taxableRow"), taxable);
  EXPECT_EQ(figure("roundOffRow"), roundOff);
  EXPECT_EQ(figure("totalRow"), total);
}

TEST_F(NewSaleScreens, ThreeTypedCodesWithADiscountMakeInvoiceOneThenTwo) {
  int calls = 0;
  Value handed;
  // The callback writes into locals of the test. It counts its calls because the opener must be
  // told once, even after a double click on Save.
  const ScreenCallback onSaved([&](const QVariant& sale) {
    ++calls;
    handed = valueFromVariant(sale);
  });
  openNewSale({{QStringLiteral("onSaved"), onSaved.toVariant()}});
  for (const char* code : {"8901001", "8901003", "8901001"}) scanIn(QString::fromLatin1(code));
  // The first code comes twice, so the lines are 2 pieces of variant 11 and 1 of variant 13. The
  // edit below addresses the second of them by index 1.
  ASSERT_TRUE(gui::waitFor([] { const auto l = linesShown(); return l.size() == 2 && l[0].subtitle.startsWith("2 x"); }));
  editLine(1, QStringLiteral("1"), QStringLiteral("500"), QStringLiteral("10"));
  clickNamed("customerToggle");
  app->type(app->waitForShown(QStringLiteral("customerName")), QStringLiteral(" Ravi Kumar "));
  app->type(app->find(QStringLiteral("customerPhone")), QStringLiteral("9876543210"));
  app->type(app->find(QStringLiteral("customerGstin")), QStringLiteral(" 29abcde1234f1z5 "));
  clickNamed("paymentUPI");
  ASSERT_TRUE(gui::waitFor([] { return app->find(QStringLiteral("paymentUPI"))->property("selected").toBool(); }));
  EXPECT_FALSE(app->find(QStringLiteral("paymentCash"))->property("selected").toBool());

  // Two clicks on the same spot: one bill (the second may come after the page
  // has gone, so it goes by the spot, not by the button).
  QQuickItem* save = app->find(QStringLiteral("saveBill"));
  // The spot is worked out while the button still exists; after the first click the page may be
  // replaced and the pointer to the button out of date.
  const QPoint spot = save->mapToScene(QPointF(save->width() / 2, save->height() / 2)).toPoint();
  tap(save);
  QTest::mouseClick(&app->window(), Qt::LeftButton, Qt::NoModifier, spot);
  ASSERT_TRUE(atSaleView(QStringLiteral("Bill INV-1")));
  // The home screen and the bill view make two. A depth of 3 would mean that the finished bill
  // still lies underneath, where Back could return to it.
  EXPECT_EQ(app->depth(), 2) << "the bill view took the new bill's place";
  const List stored = sales();
  ASSERT_EQ(stored.size(), 1u);
  const Value sale = stored[0];
  std::vector<std::string> keys;
  for (const Map::Entry& entry : sale.asMap()) keys.emplace_back(entry.name());
  // The order matters here and not just the names: the fields are compared as a sequence, with
  // "invoiceNo" and "id" at the end.
  EXPECT_EQ(keys, (std::vector<std::string>{"date", "createdAt", "customerName", "customerPhone", "customerGstin",
                                            "paymentMode", "interState", "items", "taxable", "tax", "cgst", "sgst",
                                            "igst", "roundOff", "grandTotal", "byRate", "createdBy", "invoiceNo", "id"}));
  // Both stamps come from the clock that main fixes at 10:00 on 5 March 2026.
  EXPECT_EQ(sale["date"].asText(), "2026-03-05");
  EXPECT_EQ(sale["createdAt"].asText(), "2026-03-05T10:00:00.000");
  EXPECT_EQ(sale["customerName"].asText(), "Ravi Kumar");
  // The number was typed in small letters with blanks around it; it is stored trimmed and in
  // capitals.
  EXPECT_EQ(sale["customerGstin"].asText(), "29ABCDE1234F1Z5");
  EXPECT_EQ(sale["paymentMode"].asText(), "UPI");
  EXPECT_EQ(sale["createdBy"].asText(), "pellam");
  ASSERT_EQ(sale["items"].size(), 2u);
  for (const Value& item : sale["items"].asList()) EXPECT_TRUE(item["stock"].isNull()) << "no stock in saved lines";
  // Pins the stored line to the letter, numbers' types included: the scanned quantity is an
  // integer 2, the prices are decimals. A product without its own rate is stored as -1 beside the
  // rate applied, 5. The sums are 2 x 1299 = 2598, of which 2598 / 1.05 = 2474.29 is taxable and
  // 123.71 is tax.
  EXPECT_EQ(json(sale["items"].at(0)),
            R"({"variantId":11,"productId":1,"name":"Cotton Kurta","size":"M","color":"Indigo","hsn":"6109",)"
            R"("barcode":"8901001","qty":2,"price":1299.0,"discountPct":0,"productGst":-1,"costPrice":700.0,)"
            R"("unitNet":1299.0,"gstRate":5,"taxable":2474.29,"tax":123.71,"total":2598.0})");
  EXPECT_TRUE(sale["items"].at(1)["discountPct"].sameAs(Value(10.0)));
  // The dialog turned this quantity into a decimal, and that carries through to the stock: 5 less
  // 1.0 is expected as 4.0. The line that was not edited keeps integers, 10 less 2 being 8.
  EXPECT_TRUE(sale["items"].at(1)["qty"].sameAs(Value(1.0)));
  EXPECT_TRUE(stock(11).sameAs(Value(8)));
  EXPECT_TRUE(stock(13).sameAs(Value(4.0)));
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(handed["invoiceNo"].asText(), "INV-1");
  EXPECT_TRUE(handed["id"].sameAs(sale["id"]));

  backToHome();
  openNewSale();
  scanIn(QStringLiteral("8901001"));
  ASSERT_TRUE(linesAre(1));
  clickNamed("saveBill");
  EXPECT_TRUE(atSaleView(QStringLiteral("Bill INV-2")));
  EXPECT_EQ(sales().size(), 2u);
}

TEST_F(NewSaleScreens, TheOpenersLinesAndCustomer) {
  // The cart is built as the page property expects it: a list of maps, each with a variant that
  // holds its product and a quantity. Variant 12 has no stock, so the note must appear for lines
  // handed over as well as for scanned ones.
  const QVariantList cart{QVariantMap{{QStringLiteral("variant"), variantWithProduct(11)}, {QStringLiteral("qty"), 2}},
                          QVariantMap{{QStringLiteral("variant"), variantWithProduct(12)}, {QStringLiteral("qty"), 1}}};
  openNewSale({{QStringLiteral("startLines"), cart}});
  ASSERT_TRUE(linesAre(2));
  EXPECT_EQ(linesShown()[0].subtitle, QStringLiteral("2 x ₹1,299.00   GST 5%"));
  EXPECT_EQ(linesShown()[1].title, QStringLiteral("Cotton Kurta  XL Maroon"));
  EXPECT_TRUE(toastSays(QStringLiteral("Note: \"Cotton Kurta\" has 0 stock")));
  EXPECT_EQ(app->find(QStringLiteral("customerName")), nullptr) << "folded";
  backToHome();

  const QVariantList order{QVariantMap{{QStringLiteral("variant"), variantWithProduct(13)}, {QStringLiteral("qty"), 3}}};
  // A customer handed over opens the section at once, so the seller sees who the bill is for.
  // Without one, as above, it stays folded.
  openNewSale({{QStringLiteral("startLines"), order},
               {QStringLiteral("customerName"), QStringLiteral("Meera")},
               {QStringLiteral("customerPhone"), QStringLiteral("9000000001")}});
  ASSERT_TRUE(linesAre(1));
  EXPECT_EQ(app->text(app->find(QStringLiteral("customerName"))), QStringLiteral("Meera")) << "open and filled";
  EXPECT_EQ(app->text(app->find(QStringLiteral("customerPhone"))), QStringLiteral("9000000001"));
  clickNamed("saveBill");
  ASSERT_TRUE(atSaleView(QStringLiteral("Bill INV-1")));
  const Value sale = sales().at(0);
  EXPECT_EQ(sale["customerName"].asText(), "Meera");
  EXPECT_TRUE(sale["items"].at(0)["qty"].sameAs(Value(3))) << "the opener's integer stays one";
  EXPECT_TRUE(sale["items"].at(0)["variantId"].sameAs(Value(13)));
  // Integer all the way: 5 in stock less the 3 ordered leaves 2.
  EXPECT_TRUE(stock(13).sameAs(Value(2)));
}

TEST_F(NewSaleScreens, ARefusedSaveStoresNothingAndSaveWorksAgain) {
  // A synced device whose ids are used up: the bill's transaction is refused
  // after it took a number and lowered the stock.
  Db::syncConfig = Map{{"device", 1}};
  // Puts the id counter at the end of the device's range, so the shop can still be read and a line
  // added, but the save gets no id for its bill.
  setMeta("counter_id", Value(Db::idsPerDevice - 1));
  int calls = 0;
  openNewSale({{QStringLiteral("onSaved"), ScreenCallback([&](const QVariant&) { ++calls; }).toVariant()}});
  scanIn(QStringLiteral("8901001"));
  ASSERT_TRUE(linesAre(1));
  clickNamed("saveBill");
  // Any text will do; the test does not depend on the wording of the refusal.
  ASSERT_TRUE(gui::waitFor([] { return !toastItem()->property("text").toString().isEmpty(); }));
  QQuickItem* save = app->find(QStringLiteral("saveBill"));
  EXPECT_TRUE(gui::waitFor([&] { return save->isEnabled(); })) << "Save is back";
  EXPECT_NE(app->find(QStringLiteral("newSaleScreen")), nullptr);
  EXPECT_TRUE(sales().empty());
  // The number and the stock go back together with the refused transaction. If one of them stayed,
  // the shop would have a gap in its numbers or a piece missing without a bill.
  EXPECT_TRUE(stock(11).sameAs(Value(10)));
  EXPECT_TRUE(meta("counter_invoice").isNull()) << "the number was not used";
  EXPECT_EQ(calls, 0);

  Db::syncConfig = Value();
  // The same page and the same line are saved again after the limit is lifted. The bill gets
  // INV-1, so the refused attempt cost no number.
  tap(save);
  EXPECT_TRUE(atSaleView(QStringLiteral("Bill INV-1")));
  EXPECT_EQ(calls, 1);
}

TEST_F(NewSaleScreens, ABillTheDiskRefusedStandsOnceWithItsNumber) {
  // Holds on to the shop's real database while another takes its place, so it can be put back at
  // the end for the tests that follow.
  const std::shared_ptr<korvan::Database> original = Db::db;
  korvan::MemoryFileSystem disk;
  korvan::FaultFileSystem faulty(disk);
  korvan::OpenOptions options;
  // The options take a plain pointer, so the file system and the disk below it must outlive the
  // database opened with them. That is why the database is released before this test ends.
  options.fileSystem = &faulty;
  korvan::testing::run(Db::init(korvan::testing::run(korvan::Database::open("/shop/tillora.db", options))));
  // The new database starts empty; what SetUp stored is in the other one.
  stockShop();
  int calls = 0;
  openNewSale({{QStringLiteral("onSaved"), ScreenCallback([&](const QVariant&) { ++calls; }).toVariant()}});
  scanIn(QStringLiteral("8901001"));
  ASSERT_TRUE(linesAre(1));
  // From here on each point the file system asks about fails. It is set after the line has been
  // added, so the failure meets the save and not the preparation.
  faulty.setFault([](const korvan::FaultFileSystem::Point&) { return korvan::FaultFileSystem::Fault::Fail; });
  QQuickItem* save = app->find(QStringLiteral("saveBill"));
  tap(save);
  EXPECT_TRUE(atSaleView(QStringLiteral("Bill INV-1"))) << "it goes on as saved";
  EXPECT_TRUE(toastItem()->property("text").toString().startsWith(QStringLiteral("the shop's data could not be written")));
  EXPECT_EQ(calls, 1);
  // The bill is kept in memory although the disk refused it, so the number, the lowered stock (10
  // less 1) and the callback must all be there exactly once.
  EXPECT_EQ(sales().size(), 1u) << "one bill, in memory";
  EXPECT_TRUE(stock(11).sameAs(Value(9)));
  // The disk works again before the page closes and the database is let go.
  faulty.setFault(nullptr);
  backToHome();
  // Drops the database while the file systems it writes to still exist, then makes the shop's own
  // one current again.
  Db::db.reset();
  korvan::testing::run(Db::init(original));
}

TEST_F(NewSaleScreens, BackDuringTheSaveStillTellsTheOpenerOnce) {
  int calls = 0;
  Value handed;
  openNewSale({{QStringLiteral("onSaved"), ScreenCallback([&](const QVariant& sale) {
                                             ++calls;
                                             handed = valueFromVariant(sale);
                                           }).toVariant()}});
  scanIn(QStringLiteral("8901001"));
  ASSERT_TRUE(linesAre(1));
  // The save's write is under way when Back takes the screen away.
  tap(app->find(QStringLiteral("saveBill")));
  // Uses the bare click and not tap, which would wait for a settled window and a new frame and so
  // could let the save finish first.
  app->click(app->find(QStringLiteral("backButton")));
  ASSERT_TRUE(gui::waitFor([&] { return calls == 1 && app->depth() == 1 && app->settled(); }));
  // Time for a second callback or a late bill view to show up, since the wait above ends with the
  // first call.
  QTest::qWait(100);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(handed["invoiceNo"].asText(), "INV-1");
  EXPECT_EQ(app->find(QStringLiteral("saleViewScreen")), nullptr) << "no bill view for a screen that is gone";
  EXPECT_EQ(sales().size(), 1u);
}

TEST_F(NewSaleScreens, ThePickerFiltersAndAnswersOneVariant) {
  openNewSale();
  clickNamed("searchButton");
  QQuickItem* search = app->waitForShown(QStringLiteral("pickerSearch"));
  ASSERT_NE(search, nullptr);
  EXPECT_TRUE(gui::waitFor([&] { return search->property("editing").toBool(); })) << "focused";
  EXPECT_EQ(app->text(app->find(QStringLiteral("pageTitle"))), QStringLiteral("Select item"));
  // Five variants are stored, but 31 is left out because its product 99 does not exist.
  ASSERT_TRUE(gui::waitFor([] { return app->shown(QStringLiteral("pickerRow")).size() == 4; }))
      << "every variant whose product exists";
  const auto subtitles = [] {
    std::vector<QString> texts;
    for (QQuickItem* row : app->shown(QStringLiteral("pickerRow"))) texts.push_back(textIn(row, "pickerRowSubtitle"));
    return texts;
  };
  // Index 2 is variant 13. Its missing colour shows as a dash here, where the bill's line title
  // just leaves it empty.
  EXPECT_EQ(subtitles().at(2), QStringLiteral("Size: L  Color: -  Stock: 5"));

  struct Case {
    QString search;
    std::size_t rows;
  };
  // The search ignores case and looks at several fields: "xl" is a size, "weaves" a brand,
  // "kurtas" a category, and "8901" begins three barcodes. An empty search brings all four rows
  // back.
  for (const Case& c : std::vector<Case>{{"xl", 1}, {"SAREE", 1}, {"weaves", 1}, {"8901", 3}, {"kurtas", 3},
                                         {"nothing like it", 0}, {"", 4}}) {
    SCOPED_TRACE(c.search.toStdString());
    app->clear(search);
    if (!c.search.isEmpty()) app->type(search, c.search);
    EXPECT_TRUE(gui::waitFor([&] { return app->shown(QStringLiteral("pickerRow")).size() == c.rows; }));
    EXPECT_EQ(app->find(QStringLiteral("pickerEmpty")) != nullptr, c.rows == 0);
  }
  EXPECT_EQ(app->find(QStringLiteral("pickerEmpty")), nullptr);

  // Stock that changes on another device shows at once.
  put(Db::variants, 13, Map{{"productId", 1}, {"size", "L"}, {"barcode", "8901003"}, {"salePrice", 500}, {"qty", 7}});
  // The record was written straight to the store, past the app's own ways of changing data. The
  // bump is what tells the open picker to read again.
  Db::tick().bump();
  EXPECT_TRUE(gui::waitFor([&] { return subtitles().at(2) == QStringLiteral("Size: L  Color: -  Stock: 7"); }));

  app->clear(search);
  app->type(search, QStringLiteral("saree"));
  ASSERT_TRUE(gui::waitFor([] { return app->shown(QStringLiteral("pickerRow")).size() == 1; }));
  EXPECT_EQ(textIn(app->find(QStringLiteral("pickerRow")), "pickerRowPrice"), QStringLiteral("₹4,999.00"));
  tap(app->find(QStringLiteral("pickerRow")));
  ASSERT_TRUE(linesAre(1));
  EXPECT_EQ(linesShown()[0].title, QStringLiteral("Silk Saree  Free Ivory"));
  EXPECT_TRUE(toastSays(QStringLiteral("Note: \"Silk Saree\" has 0 stock")));

  // Back answers nothing.
  clickNamed("searchButton");
  ASSERT_TRUE(gui::waitFor([] { return app->shown(QStringLiteral("pickerRow")).size() == 4; }))
      << app->shown(QStringLiteral("pickerRow")).size() << " rows, depth " << app->depth();
  clickNamed("backButton");
  ASSERT_TRUE(gui::waitFor([] { return app->settled() && app->find(QStringLiteral("newSaleScreen")) != nullptr; }));
  QTest::qWait(50);
  EXPECT_EQ(linesShown().size(), 1u);

  clickNamed("saveBill");
  ASSERT_TRUE(atSaleView(QStringLiteral("Bill INV-1")));
  EXPECT_TRUE(sales().at(0)["items"].at(0)["variantId"].sameAs(Value(21))) << "ids come back as integers";
}

TEST_F(NewSaleScreens, TheCameraAnswersOnceForRepeatedDetections) {
  openNewSale();
  clickNamed("scanButton");
  QQuickItem* view = app->waitForShown(QStringLiteral("cameraView"));
  ASSERT_NE(view, nullptr);
  // The second half rules out a false match: before the camera has started both ids could be 0.
  ASSERT_TRUE(gui::waitFor([&] { return view->property("textureId").toLongLong() == camera->texture && camera->texture; }));
  EXPECT_EQ(camera->lastStartArguments.value(QStringLiteral("camera")).toString(), QStringLiteral("back"));
  EXPECT_EQ(camera->lastStartArguments.value(QStringLiteral("formats")).toString(), QStringLiteral("all"));
  // The default of true makes a missing flag fail too: the screen has to switch the repeats off
  // explicitly.
  EXPECT_FALSE(camera->lastStartArguments.value(QStringLiteral("repeats")).toBool(true));
  EXPECT_EQ(app->find(QStringLiteral("cameraNotice")), nullptr);
  camera->publishFrame(Qt::darkCyan);
  EXPECT_TRUE(gui::waitFor([&] { return view->property("frames").toInt() >= 1; }));

  clickNamed("torchButton");
  EXPECT_TRUE(gui::waitFor([] { return camera->torch && stateOf(app->find(QStringLiteral("scanScreen")))->property("torchOn").toBool(); }));

  // Reports without a usable first code change nothing.
  camera->detect({});
  // Only the first code of a report counts, so an empty one in front makes the screen ignore the
  // usable code behind it.
  camera->detect({QString(), QStringLiteral("8901001")});
  QTest::qWait(100);
  ASSERT_NE(app->find(QStringLiteral("scanScreen")), nullptr);

  // A code held in front of the camera: reported again and again.
  for (int i = 0; i < 5; ++i) camera->detect({QStringLiteral("8901001"), QStringLiteral("8902001")});
  ASSERT_TRUE(gui::waitFor([] { return app->settled() && app->find(QStringLiteral("newSaleScreen")) != nullptr; }));
  ASSERT_TRUE(linesAre(1));
  QTest::qWait(100);
  EXPECT_EQ(linesShown().size(), 1u);
  EXPECT_TRUE(linesShown()[0].subtitle.startsWith(QStringLiteral("1 x"))) << "one line of one piece";
  EXPECT_EQ(camera->stops, 1) << "the camera stops with the screen";

  // Opened again at once: the new view shows the frames. Back: nothing, and
  // the camera stops too.
  clickNamed("scanButton");
  QQuickItem* again = app->waitForShown(QStringLiteral("cameraView"));
  ASSERT_NE(again, nullptr);
  // Checks for a live texture first, then that the new view shows that one and not the texture of
  // the view closed before.
  ASSERT_TRUE(gui::waitFor([&] { return camera->texture != 0 && again->property("textureId").toLongLong() == camera->texture; }));
  camera->publishFrame(Qt::darkCyan);
  EXPECT_TRUE(gui::waitFor([&] { return again->property("frames").toInt() >= 1; }));
  clickNamed("backButton");
  ASSERT_TRUE(gui::waitFor([] { return app->settled() && app->find(QStringLiteral("newSaleScreen")) != nullptr; }));
  // The second stop, this time through Back without a code, so leaving the screen by either way
  // must free the camera.
  EXPECT_TRUE(gui::waitFor([] { return camera->stops == 2; }));
  EXPECT_EQ(linesShown().size(), 1u);
}

TEST_F(NewSaleScreens, WithoutACameraTheCodeIsTyped) {
  // Set before the scan screen opens, because the camera is started by opening it.
  camera->startError = QStringLiteral("no_camera");
  openNewSale();
  clickNamed("scanButton");
  QQuickItem* notice = app->waitForShown(QStringLiteral("cameraNotice"));
  ASSERT_NE(notice, nullptr);
  EXPECT_EQ(app->text(notice), QStringLiteral("Could not open the camera. Type the barcode number below, or use a "
                                              "USB/Bluetooth scanner."));
  EXPECT_EQ(app->find(QStringLiteral("cameraView")), nullptr);

  QQuickItem* typed = app->find(QStringLiteral("typedCode"));
  app->type(typed, QStringLiteral("   "));
  clickNamed("typedCodeDone");
  QTest::qWait(100);
  EXPECT_NE(app->find(QStringLiteral("scanScreen")), nullptr) << "a blank check mark does nothing";

  app->type(typed, QStringLiteral(" 8901003 "));
  // Enter twice in a row, as from an impatient hand. If both were answered, the line would read "2
  // x".
  app->pressEnter();
  app->pressEnter();
  ASSERT_TRUE(gui::waitFor([] { return app->settled() && app->find(QStringLiteral("newSaleScreen")) != nullptr; }));
  ASSERT_TRUE(linesAre(1));
  QTest::qWait(100);
  EXPECT_EQ(linesShown()[0].subtitle, QStringLiteral("1 x ₹500.00   GST 5%")) << "answered once, trimmed";
}

// Pictures for a person to look at; taken only when ZARNIK_SCREENSHOTS names
// a folder (the Xvfb run of this program).
TEST_F(NewSaleScreens, Screenshots) {
  // Skips before any screen is opened, so an ordinary run spends no time on the waits below.
  if (qEnvironmentVariableIsEmpty("ZARNIK_SCREENSHOTS")) GTEST_SKIP() << "no folder for screenshots";
  openNewSale();
  // Lets fades and other movement end, so the picture shows the screen at rest.
  QTest::qWait(600);
  EXPECT_TRUE(app->saveScreenshot(QStringLiteral("new_bill_empty")));

  for (const char* code : {"8901001", "8901003", "8901001", "8902001"}) scanIn(QString::fromLatin1(code));
  ASSERT_TRUE(linesAre(3));
  editLine(1, QStringLiteral("2"), QStringLiteral("500"), QStringLiteral("10"));

  tap(app->shown(QStringLiteral("saleLine")).at(1));
  ASSERT_NE(app->waitForShown(QStringLiteral("editOk")), nullptr);
  QTest::qWait(600);
  EXPECT_TRUE(app->saveScreenshot(QStringLiteral("new_bill_lines_dialog")));
  QTest::keyClick(&app->window(), Qt::Key_Escape);
  ASSERT_TRUE(dialogClosed());

  clickNamed("customerToggle");
  app->type(app->waitForShown(QStringLiteral("customerName")), QStringLiteral("Ravi Kumar"));
  clickNamed("interState");
  clickNamed("paymentUPI");
  QQuickItem* scroller = app->find(QStringLiteral("newSaleScroller"));
  // Scrolls to the lower end: with 1500 of content in a view of 900, contentY becomes 600. The
  // lower bound of 0 keeps a short page from being pushed down.
  scroller->setProperty("contentY", std::max(0.0, scroller->property("contentHeight").toDouble() - scroller->height()));
  QTest::qWait(600);
  EXPECT_TRUE(app->saveScreenshot(QStringLiteral("new_bill_customer")));
  // Back to the top, so that the search button clicked next is in view.
  scroller->setProperty("contentY", 0);

  clickNamed("searchButton");
  ASSERT_TRUE(gui::waitFor([] { return app->shown(QStringLiteral("pickerRow")).size() == 4; }));
  QTest::qWait(600);
  EXPECT_TRUE(app->saveScreenshot(QStringLiteral("variant_picker")));
  clickNamed("backButton");
  ASSERT_TRUE(gui::waitFor([] { return app->settled() && app->find(QStringLiteral("newSaleScreen")) != nullptr; }));

  camera->startError = QStringLiteral("no_camera");
  clickNamed("scanButton");
  ASSERT_NE(app->waitForShown(QStringLiteral("cameraNotice")), nullptr);
  QTest::qWait(600);
  EXPECT_TRUE(app->saveScreenshot(QStringLiteral("scan_no_camera")));
  clickNamed("backButton");
  ASSERT_TRUE(gui::waitFor([] { return app->settled() && app->find(QStringLiteral("newSaleScreen")) != nullptr; }));

  // Clears the error set for the picture before, or the scan screen would open with the notice
  // again.
  camera->startError.reset();
  clickNamed("scanButton");
  ASSERT_NE(app->waitForShown(QStringLiteral("cameraView")), nullptr);
  ASSERT_TRUE(gui::waitFor([] { return camera->texture != 0; }));
  QImage frame(1280, 720, QImage::Format_RGB32);
  frame.fill(QColor(60, 70, 80));
  for (int x = 500; x < 780; x += 12) {
    for (int y = 300; y < 420; ++y) {
      for (int w = 0; w < (x / 12 % 3) + 2; ++w) frame.setPixel(x + w, y, qRgb(240, 240, 240));
    }
  }
  camera->textures.publish(camera->texture, frame);
  QTest::qWait(600);
  EXPECT_TRUE(app->saveScreenshot(QStringLiteral("scan_camera")));
}

}  // namespace

int main(int argc, char** argv) {
  // Has to come first: App's start-up opens its database under HOME, and the tests empty whatever
  // shop they find there.
  gui::useTemporaryHome();
  QGuiApplication application(argc, argv);
  QGuiApplication::setApplicationName(QStringLiteral("ZARNIK"));
  ::testing::InitGoogleTest(&argc, argv);
  // A fixed time makes the dates on the saved bills predictable. It is set before the start-up, so
  // nothing is stamped with the real clock.
  Clock::set([] { return QDateTime(QDate(2026, 3, 5), QTime(10, 0)); });
  // The owner's default salt and hash are replaced before the start-up, so that the login below
  // can use a password known to the tests.
  Auth::defaultOwnerSalt = "test-owner-salt";
  Auth::defaultOwnerHash = Auth::hash(ownerPassword.toStdString(), Auth::defaultOwnerSalt);

  // The window and the scanner live in main until the tests have finished, which keeps the two
  // global pointers valid throughout.
  gui::AppWindow window;
  app = &window;
  if (!gui::startToLogin(window)) return 1;
  // Created after the start-up, as it needs the messenger and the textures that Host hands out.
  FakeScanner scanner(*Host::messenger(), *Host::textures());
  camera = &scanner;
  // An owner with an e-mail address goes straight to the home screen.
  korvan::testing::run(Db::saveSettings(Map{{"ownerEmail", "owner@example.com"}}));
  // This user id is also what the saved bills must carry as "createdBy".
  window.type(window.find(QStringLiteral("userId")), QStringLiteral("pellam"));
  window.type(window.find(QStringLiteral("password")), ownerPassword);
  window.pressEnter();
  // The fixture takes depth 1 to be the home screen, so without it no test could start from the
  // right place and the program ends with an error.
  if (!window.waitForShown(QStringLiteral("homeScreen"))) {
    std::fprintf(stderr, "no home screen after the login\n");
    return 1;
  }
  return RUN_ALL_TESTS();
}
