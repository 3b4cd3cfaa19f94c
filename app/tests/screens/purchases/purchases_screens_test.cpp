// The suppliers screen, the purchase bills list and the new purchase form,
// driven through App's real root window offscreen, on a shop database that
// App's own start-up opens in a private HOME.

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QTemporaryDir>
#include <QFile>
#include <QPointer>
#include <chrono>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <qcoro/qcorotimer.h>

#include "core/auth/auth.h"
#include "core/data/db.h"
#include "core/platform/clock.h"
#include "core/platform/detached.h"
#include "core/shell/ui.h"
#include "korvan/testing/fault_file_system.h"
#include "korvan/testing/memory_file_system.h"
#include "korvan/testing/run_task.h"
#include "korvan/value.h"
#include "screens/purchases/new_purchase_screen.h"
#include "screens/purchases/purchases_screen.h"
#include "screens/shell/record_variant.h"
#include "screens/suppliers/suppliers_screen.h"
#include "screens/stock/product_edit_screen.h"
#include "support/fake_dialogs.h"
#include "support/gui_driver.h"
#include "support/gui_pages.h"
#include "support/gui_start.h"
#include "support/shop_records.h"

namespace {

using korvan::List;
using korvan::Map;
using korvan::Value;

// The whole program runs on this day: main sets Clock to it at 14:00. The expectations rest on it,
// such as a month that starts on 2026-03-01, a bill of 2026-02-27 that falls outside it, and the
// picker's cell day_2026-03-15, so a change here means changing those dates too.
const QDate kToday(2026, 3, 15);
// Borrowed pointers to objects that live on main's stack. They are set before the tests run and
// hold until RUN_ALL_TESTS returns; nothing here deletes them.
gui::AppWindow* app = nullptr;
FakeDialogs* dialogs = nullptr;
// One list for the whole run, filled by gui::recordToasts and emptied in SetUp. A test that
// compares the full list goes through screenToasts(); one that looks for a known text can search
// this list directly.
QStringList toasts;

// The owner's username is what a saved bill carries in createdBy. The staff user has the purchase
// permission but not the super role, which is the pair of facts the delete button is tested
// against.
const Value kOwner = Map{{"id", -1}, {"username", "pellam"}, {"name", "Pellam"}, {"role", "super"}};
const Value kStaff = Map{{"id", 7}, {"username", "ravi"}, {"name", "Ravi"}, {"role", "staff"},
                         {"perms", Map{{"purchase", true}}}};


// The names come in the record's own order, so comparing the result with a vector checks the order
// of the keys as well as which ones are present.
std::vector<std::string> keysOf(const Value& record) {
  std::vector<std::string> keys;
  for (const auto& entry : record.asMap()) keys.emplace_back(entry.name());
  return keys;
}

// The toasts of the screens, without the start-up's note on the data folder.
QStringList screenToasts() {
  QStringList seen;
  for (const QString& text : toasts) {
    // SetUp empties the list before it returns to the login screen, so the note can land in a
    // test's own toasts. It is recognised by its opening words; the rest of its text does not
    // matter.
    if (!text.startsWith(QStringLiteral("Data is now kept"))) seen.append(text);
  }
  return seen;
}

// ---- driving the screens ------------------------------------------------------------

void open(const QString& page, QVariantMap properties = {}) { gui::pushPage(page, std::move(properties)); }

bool on(const char* screen) { return gui::onTop(*app, screen); }

using gui::stateOf;

// These three look the state up again at each call instead of keeping it, because a screen and its
// state can go away when a save or a choice closes it. Call them while the matching screen is on
// top.
NewPurchaseScreenState* form() { return stateOf<NewPurchaseScreenState>(app->topScreen()); }
PurchasesScreenState* listState() { return stateOf<PurchasesScreenState>(app->topScreen()); }
SuppliersScreenState* suppliersState() { return stateOf<SuppliersScreenState>(app->topScreen()); }

// The texts of the shown items of the name, top to bottom.
QStringList texts(const char* name) {
  std::vector<QQuickItem*> items = app->shown(QString::fromLatin1(name));
  // The order in which the items are found is not relied on. Heights are taken in scene
  // coordinates because y() is relative to the parent, and rows may have different parents. Items
  // at equal height come out in no fixed order.
  std::sort(items.begin(), items.end(), [](QQuickItem* a, QQuickItem* b) {
    return a->mapToScene(QPointF()).y() < b->mapToScene(QPointF()).y();
  });
  QStringList found;
  for (QQuickItem* item : items) found.append(item->property("text").toString());
  return found;
}

QString shownText(const char* name) { return app->text(app->find(QString::fromLatin1(name))); }

// A failed ASSERT returns from this helper and not from the test that called it. The same holds
// for the other void helpers here, so a later failure in a test may only follow from the first one
// reported.
void clickNamed(const char* name) {
  QQuickItem* item = app->waitForShown(QString::fromLatin1(name));
  ASSERT_NE(item, nullptr) << name;
  app->click(item);
}

// This does not wait: the caller first waits until the row is shown. The text must match exactly,
// and the first match is clicked; the failure at the end is reached when no shown item has the
// text.
void clickText(const char* name, const QString& text) {
  for (QQuickItem* item : app->shown(QString::fromLatin1(name))) {
    if (item->property("text").toString() == text) {
      app->click(item);
      return;
    }
  }
  FAIL() << "no " << name << " " << text.toStdString();
}

// The field is cleared first because dialogs open with values in them, such as 1 piece or a rate
// of 250.0, and typed text would otherwise join what is there. Empty text therefore leaves the
// field empty.
void fill(const char* field, const QString& text) {
  QQuickItem* item = app->waitForShown(QString::fromLatin1(field));
  ASSERT_NE(item, nullptr) << field;
  app->clear(item);
  app->type(item, text);
}

void answerYes() {
  QQuickItem* yes = app->waitForShown(QStringLiteral("yes"));
  ASSERT_NE(yes, nullptr);
  // The button can be found while its dialog is still fading in, so the click waits until it is
  // fully opaque.
  ASSERT_TRUE(gui::waitFor([&] { return yes->opacity() == 1; }));
  app->click(yes);
}

// The dialog whose control this is has closed, its fade included (its dimmed
// cover takes clicks until then).
bool dialogGone(const char* name) {
  // The fixed wait follows the disappearance of the control, because the control leaves the tree
  // before the cover stops taking clicks. Without it the next click of a test could land on the
  // cover. The result tells whether the control went away in time.
  const bool gone = gui::waitFor([name] { return app->find(QString::fromLatin1(name)) == nullptr; });
  QTest::qWait(400);
  return gone;
}

class Purchases : public ::testing::Test {
 protected:
  // The tests share one window and one database, so the state they leave behind is reset here:
  // user, toasts, loader, records, and last the stack of screens.
  void SetUp() override {
    Auth::currentUser = kOwner;
    toasts.clear();
    // The loader is static, so the slow one that a test puts in would otherwise stay for the tests
    // after it.
    PurchasesScreenState::loader = PurchasesScreenState::loadPeriod;
    // The bin is emptied along with the rest because tests count its entries exactly after one
    // deletion.
    for (korvan::StoreRef where : {Db::suppliers, Db::purchases, Db::trash, Db::variants, Db::products}) clearStore(where);
    kurta = store(Db::products, Map{{"name", "Cotton kurta"}, {"hsn", "6109"}});
    shirt = store(Db::products, Map{{"name", "Linen shirt"}, {"hsn", "6205"}});
    // The two variants differ on purpose. This one has 4 in stock and a purchase price, so a bill
    // must add to the stock and replace the price; the shirt has 0 and no price, so its rate field
    // opens empty.
    kurtaM = store(Db::variants, Map{{"productId", kurta}, {"size", "M"}, {"color", "Blue"}, {"qty", 4},
                                     {"purchasePrice", 250.0}, {"barcode", "KURTA-M"}});
    shirtL = store(Db::variants, Map{{"productId", shirt}, {"size", "L"}, {"color", "White"}, {"qty", 0},
                                     {"barcode", "SHIRT-L"}});
    // This drops whatever screens the last test left open. With the login screen alone on the
    // stack, a screen opened by a test has it underneath, which is why later tests take
    // loginScreen on top as the sign that the screen has closed.
    QMetaObject::invokeMethod(app->find(QStringLiteral("rootWindow")), "showFirstScreen");
    ASSERT_TRUE(gui::waitFor([] { return on("loginScreen") && app->depth() == 1; }));
  }

  void openSuppliers(bool select = false) {
    open(QStringLiteral("screens/suppliers/SuppliersScreen.qml"), {{QStringLiteral("select"), select}});
    // The order of the conditions matters: the state is asked for once the screen is on top, and
    // loaded() is called once the state exists. The condition is tried repeatedly while the page
    // is still coming up.
    ASSERT_TRUE(gui::waitFor([] { return on("suppliersScreen") && suppliersState() && suppliersState()->loaded(); }));
  }
  void openForm() {
    open(QStringLiteral("screens/purchases/NewPurchaseScreen.qml"));
    ASSERT_TRUE(gui::waitFor([] { return on("newPurchaseScreen") && form(); }));
  }
  void openList() {
    open(QStringLiteral("screens/purchases/PurchasesScreen.qml"));
    ASSERT_TRUE(gui::waitFor([] { return on("purchasesScreen") && listState() && listState()->loaded(); }));
  }
  // Through the supplier dialog: "+" (or a row), the four fields, "Save".
  void typeSupplier(const QString& name, const QString& phone, const QString& gstin, const QString& address) {
    // The dialog must already be opening, by "+" or by a tap on a row. The four fields are
    // overwritten in turn, so on an edit an empty argument clears the stored value instead of
    // keeping it.
    ASSERT_TRUE(app->waitForShown(QStringLiteral("nameField")));
    fill("nameField", name);
    fill("mobileField", phone);
    fill("gstinField", gstin);
    // The two-line field takes its text as a person's paste would.
    app->find(QStringLiteral("addressField"))->setProperty("text", address);
    // Save closes the dialog even when the name is blank and no record results, so this helper
    // also serves the test of a refused name.
    clickNamed("saveSupplier");
    ASSERT_TRUE(dialogGone("saveSupplier"));
  }
  // The line dialog on a stored variant, as the picker or the scan leads to it.
  void addLine(std::int64_t variant, const QString& pieces, const QString& rate, const QString& gstRate) {
    // This hands the variant straight to the form's offer(), with the product looked up through
    // productId, and so skips the picker and the scan screen. The form must be the top screen, and
    // the variant's product must be stored.
    const Value record = stored(Db::variants, variant);
    form()->offer(record, stored(Db::products, record["productId"].asInt()));
    ASSERT_TRUE(app->waitForShown(QStringLiteral("piecesField")));
    fill("piecesField", pieces);
    fill("rateField", rate);
    fill("gstField", gstRate);
    // The dialog closes whether or not a line comes of it. With 0, -2 or x as pieces the wait
    // below still succeeds, and the caller checks the lines itself.
    clickNamed("addLine");
    ASSERT_TRUE(dialogGone("addLine"));
  }
  List purchases() { return wait(Db::all(Db::purchases)); }

  // "From stock": the picker searched for the text, its only row tapped.
  void pickFromStock(const QString& search) {
    clickNamed("fromStock");
    ASSERT_TRUE(gui::waitFor([] { return on("variantPicker"); }));
    EXPECT_EQ(shownText("pageTitle"), QStringLiteral("Select item"));
    fill("pickerSearch", search);
    // Before the search takes effect the picker can list the other variants too. Waiting for
    // exactly one row makes front() the row searched for, so the text must match a single variant.
    ASSERT_TRUE(gui::waitFor([] { return app->shown(QStringLiteral("pickerRow")).size() == 1; }));
    app->click(app->shown(QStringLiteral("pickerRow")).front());
  }
  // "Scan": the code typed on the scan screen (this machine has no camera).
  void scanCode(const QString& code) {
    clickNamed("scanButton");
    ASSERT_TRUE(gui::waitFor([] { return on("scanScreen"); }));
    fill("typedCode", code);
    clickNamed("typedCodeDone");
    // The form being back on top does not mean that the code has been looked up. Callers go on to
    // wait for the line dialog or for a toast.
    ASSERT_TRUE(gui::waitFor([] { return on("newPurchaseScreen"); }));
  }
  // The line dialog, opened by the picker or the scan: pieces and rate, "Add".
  void addShown(const QString& pieces, const QString& rate) {
    // The GST field is left alone, so the line takes the rate the dialog opens with, which is 5.
    ASSERT_TRUE(app->waitForShown(QStringLiteral("piecesField")));
    fill("piecesField", pieces);
    fill("rateField", rate);
    clickNamed("addLine");
    ASSERT_TRUE(dialogGone("addLine"));
  }

  // The ids of the records that SetUp stores. They are new for each test, since the stores are
  // emptied and filled again, so no test may count on fixed numbers.
  std::int64_t kurta = 0, shirt = 0, kurtaM = 0, shirtL = 0;
};

// ---- suppliers -------------------------------------------------------------------

TEST_F(Purchases, SuppliersAreStoredTrimmedSortedCaseBlindAndReplacedWhole) {
  openSuppliers();
  EXPECT_EQ(shownText("pageTitle"), QStringLiteral("Suppliers"));
  ASSERT_TRUE(app->waitForShown(QStringLiteral("noSuppliers")));
  EXPECT_EQ(app->find(QStringLiteral("noSuppliers"))->property("message").toString(),
            QStringLiteral("No suppliers. Press + to add one."));

  clickNamed("addSupplier");
  ASSERT_TRUE(app->waitForShown(QStringLiteral("supplierDialogTitle")));
  EXPECT_EQ(shownText("supplierDialogTitle"), QStringLiteral("New supplier"));
  // The four values are typed with spaces around them and the GSTIN in small letters. The record
  // below must hold them trimmed and the GSTIN in capitals.
  typeSupplier(QStringLiteral(" Mehta Textiles "), QStringLiteral(" 9876543210 "), QStringLiteral(" 24abcde1234f1z5 "),
               QStringLiteral(" Ring Road "));
  ASSERT_TRUE(gui::waitFor([] { return texts("supplierName").size() == 1; }));
  List all = wait(Db::all(Db::suppliers));
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(keysOf(all[0]), (std::vector<std::string>{"name", "phone", "gstin", "address", "id"}));
  EXPECT_EQ(recordText(all[0]["name"]), QStringLiteral("Mehta Textiles"));
  EXPECT_EQ(recordText(all[0]["phone"]), QStringLiteral("9876543210"));
  EXPECT_EQ(recordText(all[0]["gstin"]), QStringLiteral("24ABCDE1234F1Z5"));
  EXPECT_EQ(recordText(all[0]["address"]), QStringLiteral("Ring Road"));
  EXPECT_EQ(texts("supplierDetails"), QStringList{QStringLiteral("9876543210  •  24ABCDE1234F1Z5")});

  // A name of spaces writes nothing and says nothing.
  clickNamed("addSupplier");
  typeSupplier(QStringLiteral("   "), QStringLiteral("1"), QString(), QString());
  // A record that should not exist can't be waited for, so this pause gives a mistaken write time
  // to arrive before the count. The same pattern is used wherever a test checks that nothing
  // happened.
  QTest::qWait(150);
  EXPECT_EQ(wait(Db::all(Db::suppliers)).size(), 1u);
  EXPECT_TRUE(screenToasts().isEmpty()) << toasts.join('|').toStdString();

  // Lower case takes its place by its letters; no phone, no GSTIN: an empty line.
  clickNamed("addSupplier");
  typeSupplier(QStringLiteral("anand fabrics"), QString(), QString(), QString());
  clickNamed("addSupplier");
  typeSupplier(QStringLiteral("Zubin Mills"), QString(), QStringLiteral("x"), QString());
  ASSERT_TRUE(gui::waitFor([] { return texts("supplierName").size() == 3; }));
  // Comparing by character codes would put "anand" last, since a is 97 while M is 77 and Z is 90.
  // The expected order shows that case plays no part in the sorting.
  EXPECT_EQ(texts("supplierName"), (QStringList{QStringLiteral("anand fabrics"), QStringLiteral("Mehta Textiles"),
                                                QStringLiteral("Zubin Mills")}));
  EXPECT_EQ(texts("supplierDetails"), (QStringList{QString(), QStringLiteral("9876543210  •  24ABCDE1234F1Z5"),
                                                   QStringLiteral("X")}));

  // An edit replaces the record: a cleared phone is gone.
  clickText("supplierName", QStringLiteral("Mehta Textiles"));
  ASSERT_TRUE(app->waitForShown(QStringLiteral("supplierDialogTitle")));
  EXPECT_EQ(shownText("supplierDialogTitle"), QStringLiteral("Edit supplier"));
  EXPECT_EQ(app->find(QStringLiteral("gstinField"))->property("text").toString(), QStringLiteral("24ABCDE1234F1Z5"));
  typeSupplier(QStringLiteral("Mehta Textiles"), QString(), QStringLiteral("24ABCDE1234F1Z5"), QString());
  // contains() on a string list looks for an entry equal to the whole text. It therefore becomes
  // true when the line is the GSTIN alone, without the phone and the dot, and not while the old
  // line still shows.
  ASSERT_TRUE(gui::waitFor([] { return texts("supplierDetails").contains(QStringLiteral("24ABCDE1234F1Z5")); }));
  // Still three records: the edit wrote over the old one under its id and did not add a fourth.
  EXPECT_EQ(wait(Db::all(Db::suppliers)).size(), 3u);
}

TEST_F(Purchases, ADeletedSupplierGoesToTheBinAfterTheQuestion) {
  store(Db::suppliers, Map{{"name", "Mehta Textiles"}, {"phone", ""}, {"gstin", ""}, {"address", ""}});
  openSuppliers();
  ASSERT_TRUE(gui::waitFor([] { return texts("supplierName").size() == 1; }));
  clickNamed("deleteSupplier");
  ASSERT_TRUE(app->waitForShown(QStringLiteral("yes")));
  answerYes();
  // The empty notice is the sign that the deletion has run and the list was read again, so the
  // stores are looked at after it. The bin was emptied in SetUp, which makes its one entry this
  // supplier.
  ASSERT_TRUE(gui::waitFor([] { return app->find(QStringLiteral("noSuppliers")) != nullptr; }));
  EXPECT_TRUE(wait(Db::all(Db::suppliers)).empty());
  EXPECT_EQ(wait(Db::binList()).size(), 1u);
}

TEST_F(Purchases, InSelectModeASupplierAddedWithPlusIsChosenAtOnce) {
  store(Db::suppliers, Map{{"name", "Mehta Textiles"}, {"phone", ""}, {"gstin", ""}, {"address", ""}});
  openForm();
  EXPECT_EQ(shownText("supplierText"), QStringLiteral("Select supplier"));
  clickNamed("supplierLine");
  ASSERT_TRUE(gui::waitFor([] { return on("suppliersScreen") && suppliersState()->loaded(); }));
  EXPECT_EQ(shownText("pageTitle"), QStringLiteral("Select supplier"));
  ASSERT_TRUE(gui::waitFor([] { return texts("supplierName").size() == 1; }));
  EXPECT_TRUE(app->shown(QStringLiteral("deleteSupplier")).empty()) << "no delete in select mode";
  clickNamed("addSupplier");
  typeSupplier(QStringLiteral("Bharat Traders"), QStringLiteral("9000000001"), QString(), QString());
  ASSERT_TRUE(gui::waitFor([] { return texts("supplierName").size() == 2; }));
  // Adding puts the new supplier in the list beside the stored one, with the screen still open.
  // The tap on its row is what closes the screen and gives the id and name to the form.
  clickText("supplierName", QStringLiteral("Bharat Traders"));
  ASSERT_TRUE(gui::waitFor([] { return on("newPurchaseScreen"); }));
  EXPECT_EQ(shownText("supplierText"), QStringLiteral("Bharat Traders"));
  const Value record = form()->record();
  // An integer here tells a chosen supplier from none, as a form without a supplier stores null in
  // this key.
  EXPECT_TRUE(record["supplierId"].isInt());
  EXPECT_EQ(recordText(record["supplierName"]), QStringLiteral("Bharat Traders"));
}

// ---- the new purchase form --------------------------------------------------------

TEST_F(Purchases, LineAmountsRoundEachStepToPaise) {
  struct Case {
    double qty, rate, gst, taxable, tax, total;
  };
  // Tax is rounded before it is added. 10.10 at 5% is 0.505, which gives 0.51 and a total of
  // 10.61. 20.10 at 5% is 1.005, but the nearest double lies just below that half, so 1.00 is
  // expected. 299.97 gives 14.9985, so 15.00 and 314.97.
  const std::vector<Case> cases = {
      {1, 10.10, 5, 10.10, 0.51, 10.61},
      {2, 10.05, 5, 20.10, 1.00, 21.10},
      {3, 99.99, 5, 299.97, 15.00, 314.97},
      {1, 100, 0, 100, 0, 100},
  };
  for (const Case& c : cases) {
    // A label that tells the cases apart when one fails: quantity 2 at rate 10.05 shows as
    // 2010.05.
    SCOPED_TRACE(c.qty * 1000 + c.rate);
    const Value amounts = NewPurchaseScreenState::calc(c.qty, c.rate, c.gst);
    EXPECT_DOUBLE_EQ(amounts["taxable"].asDouble(), c.taxable);
    EXPECT_DOUBLE_EQ(amounts["tax"].asDouble(), c.tax);
    EXPECT_DOUBLE_EQ(amounts["total"].asDouble(), c.total);
  }
}

TEST_F(Purchases, TheLineDialogAddsOnlyPositivePiecesAndShowsPlainNumbers) {
  openForm();
  const Value record = stored(Db::variants, kurtaM);
  form()->offer(record, stored(Db::products, kurta));
  ASSERT_TRUE(app->waitForShown(QStringLiteral("piecesField")));
  EXPECT_EQ(shownText("lineDialogTitle"), QStringLiteral("Cotton kurta M Blue"));
  EXPECT_EQ(app->find(QStringLiteral("piecesField"))->property("text").toString(), QStringLiteral("1"));
  EXPECT_EQ(app->find(QStringLiteral("rateField"))->property("text").toString(), QStringLiteral("250.0"));
  EXPECT_EQ(app->find(QStringLiteral("gstField"))->property("text").toString(), QStringLiteral("5"));
  // The named field is a wrapper; focus and selection belong to the inner item that its editor
  // property holds.
  QQuickItem* pieces = app->find(QStringLiteral("piecesField"))->property("editor").value<QQuickItem*>();
  ASSERT_TRUE(gui::waitFor([&] { return pieces->hasActiveFocus(); }));
  // The suggested 1 is selected, so the first key a person presses replaces it instead of adding a
  // digit.
  EXPECT_EQ(pieces->property("selectedText").toString(), QStringLiteral("1"));
  clickNamed("cancelLine");
  ASSERT_TRUE(dialogGone("cancelLine"));
  EXPECT_TRUE(form()->lines().isEmpty());

  for (const char* bad : {"0", "-2", "x"}) {
    SCOPED_TRACE(bad);
    addLine(kurtaM, QString::fromLatin1(bad), QStringLiteral("10"), QStringLiteral("5"));
    EXPECT_TRUE(form()->lines().isEmpty());
  }
  addLine(kurtaM, QStringLiteral("1"), QStringLiteral("10.10"), QStringLiteral("5"));
  // A rate that is not a number does not refuse the line as bad pieces do. It counts as 0, so the
  // line shows ₹0.00 and the total stays at the first line's 10.10 + 0.51 = 10.61.
  addLine(shirtL, QStringLiteral("2"), QStringLiteral("abc"), QStringLiteral("5"));
  ASSERT_TRUE(gui::waitFor([] { return texts("lineTitle").size() == 2; }));
  EXPECT_EQ(texts("lineTitle"), (QStringList{QStringLiteral("Cotton kurta M Blue"), QStringLiteral("Linen shirt L White")}));
  EXPECT_EQ(texts("lineSubtitle"), (QStringList{QStringLiteral("1.0 x ₹10.10 + 5.0% GST"), QStringLiteral("2.0 x ₹0.00 + 5.0% GST")}));
  EXPECT_EQ(shownText("formTotal"), QStringLiteral("₹10.61"));
  app->click(app->shown(QStringLiteral("removeLine")).front());
  ASSERT_TRUE(gui::waitFor([] { return texts("lineTitle").size() == 1; }));
  EXPECT_EQ(shownText("lineTitle"), QStringLiteral("Linen shirt L White"));
}

TEST_F(Purchases, SavingRaisesStocksSetsPricesAndStoresTheTabledRecordOnce) {
  store(Db::suppliers, Map{{"name", "Mehta Textiles"}, {"phone", ""}, {"gstin", ""}, {"address", ""}});
  openForm();
  clickNamed("supplierLine");
  ASSERT_TRUE(gui::waitFor([] { return on("suppliersScreen") && texts("supplierName").size() == 1; }));
  clickText("supplierName", QStringLiteral("Mehta Textiles"));
  ASSERT_TRUE(gui::waitFor([] { return on("newPurchaseScreen"); }));

  // The same variant stands on two lines with another between them, at different rates. The save
  // must add up both quantities and let the later line set the price; handling a variant once per
  // bill, or from a stale copy, would show in the stock.
  addLine(kurtaM, QStringLiteral("3"), QStringLiteral("99.99"), QStringLiteral("5"));
  addLine(shirtL, QStringLiteral("2"), QStringLiteral("10.05"), QStringLiteral("5"));
  addLine(kurtaM, QStringLiteral("1"), QStringLiteral("200"), QStringLiteral("12"));
  fill("billNoField", QStringLiteral(" B-17 "));
  fill("paidField", QStringLiteral("100"));
  fill("noteField", QStringLiteral(" first lot "));
  // A double click: the second "Save" comes while the first runs.
  const QPointer<NewPurchaseScreenState> state = form();
  QPointer<QQuickItem> save = app->waitForShown(QStringLiteral("savePurchase"));
  ASSERT_NE(save, nullptr);
  state->save();
  state->save();
  if (save && save->isVisible()) app->click(save);
  if (state) state->save();
  ASSERT_TRUE(gui::waitFor([] { return on("loginScreen"); }));
  // Time for a second bill to be written if one of the repeated saves got through; the count below
  // would then be 2.
  QTest::qWait(200);

  const List saved = purchases();
  ASSERT_EQ(saved.size(), 1u);
  const Value& bill = saved[0];
  EXPECT_EQ(keysOf(bill), (std::vector<std::string>{"date", "supplierId", "supplierName", "billNo", "items", "taxable",
                                                    "tax", "total", "paid", "note", "createdBy", "id"}));
  EXPECT_EQ(recordText(bill["date"]), QStringLiteral("2026-03-15"));
  EXPECT_EQ(recordText(bill["supplierName"]), QStringLiteral("Mehta Textiles"));
  EXPECT_TRUE(bill["supplierId"].isInt());
  EXPECT_EQ(recordText(bill["billNo"]), QStringLiteral("B-17"));
  EXPECT_EQ(recordText(bill["note"]), QStringLiteral("first lot"));
  EXPECT_EQ(recordText(bill["createdBy"]), QStringLiteral("pellam"));
  // The field was typed as 100 without decimals, while the bill is expected to hold it as a
  // floating number. The quantity and GST rate of a line are checked in the same way below.
  EXPECT_TRUE(bill["paid"].sameAs(Value(100.0)));
  ASSERT_EQ(bill["items"].asList().size(), 3u);
  const Value& first = bill["items"].asList()[0];
  EXPECT_EQ(keysOf(first), (std::vector<std::string>{"variantId", "name", "size", "color", "qty", "rate", "gstRate",
                                                     "taxable", "tax", "total"}));
  EXPECT_TRUE(first["qty"].sameAs(Value(3.0)));
  EXPECT_TRUE(first["gstRate"].sameAs(Value(5.0)));
  // 299.97 + 20.10 + 200.00 taxable; 15.00 + 1.00 + 24.00 tax.
  EXPECT_DOUBLE_EQ(bill["taxable"].asDouble(), 520.07);
  EXPECT_DOUBLE_EQ(bill["tax"].asDouble(), 40.0);
  // The bill's total is the sum of its lines' rounded totals: 314.97 + 21.10 + 224.00 = 560.07,
  // which also equals taxable plus tax.
  EXPECT_DOUBLE_EQ(bill["total"].asDouble(), 560.07);

  const Value kurtaStock = stored(Db::variants, kurtaM);
  EXPECT_DOUBLE_EQ(kurtaStock["qty"].toDouble(), 8) << "4 + 3 + 1";
  EXPECT_DOUBLE_EQ(kurtaStock["purchasePrice"].toDouble(), 200) << "the later line's rate";
  EXPECT_DOUBLE_EQ(stored(Db::variants, shirtL)["qty"].toDouble(), 2);
  EXPECT_DOUBLE_EQ(stored(Db::variants, shirtL)["purchasePrice"].toDouble(), 10.05);
}

TEST_F(Purchases, WithoutLinesSaveSaysAddAnItemAndWithoutSupplierStoresNull) {
  openForm();
  clickNamed("savePurchase");
  ASSERT_TRUE(gui::waitFor([] { return toasts.contains(QStringLiteral("Add an item")); }));
  // The toast lies over the screen for a while, so the test lets it go before it works on the form
  // again. The longer limit allows for the time a toast stays up.
  ASSERT_TRUE(gui::waitFor([] { return app->shown(QStringLiteral("toast")).empty(); }, 8000));
  EXPECT_TRUE(on("newPurchaseScreen"));
  EXPECT_TRUE(purchases().empty());

  addLine(kurtaM, QStringLiteral("1"), QStringLiteral("10"), QStringLiteral("5"));
  fill("billNoField", QStringLiteral("B-7"));
  clickNamed("savePurchase");
  ASSERT_TRUE(gui::waitFor([] { return on("loginScreen"); }));
  const List saved = purchases();
  ASSERT_EQ(saved.size(), 1u);
  // A bill without a supplier holds null as the id but an empty text as the name, and a paid field
  // left untouched is stored as 0.0.
  EXPECT_TRUE(saved[0]["supplierId"].isNull());
  EXPECT_TRUE(saved[0]["supplierName"].sameAs(Value("")));
  EXPECT_TRUE(saved[0]["paid"].sameAs(Value(0.0)));

  openList();
  ASSERT_TRUE(gui::waitFor([] { return texts("purchaseTitle").size() == 1; }));
  // The title joins name and bill number with two spaces, so an empty name leaves those two spaces
  // in front.
  EXPECT_EQ(texts("purchaseTitle"), QStringList{QStringLiteral("  B-7")});
  EXPECT_EQ(shownText("purchaseCount"), QStringLiteral("1 purchase bills"));
}

TEST_F(Purchases, AFailedSaveChangesNoStockAndKeepsTheForm) {
  openForm();
  // The good line comes first, with a new quantity and a new price. If the save applied lines one
  // by one and stopped at the bad one, the stock would read 6 and the price 300 instead of 4 and
  // 250.
  addLine(kurtaM, QStringLiteral("2"), QStringLiteral("300"), QStringLiteral("5"));
  // A variant without its id: the store refuses the line, and with it the bill.
  form()->offer(Map{{"size", "S"}, {"color", "Red"}}, Map{{"name", "Dupatta"}});
  ASSERT_TRUE(app->waitForShown(QStringLiteral("addLine")));
  clickNamed("addLine");
  ASSERT_TRUE(dialogGone("addLine"));
  fill("billNoField", QStringLiteral("B-9"));
  clickNamed("savePurchase");
  // Any toast from a screen will do as the sign of failure; its wording is not fixed by this test.
  // The pause after it leaves time for a late closing of the form or a late write.
  ASSERT_TRUE(gui::waitFor([] { return !screenToasts().isEmpty(); }));
  QTest::qWait(200);
  EXPECT_TRUE(on("newPurchaseScreen"));
  ASSERT_NE(form(), nullptr);
  EXPECT_EQ(form()->lines().size(), 2);
  EXPECT_EQ(form()->billNo(), QStringLiteral("B-9"));
  EXPECT_FALSE(form()->busy()) << "Save can be tried again";
  EXPECT_TRUE(stored(Db::variants, kurtaM)["qty"].sameAs(Value(4)));
  EXPECT_TRUE(stored(Db::variants, kurtaM)["purchasePrice"].sameAs(Value(250.0)));
  EXPECT_TRUE(purchases().empty());
}

TEST_F(Purchases, ABillThatStandsButCannotBeWrittenIsToastedAndTheFormCloses) {
  // The shop's file on a disk whose writes fail from the save on.
  const std::shared_ptr<korvan::Database> shopFile = Db::db;
  korvan::MemoryFileSystem memory;
  korvan::FaultFileSystem disk(memory);
  korvan::OpenOptions options;
  options.fileSystem = &disk;
  // The shop now runs on a database in memory whose file system can be told to fail. The pointer
  // taken above keeps the real database alive meanwhile, and it must be put back before the local
  // disk objects go out of scope.
  wait(Db::init(wait(korvan::Database::open("/shop/tillora.db", options))));
  // The new database starts without the fixture's records, so the test stores its own variant. No
  // product 1 is needed, because the product is handed to offer() directly below.
  const std::int64_t variant = store(Db::variants, Map{{"productId", 1}, {"size", "S"}, {"color", "Red"}, {"qty", 4}});
  openForm();
  form()->offer(stored(Db::variants, variant), Map{{"name", "Dupatta"}});
  ASSERT_TRUE(app->waitForShown(QStringLiteral("addLine")));
  fill("rateField", QStringLiteral("50"));
  clickNamed("addLine");
  ASSERT_TRUE(dialogGone("addLine"));
  // The fault is set after the form and its line are ready, so it meets the save alone. Writing
  // and creating files fail; other operations, reading among them, still work.
  disk.setFault([](const korvan::FaultFileSystem::Point& point) {
    using Op = korvan::FaultFileSystem::Op;
    return point.op == Op::Write || point.op == Op::Create ? korvan::FaultFileSystem::Fault::Fail
                                                          : korvan::FaultFileSystem::Fault::None;
  });
  clickNamed("savePurchase");
  // From here results are gathered into locals and the expectations come last. An ASSERT in
  // between could leave the test early, with the failing disk's database still in place for the
  // tests that follow.
  const bool closed = gui::waitFor([] { return on("loginScreen"); });
  const QStringList seen = toasts.filter(QStringLiteral("could not be written"));
  disk.setFault({});
  const Value stock = stored(Db::variants, variant);
  const std::size_t bills = purchases().size();
  wait(Db::init(shopFile));
  EXPECT_TRUE(closed) << "the bill stands: a second Save would store it twice";
  EXPECT_EQ(seen.size(), 1) << toasts.join('|').toStdString();
  // The dialog's suggested single piece was kept, so 4 + 1 = 5. A second save would have made it
  // 6.
  EXPECT_DOUBLE_EQ(stock["qty"].toDouble(), 5) << "raised once";
  EXPECT_EQ(bills, 1u);
}

TEST_F(Purchases, FromStockAndScanOfferStoredVariantsAndTheBillRaisesBothStocks) {
  openForm();
  pickFromStock(QStringLiteral("kurta"));
  ASSERT_TRUE(app->waitForShown(QStringLiteral("piecesField")));
  ASSERT_TRUE(on("newPurchaseScreen"));
  EXPECT_EQ(shownText("lineDialogTitle"), QStringLiteral("Cotton kurta M Blue"));
  EXPECT_EQ(app->find(QStringLiteral("rateField"))->property("text").toString(), QStringLiteral("250.0"))
      << "the stored price, not what JavaScript made of it";
  addShown(QStringLiteral("3"), QStringLiteral("240"));

  // The code is typed with spaces around it and must still find the variant whose barcode is
  // SHIRT-L.
  scanCode(QStringLiteral(" SHIRT-L "));
  ASSERT_TRUE(app->waitForShown(QStringLiteral("piecesField")));
  EXPECT_EQ(shownText("lineDialogTitle"), QStringLiteral("Linen shirt L White"));
  EXPECT_EQ(app->find(QStringLiteral("rateField"))->property("text").toString(), QString()) << "no purchase price yet";
  addShown(QStringLiteral("2"), QStringLiteral("410.5"));

  // Back from the picker or the scan screen adds nothing.
  clickNamed("fromStock");
  ASSERT_TRUE(gui::waitFor([] { return on("variantPicker"); }));
  clickNamed("backButton");
  ASSERT_TRUE(gui::waitFor([] { return on("newPurchaseScreen"); }));
  clickNamed("scanButton");
  ASSERT_TRUE(gui::waitFor([] { return on("scanScreen"); }));
  clickNamed("backButton");
  ASSERT_TRUE(gui::waitFor([] { return on("newPurchaseScreen"); }));
  // A line dialog opened by mistake could come a moment after the form is back, so its absence is
  // checked after a short pause.
  QTest::qWait(100);
  EXPECT_EQ(app->find(QStringLiteral("piecesField")), nullptr) << "no line dialog";
  ASSERT_EQ(texts("lineTitle"), (QStringList{QStringLiteral("Cotton kurta M Blue"), QStringLiteral("Linen shirt L White")}));

  clickNamed("savePurchase");
  ASSERT_TRUE(gui::waitFor([] { return on("loginScreen"); }));
  const List saved = purchases();
  ASSERT_EQ(saved.size(), 1u);
  const List& items = saved[0]["items"].asList();
  ASSERT_EQ(items.size(), 2u);
  EXPECT_TRUE(items[0]["variantId"].sameAs(Value(kurtaM))) << "an integer id, as the store wants it";
  EXPECT_TRUE(items[1]["variantId"].sameAs(Value(shirtL)));
  const Value kurtaStock = stored(Db::variants, kurtaM);
  const Value shirtStock = stored(Db::variants, shirtL);
  // 4 in stock and 3 on the bill. The price changes from the offered 250 to the 240 typed over it.
  EXPECT_DOUBLE_EQ(kurtaStock["qty"].toDouble(), 7);
  EXPECT_DOUBLE_EQ(kurtaStock["purchasePrice"].toDouble(), 240);
  EXPECT_DOUBLE_EQ(shirtStock["qty"].toDouble(), 2);
  EXPECT_DOUBLE_EQ(shirtStock["purchasePrice"].toDouble(), 410.5);
}

TEST_F(Purchases, AScannedCodeWithoutAVariantOrProductAddsNothing) {
  // A variant whose product was deleted on another device.
  store(Db::variants, Map{{"productId", 999}, {"size", "S"}, {"color", "Red"}, {"qty", 1}, {"barcode", "ORPHAN"}});
  openForm();
  scanCode(QStringLiteral("NO-SUCH-CODE"));
  ASSERT_TRUE(gui::waitFor([] { return toasts.contains(QStringLiteral("Barcode not found. Create a new product first.")); }));
  scanCode(QStringLiteral("ORPHAN"));
  QTest::qWait(300);
  EXPECT_EQ(app->find(QStringLiteral("piecesField")), nullptr) << "no line dialog";
  // The whole list is compared, not searched: the unknown code gave its one message, and the
  // orphan added neither a second message nor a line dialog.
  EXPECT_EQ(screenToasts(), QStringList{QStringLiteral("Barcode not found. Create a new product first.")});
  EXPECT_TRUE(form()->lines().isEmpty());
}

TEST_F(Purchases, ANewProductMadeFromTheFormAddsNothingUntilPicked) {
  openForm();
  addLine(kurtaM, QStringLiteral("1"), QStringLiteral("100"), QStringLiteral("5"));
  clickNamed("createProduct");
  ASSERT_TRUE(gui::waitFor([] { return on("productEditScreen"); }));
  ProductEditScreenState* editor = stateOf<ProductEditScreenState>(app->topScreen());
  ASSERT_NE(editor, nullptr);
  EXPECT_TRUE(editor->isNew());
  // The photo a product needs, from the host's file dialog.
  QTemporaryDir folder;
  // The product editor gets a real image file to read. It lies in the temporary folder, which is
  // removed when the test ends, and FakeDialogs answers the file question with its path, so no
  // dialog of the host opens.
  QImage photo(64, 48, QImage::Format_RGB32);
  photo.fill(Qt::darkCyan);
  ASSERT_TRUE(photo.save(folder.filePath(QStringLiteral("saree.png")), "PNG"));
  dialogs->answer = folder.filePath(QStringLiteral("saree.png"));
  clickNamed("photoButton");
  // Both conditions are needed: addingPhoto() is also false before the work has begun, and the
  // photo's being set shows that it has finished.
  ASSERT_TRUE(gui::waitFor([editor] { return !editor->addingPhoto() && !editor->photo().isEmpty(); }));
  // The first entry spells out std::pair to fix the element type of the list; the bare braces
  // after it follow that type. The text goes straight into the inner editor of each field, without
  // key presses.
  for (const auto& [field, text] : {std::pair{"nameField", "Silk saree"}, {"sizesField", "Free"},
                                    {"colorsField", "Ivory"}, {"purchaseRateField", "1800"}}) {
    QQuickItem* edit = app->waitForShown(QString::fromLatin1(field));
    ASSERT_NE(edit, nullptr) << field;
    edit->property("editor").value<QQuickItem*>()->setProperty("text", QString::fromUtf8(text));
  }
  clickNamed("createVariantsButton");
  // One size and one colour make one variant, so a single row is expected.
  ASSERT_TRUE(gui::waitFor([] { return app->shown(QStringLiteral("variantRow")).size() == 1; }));
  clickNamed("saveButton");
  ASSERT_TRUE(gui::waitFor([] { return on("newPurchaseScreen"); })) << toasts.join('|').toStdString();
  QTest::qWait(100);
  // Saving the product leads back to the same form with its earlier line. The new variant joins
  // the bill through the picker below, like any other stock.
  EXPECT_EQ(texts("lineTitle"), QStringList{QStringLiteral("Cotton kurta M Blue")}) << "the form keeps its lines";

  pickFromStock(QStringLiteral("saree"));
  ASSERT_TRUE(app->waitForShown(QStringLiteral("piecesField")));
  EXPECT_EQ(app->find(QStringLiteral("rateField"))->property("text").toString(), QStringLiteral("1800.0"));
  addShown(QStringLiteral("4"), QStringLiteral("1800"));
  EXPECT_EQ(texts("lineTitle"), (QStringList{QStringLiteral("Cotton kurta M Blue"), QStringLiteral("Silk saree Free Ivory")}));
}

// Taps a day of the open picker; true once it shows as chosen (the grid's
// cells are made anew on every change).
bool pickDay(const char* day, int timeoutMs = 5000) {
  const QString name = QStringLiteral("day_") + QString::fromLatin1(day);
  QQuickItem* cell = app->waitForShown(name);
  if (!cell) return false;
  QTest::qWait(50);
  // The cell is looked up again after the pause, because the pointer from before it may belong to
  // a cell the grid has since replaced.
  app->click(app->find(name));
  return gui::waitFor([&] { return app->find(name) && app->find(name)->property("isMarked").toBool(); }, timeoutMs);
}

TEST_F(Purchases, TheBillDateIsPickedBetweenTheFirstOf2020AndToday) {
  openForm();
  EXPECT_EQ(shownText("dateButton"), dayText(kToday));
  clickNamed("dateButton");
  QQuickItem* today = app->waitForShown(QStringLiteral("day_2026-03-15"));
  ASSERT_NE(today, nullptr);
  EXPECT_TRUE(today->property("isMarked").toBool()) << "starts at the bill date";
  // The short limit keeps the expected failure quick. pickDay gives false both when the day has no
  // cell and when a tap on it does not mark it; either way the day cannot be chosen.
  EXPECT_FALSE(pickDay("2026-03-16", 300)) << "no day after today";
  ASSERT_TRUE(pickDay("2026-03-09"));
  clickNamed("dayOk");
  ASSERT_TRUE(gui::waitFor([] { return shownText("dateButton") == dayText(QDate(2026, 3, 9)); }));
  EXPECT_EQ(recordText(form()->record()["date"]), QStringLiteral("2026-03-09"));

  // The first allowed day is 1 January 2020; Cancel keeps the day.
  ASSERT_TRUE(dialogGone("dayOk"));
  clickNamed("dateButton");
  QQuickItem* picked = app->waitForShown(QStringLiteral("day_2026-03-09"));
  ASSERT_NE(picked, nullptr);
  EXPECT_TRUE(picked->property("isMarked").toBool()) << "opens again at the picked day";
  // From March 2026 back to January 2020 is 6 × 12 + 2 = 74 steps. The loop ends when the button
  // is disabled; 80 is a bound that keeps it from running on if that does not happen.
  for (int month = 0; month < 80; ++month) {
    QQuickItem* previous = app->find(QStringLiteral("dayPrevious"));
    if (!previous || !previous->isEnabled()) break;
    app->click(previous);
  }
  ASSERT_TRUE(pickDay("2020-01-01")) << "paged back to January 2020";
  clickNamed("dayOk");
  ASSERT_TRUE(gui::waitFor([] { return recordText(form()->record()["date"]) == QStringLiteral("2020-01-01"); }));
  ASSERT_TRUE(dialogGone("dayOk"));
  clickNamed("dateButton");
  ASSERT_TRUE(app->waitForShown(QStringLiteral("day_2020-01-01")));
  EXPECT_FALSE(app->find(QStringLiteral("dayPrevious"))->isEnabled()) << "and no further";
  // A day other than the stored one is marked before Cancel, so that a picker which kept the
  // choice would show as 2020-01-02 in the record.
  ASSERT_TRUE(pickDay("2020-01-02"));
  clickNamed("dayCancel");
  ASSERT_TRUE(dialogGone("dayCancel"));
  EXPECT_EQ(recordText(form()->record()["date"]), QStringLiteral("2020-01-01"));
}

// ---- the list ------------------------------------------------------------------------

Value purchaseOf(const std::string& day, std::int64_t variant, double qty, double rate) {
  // The amounts come from the form's own calculation at 5% GST, so the record agrees with what a
  // save from the screen would hold.
  const Value amounts = NewPurchaseScreenState::calc(qty, rate, 5);
  // The bill number comes from the day of the month: "2026-03-14" gives B-14, so the day must be
  // written as year-month-day. Name, size and colour are fixed texts and do not follow the variant
  // passed in.
  return Map{{"date", day},
             {"supplierId", Value()},
             {"supplierName", "Mehta Textiles"},
             {"billNo", "B-" + day.substr(8)},
             {"items", List{Map{{"variantId", variant}, {"name", "Cotton kurta"}, {"size", "M"}, {"color", "Blue"},
                                {"qty", qty}, {"rate", rate}, {"gstRate", 5.0}, {"taxable", amounts["taxable"]},
                                {"tax", amounts["tax"]}, {"total", amounts["total"]}}}},
             {"taxable", amounts["taxable"]},
             {"tax", amounts["tax"]},
             {"total", amounts["total"]},
             {"paid", 50.0},
             {"note", ""},
             {"createdBy", "pellam"}};
}

TEST_F(Purchases, TheListShowsThisMonthNewestFirstAndAnAdminsDeleteTakesTheStockOutOnce) {
  wait(Db::savePurchase(purchaseOf("2026-03-02", kurtaM, 2, 100)));
  wait(Db::savePurchase(purchaseOf("2026-03-14", kurtaM, 1, 10.10)));
  wait(Db::savePurchase(purchaseOf("2026-02-27", kurtaM, 5, 10)));
  // 4 + 2 + 1 + 5 = 12: the February bill raises the stock as well, although the list will not
  // show it.
  ASSERT_DOUBLE_EQ(stored(Db::variants, kurtaM)["qty"].toDouble(), 12);
  openList();
  ASSERT_TRUE(gui::waitFor([] { return texts("purchaseTitle").size() == 2; }));
  EXPECT_EQ(shownText("pageTitle"), QStringLiteral("Purchase"));
  EXPECT_EQ(listState()->from(), QDate(2026, 3, 1));
  // The bills were saved with the older March one first, so this order comes from sorting by date
  // and not from the order of storing.
  EXPECT_EQ(texts("purchaseTitle"), (QStringList{QStringLiteral("Mehta Textiles  B-14"), QStringLiteral("Mehta Textiles  B-02")}));
  EXPECT_EQ(texts("purchaseSubtitle").first(), QStringLiteral("2026-03-14  •  1 items  •  Paid ₹50.00"));
  EXPECT_EQ(shownText("purchaseCount"), QStringLiteral("2 purchase bills"));
  // 200 + 10 tax for the first bill and 10.10 + 0.51 for the second: 210.00 + 10.61 = 220.61.
  // February's bill is left out of the sum.
  EXPECT_EQ(shownText("purchaseSum"), QStringLiteral("₹220.61"));

  clickText("purchaseTitle", QStringLiteral("Mehta Textiles  B-14"));
  ASSERT_TRUE(gui::waitFor([] { return texts("purchaseLineTitle").size() == 1; }));
  EXPECT_EQ(texts("purchaseLineSubtitle"), QStringList{QStringLiteral("1.0 x ₹10.10 + GST 5.0%")});
  EXPECT_EQ(texts("purchaseLineTotal"), QStringList{QStringLiteral("₹10.61")});
  clickNamed("deletePurchase");
  answerYes();
  ASSERT_TRUE(gui::waitFor([] { return texts("purchaseTitle").size() == 1; }));
  // The deletion takes out the one piece of bill B-14, 12 - 1 = 11, while the bill itself goes to
  // the bin.
  EXPECT_DOUBLE_EQ(stored(Db::variants, kurtaM)["qty"].toDouble(), 11);
  EXPECT_EQ(wait(Db::binList()).size(), 1u);
  EXPECT_EQ(shownText("purchaseCount"), QStringLiteral("1 purchase bills"));

  clickNamed("backButton");
  ASSERT_TRUE(gui::waitFor([] { return on("loginScreen"); }));
  // The user changes while no purchases screen is open, so the list opened next is built for the
  // staff user from the start.
  Auth::currentUser = kStaff;
  openList();
  ASSERT_TRUE(gui::waitFor([] { return texts("purchaseTitle").size() == 1; }));
  app->click(app->shown(QStringLiteral("purchaseTitle")).front());
  ASSERT_TRUE(gui::waitFor([] { return texts("purchaseLineTitle").size() == 1; }));
  EXPECT_TRUE(app->shown(QStringLiteral("deletePurchase")).empty()) << "staff do not delete";
}

TEST_F(Purchases, NewPurchaseReloadsTheListWhenItCloses) {
  openList();
  ASSERT_TRUE(app->waitForShown(QStringLiteral("noPurchases")));
  EXPECT_EQ(app->find(QStringLiteral("noPurchases"))->property("message").toString(), QStringLiteral("No purchases"));
  clickNamed("newPurchase");
  ASSERT_TRUE(gui::waitFor([] { return on("newPurchaseScreen"); }));
  addLine(kurtaM, QStringLiteral("2"), QStringLiteral("100"), QStringLiteral("5"));
  clickNamed("savePurchase");
  // The list lay under the form and comes back on top when the save closes it. It must then read
  // the store again by itself, as the test sends no tick.
  ASSERT_TRUE(gui::waitFor([] { return on("purchasesScreen"); }));
  ASSERT_TRUE(gui::waitFor([] { return texts("purchaseTitle").size() == 1; }));
  // 2 × 100 = 200 and 5% GST of 10 make 210.00.
  EXPECT_EQ(shownText("purchaseSum"), QStringLiteral("₹210.00"));
}

TEST_F(Purchases, ATickReloadsTheListAndAnOlderLoadThatEndsLateIsDropped) {
  wait(Db::savePurchase(purchaseOf("2026-03-02", kurtaM, 2, 100)));
  openList();
  ASSERT_TRUE(gui::waitFor([] { return texts("purchaseTitle").size() == 1; }));
  // Written straight to the store, behind the screen's back. The list stays as it was until the
  // tick below, which stands in for a change brought by sync.
  wait(Db::savePurchase(purchaseOf("2026-03-15", kurtaM, 1, 10)));
  QTest::qWait(100);
  EXPECT_EQ(texts("purchaseTitle").size(), 1) << "no reload without a change from sync";
  Db::tick().bump();
  ASSERT_TRUE(gui::waitFor([] { return texts("purchaseTitle").size() == 2; }));

  // "This month" is read slowly; "Today", chosen after it, and a tick while
  // both run: the month's late answer is not shown.
  PurchasesScreenState::loader = [](QDate from, QDate to) -> QCoro::Task<List> {
    // A month has two different ends and is delayed; today has the same date at both ends and runs
    // at once. The dates are parameters by value and the lambda captures nothing, so the coroutine
    // still has what it needs after the sleep.
    if (from != to) co_await QCoro::sleepFor(std::chrono::milliseconds(400));
    co_return co_await PurchasesScreenState::loadPeriod(from, to);
  };
  // Three loads overlap: the slow month, then today, then today once more through the tick. The
  // month's answer comes last but belongs to an older choice.
  clickNamed("monthChip");
  clickNamed("todayChip");
  Db::tick().bump();
  const QStringList todays{QStringLiteral("Mehta Textiles  B-15")};
  ASSERT_TRUE(gui::waitFor([&] { return texts("purchaseTitle") == todays; }));
  // Longer than the loader's 400 ms, so the late answer has had its chance to overwrite the list
  // before the texts are compared again.
  QTest::qWait(600);  // the month's answer has come meanwhile
  EXPECT_EQ(texts("purchaseTitle"), todays);
  EXPECT_EQ(shownText("purchaseCount"), QStringLiteral("1 purchase bills"));
  EXPECT_EQ(listState()->from(), kToday);
}

// Pictures for a person to look at (the Xvfb run of this program).
// A picture once no toast lies over the screen (the note on the data folder
// comes whenever the login screen shows again).
void picture(const char* name) {
  // A toast that stays too long is reported, but the picture is still taken, because EXPECT does
  // not leave the function.
  EXPECT_TRUE(gui::waitFor([] { return app->shown(QStringLiteral("toast")).empty(); }, 8000));
  QTest::qWait(400);
  EXPECT_TRUE(app->saveScreenshot(QString::fromLatin1(name)));
}

TEST_F(Purchases, Screenshots) {
  // The test runs when this variable is set and not empty; otherwise it counts as skipped, so an
  // ordinary run writes no pictures.
  if (qEnvironmentVariableIsEmpty("ZARNIK_SCREENSHOTS")) GTEST_SKIP() << "no folder for screenshots";
  store(Db::suppliers, Map{{"name", "Mehta Textiles"}, {"phone", "9876543210"}, {"gstin", "24ABCDE1234F1Z5"}, {"address", ""}});
  store(Db::suppliers, Map{{"name", "anand fabrics"}, {"phone", ""}, {"gstin", ""}, {"address", ""}});
  openSuppliers();
  ASSERT_TRUE(gui::waitFor([] { return texts("supplierName").size() == 2; }));
  picture("suppliers_list");
  // The suppliers screen is closed before the purchases part begins, so the list opens over the
  // login screen as in the other tests.
  clickNamed("backButton");
  ASSERT_TRUE(gui::waitFor([] { return on("loginScreen"); }));

  wait(Db::savePurchase(purchaseOf("2026-03-02", kurtaM, 2, 100)));
  wait(Db::savePurchase(purchaseOf("2026-03-14", kurtaM, 1, 10.10)));
  openList();
  ASSERT_TRUE(gui::waitFor([] { return texts("purchaseTitle").size() == 2; }));
  app->click(app->shown(QStringLiteral("purchaseTitle")).front());
  ASSERT_TRUE(gui::waitFor([] { return !texts("purchaseLineTitle").isEmpty(); }));
  picture("purchases_list");

  clickNamed("newPurchase");
  ASSERT_TRUE(gui::waitFor([] { return on("newPurchaseScreen"); }));
  addLine(kurtaM, QStringLiteral("3"), QStringLiteral("99.99"), QStringLiteral("5"));
  addLine(shirtL, QStringLiteral("2"), QStringLiteral("10.05"), QStringLiteral("5"));
  fill("billNoField", QStringLiteral("B-17"));
  picture("new_purchase");
  // The dialog is opened by hand and not through addLine(), which would fill it in and close it
  // before a picture could be taken. Cancel then leaves the form's lines as they were.
  const Value record = stored(Db::variants, kurtaM);
  form()->offer(record, stored(Db::products, kurta));
  ASSERT_TRUE(app->waitForShown(QStringLiteral("piecesField")));
  picture("purchase_line_dialog");
  clickNamed("cancelLine");
}

}  // namespace

int main(int argc, char** argv) {
  // The private HOME has to be in place before start-up opens the shop database, or the tests
  // would work on the data of the person running them.
  gui::useTemporaryHome();
  QGuiApplication application(argc, argv);
  QGuiApplication::setApplicationName(QStringLiteral("ZARNIK"));
  ::testing::InitGoogleTest(&argc, argv);
  // The clock is fixed before start-up, so the screens and the start-up itself see the same day.
  // The time does not move on during the run.
  Clock::set([] { return QDateTime(kToday, QTime(14, 0)); });

  // The window is made after the application and, as a later local, is destroyed before it, as Qt
  // requires of its windows.
  gui::AppWindow window;
  app = &window;
  // Without a login screen no test could begin, so the program ends with an error code and runs
  // none.
  if (!gui::startToLogin(window)) return 1;
  // Recording begins after the first start-up, and the list it fills outlives the window, since it
  // is a global.
  gui::recordToasts(toasts);
  FakeDialogs fakeDialogs;
  dialogs = &fakeDialogs;
  return RUN_ALL_TESTS();
}
