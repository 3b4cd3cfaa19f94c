// The stock list and the product editor driven through App's real root window offscreen, on the
// shop database App's own start-up opens in a private HOME; photos come
// through a fake file-dialog service on the real channel.

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <qcoro/qcorotimer.h>
#include <algorithm>
#include <memory>
#include <vector>

#include "core/auth/auth.h"
#include "core/data/db.h"
#include "core/platform/detached.h"
#include "core/shell/theme.h"
#include "core/shell/ui.h"
#include <QColor>
#include "korvan/database.h"
#include "korvan/testing/fault_file_system.h"
#include "korvan/testing/memory_file_system.h"
#include "korvan/testing/run_task.h"
#include "korvan/value.h"
#include "screens/shell/record_variant.h"
#include "screens/stock/product_edit_screen.h"
#include "screens/stock/stock_screen.h"
#include "support/fake_dialogs.h"
#include "support/gui_driver.h"
#include "support/gui_pages.h"
#include "support/gui_start.h"
#include "support/ui_hooks.h"
#include "support/shop_records.h"

namespace {

using korvan::List;
using korvan::Map;
using korvan::Value;

// Shared by every test in this file. main points these at its own locals before it runs the tests,
// so they are valid just for the length of RUN_ALL_TESTS. One window serves the whole run, so what
// a test leaves open or stored is still there when the next one starts, until SetUp clears it.
gui::AppWindow* app = nullptr;
FakeDialogs* dialogs = nullptr;
QTemporaryDir* files = nullptr;
// Filled by gui::recordToasts, which main calls once. Tests compare the whole list and not just
// its last entry, so a toast left from an earlier step would fail them; that is why it is cleared
// between steps.
QStringList toasts;

// Has no perms map, unlike the staff records further down, and still gets the edit buttons: the
// role alone is enough.
const Value kOwner = Map{{"id", -1}, {"username", "pellam"}, {"name", "Pellam"}, {"role", "super"}};

// Empties products, variants and the bin, each in its own transaction, and then drops the barcode
// counter. Other meta records stay.
void clearShop() {
  for (korvan::StoreRef where : {Db::products, Db::variants, Db::trash}) {
    // The closure is a temporary that dies at the end of this statement, and the coroutine reads
    // its captures through it. This works because wait runs the task to its end first; a task kept
    // for later would read a dead closure.
    wait(Db::db->transaction([&where](korvan::Transaction& txn) -> QCoro::Task<std::int64_t> {
      co_return co_await where.del(txn);
    }));
  }
  wait(Db::db->transaction([](korvan::Transaction& txn) -> QCoro::Task<int> {
    // Without this the numbering would run on from test to test, and checks such as the first
    // generated barcode being 20000001 would depend on the order of the tests.
    co_await Db::meta.record(Value("counter_barcode")).del(txn);
    co_return 0;
  }));
}

List all(korvan::StoreRef where) { return wait(Db::all(where)); }

// A value that is not text gives a null QString, and Qt compares null and empty strings as equal.
// A check against QString() therefore passes for a missing key as well as for an empty text.
QString textOf(const Value& value) { return value.isText() ? QString::fromStdString(std::string(value.asText())) : QString(); }

// ---- driving the screen --------------------------------------------------------------

void open(const QString& page, QVariantMap properties = {}) { gui::pushPage(page, std::move(properties)); }

bool on(const char* screen) { return gui::onTop(*app, screen); }

// Looks the state up afresh on each call, as the page on top changes. It is null when there is no
// page or when the page's state is of another type, so the waits test editor() before they use it.
ProductEditScreenState* editor() {
  QQuickItem* page = app->topScreen();
  return page ? qobject_cast<ProductEditScreenState*>(page->property("screenState").value<QObject*>()) : nullptr;
}

// The shown items of that name, top to bottom.
std::vector<QQuickItem*> shownInOrder(const char* name) {
  std::vector<QQuickItem*> items = app->shown(QString::fromLatin1(name));
  // Each row's item has its own parent, so y() alone could be the same in every row. Mapping the
  // origin to the scene gives positions that can be compared, and index 0 becomes the topmost row.
  std::sort(items.begin(), items.end(), [](QQuickItem* a, QQuickItem* b) {
    return a->mapToScene(QPointF()).y() < b->mapToScene(QPointF()).y();
  });
  return items;
}

// Replaces the whole text of the inner editor by setting its property, without key events. A
// failed ASSERT leaves just this helper; the calling test goes on.
void setField(QQuickItem* field, const QString& text) {
  ASSERT_NE(field, nullptr);
  QQuickItem* edit = field->property("editor").value<QQuickItem*>();
  ASSERT_NE(edit, nullptr);
  edit->setProperty("text", text);
}
void setField(const char* name, const QString& text) { setField(app->find(QString::fromLatin1(name)), text); }
// Rows count from 0 at the top. This looks at the fields once and does not wait, so callers first
// wait until the rows are on screen.
void setRowField(const char* name, int row, const QString& text) {
  const std::vector<QQuickItem*> fields = shownInOrder(name);
  ASSERT_LT(row, static_cast<int>(fields.size())) << name;
  setField(fields[static_cast<std::size_t>(row)], text);
}

// Waits for the item to be shown, so it can follow straight after a step that opens a page or
// dialog. It does not wait for what the click sets off.
void clickNamed(const char* name) {
  QQuickItem* item = app->waitForShown(QString::fromLatin1(name));
  ASSERT_NE(item, nullptr) << name;
  app->click(item);
}

// A real PNG, so that it can be decoded after picking. The same name is written over on each call,
// which is fine as the editor has its photo by the time pickPhoto returns.
QString writePhoto(const QString& name) {
  QImage image(64, 48, QImage::Format_RGB32);
  image.fill(Qt::darkCyan);
  const QString path = files->filePath(name);
  image.save(path, "PNG");
  return path;
}

// Stored directly, past the editor's own checks, and without a photo. The editor asks for a photo
// on a new product but saves an existing one like this without it.
Value product(const std::string& name) {
  return Map{{"name", name}, {"category", "Shirt"}, {"brand", "Loom"}, {"hsn", "6205"}, {"gst", 5}};
}
// qty is a double, so a stock of 4 shows as "4.0" on the screens. A test that wants a whole number
// sets qty again with an integer Value.
Value variant(std::int64_t productId, const std::string& size, const std::string& barcode, double qty) {
  return Map{{"productId", productId}, {"size", size},        {"color", "Blue"}, {"barcode", barcode},
             {"purchasePrice", 200.0},  {"salePrice", 499.0}, {"qty", qty}};
}

// Keeps the order in which the store lists the records. The isInt test comes first so that asInt
// is not called on a record with another kind of productId.
List variantsOf(std::int64_t productId) {
  List found;
  for (const Value& v : all(Db::variants)) {
    if (v["productId"].isInt() && v["productId"].asInt() == productId) found.push_back(v);
  }
  return found;
}

// Starts each test with an empty shop, the owner signed in and the login screen as the sole page.
// Pages are pushed straight over the login screen without logging in, so a page that closes brings
// loginScreen back to the top, which is what closed() waits for.
class ProductEdit : public ::testing::Test {
 protected:
  void SetUp() override {
    Auth::currentUser = kOwner;
    toasts.clear();
    // With no answer set, the fake dialog behaves as if the user had cancelled.
    dialogs->answer.reset();
    dialogs->errorMessage.reset();
    // The reader is static and outlives the page. A test that puts a slow reader in its place does
    // not take it out again; this line does so for the next test.
    ProductEditScreenState::rowsReader = ProductEditScreenState::readVariants;
    clearShop();
    QMetaObject::invokeMethod(app->find(QStringLiteral("rootWindow")), "showFirstScreen");
    // A failed test may have left pages open. The depth check makes sure that they are gone, and
    // not merely that a login screen is on top.
    ASSERT_TRUE(gui::waitFor([] { return on("loginScreen") && app->depth() == 1; }));
    toasts.clear();  // the start-up's own
  }

  // Without a product property the editor starts as a new product, with no stored rows to wait
  // for.
  void openNew() {
    open(QStringLiteral("screens/stock/ProductEditScreen.qml"));
    ASSERT_TRUE(gui::waitFor([] { return on("productEditScreen") && editor(); }));
  }
  // Reads the stored record and hands it to the page as its product. It also waits for rowsLoaded,
  // because the editor refuses to save until the variants have been read.
  void openExisting(std::int64_t id) {
    open(QStringLiteral("screens/stock/ProductEditScreen.qml"),
         {{QStringLiteral("product"), variantFromValue(stored(Db::products, id))}});
    ASSERT_TRUE(gui::waitFor([] { return on("productEditScreen") && editor() && editor()->rowsLoaded(); }));
  }
  void pickPhoto() {
    dialogs->answer = writePhoto(QStringLiteral("shirt.png"));
    clickNamed("photoButton");
    // addingPhoto is false before the click has taken effect too, so it is the non-empty photo
    // that shows the picking is over. This holds for a form that had no photo before the call.
    ASSERT_TRUE(gui::waitFor([] { return !editor()->addingPhoto() && !editor()->photo().isEmpty(); }));
  }
  bool closed() { return gui::waitFor([] { return on("loginScreen"); }); }
};

// ---- a new product ------------------------------------------------------------------

TEST_F(ProductEdit, ANewProductIsCheckedInOrderAndWithoutRowsSavesOneBlankVariant) {
  openNew();
  EXPECT_EQ(editor()->title(), QStringLiteral("New Product"));
  EXPECT_EQ(app->text(app->find(QStringLiteral("photoLabel"))), QStringLiteral("Product photo (required)"));
  EXPECT_TRUE(app->shown(QStringLiteral("deleteButton")).empty());
  // Name and photo are both missing here, yet the list holds a single toast: the checks stop at
  // the first failure, and the name comes before the photo.
  clickNamed("saveButton");
  EXPECT_EQ(toasts, QStringList{QStringLiteral("Enter the product name")});
  setField("nameField", QStringLiteral("  Men Cotton Shirt "));
  clickNamed("saveButton");
  EXPECT_EQ(toasts.last(), QStringLiteral("Add a product photo"));
  // Neither of the two refused saves has written a product.
  EXPECT_TRUE(all(Db::products).empty());
  pickPhoto();

  clickNamed("saveButton");
  ASSERT_TRUE(closed());
  const List products = all(Db::products);
  ASSERT_EQ(products.size(), 1u);
  EXPECT_EQ(textOf(products[0]["name"]), QStringLiteral("Men Cotton Shirt"));
  EXPECT_TRUE(products[0]["gst"].sameAs(Value(-1))) << "an untouched GST choice is Auto";
  EXPECT_TRUE(products[0]["photo"].isText());
  // No variant rows were made, so the save adds one itself, with blank size and colour, zero
  // prices and stock, and the first number of the barcode counter.
  const List variants = variantsOf(products[0]["id"].asInt());
  ASSERT_EQ(variants.size(), 1u);
  EXPECT_EQ(textOf(variants[0]["size"]), QString());
  EXPECT_EQ(textOf(variants[0]["color"]), QString());
  EXPECT_EQ(textOf(variants[0]["barcode"]), QStringLiteral("20000001"));
  for (const char* key : {"purchasePrice", "salePrice", "qty"}) EXPECT_TRUE(variants[0][key].sameAs(Value(0.0))) << key;
}

TEST_F(ProductEdit, TheGeneratorMakesEachPairOnceAndTwoByTwoGetFourBarcodesInOrder) {
  openNew();
  // The comma at the end adds no empty size: two sizes by one colour give two rows.
  setField("sizesField", QStringLiteral("S, M,"));
  setField("colorsField", QStringLiteral("Red"));
  setField("purchaseRateField", QStringLiteral(""));
  clickNamed("createVariantsButton");
  ASSERT_EQ(editor()->form().rows.size(), 2u);
  EXPECT_EQ(app->text(app->find(QStringLiteral("variantsHeading"))), QStringLiteral("Variants (2)"));
  clickNamed("createVariantsButton");
  EXPECT_EQ(editor()->form().rows.size(), 2u) << "pressing again adds nothing";
  // S/Red and M/Red are there already, so just L/Red is added, at the end, and the rows go from 2
  // to 3.
  setField("sizesField", QStringLiteral("S, M, L"));
  clickNamed("createVariantsButton");
  std::vector<ProductForm> seen{editor()->form()};
  ASSERT_EQ(seen[0].rows.size(), 3u);
  EXPECT_EQ(seen[0].rows[2].size, QStringLiteral("L"));
  for (const VariantRow& row : seen[0].rows) {
    // The rates and stock are copied into the rows as text: the stock field was left alone and
    // gives "0", while the emptied purchase rate stays empty instead of becoming a zero.
    EXPECT_EQ(row.stock, QStringLiteral("0"));
    EXPECT_EQ(row.purchase, QString());
  }
  // The form has its rows at once, but their items on screen are made later, so the fields need a
  // wait of their own.
  ASSERT_TRUE(gui::waitFor([] { return shownInOrder("rowStock").size() == 3; }));
  EXPECT_EQ(app->text(shownInOrder("rowStock")[0]->property("editor").value<QQuickItem*>()), QStringLiteral("0"));

  // A fresh form: 2 sizes by 2 colours, saved.
  editor()->back();
  // Leaving with back() stores nothing and uses up no barcode: the next form's variants are the
  // sole ones in the store and start at 20000001.
  ASSERT_TRUE(closed());
  openNew();
  setField("nameField", QStringLiteral("Kurta"));
  pickPhoto();
  setField("sizesField", QStringLiteral("S, M"));
  setField("colorsField", QStringLiteral("Red, Blue"));
  setField("saleRateField", QStringLiteral("5"));
  setField("stockOfEachField", QStringLiteral("2"));
  clickNamed("createVariantsButton");
  clickNamed("saveButton");
  ASSERT_TRUE(closed());
  const List variants = all(Db::variants);
  ASSERT_EQ(variants.size(), 4u);
  // Sizes are the outer loop and colours the inner one, and barcodes are given in that order:
  // S/Red gets 20000001, S/Blue 20000002, M/Red 20000003 and M/Blue 20000004.
  const QStringList pairs = {"S/Red", "S/Blue", "M/Red", "M/Blue"};
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(textOf(variants[i]["size"]) + "/" + textOf(variants[i]["color"]), pairs[static_cast<qsizetype>(i)]);
    EXPECT_EQ(textOf(variants[i]["barcode"]), QStringLiteral("2000000%1").arg(i + 1));
    EXPECT_TRUE(variants[i]["salePrice"].sameAs(Value(5.0))) << "5 is stored as 5.0";
    EXPECT_TRUE(variants[i]["qty"].sameAs(Value(2.0)));
    EXPECT_TRUE(variants[i]["purchasePrice"].sameAs(Value(0.0)));
  }
}

TEST_F(ProductEdit, SavingTwiceQuicklyGivesOneProduct) {
  openNew();
  setField("nameField", QStringLiteral("Jeans"));
  pickPhoto();
  setField("sizesField", QStringLiteral("30, 32"));
  clickNamed("createVariantsButton");
  // The second call follows with no event loop turn between, so the first must mark the form as
  // saving before it returns. The click then tries once more through the button. The two variants
  // are sizes 30 and 32 with no colour.
  editor()->save();
  editor()->save();
  clickNamed("saveButton");
  ASSERT_TRUE(closed());
  EXPECT_EQ(all(Db::products).size(), 1u);
  EXPECT_EQ(all(Db::variants).size(), 2u);
}

// ---- an existing product ----------------------------------------------------------------

TEST_F(ProductEdit, BarcodeChecksRefuseRepeatsAndOtherItemsCodesAndWriteNothing) {
  const std::int64_t shirt = store(Db::products, product("Shirt"));
  const std::int64_t other = store(Db::products, product("Other"));
  store(Db::variants, variant(shirt, "M", "111", 4));
  store(Db::variants, variant(shirt, "L", "222", 5));
  store(Db::variants, variant(other, "M", "999", 1));
  // The cases run in turn on the same stored records. A refused save changes nothing, so each case
  // starts from 111 and 222; the one that passes comes last.
  struct Case {
    const char* what;
    int row;
    QString barcode;
    bool removeSecond;
    QString toast;  // empty: the save passes
  };
  // " 111 " is trimmed and then equals the barcode of row 0. 222 is refused even with its row
  // removed, because that variant is still in the store until the save. In the last case 111 is
  // found in the store too, but on the very variant being saved, which does not count as another
  // item.
  const std::vector<Case> cases = {
      {"a repeat, spaces around it", 1, QStringLiteral(" 111 "), false, QStringLiteral("Barcode 111 is entered twice")},
      {"another product's code", 0, QStringLiteral("999"), false, QStringLiteral("Barcode 999 belongs to another item")},
      {"a removed row's code", 0, QStringLiteral("222"), true, QStringLiteral("Barcode 222 belongs to another item")},
      {"each row its own code", 0, QStringLiteral("111"), false, QString()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    toasts.clear();
    const List before = all(Db::variants);
    openExisting(shirt);
    ASSERT_TRUE(gui::waitFor([] { return shownInOrder("rowBarcode").size() == 2; }));
    if (c.removeSecond) {
      // Takes away the row with 222, leaving the row with 111 as row 0, which is then given the
      // removed code.
      app->click(shownInOrder("rowRemove")[1]);
      ASSERT_TRUE(gui::waitFor([] { return shownInOrder("rowBarcode").size() == 1; }));
    }
    setRowField("rowBarcode", c.row, c.barcode);
    clickNamed("saveButton");
    if (c.toast.isEmpty()) {
      EXPECT_TRUE(closed());
      EXPECT_TRUE(toasts.isEmpty()) << toasts.join('|').toStdString();
      continue;
    }
    ASSERT_TRUE(gui::waitFor([&] { return !toasts.isEmpty(); }));
    EXPECT_EQ(toasts, QStringList{c.toast});
    EXPECT_TRUE(on("productEditScreen")) << "a refused save keeps the form";
    // Comparing each record, and not just their number, also catches a save that wrote some rows
    // before it met the refused barcode.
    const List after = all(Db::variants);
    ASSERT_EQ(after.size(), before.size());
    for (std::size_t i = 0; i < after.size(); ++i) EXPECT_TRUE(after[i].sameAs(before[i]));
    editor()->back();
    ASSERT_TRUE(closed());
  }
}

TEST_F(ProductEdit, AStockChangedWhileOpenSurvivesAPriceOnlySaveAndATypedStockIsSetAsTyped) {
  const std::int64_t shirt = store(Db::products, product("Shirt"));
  const std::int64_t m = store(Db::variants, variant(shirt, "M", "111", 10));
  const std::int64_t l = store(Db::variants, variant(shirt, "L", "222", 10));
  openExisting(shirt);
  EXPECT_EQ(editor()->title(), QStringLiteral("Edit Product"));
  ASSERT_TRUE(gui::waitFor([] { return shownInOrder("rowStock").size() == 2; }));
  EXPECT_EQ(app->text(shownInOrder("rowStock")[0]->property("editor").value<QQuickItem*>()), QStringLiteral("10.0"));
  // A sale synced in meanwhile takes 3 of each.
  wait(Db::db->transaction([m, l](korvan::Transaction& txn) -> QCoro::Task<int> {
    co_await Db::changeStock(txn, m, Value(-3));
    co_await Db::changeStock(txn, l, Value(-3));
    co_return 0;
  }));
  setRowField("rowSale", 0, QStringLiteral("549"));
  // Any edit makes this a typed stock, and a text that is not a number counts as 0. So the save
  // sets L to 0 over the synced 7, while the untouched stock field of M is left out of the save
  // and keeps its 7.
  setRowField("rowStock", 1, QStringLiteral("abc"));
  clickNamed("saveButton");
  ASSERT_TRUE(closed());
  EXPECT_TRUE(stored(Db::variants, m)["qty"].sameAs(Value(7.0))) << "the synced sale stands";
  EXPECT_TRUE(stored(Db::variants, m)["salePrice"].sameAs(Value(549.0)));
  EXPECT_TRUE(stored(Db::variants, l)["qty"].sameAs(Value(0.0))) << "a typed stock is set as typed";
}

TEST_F(ProductEdit, SaveIsOffWhileTheRowsAreReadAndAddsNothing) {
  const std::int64_t shirt = store(Db::products, product("Shirt"));
  store(Db::variants, variant(shirt, "M", "111", 4));
  // Holds the rows back for 400 ms so that the test can act while they are being read. The reader
  // gets no product id: it returns the variants of the whole shop, and the screen picks out its
  // own.
  ProductEditScreenState::rowsReader = []() -> QCoro::Task<korvan::List> {
    QTimer timer;
    timer.start(400);
    // The timer lives in the coroutine's frame. The await resumes at its first timeout, and the
    // timer goes away with the frame, so it does not fire again.
    co_await timer;
    co_return co_await Db::all(Db::variants);
  };
  open(QStringLiteral("screens/stock/ProductEditScreen.qml"),
       {{QStringLiteral("product"), variantFromValue(stored(Db::products, shirt))}});
  ASSERT_TRUE(gui::waitFor([] { return on("productEditScreen") && editor(); }));
  ASSERT_FALSE(editor()->rowsLoaded());
  EXPECT_FALSE(app->find(QStringLiteral("saveButton"))->isEnabled());
  // Calling save() directly checks the guard in the state itself, and the click checks the
  // disabled button. Both matter: with no rows read yet the form looks like a product without
  // variants, for which a save would add a blank one.
  editor()->save();
  clickNamed("saveButton");
  ASSERT_TRUE(gui::waitFor([] { return editor()->rowsLoaded(); }));
  EXPECT_EQ(all(Db::variants).size(), 1u);
  EXPECT_TRUE(app->find(QStringLiteral("saveButton"))->isEnabled());
  ASSERT_TRUE(gui::waitFor([] { return shownInOrder("rowBarcode").size() == 1; }));
  clickNamed("saveButton");
  ASSERT_TRUE(closed());
  // Still one: saving rows that were read from the store updates their records instead of adding
  // new ones.
  EXPECT_EQ(all(Db::variants).size(), 1u);
}

TEST_F(ProductEdit, RemovingRowsAndThePhotoWritesBinEntriesAndAProductWithoutPhoto) {
  Value shirtRecord = product("Shirt");
  // A text that is not empty is enough for the editor to offer the remove button; the test does
  // not look at it as a picture.
  shirtRecord.set("photo", Value("abc"));
  const std::int64_t shirt = store(Db::products, shirtRecord);
  store(Db::variants, variant(shirt, "M", "111", 4));
  store(Db::variants, variant(shirt, "L", "222", 5));
  store(Db::variants, variant(shirt, "XL", "333", 5));
  openExisting(shirt);
  ASSERT_TRUE(gui::waitFor([] { return shownInOrder("rowRemove").size() == 3; }));
  clickNamed("removePhotoButton");
  ASSERT_TRUE(gui::waitFor([] { return editor()->photo().isEmpty(); }));
  EXPECT_EQ(editor()->photoButtonText(), QStringLiteral("Add photo"));
  app->click(shownInOrder("rowRemove")[0]);
  // Waits until the row is really gone, as the next click uses index 0 again. The rows M, L, XL
  // become L, XL and then XL, so the variant with barcode 333 is left.
  ASSERT_TRUE(gui::waitFor([] { return shownInOrder("rowRemove").size() == 2; }));
  app->click(shownInOrder("rowRemove")[0]);
  ASSERT_TRUE(gui::waitFor([] { return shownInOrder("rowRemove").size() == 1; }));
  clickNamed("saveButton");
  ASSERT_TRUE(closed());
  EXPECT_TRUE(stored(Db::products, shirt)["photo"].isNull()) << "no photo key";
  // One bin entry for each of the two removed variants; the removed photo makes none.
  EXPECT_EQ(all(Db::trash).size(), 2u);
  const List left = variantsOf(shirt);
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(textOf(left[0]["barcode"]), QStringLiteral("333"));
}

TEST_F(ProductEdit, PhotoPickingCancelledUnreadableAndGood) {
  openNew();
  clickNamed("photoButton");  // no answer: the user cancels
  ASSERT_TRUE(gui::waitFor([] { return dialogs->requests > 0 && !editor()->addingPhoto(); }));
  EXPECT_TRUE(editor()->photo().isEmpty());
  EXPECT_TRUE(toasts.isEmpty());
  EXPECT_EQ(editor()->photoButtonText(), QStringLiteral("Add photo"));

  pickPhoto();
  const QString good = editor()->photo();
  EXPECT_EQ(editor()->photoButtonText(), QStringLiteral("Change photo"));

  const QString broken = files->filePath(QStringLiteral("broken.png"));
  QFile file(broken);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  // The file exists and can be opened, and its name ends in .png, so it is the decoding of its
  // content that fails.
  file.write("not a picture");
  file.close();
  dialogs->answer = broken;
  clickNamed("photoButton");
  // The toast is what shows that this attempt is over: addingPhoto is also false before the click
  // takes effect.
  ASSERT_TRUE(gui::waitFor([] { return !toasts.isEmpty() && !editor()->addingPhoto(); }));
  EXPECT_EQ(toasts, QStringList{QStringLiteral("Could not open this photo. Choose a JPG or PNG photo.")});
  EXPECT_EQ(editor()->photo(), good) << "the former photo stays";
}

TEST_F(ProductEdit, ASaveThatStandsButCannotBeWrittenClosesAsSavedOnce) {
  // Keeps the shop's real database alive while another takes its place, so that it can be put back
  // at the end.
  const std::shared_ptr<korvan::Database> shopFile = Db::db;
  korvan::MemoryFileSystem memory;
  korvan::FaultFileSystem disk(memory);
  korvan::OpenOptions options;
  // The database works through this pointer to a local, so the real shop must be back in Db before
  // the function returns. For that reason the results go into plain variables and no ASSERT stands
  // between here and the second Db::init: an early return would leave later tests with a dead file
  // system.
  options.fileSystem = &disk;
  wait(Db::init(wait(korvan::Database::open("/shop/tillora.db", options))));
  openNew();
  setField("nameField", QStringLiteral("Saree"));
  pickPhoto();
  // Set after the photo is picked, so that opening the database and filling in the form work as
  // usual and just the save meets the failing writes.
  disk.setFault([](const korvan::FaultFileSystem::Point& point) {
    using Op = korvan::FaultFileSystem::Op;
    return point.op == Op::Write || point.op == Op::Create ? korvan::FaultFileSystem::Fault::Fail
                                                          : korvan::FaultFileSystem::Fault::None;
  });
  clickNamed("saveButton");
  const bool wasClosed = closed();
  const QStringList seen = toasts;
  const std::size_t products = all(Db::products).size();
  const std::size_t variants = all(Db::variants).size();
  disk.setFault({});
  wait(Db::init(shopFile));
  EXPECT_TRUE(wasClosed);
  // One toast in all, and the records can be read back although the disk refused them. The form
  // closes, so the user is not led to save again and make a second product.
  EXPECT_EQ(seen.size(), 1);
  EXPECT_EQ(products, 1u);
  EXPECT_EQ(variants, 1u);
}

TEST_F(ProductEdit, DeletingAsksThenMovesTheProductToTheBin) {
  const std::int64_t shirt = store(Db::products, product("Shirt"));
  store(Db::variants, variant(shirt, "M", "111", 4));
  openExisting(shirt);
  clickNamed("deleteButton");
  QQuickItem* yes = app->waitForShown(QStringLiteral("yes"));
  ASSERT_NE(yes, nullptr);
  // The button counts as shown while it is still fading in, so the click waits for full opacity.
  ASSERT_TRUE(gui::waitFor([&] { return yes->opacity() == 1; }));
  app->click(yes);
  ASSERT_TRUE(closed());
  EXPECT_TRUE(all(Db::products).empty());
  EXPECT_TRUE(all(Db::variants).empty());
  // The product and its variant go into the bin as one entry, while removing single rows in the
  // editor makes one entry for each.
  EXPECT_EQ(all(Db::trash).size(), 1u);
}

// The scan screen answers a code typed into its field (no camera in these tests).
void scanTyped(const QString& code) {
  ASSERT_TRUE(gui::waitFor([] { return on("scanScreen"); }));
  QQuickItem* typed = app->waitForShown(QStringLiteral("typedCode"));
  ASSERT_NE(typed, nullptr);
  app->type(typed, code);
  clickNamed("typedCodeDone");
}

TEST_F(ProductEdit, TheRowScanButtonPutsTheScannedCodeInItsOwnRowAndBackKeepsIt) {
  openNew();
  setField("sizesField", QStringLiteral("M, L"));
  clickNamed("createVariantsButton");
  ASSERT_TRUE(gui::waitFor([] { return shownInOrder("rowScan").size() == 2; }));
  // Gives the row a code beforehand, to show that the scanned one replaces it. The spaces around
  // the scanned code are trimmed.
  setRowField("rowBarcode", 1, QStringLiteral("typed"));
  app->click(shownInOrder("rowScan")[1]);
  scanTyped(QStringLiteral(" 8901234567890 "));
  ASSERT_TRUE(gui::waitFor([] { return on("productEditScreen") && shownInOrder("rowBarcode").size() == 2; }));
  // The editor can be on top again before the answer has reached the form, so this waits as well.
  EXPECT_TRUE(gui::waitFor([] { return editor()->form().rows[1].barcode == QStringLiteral("8901234567890"); }));
  EXPECT_EQ(app->text(shownInOrder("rowBarcode")[1]->property("editor").value<QQuickItem*>()),
            QStringLiteral("8901234567890"));
  EXPECT_EQ(editor()->form().rows[0].barcode, QString());

  app->click(shownInOrder("rowScan")[0]);
  ASSERT_TRUE(gui::waitFor([] { return on("scanScreen"); }));
  clickNamed("backButton");
  ASSERT_TRUE(gui::waitFor([] { return on("productEditScreen"); }));
  // Nothing signals that no code came, so the test gives a late answer some time to arrive before
  // it looks.
  QTest::qWait(50);
  EXPECT_EQ(editor()->form().rows[0].barcode, QString()) << "Back answers no code";
  EXPECT_EQ(editor()->form().rows[1].barcode, QStringLiteral("8901234567890"));
}

TEST_F(ProductEdit, Screenshots) {
  openNew();
  setField("nameField", QStringLiteral("Men Cotton Shirt"));
  setField("sizesField", QStringLiteral("M, L"));
  setField("colorsField", QStringLiteral("Blue"));
  clickNamed("createVariantsButton");
  ASSERT_TRUE(gui::waitFor([] { return shownInOrder("rowBarcode").size() >= 1; }));
  EXPECT_TRUE(app->saveScreenshot(QStringLiteral("product-new")));
  editor()->back();
  ASSERT_TRUE(closed());
  const std::int64_t shirt = store(Db::products, product("Shirt"));
  store(Db::variants, variant(shirt, "M", "111", 4));
  store(Db::variants, variant(shirt, "L", "222", 5));
  openExisting(shirt);
  ASSERT_TRUE(gui::waitFor([] { return shownInOrder("rowBarcode").size() == 2; }));
  EXPECT_TRUE(app->saveScreenshot(QStringLiteral("product-edit")));
  // The variant rows with their scan buttons.
  QQuickItem* content = app->find(QStringLiteral("productEditContent"));
  ASSERT_NE(content, nullptr);
  // Scrolls to the very end, contentHeight less the visible height, as the rows are at the bottom
  // of the form. The wait after it lets the new position be drawn.
  content->setProperty("contentY", content->property("contentHeight").toReal() - content->height());
  QTest::qWait(100);
  EXPECT_TRUE(app->saveScreenshot(QStringLiteral("product-edit-rows")));
}

// ---- the stock list ------------------------------------------------------------------

StockScreenState* stockState() {
  QQuickItem* page = app->topScreen();
  return page ? qobject_cast<StockScreenState*>(page->property("screenState").value<QObject*>()) : nullptr;
}

QStringList shownTexts(const char* name) {
  QStringList texts;
  for (QQuickItem* item : shownInOrder(name)) texts.append(item->property("text").toString());
  return texts;
}

// Takes over the SetUp and helpers of the editor's fixture, since the stock tests open the editor
// too. GoogleTest ties a TEST_F to the class it names, so the editor's tests do not run again
// here.
class Stock : public ProductEdit {
 protected:
  void openStock() {
    open(QStringLiteral("screens/stock/StockScreen.qml"));
    ASSERT_TRUE(gui::waitFor([] { return on("stockScreen") && stockState() && stockState()->loaded(); }));
  }
  // Matches the exact name among the titles on screen now, so a product further down has to be
  // scrolled to first. It returns right after the click, since the click can change the items the
  // loop walks over.
  void expand(const QString& name) {
    for (QQuickItem* title : shownInOrder("productName")) {
      if (title->property("text").toString() == name) return app->click(title);
    }
    FAIL() << "no product " << name.toStdString();
  }
  void setSearch(const QString& text) { setField("stockSearch", text); }
};

TEST_F(Stock, LowStockIsMarkedAndFilteredAndTotalsCoverEveryVariant) {
  const std::int64_t shirt = store(Db::products, product("shirt"));
  const std::int64_t jeans = store(Db::products, product("Jeans"));
  store(Db::products, product("Apron"));  // no variants
  Value two = variant(shirt, "M", "20000011", 2);
  // A whole number shows without decimals, as "2", while the doubles show as "3.0". Together they
  // make the subtitle's 5.0.
  two.set("qty", Value(2));
  two.set("color", Value("Red"));
  store(Db::variants, two);
  Value three = variant(shirt, "L", "20000012", 3.0);
  three.set("color", Value("Dark Red"));
  store(Db::variants, three);
  store(Db::variants, variant(jeans, "32", "777123", -1.0));
  store(Db::variants, variant(jeans, "34", "777124", 5.0));
  // Has no line in the list but still counts in the totals below.
  store(Db::variants, variant(99, "M", "555", 1.0));  // its product is gone

  openStock();
  EXPECT_EQ(shownTexts("productName"), (QStringList{"Apron", "Jeans", "shirt"})) << "sorted by name, any case";
  EXPECT_EQ(shownTexts("productSubtitle"),
            (QStringList{"Shirt Loom  •  0 variants  •  Stock: 0", "Shirt Loom  •  2 variants  •  Stock: 4.0",
                         "Shirt Loom  •  2 variants  •  Stock: 5.0"}));
  // Pieces: 2 + 3 - 1 + 5 + 1 = 10. The money uses the purchase price of 200 and not the sale
  // price of 499: 400 + 600 - 200 + 1000 + 200 = 2000. A negative stock lowers both.
  const QString totals = QStringLiteral("Total: 10.0 pcs  •  ") + money(2 * 200.0 + 3 * 200 - 200 + 5 * 200 + 200) +
                         QStringLiteral("  ");
  EXPECT_EQ(app->text(app->find(QStringLiteral("stockTotals"))), totals);
  EXPECT_EQ(app->text(app->find(QStringLiteral("lowStockChip"))), QStringLiteral("Low stock only (≤ 2)"));

  expand(QStringLiteral("shirt"));
  expand(QStringLiteral("Jeans"));
  ASSERT_TRUE(gui::waitFor([] { return shownInOrder("variantStock").size() == 4; }));
  EXPECT_EQ(shownTexts("variantTitle"), (QStringList{"Size: 32   Color: Blue", "Size: 34   Color: Blue",
                                                     "Size: M   Color: Red", "Size: L   Color: Dark Red"}));
  EXPECT_EQ(shownTexts("variantSubtitle")[0], QStringLiteral("Barcode: 777123  •  MRP ") + money(499));
  std::vector<bool> red;
  // The limit itself is low: 2 and -1.0 are red, 3.0 and 5.0 are not.
  for (QQuickItem* item : shownInOrder("variantStock")) red.push_back(item->property("color").value<QColor>() == Theme().error());
  EXPECT_EQ(shownTexts("variantStock"), (QStringList{"-1.0", "5.0", "2", "3.0"}));
  EXPECT_EQ(red, (std::vector<bool>{true, false, true, false}));

  clickNamed("lowStockChip");
  // A product stays if at least one of its variants is low: Jeans for its -1.0 and shirt for its
  // 2. Apron has no variants, so nothing of it is low, although its stock reads 0.
  EXPECT_TRUE(gui::waitFor([] { return shownTexts("productName") == QStringList{"Jeans", "shirt"}; }));
  EXPECT_EQ(app->text(app->find(QStringLiteral("stockTotals"))), totals) << "filters leave the totals";
  // Switched off again so that the searches below run over the whole list.
  clickNamed("lowStockChip");

  struct Case {
    QString search;
    QStringList names;
  };
  // "RED" finds a colour in any case, "7771" the start of both Jeans barcodes, and "loom" the
  // brand, which also brings up Apron without variants. "zzz" finds nothing and has to be last,
  // because the check after the loop expects its empty list.
  for (const Case& c : std::vector<Case>{{"RED", {"shirt"}}, {"7771", {"Jeans"}}, {"loom", {"Apron", "Jeans", "shirt"}},
                                         {"zzz", {}}}) {
    SCOPED_TRACE(c.search.toStdString());
    setSearch(c.search);
    EXPECT_TRUE(gui::waitFor([&] { return shownTexts("productName") == c.names; }))
        << shownTexts("productName").join('|').toStdString();
    EXPECT_EQ(app->text(app->find(QStringLiteral("stockTotals"))), totals);
  }
  EXPECT_FALSE(app->shown(QStringLiteral("stockEmpty")).empty());
}

TEST_F(Stock, AnEmptyShopShowsTheEmptyMessageAndZeroTotals) {
  openStock();
  EXPECT_FALSE(app->shown(QStringLiteral("stockEmpty")).empty());
  // With no variants the sum stays a whole number, so it reads "0" and not "0.0".
  EXPECT_EQ(app->text(app->find(QStringLiteral("stockTotals"))),
            QStringLiteral("Total: 0 pcs  •  ") + money(0) + QStringLiteral("  "));
}

TEST_F(Stock, TheEditorOpensFromTheListAndTheListReloadsWhenItCloses) {
  const std::int64_t shirt = store(Db::products, product("Shirt"));
  store(Db::variants, variant(shirt, "M", "111", 4.0));
  openStock();
  expand(QStringLiteral("Shirt"));
  ASSERT_TRUE(gui::waitFor([] { return shownInOrder("variantStock").size() == 1; }));
  clickNamed("editProductButton");
  ASSERT_TRUE(gui::waitFor([] { return on("productEditScreen") && editor() && editor()->rowsLoaded(); }));
  ASSERT_TRUE(gui::waitFor([] { return shownInOrder("rowStock").size() == 1; }));
  setRowField("rowStock", 0, QStringLiteral("9"));
  clickNamed("saveButton");
  ASSERT_TRUE(gui::waitFor([] { return on("stockScreen"); }));
  // The list is on top before it has read the store again, so the new stock is waited for. The 9
  // typed in the editor comes back as the double 9.0.
  EXPECT_TRUE(gui::waitFor([] { return shownTexts("variantStock") == QStringList{"9.0"}; }))
      << "reloaded, still expanded: " << shownTexts("variantStock").join('|').toStdString();
}

TEST_F(Stock, AUserWithoutStockEditSeesNoEditorButtons) {
  // May see the stock but neither edit it nor print labels. SetUp signs the owner in again before
  // the next test.
  Auth::currentUser = Map{{"id", 7}, {"username", "ravi"}, {"name", "Ravi"}, {"role", "staff"},
                          {"perms", Map{{"stock", true}, {"stock_edit", false}, {"labels", false}}}};
  store(Db::products, product("Shirt"));
  openStock();
  ASSERT_TRUE(gui::waitFor([] { return shownTexts("productName").size() == 1; }));
  EXPECT_TRUE(app->shown(QStringLiteral("newProductButton")).empty());
  EXPECT_TRUE(app->shown(QStringLiteral("editProductButton")).empty());
  EXPECT_TRUE(app->shown(QStringLiteral("printLabelsButton")).empty());
}

TEST_F(Stock, FindByBarcodeOpensTheFoundProductsEditorForThoseWhoMayEditIt) {
  const std::int64_t shirt = store(Db::products, product("Shirt"));
  store(Db::products, product("Jeans"));
  store(Db::variants, variant(shirt, "M", "20000005", 4.0));
  store(Db::variants, variant(404, "M", "20000009", 1.0));  // its product is gone
  const Value staff = Map{{"id", 7}, {"username", "ravi"}, {"name", "Ravi"}, {"role", "staff"},
                          {"perms", Map{{"stock", true}, {"stock_edit", false}, {"labels", true}}}};
  struct Case {
    const char* what;
    Value user;
    QString code;
    QString toast;       // empty: none
    bool opensEditor;
  };
  // Just a code that no variant has gets a message. A variant whose product is gone and a user
  // without stock_edit both end silently on the stock list. The last code is trimmed before the
  // lookup.
  const std::vector<Case> cases = {
      {"a code no variant has", kOwner, QStringLiteral("999"), QStringLiteral("This barcode is not in stock"), false},
      {"a variant of a removed product", kOwner, QStringLiteral("20000009"), QString(), false},
      {"found, without stock_edit", staff, QStringLiteral("20000005"), QString(), false},
      {"found, typed with spaces", kOwner, QStringLiteral(" 20000005 "), QString(), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Auth::currentUser = c.user;
    toasts.clear();
    // Each case opens and closes its own stock page, so that the page is built for the user set
    // just above.
    openStock();
    clickNamed("findByBarcodeButton");
    scanTyped(c.code);
    if (c.opensEditor) {
      ASSERT_TRUE(gui::waitFor([] { return on("productEditScreen") && editor() && editor()->rowsLoaded(); }));
      // The shop also holds Jeans, so an open editor alone would not prove that the right product
      // was found.
      EXPECT_EQ(editor()->property("name").toString(), QStringLiteral("Shirt"));
      editor()->back();
    } else {
      ASSERT_TRUE(gui::waitFor([] { return on("stockScreen"); }));
      if (!c.toast.isEmpty()) {
        EXPECT_TRUE(gui::waitFor([] { return !toasts.isEmpty(); }));
      }
      // Gives an editor that opens by mistake time to appear before the test says that nothing
      // opened.
      QTest::qWait(100);
      EXPECT_TRUE(on("stockScreen")) << "nothing opens";
      EXPECT_EQ(toasts, c.toast.isEmpty() ? QStringList{} : QStringList{c.toast});
    }
    ASSERT_TRUE(gui::waitFor([] { return on("stockScreen"); }));
    stockState()->back();
    ASSERT_TRUE(closed());
  }
}

// A double tap opens the page once; once it is closed the button opens it again.
TEST_F(Stock, ScanAndLabelButtonsOpenTheirPageOnceForADoubleTap) {
  struct Case {
    const char* button;
    const char* page;
  };
  for (const Case c : {Case{"printLabelsButton", "labelPrintScreen"}, Case{"findByBarcodeButton", "scanScreen"}}) {
    SCOPED_TRACE(c.button);
    openStock();
    const int depth = app->depth();
    QQuickItem* button = app->waitForShown(QString::fromLatin1(c.button));
    ASSERT_NE(button, nullptr);
    app->click(button);
    // Sent straight after the first click, before the test has waited for the new page. If both
    // clicks opened a page, the depth would grow by 2.
    app->click(button);
    ASSERT_TRUE(gui::waitFor([&] { return on(c.page); }));
    QTest::qWait(200);
    EXPECT_EQ(app->depth(), depth + 1) << "one page over the stock list";
    app->click(app->find(QStringLiteral("backButton")));
    ASSERT_TRUE(gui::waitFor([] { return on("stockScreen"); }));
    // Whatever held back the second click must let go once the page is closed, or the button would
    // work just once.
    clickNamed(c.button);
    EXPECT_TRUE(gui::waitFor([&] { return on(c.page); })) << "it opens again";
    app->click(app->find(QStringLiteral("backButton")));
    ASSERT_TRUE(gui::waitFor([] { return on("stockScreen"); }));
    stockState()->back();
    ASSERT_TRUE(closed());
  }
}

TEST_F(Stock, AReloadKeepsTheListsPlaceAndTheExpandedProducts) {
  std::int64_t last = 0;
  std::int64_t lastVariant = 0;
  for (int i = 0; i < 30; ++i) {
    // The number is padded to two digits, "Product 00" to "Product 29", so that sorting by name
    // keeps the order of creation and the last product stored is at the bottom of the list.
    last = store(Db::products, product(QStringLiteral("Product %1").arg(i, 2, 10, QLatin1Char('0')).toStdString()));
    lastVariant = store(Db::variants, variant(last, "M", std::to_string(7000 + i), 5.0));
  }
  openStock();
  QQuickItem* list = app->find(QStringLiteral("stockList"));
  ASSERT_NE(list, nullptr);
  // The list makes items just for the part near its view, so Product 29 cannot be found or clicked
  // before the list is scrolled down.
  QMetaObject::invokeMethod(list, "positionViewAtEnd");
  ASSERT_TRUE(gui::waitFor([] { return shownTexts("productName").contains(QStringLiteral("Product 29")); }));
  expand(QStringLiteral("Product 29"));
  ASSERT_TRUE(gui::waitFor([] { return shownTexts("variantStock") == QStringList{"5.0"}; }));
  // The opened variant row has made the list longer, so it goes to the new end before the position
  // is noted.
  QMetaObject::invokeMethod(list, "positionViewAtEnd");
  QTest::qWait(50);
  const qreal bottom = list->property("contentY").toReal();
  // Makes sure there is a place to lose: in a list that fits the window contentY would stay near 0
  // whatever a reload does.
  ASSERT_GT(bottom, 200) << "the list is longer than the window";

  // A sale synced from another device takes 2 pieces.
  wait(Db::db->transaction([&lastVariant](korvan::Transaction& txn) -> QCoro::Task<int> {
    co_await Db::changeStock(txn, lastVariant, Value(-2));
    co_return 0;
  }));
  // Tells the open page that the shop's data has changed, as the write came from outside it. The
  // reload then shows 5.0 - 2 = 3.0.
  Db::tick().bump();
  ASSERT_TRUE(gui::waitFor([] { return shownTexts("variantStock") == QStringList{"3.0"}; }))
      << "reloaded, still expanded: " << shownTexts("variantStock").join('|').toStdString();
  EXPECT_EQ(list->property("contentY").toReal(), bottom) << "the list stays where it was";
}

TEST_F(Stock, Screenshots) {
  const std::int64_t shirt = store(Db::products, product("Men Cotton Shirt"));
  store(Db::variants, variant(shirt, "M", "20000001", 2.0));
  store(Db::variants, variant(shirt, "L", "20000002", 8.0));
  const std::int64_t jeans = store(Db::products, product("Jeans"));
  store(Db::variants, variant(jeans, "32", "20000003", 5.0));
  openStock();
  expand(QStringLiteral("Men Cotton Shirt"));
  ASSERT_TRUE(gui::waitFor([] { return shownInOrder("variantStock").size() == 2; }));
  EXPECT_TRUE(app->saveScreenshot(QStringLiteral("stock-expanded")));
}

}  // namespace

int main(int argc, char** argv) {
  // Has to come before the application and the start-up, which look up their folders through HOME;
  // otherwise the tests would open and empty the user's own shop database.
  gui::useTemporaryHome();
  QGuiApplication application(argc, argv);
  QGuiApplication::setApplicationName(QStringLiteral("ZARNIK"));
  ::testing::InitGoogleTest(&argc, argv);
  gui::AppWindow window;
  app = &window;
  // Without a login screen no test could start, so the run ends as failed before any of them.
  if (!gui::startToLogin(window)) return 1;
  gui::recordToasts(toasts);
  // These locals are declared after the window, so they are destroyed before it, and all of them
  // live until RUN_ALL_TESTS has returned.
  FakeDialogs fakeDialogs;
  dialogs = &fakeDialogs;
  QTemporaryDir temporary;
  files = &temporary;
  return RUN_ALL_TESTS();
}
