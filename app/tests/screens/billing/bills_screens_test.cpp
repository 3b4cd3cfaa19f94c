// The bills list, the bill view and its PDF preview, driven through App's
// real root window offscreen, on a shop database that App's own start-up
// opens in a private HOME. The preview talks to the host's real printing
// service on the test's messenger; its print dialog prints into a file and
// its desktop opener only records the path.

#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QPageLayout>
#include <QPrinter>
#include <QTemporaryDir>
#include <QWidget>
#include <qcoro/qcorotimer.h>
#include <memory>
#include <optional>
#include <vector>

#include "bridge/channels.h"
#include "bridge/plugin_registry.h"
#include "core/auth/auth.h"
#include "core/data/db.h"
#include "screens/shell/record_variant.h"
#include "core/platform/clock.h"
#include "core/platform/detached.h"
#include "core/print/pdf_preview.h"
#include "core/print/pdfs.h"
#include "core/shell/ui.h"
#include "korvan/testing/fault_file_system.h"
#include "korvan/testing/memory_file_system.h"
#include "korvan/testing/run_task.h"
#include "korvan/value.h"
#include "screens/billing/sale_view_screen.h"
#include "screens/billing/sales_list_screen.h"
#include "services/printing.h"
#include "support/gui_driver.h"
#include "support/gui_pages.h"
#include "support/gui_start.h"
#include "support/pdf_tools.h"
#include "support/shop_records.h"

namespace {

using korvan::List;
using korvan::Map;
using korvan::Value;

// Day that main() fixes the clock to. The fixture's dates hang on it: 14 days earlier is 1 March,
// the first day of "this month", 5 days earlier is 10 March, and the bill of 28 February falls
// just outside. A change here moves these borders and the totals that the tests expect.
const QDate kToday(2026, 3, 15);
gui::AppWindow* app = nullptr;

// ---- the host's printing service, as the test sets it up ----------------------

struct PrintingHost {
  QWidget window;  // the host's main window the print dialog belongs to
  QTemporaryDir folder;
  QStringList opened;        // paths handed to the desktop
  int dialogs = 0;           // print dialogs shown
  bool acceptPrint = true;   // the user prints (or cancels)
  std::optional<QSizeF> offeredPaper;  // the paper the dialog opened with, in points
  QString printedPath;
  // Registries pile up for the life of the host: serve() adds one and leaves the earlier ones
  // alive, and the newest is the one being set up.
  std::vector<std::unique_ptr<bridge::PluginRegistry>> registries;

  // The name depends on the dialog count, so the count has to go up before this is asked. The
  // first dialog of a test prints into printed-1.pdf, and since SetUp() puts the count back to 0,
  // a later test writes over that file.
  QString printedFile() const { return folder.filePath(QStringLiteral("printed-%1.pdf").arg(dialogs)); }

  // The real service on the App's messenger; again after a test replaced it.
  void serve() {
    registries.push_back(std::make_unique<bridge::PluginRegistry>(app->messenger(), app->textures()));
    // windowHandle() is null until the widget has a native window, which is why main() shows the
    // window before it calls serve().
    registries.back()->setView(window.windowHandle());
    PrintingService::registerWith(
        registries.back()->registrarFor(QString::fromLatin1(bridge::channels::kPrintingKey)),
        [this](const QString& path) {
          opened.append(path);
          return true;
        },
        [this](QPrinter& printer, QWidget*) {
          ++dialogs;
          // Read before the output is redirected below, so it holds the page that the service
          // prepared and not one changed by the PDF settings.
          offeredPaper = printer.pageLayout().fullRect(QPageLayout::Point).size();
          printedPath = printedFile();
          printer.setOutputFormat(QPrinter::PdfFormat);
          printer.setOutputFileName(printedPath);
          printer.setResolution(100);  // a print at 1200 dpi is slow and adds nothing here
          // False stands for the user's cancel. The count, the paper and the path are recorded by
          // then in either case.
          return acceptPrint;
        });
  }
};
// Set in main() after the window is up and cleared before the host object goes out of scope.
PrintingHost* host = nullptr;

// Filled through gui::recordToasts() from main() on. SetUp() empties it, so a test sees only
// messages that came after its own start.
QStringList toasts;

// ---- shop records ----------------------------------------------------------------

QDateTime at(QDate day, int hour, int minute = 0) { return QDateTime(day, QTime(hour, minute)); }

// One bill line whose price already includes 5% tax. The taxable part is rounded to two decimals
// and the tax is what remains, so the two add up to the total: 2 pieces at 300 make 600, split
// into 571.43 and 28.57.
Value line(std::int64_t variantId, int qty, double price) {
  const double total = qty * price;
  const double taxable = std::round(total / 1.05 * 100) / 100;
  return Map{{"variantId", variantId}, {"productId", 1},       {"name", "Cotton kurta"}, {"size", "M"},
             {"color", "Blue"},        {"hsn", "6109"},        {"barcode", Value()},     {"qty", qty},
             {"price", price},         {"discountPct", 0},     {"productGst", -1},       {"costPrice", price / 2},
             {"unitNet", price},       {"gstRate", 5},         {"taxable", taxable},     {"tax", total - taxable},
             {"total", total}};
}

// Builds a whole sale record from its lines, so a test never states totals that disagree with its
// items. INV-1 has lines of 600 and 400: taxable 571.43 + 380.95 = 952.38, tax 28.57 + 19.05 =
// 47.62, grand total 1000. The sale is within one state, so the tax is halved into cgst and sgst,
// 23.81 each, and igst stays 0.
Value bill(const std::string& invoiceNo, const QDateTime& when, const std::string& name, const std::string& phone,
           const std::string& mode, List items) {
  double taxable = 0, tax = 0;
  for (const Value& item : items) {
    taxable += item["taxable"].asDouble();
    tax += item["tax"].asDouble();
  }
  // Rounding to a whole amount also drops the tiny floating-point error of the two sums. What it
  // adds or takes away is kept in roundOff.
  const double grand = std::round(taxable + tax);
  return Map{{"date", Db::dayKey(when.date())},
             {"createdAt", Db::stamp(when)},
             {"customerName", name},
             {"customerPhone", phone},
             {"customerGstin", ""},
             {"paymentMode", mode},
             {"interState", false},
             {"items", std::move(items)},
             {"taxable", taxable},
             {"tax", tax},
             {"cgst", tax / 2},
             {"sgst", tax / 2},
             {"igst", 0.0},
             {"roundOff", grand - taxable - tax},
             {"grandTotal", grand},
             {"byRate", List{Map{{"rate", 5}, {"taxable", taxable}, {"tax", tax}}}},
             {"createdBy", "pellam"},
             {"invoiceNo", invoiceNo}};
}


// Saves a map with this one key and returns only when the save has finished, so a screen opened on
// the next line finds the new setting.
void saveSetting(std::string_view key, Value value) {
  Map patch;
  patch.set(key, std::move(value));
  wait(Db::saveSettings(Value(std::move(patch))));
}

const Value kOwner = Map{{"id", -1}, {"username", "pellam"}, {"name", "Pellam"}, {"role", "super"}};
// May sell but not edit sales: the view opened by this user has to come without its delete button.
const Value kStaff = Map{{"id", 7}, {"username", "ravi"}, {"name", "Ravi"}, {"role", "staff"},
                         {"perms", Map{{"sale", true}, {"sale_edit", false}}}};

// ---- driving the screens ------------------------------------------------------------

void open(const QString& page, QVariantMap properties = {}) { gui::pushPage(page, std::move(properties)); }

bool on(const char* screen) { return gui::onTop(*app, screen); }

using gui::stateOf;

// Both accessors look at the top screen afresh on each call, because pages are pushed, replaced
// and closed during a test. The result can be null while a page is still coming up, so openList()
// checks it before asking loaded().
SalesListScreenState* listState() { return stateOf<SalesListScreenState>(app->topScreen()); }
SaleViewScreenState* viewState() { return stateOf<SaleViewScreenState>(app->topScreen()); }
// Null while the preview item does not exist or carries no state of this type. pagesShown() relies
// on that, so it can be polled from the moment the view opens.
PdfPreviewState* previewState() {
  QQuickItem* preview = app->find(QStringLiteral("billPreview"));
  return preview ? qobject_cast<PdfPreviewState*>(preview->property("previewState").value<QObject*>()) : nullptr;
}

// The shown rows' titles, top to bottom.
QStringList titles() {
  std::vector<QQuickItem*> items = app->shown(QStringLiteral("billTitle"));
  // Sorted by position in the scene, since an item's own y is relative to its row and says nothing
  // about the order of the rows.
  std::sort(items.begin(), items.end(), [](QQuickItem* a, QQuickItem* b) {
    return a->mapToScene(QPointF()).y() < b->mapToScene(QPointF()).y();
  });
  QStringList texts;
  for (QQuickItem* item : items) texts.append(item->property("text").toString());
  return texts;
}

// Sends one key click per character. The key code is taken from the upper-case character, which
// matches Qt's key codes for ASCII ('i' gives Key_I, '-' gives Key_Minus), while the event's text
// keeps the character as written.
void typeInto(QQuickItem* editor, const QString& text) {
  editor->forceActiveFocus();
  for (const QChar c : text) {
    QTest::sendKeyEvent(QTest::Click, &app->window(), Qt::Key(c.toUpper().unicode()), QString(c), Qt::NoModifier);
  }
}

void search(const QString& text) {
  QQuickItem* field = app->find(QStringLiteral("search"));
  ASSERT_NE(field, nullptr);
  // Emptied first, because one test runs several searches in a row and the keys would otherwise be
  // added to the previous text.
  field->setProperty("text", QString());
  typeInto(field, text);
}

QString shownText(const char* name) { return app->text(app->find(QString::fromLatin1(name))); }

// Waits for the item to be shown, so it can follow a page change directly. A failed ASSERT in a
// helper like this one ends the helper alone; the calling test goes on.
void clickNamed(const char* name) {
  QQuickItem* item = app->waitForShown(QString::fromLatin1(name));
  ASSERT_NE(item, nullptr) << name;
  app->click(item);
}

// The row with the title, clicked.
void openRow(const QString& title) {
  // Does not wait, so the row has to be on screen already. The title must match exactly, including
  // the two spaces that end the title of a bill without a customer name. It returns right after
  // the click, since the click may take away the very items being looped over.
  for (QQuickItem* item : app->shown(QStringLiteral("billTitle"))) {
    if (item->property("text").toString() == title) {
      app->click(item);
      return;
    }
  }
  FAIL() << "no row " << title.toStdString();
}

void answerYes() {
  QQuickItem* yes = app->waitForShown(QStringLiteral("yes"));
  ASSERT_NE(yes, nullptr);
  // Waits until the button is fully opaque, so that the click does not reach a dialog that is
  // still fading in.
  ASSERT_TRUE(gui::waitFor([&] { return yes->opacity() == 1; }));
  app->click(yes);
}

class Bills : public ::testing::Test {
 protected:
  // Runs before each test on the one window and database that all tests share, and so undoes what
  // an earlier test may have left: the user, a hidden host window, a replaced loader, records,
  // settings and open pages.
  void SetUp() override {
    Auth::currentUser = kOwner;
    toasts.clear();
    host->window.show();
    host->dialogs = 0;
    host->acceptPrint = true;
    host->opened.clear();
    host->offeredPaper.reset();
    // The late-load test puts a slow loader here; it is static and would otherwise slow the lists
    // of later tests.
    SalesListScreenState::loader = SalesListScreenState::loadPeriod;
    for (korvan::StoreRef where : {Db::sales, Db::trash, Db::variants}) clearStore(where);
    saveSetting("billFormat", Value("a4"));
    saveSetting("logo", Value(""));
    // Stock starts at 10. The bills below are written straight into the store and take nothing off
    // it, so deleting INV-1 with its 2 + 1 pieces gives 13, not 10.
    variant = store(Db::variants, Map{{"productId", 1}, {"size", "M"}, {"qty", 10}});

    // Five bills with known sums: today has INV-1 with 1000 and INV-10 with 500, earlier in March
    // are INV-2 with 400 and INV/12 with 1200, and INV-3 with 80 lies in February. Today therefore
    // shows 1500 and this month 3100.
    inv1 = store(Db::sales, bill("INV-1", at(kToday, 9), "Ravi Patel", "9876543210", "Cash",
                                 {line(variant, 2, 300), line(variant, 1, 400)}));
    store(Db::sales, bill("INV-10", at(kToday, 11, 30), "", "9123400000", "UPI", {line(variant, 1, 500)}));
    store(Db::sales, bill("INV-2", at(kToday.addDays(-14), 10), "Meena", "9988776655", "Card",
                          {line(variant, 1, 250), line(variant, 1, 100), line(variant, 1, 50)}));
    inv12 = store(Db::sales, bill("INV/12", at(kToday.addDays(-5), 15), "Asha Rao", "", "Cash", {line(variant, 1, 1200)}));
    store(Db::sales, bill("INV-3", at(QDate(2026, 2, 28), 18), "Old Bill", "9000000000", "Cash", {line(variant, 1, 80)}));

    // Goes back to the login page and drops whatever pages the previous test left open. Depth 1 is
    // what tests count from: one opened page makes it 2. No sign-in follows, as the user is set
    // directly above.
    QMetaObject::invokeMethod(app->find(QStringLiteral("rootWindow")), "showFirstScreen");
    ASSERT_TRUE(gui::waitFor([] { return on("loginScreen") && app->depth() == 1; }));
  }

  // Needs at least one bill of today, as it waits for a row after the load. A test of an empty
  // list has to open the page itself.
  void openList() {
    open(QStringLiteral("screens/billing/SalesListScreen.qml"));
    ASSERT_TRUE(gui::waitFor([] { return on("salesListScreen") && listState() && listState()->loaded(); }));
    ASSERT_TRUE(gui::waitFor([] { return !app->shown(QStringLiteral("billTitle")).empty(); }));
  }
  void chooseThisMonth() {
    clickNamed("monthChip");
    // Four is the fixture's count for 1 to 15 March, so this holds only while no bill was added or
    // removed and the search field is empty.
    ASSERT_TRUE(gui::waitFor([] { return titles().size() == 4; }));
  }
  // The bill view of the stored bill, as the new-bill screen opens it.
  void openView(std::int64_t id) {
    // The view gets a copy of the record as a page property. Later changes in the store do not
    // reach that copy, which several tests depend on.
    open(QStringLiteral("screens/billing/SaleViewScreen.qml"),
         {{QStringLiteral("sale"), variantFromValue(stored(Db::sales, id))}});
    ASSERT_TRUE(gui::waitFor([] { return on("saleViewScreen"); }));
  }
  // Asks for the page item as well as the list of pages, because the list can be filled before the
  // item that draws a page exists.
  bool pagesShown() { return previewState() && !previewState()->pages().isEmpty() && app->find(QStringLiteral("previewPage")); }

  std::int64_t variant = 0;
  std::int64_t inv1 = 0;
  std::int64_t inv12 = 0;
};

// ---- the list ----------------------------------------------------------------------

TEST_F(Bills, OpeningShowsTodaysBillsAndThisMonthListsFromTheFirstNewestFirst) {
  openList();
  EXPECT_EQ(titles(), (QStringList{QStringLiteral("INV-10  "), QStringLiteral("INV-1  Ravi Patel")}));
  EXPECT_EQ(shownText("billCount"), QStringLiteral("2 bills"));
  EXPECT_EQ(shownText("billSum"), QStringLiteral("₹1,500.00"));
  EXPECT_EQ(shownText("pageTitle"), QStringLiteral("Sale Bills"));
  std::vector<QQuickItem*> subtitles = app->shown(QStringLiteral("billSubtitle"));
  QStringList texts;
  for (QQuickItem* item : subtitles) texts.append(item->property("text").toString());
  // The item count is the number of lines, not of pieces: INV-1 has two lines with three pieces.
  EXPECT_TRUE(texts.contains(QStringLiteral("15 Mar 2026, 09:00 AM • Cash • 2 items"))) << texts.join('|').toStdString();

  chooseThisMonth();
  // Sorted by time and not by number: INV/12 of 10 March comes before INV-2 of 1 March, and INV-3
  // of 28 February is left out.
  EXPECT_EQ(titles(), (QStringList{QStringLiteral("INV-10  "), QStringLiteral("INV-1  Ravi Patel"),
                                   QStringLiteral("INV/12  Asha Rao"), QStringLiteral("INV-2  Meena")}));
  EXPECT_EQ(listState()->from(), QDate(2026, 3, 1));
  EXPECT_EQ(listState()->to(), kToday);
  EXPECT_EQ(shownText("billSum"), QStringLiteral("₹3,100.00"));
}

TEST_F(Bills, TheSearchFindsPhonesAndInvoiceNumbersAndTheSummaryFollowsIt) {
  openList();
  chooseThisMonth();
  struct Case {
    QString text;
    QStringList titles;
    QString count, sum;
  };
  // "98" is found only in the phones of INV-1 and INV-2, which gives 1000 + 400 = 1400. "inv-1"
  // ignores case and also matches INV-10, but not INV/12 with its slash. "9123" finds a bill that
  // has no name. The word stays "bills" for a count of one.
  const std::vector<Case> cases = {
      {QStringLiteral("98"), {QStringLiteral("INV-1  Ravi Patel"), QStringLiteral("INV-2  Meena")}, QStringLiteral("2 bills"), QStringLiteral("₹1,400.00")},
      {QStringLiteral("inv-1"), {QStringLiteral("INV-10  "), QStringLiteral("INV-1  Ravi Patel")}, QStringLiteral("2 bills"), QStringLiteral("₹1,500.00")},
      {QStringLiteral("asha"), {QStringLiteral("INV/12  Asha Rao")}, QStringLiteral("1 bills"), QStringLiteral("₹1,200.00")},
      {QStringLiteral("9123"), {QStringLiteral("INV-10  ")}, QStringLiteral("1 bills"), QStringLiteral("₹500.00")},
      {QStringLiteral("zzz"), {}, QStringLiteral("0 bills"), QStringLiteral("₹0.00")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.toStdString());
    search(c.text);
    EXPECT_TRUE(gui::waitFor([&] { return titles() == c.titles; })) << titles().join('|').toStdString();
    EXPECT_EQ(shownText("billCount"), c.count);
    EXPECT_EQ(shownText("billSum"), c.sum);
    // One call serves both outcomes: where the notice is expected it may take up to 3 seconds, and
    // elsewhere it must stay away for 100 milliseconds.
    EXPECT_EQ(gui::waitFor([] { return app->find(QStringLiteral("noBills")) != nullptr; }, c.titles.isEmpty() ? 3000 : 100),
              c.titles.isEmpty());
  }
}

TEST_F(Bills, AnEmptyPeriodShowsTheNotice) {
  // Cleared after SetUp() has stored its bills. openList() would fail here, as it waits for a
  // first row.
  clearStore(Db::sales);
  open(QStringLiteral("screens/billing/SalesListScreen.qml"));
  ASSERT_TRUE(gui::waitFor([] { return on("salesListScreen") && app->find(QStringLiteral("noBills")); }));
  EXPECT_EQ(app->find(QStringLiteral("noBills"))->property("message").toString(), QStringLiteral("No bills for these dates"));
  EXPECT_EQ(shownText("billCount"), QStringLiteral("0 bills"));
}

TEST_F(Bills, ATickReloadsAndTheOldPeriodsLateLoadNeverWins) {
  openList();
  store(Db::sales, bill("INV-11", at(kToday, 12), "Remote", "", "Cash", {line(variant, 1, 700)}));
  // Time for an unwanted reload to show itself; without this pause the check would pass before a
  // reload could finish.
  QTest::qWait(100);
  EXPECT_EQ(titles().size(), 2u) << "no reload without a change from sync";
  Db::tick().bump();
  ASSERT_TRUE(gui::waitFor([] { return titles().size() == 3; }));
  EXPECT_EQ(titles().front(), QStringLiteral("INV-11  Remote"));

  // "This month" is read slowly; "Today", chosen after it, comes first.
  SalesListScreenState::loader = [](QDate from, QDate to) -> QCoro::Task<List> {
    if (from != to) co_await QCoro::sleepFor(std::chrono::milliseconds(400));
    co_return co_await SalesListScreenState::loadPeriod(from, to);
  };
  clickNamed("monthChip");
  clickNamed("todayChip");
  // Longer than the 400 ms delay, so the month's result has come in by now. Had it won, five rows
  // would show instead of today's three.
  QTest::qWait(700);
  EXPECT_EQ(titles().size(), 3u) << titles().join('|').toStdString();
  EXPECT_EQ(listState()->from(), kToday);
}

// ---- the bill view -----------------------------------------------------------------

TEST_F(Bills, TheViewShowsTheBillWithItsActionsByPermission) {
  openList();
  openRow(QStringLiteral("INV-1  Ravi Patel"));
  ASSERT_TRUE(gui::waitFor([] { return on("saleViewScreen"); }));
  EXPECT_EQ(shownText("pageTitle"), QStringLiteral("Bill INV-1"));
  EXPECT_NE(app->find(QStringLiteral("deleteButton")), nullptr);
  EXPECT_EQ(app->find(QStringLiteral("deleteButton"))->property("tip").toString(), QStringLiteral("Delete bill"));
  EXPECT_NE(app->find(QStringLiteral("ewayButton")), nullptr);
  // The delete and e-way buttons are there as soon as the view is, but the print and share buttons
  // are looked up only after the preview has its pages.
  ASSERT_TRUE(gui::waitFor([this] { return pagesShown(); }));
  EXPECT_NE(app->find(QStringLiteral("printButton")), nullptr);
  EXPECT_NE(app->find(QStringLiteral("shareButton")), nullptr);
  clickNamed("backButton");
  ASSERT_TRUE(gui::waitFor([] { return on("salesListScreen"); }));

  // The user changes while the list stays open, so the next view has to go by the user of the
  // moment it opens.
  Auth::currentUser = kStaff;
  openRow(QStringLiteral("INV-1  Ravi Patel"));
  ASSERT_TRUE(gui::waitFor([] { return on("saleViewScreen"); }));
  EXPECT_EQ(app->find(QStringLiteral("deleteButton")), nullptr) << "no delete without sale_edit";
  EXPECT_NE(app->find(QStringLiteral("ewayButton")), nullptr) << "the e-way file is for all";
}

TEST_F(Bills, TheEwayDetailsComeBackIntoTheViewsCopy) {
  openView(inv12);
  clickNamed("ewayButton");
  ASSERT_TRUE(gui::waitFor([] { return on("ewayScreen"); }));
  // The e-way screen closes with the bill, its details stored.
  Value withDetails = stored(Db::sales, inv12);
  withDetails.set("eway", Map{{"distance", "42"}, {"vehicleNo", "GJ05AB1234"}});
  // The details are set on a local copy and handed over only as the closing page's result. They
  // never reach the store, so finding them in the view below proves that it took the result and
  // did not read the bill again.
  closePage(stateOf<ScreenState>(app->topScreen()), variantFromValue(withDetails));
  ASSERT_TRUE(gui::waitFor([] { return on("saleViewScreen"); }));
  EXPECT_EQ(viewState()->record()["eway"]["vehicleNo"].textOr(""), "GJ05AB1234");
  EXPECT_TRUE(stored(Db::sales, inv12)["eway"].isNull()) << "the view reads nothing again";

  clickNamed("ewayButton");
  ASSERT_TRUE(gui::waitFor([] { return on("ewayScreen"); }));
  const Value opened = valueFromVariant(app->topScreen()->property("screenState").value<QObject*>()->property("sale"));
  EXPECT_EQ(opened["eway"]["distance"].textOr(""), "42") << "a second visit finds the details";
  EXPECT_EQ(opened["invoiceNo"].textOr(""), "INV/12");
}

TEST_F(Bills, FileNamesKeepOnlyLettersDigitsAndFewSigns) {
  struct Case {
    const char* invoiceNo;
    const char* file;
  };
  // Each character other than an ASCII letter, a digit, a dot, a dash or an underscore becomes one
  // underscore. "ÄB#1" gives "_B_1": the umlaut is two bytes in UTF-8 but is replaced once, as one
  // character. An empty number still yields a usable name.
  for (const Case& c : {Case{"INV/12", "Bill_INV_12.pdf"}, Case{"TIL 2-7", "Bill_TIL_2-7.pdf"},
                        Case{"A.b_9", "Bill_A.b_9.pdf"}, Case{"ÄB#1", "Bill__B_1.pdf"}, Case{"", "Bill_.pdf"}}) {
    EXPECT_EQ(SaleViewScreenState::fileNameFor(Map{{"invoiceNo", c.invoiceNo}}), QString::fromLatin1(c.file)) << c.invoiceNo;
  }
}

TEST_F(Bills, DeletingFromAViewOpenedFromTheListGivesTheStockBackAndLeavesTheBillOut) {
  openList();
  openRow(QStringLiteral("INV-1  Ravi Patel"));
  ASSERT_TRUE(gui::waitFor([] { return on("saleViewScreen"); }));
  clickNamed("deleteButton");
  answerYes();
  ASSERT_TRUE(gui::waitFor([] { return on("salesListScreen"); }));
  // The list was loaded before the deletion, so the row has to go without the test touching the
  // list again.
  EXPECT_TRUE(gui::waitFor([] { return titles() == QStringList{QStringLiteral("INV-10  ")}; })) << titles().join('|').toStdString();
  EXPECT_TRUE(stored(Db::sales, inv1).isNull());
  EXPECT_TRUE(stored(Db::variants, variant)["qty"].sameAs(Value(13))) << "2 + 1 pieces back";
  const List bin = wait(Db::binList());
  ASSERT_EQ(bin.size(), 1u);
  EXPECT_EQ(bin[0]["kind"].textOr(""), "sales");
}

TEST_F(Bills, ANoLeavesTheBillAndTheView) {
  openView(inv1);
  clickNamed("deleteButton");
  QQuickItem* dialog = app->waitForShown(QStringLiteral("yes"));
  ASSERT_NE(dialog, nullptr);
  QTest::keyClick(&app->window(), Qt::Key_Escape);
  // Leaves time for a deletion or a closing page to appear, if Escape were wrongly taken as a yes.
  QTest::qWait(300);
  EXPECT_TRUE(on("saleViewScreen"));
  EXPECT_FALSE(stored(Db::sales, inv1).isNull());
}

TEST_F(Bills, ARefusedDeletionIsToastedAndTheViewStays) {
  Value unsaved = stored(Db::sales, inv1);
  unsaved.mutableMap().remove("id");  // Db::deleteSale refuses a bill without its id
  open(QStringLiteral("screens/billing/SaleViewScreen.qml"), {{QStringLiteral("sale"), variantFromValue(unsaved)}});
  ASSERT_TRUE(gui::waitFor([] { return on("saleViewScreen"); }));
  clickNamed("deleteButton");
  answerYes();
  ASSERT_TRUE(gui::waitFor([] { return !toasts.isEmpty(); }));
  // The view might close a little after the toast, so the check that it stayed waits a moment.
  QTest::qWait(200);
  EXPECT_TRUE(on("saleViewScreen"));
  EXPECT_FALSE(viewState()->busy()) << "the bin can be tried again";
  EXPECT_FALSE(stored(Db::sales, inv1).isNull());
  EXPECT_TRUE(stored(Db::variants, variant)["qty"].sameAs(Value(10)));
}

TEST_F(Bills, ADeletionThatStandsButCannotBeWrittenIsToastedAndTheViewCloses) {
  // The shop's file on a disk whose writes fail from the delete on.
  const std::shared_ptr<korvan::Database> shopFile = Db::db;
  korvan::MemoryFileSystem memory;
  // The database opened below works on these two local objects, so Db must be switched back before
  // this test returns by any path. That is why no ASSERT stands in the test body between here and
  // the switch.
  korvan::FaultFileSystem disk(memory);
  korvan::OpenOptions options;
  options.fileSystem = &disk;
  wait(Db::init(wait(korvan::Database::open("/shop/tillora.db", options))));
  // This database is new and empty, and the fixture's ids belong to the other one, so it gets its
  // own stock and bill: 4 in stock and 3 sold give 7 after the deletion.
  const std::int64_t stocked = store(Db::variants, Map{{"productId", 1}, {"qty", 4}});
  const std::int64_t sold = store(Db::sales, bill("INV-5", at(kToday, 10), "", "", "Cash", {line(stocked, 3, 100)}));
  openView(sold);
  // Set only now, since opening the database and storing the records need working writes. Writes
  // and file creation fail from here on; other operations go through.
  disk.setFault([](const korvan::FaultFileSystem::Point& point) {
    using Op = korvan::FaultFileSystem::Op;
    return point.op == Op::Write || point.op == Op::Create ? korvan::FaultFileSystem::Fault::Fail
                                                          : korvan::FaultFileSystem::Fault::None;
  });
  clickNamed("deleteButton");
  answerYes();
  const bool closed = gui::waitFor([] { return on("loginScreen"); });
  // The results are copied while the failing database is still the current one. They are checked
  // only after the switch back, where a failed ASSERT can do no harm to later tests.
  const QStringList seen = toasts;
  const Value stock = stored(Db::variants, stocked);
  const bool gone = stored(Db::sales, sold).isNull();
  disk.setFault({});
  wait(Db::init(shopFile));
  EXPECT_TRUE(closed) << "the deletion stands";
  ASSERT_EQ(seen.size(), 1);
  EXPECT_TRUE(seen[0].contains(QStringLiteral("could not be written"))) << seen[0].toStdString();
  EXPECT_TRUE(stock["qty"].sameAs(Value(7)));
  EXPECT_TRUE(gone);
}

TEST_F(Bills, DeletingRightAfterSavingReturnsToTheNewBillsOpener) {
  // The new-bill screen gives way to the view: the view stands where it stood.
  open(QStringLiteral("screens/billing/SaleViewScreen.qml"), {{QStringLiteral("sale"), variantFromValue(stored(Db::sales, inv12))}});
  ASSERT_TRUE(gui::waitFor([] { return on("saleViewScreen"); }));
  replacePage(viewState(), QStringLiteral("screens/billing/SaleViewScreen.qml"),
              {{QStringLiteral("sale"), variantFromValue(stored(Db::sales, inv1))}});
  // Both pages are the same screen, so its name cannot tell the old from the new; the title can.
  ASSERT_TRUE(gui::waitFor([] { return on("saleViewScreen") && shownText("pageTitle") == QStringLiteral("Bill INV-1"); }));
  // The login page and one view. A push in place of the replacement would make it 3, and the
  // deletion would then end on the view of INV/12.
  EXPECT_EQ(app->depth(), 2);
  clickNamed("deleteButton");
  answerYes();
  ASSERT_TRUE(gui::waitFor([] { return on("loginScreen"); })) << "back to the screen that opened the new bill";
  EXPECT_EQ(app->depth(), 1);
  EXPECT_TRUE(stored(Db::sales, inv1).isNull());
}

TEST_F(Bills, TheStockComesBackOnceWhateverDeletesTheBillFirst) {
  // Two taps on the bin ask once.
  openView(inv1);
  clickNamed("deleteButton");
  clickNamed("deleteButton");
  ASSERT_NE(app->waitForShown(QStringLiteral("yes")), nullptr);
  // The second tap must not put another dialog on top, since a second yes could give the stock
  // back twice.
  EXPECT_EQ(app->shown(QStringLiteral("yes")).size(), 1u);
  answerYes();
  ASSERT_TRUE(gui::waitFor([] { return on("loginScreen"); }));
  EXPECT_TRUE(stored(Db::variants, variant)["qty"].sameAs(Value(13)));

  // Sync deleted the bill while it was shown; the view's delete changes nothing more.
  openView(inv12);
  // Deletes behind the open view's back: INV/12 holds one piece, so 13 becomes 14. The view still
  // has its own copy of the bill and will try to delete it again.
  wait(Db::deleteSale(stored(Db::sales, inv12)));
  EXPECT_TRUE(stored(Db::variants, variant)["qty"].sameAs(Value(14)));
  clickNamed("deleteButton");
  answerYes();
  ASSERT_TRUE(gui::waitFor([] { return on("loginScreen"); }));
  EXPECT_TRUE(stored(Db::variants, variant)["qty"].sameAs(Value(14)));
  // One entry for each of the two bills; a repeated deletion that was carried out would have added
  // a third.
  EXPECT_EQ(wait(Db::binList()).size(), 2u);
  EXPECT_TRUE(toasts.isEmpty()) << toasts.join('|').toStdString();
}

// ---- the preview with the host's printing service --------------------------------------

TEST_F(Bills, ThePrintedPagesAreTheBillInItsOwnSize) {
  struct Case {
    const char* format;
    double width;
  };
  // Widths in points: 210 mm × 72 / 25.4 = 595.276 and 80 mm × 72 / 25.4 = 226.77.
  for (const Case& c : {Case{"a4", 595.276}, Case{"80mm", 226.77}}) {
    SCOPED_TRACE(c.format);
    // Run again for each format, to bring the dialog count back to 0 and close the previous view.
    // It must come before the setting below, as it saves "a4" itself.
    SetUp();
    saveSetting("billFormat", Value(c.format));
    openView(inv12);
    ASSERT_TRUE(gui::waitFor([this] { return pagesShown(); }));
    const QByteArray pdf = viewState()->pdf();
    EXPECT_NE(pdftools::text(pdf).find("INV/12"), std::string::npos);

    clickNamed("printButton");
    clickNamed("printButton");  // a double tap starts one job
    ASSERT_TRUE(gui::waitFor([] { return host->dialogs == 1 && !previewState()->printing(); }));
    // The wait above ends with the first job; a second one from the double tap would need this
    // time to show its dialog.
    QTest::qWait(200);
    EXPECT_EQ(host->dialogs, 1);
    ASSERT_TRUE(host->offeredPaper.has_value());
    EXPECT_NEAR(host->offeredPaper->width(), c.width, 1.5) << "the bill's own first-page size";
    EXPECT_TRUE(toasts.isEmpty()) << toasts.join('|').toStdString();

    // The host prints pictures of the pages (no text for pdftotext to read):
    // one page of the bill's size, closer to this bill than to another one.
    QFile printedFile(host->printedPath);
    ASSERT_TRUE(printedFile.open(QIODevice::ReadOnly));
    const QByteArray printedPdf = printedFile.readAll();
    const std::vector<pdftools::PageSize> sizes = pdftools::pageSizes(printedPdf);
    ASSERT_EQ(sizes.size(), 1u);
    EXPECT_NEAR(sizes[0].width, c.width, 1.5);
    EXPECT_GE(pdftools::imageCount(printedPdf), 1u);
    // The narrow bill is checked by size and picture count alone; the comparison of pictures below
    // is for A4.
    if (std::string_view(c.format) != "a4") continue;
    const QImage own = pdftools::render(pdf, 1, 40);
    const QImage printed = pdftools::render(printedPdf, 1, 40);
    const QImage other = pdftools::render(pdfs::buildInvoicePdf(stored(Db::sales, inv1), Db::settings, {}), 1, 40);
    // The comparison walks the first picture's pixels and reads the same places in the second, so
    // all three must be equally large.
    ASSERT_EQ(printed.size(), own.size());
    ASSERT_EQ(other.size(), own.size());
    // Mean difference in grey per pixel: 0 for equal pictures, 255 for black against white.
    auto difference = [](const QImage& a, const QImage& b) {
      double sum = 0;
      for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) sum += std::abs(qGray(a.pixel(x, y)) - qGray(b.pixel(x, y)));
      }
      return sum / (a.width() * a.height());
    };
    // A relative test, because a page printed as a picture never matches its source exactly. With
    // a difference of 10 from its own bill, the print passes only if it differs from INV-1 by more
    // than 12.
    EXPECT_LT(difference(printed, own) * 1.2, difference(printed, other));
  }
}

TEST_F(Bills, ACancelledPrintChangesNothingAndAFailedOneIsToasted) {
  openView(inv12);
  ASSERT_TRUE(gui::waitFor([this] { return pagesShown(); }));
  host->acceptPrint = false;
  clickNamed("printButton");
  ASSERT_TRUE(gui::waitFor([] { return host->dialogs == 1 && !previewState()->printing(); }));
  QTest::qWait(100);
  EXPECT_TRUE(toasts.isEmpty());
  // A cancel has to release the button as well, or the user could not try again.
  EXPECT_TRUE(app->find(QStringLiteral("printButton"))->isEnabled());

  // The window stays hidden until the next SetUp() shows it again.
  host->window.hide();  // the host finds no main window: "completed" with an error text
  clickNamed("printButton");
  ASSERT_TRUE(gui::waitFor([] { return !toasts.isEmpty(); }));
  EXPECT_EQ(toasts, QStringList{QStringLiteral("Unable to find the main window")});
  EXPECT_FALSE(previewState()->printing());
}

TEST_F(Bills, ShareWritesTheBillUnderItsFileName) {
  openView(inv12);
  ASSERT_TRUE(gui::waitFor([this] { return pagesShown(); }));
  clickNamed("shareButton");
  clickNamed("shareButton");
  ASSERT_TRUE(gui::waitFor([] { return !host->opened.isEmpty() && !previewState()->sharing(); }));
  QTest::qWait(100);
  ASSERT_EQ(host->opened.size(), 1) << "a double tap shares once";
  EXPECT_EQ(QFileInfo(host->opened[0]).fileName(), QStringLiteral("Bill_INV_12.pdf"));
  QFile shared(host->opened[0]);
  ASSERT_TRUE(shared.open(QIODevice::ReadOnly));
  // The shared file has to hold the very bytes that the view shows, not a bill made anew.
  EXPECT_EQ(shared.readAll(), viewState()->pdf());
  EXPECT_TRUE(toasts.isEmpty());
}

TEST_F(Bills, AShareThatCannotBeWrittenIsToasted) {
  // No file system takes a name of 300 characters.
  const std::int64_t longOne = store(Db::sales, bill(std::string(300, 'N'), at(kToday, 13), "", "", "Cash", {line(variant, 1, 10)}));
  openView(longOne);
  ASSERT_TRUE(gui::waitFor([this] { return pagesShown(); }));
  clickNamed("shareButton");
  ASSERT_TRUE(gui::waitFor([] { return !toasts.isEmpty(); }));
  EXPECT_TRUE(toasts[0].startsWith(QStringLiteral("Unable to save the pdf file to "))) << toasts[0].toStdString();
  // The desktop must not be asked to open a file that was never written.
  EXPECT_TRUE(host->opened.isEmpty());
  EXPECT_FALSE(previewState()->sharing());
}

TEST_F(Bills, WithoutTheHostsCapabilitiesThereAreNoActions) {
  // Takes the place of the real service's handler, so that the view's request about printing is
  // answered with an error.
  app->messenger().setRequestHandler(QString::fromLatin1(bridge::channels::kPrinting),
                                     [](const bridge::Call&, bridge::Responder responder) {
                                       responder.fail(QStringLiteral("unavailable"), QStringLiteral("No printing here"));
                                     });
  openView(inv12);
  // Nothing is expected to appear, so there is no condition to wait for; the pause gives the
  // buttons a chance to show up wrongly.
  QTest::qWait(400);
  EXPECT_EQ(app->find(QStringLiteral("printButton")), nullptr);
  EXPECT_EQ(app->find(QStringLiteral("shareButton")), nullptr);
  EXPECT_EQ(app->find(QStringLiteral("previewBar")), nullptr);
  EXPECT_TRUE(toasts.isEmpty());
  // Later tests need the real service again. The checks above are all EXPECTs, so this line is
  // reached even when one of them fails.
  host->serve();
}

TEST_F(Bills, ABillThatCannotBeMadeShowsTheErrorInPlaceOfThePages) {
  Value broken = stored(Db::sales, inv12);
  // Changed only in the copy given to the view; the stored bill keeps its lines and is opened
  // intact further down.
  broken.set("items", "not a list");
  open(QStringLiteral("screens/billing/SaleViewScreen.qml"), {{QStringLiteral("sale"), variantFromValue(broken)}});
  ASSERT_TRUE(gui::waitFor([] { return on("saleViewScreen") && app->find(QStringLiteral("previewError")); }));
  EXPECT_FALSE(shownText("previewErrorText").isEmpty());
  QTest::qWait(300);
  EXPECT_EQ(app->find(QStringLiteral("previewPage")), nullptr);
  EXPECT_EQ(app->find(QStringLiteral("printButton")), nullptr);

  // A logo the writer cannot read is left out of the bill: it still shows.
  saveSetting("logo", Value(QByteArray("not a picture").toBase64().toStdString()));
  openView(inv12);
  EXPECT_TRUE(gui::waitFor([this] { return pagesShown(); }));
  EXPECT_EQ(app->find(QStringLiteral("previewError")), nullptr);
}

// Pictures for a person to look at (the Xvfb run of this program).
TEST_F(Bills, Screenshots) {
  if (qEnvironmentVariableIsEmpty("ZARNIK_SCREENSHOTS")) GTEST_SKIP() << "no folder for screenshots";
  // A message of the start-up would cover the bar under the pages.
  ASSERT_TRUE(gui::waitFor([] { return app->find(QStringLiteral("toast")) == nullptr; }, 8000));
  openList();
  chooseThisMonth();
  QTest::qWait(400);
  EXPECT_TRUE(app->saveScreenshot(QStringLiteral("bills_list")));

  clickNamed("todayChip");
  // Matches no fixture bill, which brings up the notice for the second picture.
  search(QStringLiteral("nobody"));
  ASSERT_TRUE(gui::waitFor([] { return app->find(QStringLiteral("noBills")) != nullptr; }));
  QTest::qWait(400);
  EXPECT_TRUE(app->saveScreenshot(QStringLiteral("bills_list_empty")));

  for (const char* format : {"a4", "80mm"}) {
    saveSetting("billFormat", Value(format));
    openView(inv1);
    ASSERT_TRUE(gui::waitFor([this] { return pagesShown(); }));
    QTest::qWait(400);
    EXPECT_TRUE(app->saveScreenshot(QStringLiteral("bill_view_") + QString::fromLatin1(format)));
    clickNamed("backButton");
    ASSERT_TRUE(gui::waitFor([] { return on("salesListScreen"); }));
  }
}

}  // namespace

int main(int argc, char** argv) {
  // Comes before anything that could look up the home folder, so that the database is created in
  // the temporary one.
  gui::useTemporaryHome();
  QApplication application(argc, argv);
  QApplication::setApplicationName(QStringLiteral("ZARNIK"));
  ::testing::InitGoogleTest(&argc, argv);
  // Set before the window starts, so that every "today" the App works out is kToday. The hour lies
  // after the latest bill that a test stores for that day, 13:00.
  Clock::set([] { return QDateTime(kToday, QTime(14, 0)); });

  gui::AppWindow window;
  app = &window;
  // Declared after the window and so destroyed before it: its registries use the window's
  // messenger and textures.
  PrintingHost printingHost;
  host = &printingHost;
  printingHost.window.resize(200, 100);
  printingHost.window.show();
  printingHost.serve();
  // Without a login page no test could run, so the program ends with a failure code here. The
  // start happens once, and all tests share the result.
  if (!gui::startToLogin(window)) return 1;
  gui::recordToasts(toasts);
  const int result = RUN_ALL_TESTS();
  host = nullptr;
  return result;
}
