// The recycle-bin screen, driven by object name through App's real root
// window (offscreen), on the shop database that App's own start-up opens in a
// private HOME.

#include <gtest/gtest.h>

#include <QQuickItem>
#include <vector>

#include "core/auth/auth.h"
#include "core/data/db.h"
#include "korvan/testing/run_task.h"
#include "korvan/value.h"
#include "screens/bin/recycle_bin_screen.h"
#include "screens/components/line_icon.h"
#include "support/gui_app_main.h"
#include "support/gui_screens.h"

namespace {

using korvan::List;
using korvan::Map;
using korvan::Value;

// Handed to gui::runAppTests in main. The fixture dereferences it as soon as a test object is
// built, so it must point at the window before the first test is constructed.
gui::AppWindow* app = nullptr;
// The time main gives the whole run. The "at" stamps written by hand below lie less than 16 hours
// before it, well inside the 30 days named in the screen's note.
const QDateTime fakeNow(QDate(2026, 3, 5), QTime(10, 0));

const QString binPage = QStringLiteral("screens/bin/RecycleBinScreen.qml");

using korvan::testing::run;

// Deletes straight from the store. Db::deleteRecord would not do here, because it leaves an entry
// in the bin. The full list is read before the first delete, so the loop does not walk a store
// that is changing.
void clear(const korvan::StoreRef& store) {
  for (const Value& record : run(Db::all(store))) run(store.record(record["id"]).del(*Db::db));
}

std::int64_t save(const korvan::StoreRef& store, Value record) { return run(Db::save(store, std::move(record))); }

// A bin entry written as it stands, for kinds and "by" values of any shape.
std::int64_t binEntry(Map entry) {
  // Entries that leave out "items" get an empty list, so a test has to spell out only the fields
  // it checks.
  if (!entry.contains("items")) entry.set("items", List{});
  return save(Db::trash, Value(std::move(entry)));
}

// The bin's entry ids in the bin's own order.
std::vector<std::int64_t> binIds() {
  // Reads the database and not the window. Compared with rowsShown(), it tells whether a change
  // reached the store or only the screen.
  std::vector<std::int64_t> ids;
  for (const Value& entry : run(Db::binList())) ids.push_back(entry["id"].asInt());
  return ids;
}

Value qtyOf(std::int64_t variantId) { return run(Db::get(Db::variants, variantId))["qty"]; }

// Each test fills the database first, calls open(), then works the screen by object names and
// checks both the rows shown and the records left behind. Data written after open() needs a tick
// before the screen can be expected to show it.
class RecycleBinScreen : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const auto& [name, store] : Db::allStores()) {
      // The users store is left as it is, so its accounts outlive each test. Everything else
      // starts empty, which lets tests expect exact row lists and take the front record of a
      // store.
      if (name != "users") clear(store);
    }
    Auth::currentUser = Auth::ownerRecord();
  }
  // The window is shared by all the tests, so each one leaves the screen again and the next open()
  // begins from the login page.
  void TearDown() override { screens.backToLogin(); }

  // Waits for the first load as well as for the page, since rows or the empty text looked up
  // earlier could be missing only because the load still runs. It returns void because the ASSERT
  // macros need that.
  void open() {
    ASSERT_NE(screens.open(binPage, QStringLiteral("recycleBinScreen")), nullptr);
    ASSERT_TRUE(gui::waitFor([&] { return screenState()->loaded(); }));
  }
  // Looked up afresh at each call, because every open() may bring a new screen object. Gives null
  // while no screen of that name is found.
  RecycleBinScreenState* screenState() {
    QQuickItem* screen = app->find(QStringLiteral("recycleBinScreen"));
    return screen ? screen->property("screenState").value<RecycleBinScreenState*>() : nullptr;
  }
  // The rows shown, top to bottom, by entry id.
  std::vector<std::int64_t> rowsShown() {
    // Reads the list's model and not its drawn rows, so entries scrolled out of view count too. A
    // list that is not there gives no ids, so listShows({}) holds both for an empty list and for a
    // missing one.
    std::vector<std::int64_t> ids;
    QQuickItem* list = app->find(QStringLiteral("binList"));
    if (!list) return ids;
    for (const QVariant& row : list->property("model").toList()) {
      ids.push_back(row.toMap().value(QStringLiteral("id")).toLongLong());
    }
    return ids;
  }
  // Polls until the ids match in number and order, because the list is refreshed some time after a
  // tap. False means that the wait ran out.
  bool listShows(const std::vector<std::int64_t>& ids) { return gui::waitFor([&] { return rowsShown() == ids; }); }
  // A text of a row by the object name of the item inside it.
  QString rowText(std::int64_t id, const QString& name, const char* property = "text") {
    // Waits for the row to be drawn, then wants exactly one item of that name inside it. None or
    // several give an empty string, which fails the caller's comparison instead of reading an
    // arbitrary item.
    QQuickItem* row = app->waitForShown(QStringLiteral("binRow_%1").arg(id));
    if (!row) return {};
    const std::vector<QQuickItem*> found = gui::all(row, name);
    return found.size() == 1 ? found.front()->property(property).toString() : QString();
  }
  void tap(const QString& name) { gui::tap(*app, name); }
  // Taps the control and gives the question it asks.
  gui::Question askWith(const QString& control) {
    tap(control);
    // When no question appears, the failure is recorded and an empty Question is returned, so the
    // caller's title and message checks fail too but nothing reads an empty optional.
    const std::optional<gui::Question> asked = screens.question();
    EXPECT_TRUE(asked) << qPrintable(control);
    return asked.value_or(gui::Question{});
  }

  // A picture of the window without a toast over it (the folder copy's
  // offer toasts once, early in a run).
  bool picture(const QString& name) {
    screens.noToastShowing();
    return app->saveScreenshot(name);
  }

  // Built anew for each test from the shared window, which is why app may not be null by then.
  gui::ScreenDriver screens{*app};
};

TEST_F(RecycleBinScreen, EachEntryShowsItsKindLabelAndWhenNewestFirst) {
  // The three entries carry "by" as a name, as an empty string and not at all. They are saved in
  // the order expense, unknown, supplier, but their times give expense (09:30), supplier (08:00),
  // unknown (the day before), so neither the order of saving nor its reverse would pass.
  const std::int64_t expense = binEntry(Map{{"kind", "expenses"}, {"label", "Expense Rent · Rs 300 · 2026-03-04"},
                                            {"at", "2026-03-05T09:30:00.000"}, {"by", "Asha"}});
  const std::int64_t unknown = binEntry(Map{{"kind", "mystery"}, {"label", "Old thing"},
                                            {"at", "2026-03-04T18:05:00.000"}, {"by", ""}});
  const std::int64_t supplier = binEntry(Map{{"kind", "suppliers"}, {"label", "Supplier Lakshmi Traders"},
                                             {"at", "2026-03-05T08:00:00.000"}});
  open();
  ASSERT_TRUE(listShows({expense, supplier, unknown}));
  EXPECT_EQ(app->text(app->find(QStringLiteral("binNote"))),
            QStringLiteral("Deleted things stay here for 30 days, then they are removed."));

  EXPECT_EQ(rowText(expense, QStringLiteral("binSubtitle")),
            QStringLiteral("Expense  •  deleted 05 Mar 2026, 09:30 AM by Asha"));
  EXPECT_EQ(rowText(expense, QStringLiteral("binIcon"), "name"), QStringLiteral("money_out"));
  EXPECT_EQ(rowText(unknown, QStringLiteral("binSubtitle")), QStringLiteral("Item  •  deleted 04 Mar 2026, 06:05 PM"))
      << "an empty by shows no \" by \"";
  EXPECT_EQ(rowText(unknown, QStringLiteral("binIcon"), "name"), QStringLiteral("bin"));
  EXPECT_EQ(rowText(supplier, QStringLiteral("binSubtitle")),
            QStringLiteral("Supplier  •  deleted 05 Mar 2026, 08:00 AM"));
  EXPECT_EQ(rowText(supplier, QStringLiteral("binIcon"), "name"), QStringLiteral("people"));
}

TEST_F(RecycleBinScreen, KindNamesAndIconsFollowTheTable) {
  // The last two rows are fallbacks: "trash" is no kind of its own, and "Sales" differs from
  // "sales" only in case, so the match must be exact. Both give "Item" with the bin icon.
  const std::pair<const char*, RecycleBinScreenState::Kind> table[] = {
      {"sales", {"Sale bill", "receipt"}},
      {"purchases", {"Purchase", "local_shipping"}},
      {"products", {"Product", "box"}},
      {"variants", {"Size / color", "tag"}},
      {"expenses", {"Expense", "money_out"}},
      {"general_purchases", {"General purchase", "bag"}},
      {"suppliers", {"Supplier", "people"}},
      {"users", {"User", "user_settings"}},
      {"trash", {"Item", "bin"}},
      {"Sales", {"Item", "bin"}},
  };
  for (const auto& [kind, expected] : table) {
    const RecycleBinScreenState::Kind shown = RecycleBinScreenState::kindOf(Value(kind));
    EXPECT_EQ(shown.name, expected.name) << kind;
    EXPECT_EQ(shown.icon, expected.icon) << kind;
  }
  // A kind that is a number or null must fall back as well, since entries can hold values of any
  // shape.
  EXPECT_EQ(RecycleBinScreenState::kindOf(Value(5)).name, QStringLiteral("Item"));
  EXPECT_EQ(RecycleBinScreenState::kindOf(Value()).name, QStringLiteral("Item"));
  // Every icon the table names is drawn.
  for (const auto& [kind, expected] : table) EXPECT_FALSE(lineIconPath(expected.icon).isEmpty()) << qPrintable(expected.icon);
}

TEST_F(RecycleBinScreen, AVariantWhoseProductIsAlsoInTheBinStaysUntilTheProductIsBack) {
  const std::int64_t product = save(Db::products, Map{{"name", "Kurta"}});
  const std::int64_t variant = save(Db::variants, Map{{"productId", product}, {"size", "M"}, {"color", "Red"}, {"qty", 4}});
  // The variant goes first and on its own, so it gets an entry separate from the one its product
  // gets on the next line.
  run(Db::deleteRecord(Db::variants, variant));
  run(Db::deleteProduct(product));
  const std::vector<std::int64_t> entries = binIds();  // the product's entry, then the variant's
  ASSERT_EQ(entries.size(), 2u);
  const List bin = run(Db::binList());
  // The kind tells the two entries apart, so the test does not depend on how the bin orders two
  // deletions made back to back. If bin[0] is the variant, entries[0] is its id; this works
  // because nothing changes the bin between the two reads.
  const std::int64_t variantEntry = bin[0]["kind"].textOr("") == "variants" ? entries[0] : entries[1];
  const std::int64_t productEntry = variantEntry == entries[0] ? entries[1] : entries[0];
  open();

  const gui::Question asked = askWith(QStringLiteral("restore_%1").arg(variantEntry));
  EXPECT_EQ(asked.title, QStringLiteral("Restore?"));
  // The question can still name "Kurta" although the product is in the bin by now, because the
  // label belongs to the entry.
  EXPECT_EQ(asked.message, QStringLiteral("Bring back \"Kurta M Red · stock 4\"?"));
  screens.answer(true);
  EXPECT_TRUE(screens.toastShows(
      QStringLiteral("Could not restore: Its product was deleted too. Restore the product first.")));
  // A refused restore must change nothing: both entries stay, and no variant record comes back
  // without its product.
  EXPECT_EQ(binIds().size(), 2u);
  EXPECT_TRUE(run(Db::get(Db::variants, variant)).isNull());
  ASSERT_EQ(rowsShown().size(), 2u);

  askWith(QStringLiteral("restore_%1").arg(productEntry));
  screens.answer(true);
  EXPECT_TRUE(screens.toastShows(QStringLiteral("Restored")));
  ASSERT_TRUE(listShows({variantEntry}));
  askWith(QStringLiteral("restore_%1").arg(variantEntry));
  screens.answer(true);
  ASSERT_TRUE(listShows({}));
  // The variant returns with the stock it had when deleted, 4.
  EXPECT_TRUE(qtyOf(variant).sameAs(Value(4)));
}

TEST_F(RecycleBinScreen, RestoringABillAsksAboutStockAndTakesItOutAgain) {
  const std::int64_t product = save(Db::products, Map{{"name", "Saree"}});
  const std::int64_t variant = save(Db::variants, Map{{"productId", product}, {"size", ""}, {"color", "Blue"}, {"qty", 10}});
  Value sale = Map{{"customerName", "Meena"}, {"grandTotal", 1500.0},
                   {"items", List{Value(Map{{"variantId", variant}, {"qty", 3}})}}};
  const Value bill = run(Db::saveSale(sale));
  run(Db::deleteSale(bill));
  Value purchase = Map{{"billNo", "P-7"}, {"supplierName", "Lakshmi"}, {"total", 800.0},
                       {"items", List{Value(Map{{"variantId", variant}, {"qty", 4}, {"rate", 200.0}})}}};
  run(Db::savePurchase(purchase));
  // The purchase's id is read back from the store. SetUp emptied that store, so the front record
  // is the one just saved.
  const std::int64_t purchaseId = run(Db::all(Db::purchases)).front()["id"].asInt();
  run(Db::deletePurchase(run(Db::get(Db::purchases, purchaseId))));
  // Stock starts at 10. The sale takes 3 and its deletion gives them back, the purchase adds 4 and
  // its deletion takes them out, so it must be 10 again before any restore is tried.
  ASSERT_TRUE(qtyOf(variant).sameAs(Value(10)));
  const List bin = run(Db::binList());
  ASSERT_EQ(bin.size(), 2u);
  const auto entryOf = [&](const char* kind) {
    for (const Value& entry : bin) {
      if (entry["kind"].textOr("") == kind) return entry;
    }
    return Value();
  };
  const Value saleEntry = entryOf("sales");
  const Value purchaseEntry = entryOf("purchases");
  open();

  // A purchase asks about its goods; "No" changes nothing.
  gui::Question asked = askWith(QStringLiteral("restore_%1").arg(purchaseEntry["id"].asInt()));
  // The label is taken from the entry, so this test depends only on the sentence around it, which
  // differs between purchases and sales.
  EXPECT_EQ(asked.message, QStringLiteral("Bring back \"") + QString::fromStdString(purchaseEntry["label"].textOr("")) +
                               QStringLiteral("\"? Its goods will be added to stock again."));
  screens.answer(false);
  // A "No" gives no sign to wait for, so a short pause leaves time for a mistaken restore to show
  // up in the bin.
  QTest::qWait(100);
  EXPECT_EQ(binIds().size(), 2u);

  asked = askWith(QStringLiteral("restore_%1").arg(saleEntry["id"].asInt()));
  EXPECT_EQ(asked.message, QStringLiteral("Bring back \"") + QString::fromStdString(saleEntry["label"].textOr("")) +
                               QStringLiteral("\"? Its items will be taken out of stock again."));
  screens.answer(true);
  EXPECT_TRUE(screens.toastShows(QStringLiteral("Restored")));
  // Restoring the bill sells its 3 pieces again: 10 - 3 = 7. The purchase is still in the bin, so
  // its 4 do not count.
  EXPECT_TRUE(qtyOf(variant).sameAs(Value(7))) << qtyOf(variant).toString();
  ASSERT_TRUE(listShows({purchaseEntry["id"].asInt()}));
  // The bill comes back under its old id, so whatever refers to it by id still finds it.
  EXPECT_FALSE(run(Db::get(Db::sales, bill["id"].asInt())).isNull());
}

TEST_F(RecycleBinScreen, DeleteForeverRemovesOneEntryAfterAsking) {
  const std::int64_t keep = binEntry(Map{{"kind", "expenses"}, {"label", "Expense Rent"}, {"at", "2026-03-05T09:00:00.000"}});
  const std::int64_t gone = binEntry(Map{{"kind", "users"}, {"label", "User ravi"}, {"at", "2026-03-05T09:10:00.000"}});
  open();
  ASSERT_TRUE(listShows({gone, keep}));
  const gui::Question asked = askWith(QStringLiteral("forever_%1").arg(gone));
  EXPECT_EQ(asked.title, QStringLiteral("Delete forever?"));
  EXPECT_EQ(asked.message, QStringLiteral("\"User ravi\" cannot be brought back after this."));
  screens.answer(true);
  ASSERT_TRUE(listShows({keep}));
  // The row is gone from the window; this makes sure that the entry left the database too, and
  // that its neighbour did not.
  EXPECT_EQ(binIds(), std::vector<std::int64_t>{keep});
}

TEST_F(RecycleBinScreen, EmptyingTheBinLeavesTheEmptyTextAndNoButton) {
  binEntry(Map{{"kind", "expenses"}, {"label", "Expense Rent"}, {"at", "2026-03-05T09:00:00.000"}});
  binEntry(Map{{"kind", "sales"}, {"label", "Bill INV-3"}, {"at", "2026-03-05T09:10:00.000"}});
  open();
  ASSERT_TRUE(listShows(binIds()));
  // Checked while the bin has entries, so that finding the empty text later proves a change.
  EXPECT_EQ(app->find(QStringLiteral("binEmpty")), nullptr);
  const gui::Question asked = askWith(QStringLiteral("emptyBin"));
  EXPECT_EQ(asked.title, QStringLiteral("Empty the recycle bin?"));
  EXPECT_EQ(asked.message, QStringLiteral("Everything in it will be deleted forever."));
  screens.answer(true);
  ASSERT_NE(app->waitForShown(QStringLiteral("binEmpty")), nullptr);
  EXPECT_TRUE(binIds().empty());
  EXPECT_EQ(app->find(QStringLiteral("emptyBin")), nullptr);
  EXPECT_EQ(app->find(QStringLiteral("binLoading")), nullptr);
  EXPECT_EQ(app->find(QStringLiteral("binNote")), nullptr);
}

TEST_F(RecycleBinScreen, NoEmptyButtonWhileTheFirstLoadRunsOrTheBinIsEmpty) {
  binEntry(Map{{"kind", "expenses"}, {"label", "Expense Rent"}, {"at", "2026-03-05T09:00:00.000"}});
  {
    // A state object without a window makes the moment before loading certain: nothing is read
    // until start(). On the real screen the load might be over before the test could look.
    RecycleBinScreenState loading;
    EXPECT_FALSE(loading.loaded());
    EXPECT_FALSE(loading.canEmpty()) << "the bin has an entry, but it is not loaded yet";
    loading.start();
    ASSERT_TRUE(gui::waitFor([&] { return loading.loaded(); }));
    EXPECT_TRUE(loading.canEmpty());
  }
  clear(Db::trash);
  open();
  EXPECT_NE(app->find(QStringLiteral("binEmpty")), nullptr);
  EXPECT_EQ(app->find(QStringLiteral("emptyBin")), nullptr);
  EXPECT_EQ(app->find(QStringLiteral("binLoading")), nullptr);
}

TEST_F(RecycleBinScreen, ReloadsWhenRemoteChangesArrive) {
  open();
  ASSERT_TRUE(listShows({}));
  const std::int64_t arrived = binEntry(Map{{"kind", "products"}, {"label", "Product Shawl"}, {"at", "2026-03-05T09:00:00.000"}});
  // Bumped by hand in place of a sync. The screen must read the bin again without being reopened.
  Db::tick().bump();
  EXPECT_TRUE(listShows({arrived}));
  EXPECT_NE(app->waitForShown(QStringLiteral("emptyBin")), nullptr);
}

// Pictures for a person to look at; taken only when ZARNIK_SCREENSHOTS names
// a folder (the Xvfb run of this program).
TEST_F(RecycleBinScreen, Screenshots) {
  if (qEnvironmentVariableIsEmpty("ZARNIK_SCREENSHOTS")) GTEST_SKIP() << "no folder for screenshots";
  // kinds and labels run in parallel. The loop bound and the row count waited for are both 9, so a
  // new pair means changing all four places.
  const char* kinds[] = {"sales", "purchases", "products", "variants", "expenses", "general_purchases", "suppliers",
                         "users", "orders"};
  const char* labels[] = {"Bill INV-41 · Rs 2360 · Meena", "Purchase P-7 · Lakshmi Traders · Rs 8000",
                          "Product Cotton kurta · 3 sizes/colors", "Kurta M Red · stock 4",
                          "Expense Rent · Rs 15000 · 2026-03-01", "General purchase hangers · Rs 1180",
                          "Supplier Lakshmi Traders", "User ravi", "Online order 17"};
  for (int i = 0; i < 9; ++i) {
    // Entries are an hour apart, from 09:00 for i = 0 back to 01:00 for i = 8, so newest first
    // keeps the order of the arrays. Every third one (0, 3, 6) has an empty "by", which puts both
    // forms of the subtitle in the picture.
    binEntry(Map{{"kind", kinds[i]}, {"label", labels[i]},
                 {"at", Db::stamp(fakeNow.addSecs(-3600 * (i + 1)))}, {"by", i % 3 ? "Asha" : ""}});
  }
  open();
  ASSERT_TRUE(gui::waitFor([&] { return rowsShown().size() == 9; }));
  QTest::qWait(400);
  EXPECT_TRUE(picture(QStringLiteral("recycle_bin")));
  screens.backToLogin();
  // Emptied while the screen is closed, so the next open() loads an empty bin.
  clear(Db::trash);
  open();
  QTest::qWait(600);
  EXPECT_TRUE(picture(QStringLiteral("recycle_bin_empty")));
}

}  // namespace

// The clock function returns the same instant at every call, so time stands still for code that
// asks it.
int main(int argc, char** argv) { return gui::runAppTests(argc, argv, app, [] { return fakeNow; }); }
