// The reports screen through App's real root window (offscreen): the period
// bar, the tiles and cards against Report's own figures, the two files
// through the save dialog, and the reloads.

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <memory>

#include "core/data/db.h"
#include "core/print/pdfs/document.h"
#include "core/report/report.h"
#include "core/shell/ui.h"
#include "screens/reports/reports_screen.h"
#include "screens_app.h"
#include "support/pdf_tools.h"
#include "support/report_year.h"
#include "support/xlsx_tools.h"
#include "korvan/testing/run_task.h"

namespace {

using korvan::List;
using korvan::Map;
using korvan::Value;
using namespace screens_app;

const QString kPage = QStringLiteral("screens/reports/ReportsScreen.qml");
// Both names hold the first and last day of the starting period, 1 December to today, 20 December
// 2026. A test that saves another period needs other names.
const QString kPdfName = QStringLiteral("ZARNIK_Report_01Dec26_20Dec26.pdf");
const QString kExcelName = QStringLiteral("ZARNIK_Report_01Dec26_20Dec26.xlsx");

// Builds one bill line. The quantity is a Value, so that 2 stays an integer and 1.5 a fraction,
// which the top items list relies on. The tax is given and not worked out from the rate; only the
// total is a sum.
Value line(const char* name, Value qty, double rate, double taxable, double tax, double cost) {
  return Map{{"name", name},       {"hsn", "6211"},      {"qty", std::move(qty)}, {"gstRate", rate},
             {"taxable", taxable}, {"tax", tax},         {"total", taxable + tax}, {"costPrice", cost}};
}

// Builds a bill whose totals are the sums of its lines. For A2 the taxable value is 4464.29 + 300
// = 4764.29 and the tax 535.71 + 15 = 550.71, so the total is 5315.00. A bill between states has
// all of its tax in IGST; otherwise CGST and SGST take half each, 47.62 for A1. The sums must be
// finished before the lines are moved into the result.
Map sale(const char* date, const char* invoiceNo, const char* mode, bool interState, List items) {
  double taxable = 0;
  double tax = 0;
  for (const Value& item : items) {
    taxable += item["taxable"].asDouble();
    tax += item["tax"].asDouble();
  }
  const double half = interState ? 0 : tax / 2;
  return Map{{"date", date},         {"invoiceNo", invoiceNo}, {"paymentMode", mode},
             {"interState", interState}, {"taxable", taxable},     {"cgst", half},
             {"sgst", half},         {"igst", interState ? tax : 0.0}, {"grandTotal", taxable + tax},
             {"items", std::move(items)}};
}

// The month of the fixture: two bills in December (one inter-state, a
// quantity of 1.5), one in November, a purchase bill partly paid, two
// expenses in two categories and a general purchase.
void storeMonth() {
  saved(Db::sales, sale("2026-12-05", "A1", "Cash", false, List{line("Kurta", 2, 5, 1904.76, 95.24, 600)}));
  saved(Db::sales, sale("2026-12-12", "A2", "UPI", true,
                        List{line("Silk Saree", 1, 12, 4464.29, 535.71, 2500), line("Dupatta", 1.5, 5, 300, 15, 100)}));
  // One day before the period starts. If it slipped in, the sale would grow by 945 and the Kurta
  // count would go from 2 to 11.
  saved(Db::sales, sale("2026-11-30", "A0", "Cash", false, List{line("Kurta", 9, 5, 900, 45, 300)}));
  // 3000 less the 1000 paid leaves the 2,000.00 that the purchase due row must show.
  saved(Db::purchases, Map{{"date", "2026-12-03"}, {"total", 3000}, {"tax", 150}, {"paid", 1000}});
  saved(Db::expenses, Map{{"date", "2026-12-10"}, {"category", "Rent"}, {"amount", 1500}});
  saved(Db::expenses, Map{{"date", "2026-12-15"}, {"category", "Staff"}, {"amount", 200.5}});
  // Together with the two expenses this gives the expenses tile: 1500 + 200.50 + 590 = 2290.50.
  saved(Db::general, Map{{"date", "2026-12-08"}, {"amount", 590}, {"gst", 90}});
}

// Loads a Report straight from the database, apart from the screen. Checks against it prove that
// the screen shows the right figure in the right place; the amounts written out in the tests guard
// the sums themselves. The days are passed as parameters and not captured, because a coroutine
// keeps its own copies of parameters but not of a lambda's captures.
std::shared_ptr<const Report> loadReport(QDate from, QDate to) {
  return korvan::testing::run([](QDate from, QDate to) -> QCoro::Task<std::shared_ptr<const Report>> {
    co_return std::make_shared<const Report>(co_await Report::load(from, to));
  }(from, to));
}

// SetUp stores the month before a page exists, so a test can add records or settings of its own
// and then call openScreen. The helpers look below `screen` and need that call first. The checks
// then compare what the items show with a Report loaded separately for the same days.
class ReportsScreen : public ::testing::Test {
 protected:
  void SetUp() override {
    app->window().resize(1280, 800);
    resetShop();
    storeMonth();
    dialogs->answer.reset();
    dialogs->errorMessage.reset();
    dialogs->requests = 0;
  }
  void TearDown() override {
    // The builders are static and outlive the page. Without this reset, the throwing one from the
    // failure test would stay in place for the tests after it.
    ReportsScreenState::setFileBuilders({});
    backToFirstScreen();
  }

  // Opens the screen and waits for its first report.
  void openScreen() {
    opened = open(kPage);
    screen = waitForTop(QStringLiteral("reportsScreen"));
    // A failed ASSERT leaves only openScreen; the calling test would go on with null pointers.
    ASSERT_NE(screen, nullptr);
    state = qobject_cast<ReportsScreenState*>(screen->property("screenState").value<QObject*>());
    ASSERT_NE(state, nullptr);
    // The report loads in the background, so the tiles have no figures to compare until this
    // holds.
    ASSERT_TRUE(gui::waitFor([this] { return state->hasReport(); }));
  }
  QQuickItem* item(const QString& name) { return gui::find(screen, name); }
  // A missing row gives "(none)", which no amount can equal, so the comparison fails with a
  // readable text instead of a crash. The colour helpers below have no such guard and need the
  // item to exist.
  QString amount(const QString& row) { return item(row) ? item(row)->property("amount").toString() : QStringLiteral("(none)"); }
  QString tile(const QString& name) { return item(name) ? item(name)->property("value").toString() : QStringLiteral("(none)"); }
  QColor tileColor(const QString& name) { return item(name)->property("color").value<QColor>(); }
  QColor rowColor(const QString& row) { return item(row)->property("amountColor").value<QColor>(); }
  // Both buttons must be usable, so waiting for this also means waiting for a running save to end.
  bool buttonsEnabled() { return item("excelButton")->isEnabled() && item("pdfButton")->isEnabled(); }
  // Collects one property of all shown items with this name, for rows that repeat, such as one per
  // payment mode. The order is compared as well.
  QStringList shownTexts(const QString& name, const char* property) {
    QStringList texts;
    for (QQuickItem* found : gui::shown(screen, name)) texts << found->property(property).toString();
    return texts;
  }
  // Waits until the sale tile shows the report of the days.
  bool showsReportOf(QDate from, QDate to) {
    // The expected figures are read once, before the wait. Records stored after this call are not
    // in them.
    const auto expected = loadReport(from, to);
    return gui::waitFor([&] {
      // The days alone do not show that the new figures have arrived, so the amount and the number
      // of bills must match too.
      return state->from() == from && state->to() == to && tile("saleTile") == money(expected->sale()) &&
             item("saleTile")->property("label").toString() == QStringLiteral("Sale (%1 bills)").arg(expected->bills());
    });
  }

  std::unique_ptr<OpenedPage> opened;
  QQuickItem* screen = nullptr;
  ReportsScreenState* state = nullptr;
};

TEST_F(ReportsScreen, OpensOnThisMonthUpToTodayWithReportsFigures) {
  openScreen();
  EXPECT_EQ(app->text(gui::find(app->root(), QStringLiteral("pageTitle"))), QStringLiteral("Reports"));
  EXPECT_EQ(state->from(), QDate(2026, 12, 1));
  EXPECT_EQ(state->to(), QDate(2026, 12, 20));
  EXPECT_EQ(app->text(item("rangeChip")), QStringLiteral("01 Dec 2026 - 20 Dec 2026"));

  const auto report = loadReport(QDate(2026, 12, 1), QDate(2026, 12, 20));
  ASSERT_EQ(report->bills(), 2);
  EXPECT_EQ(item("saleTile")->property("label").toString(), QStringLiteral("Sale (2 bills)"));
  // Bills A1 and A2: 2000.00 + 5315.00. November's A0 is left out.
  EXPECT_EQ(tile("saleTile"), QStringLiteral("₹7,315.00"));
  EXPECT_EQ(tile("netProfitTile"), money(report->netProfit()));
  EXPECT_EQ(tile("gstTile"), money(report->outputGst() - report->inputGst()));
  EXPECT_EQ(tile("expensesTile"), QStringLiteral("₹2,290.50")) << "expenses and general purchases";
  EXPECT_EQ(tileColor("netProfitTile"), theme().secondary) << "a profit of 0 or more is green";
  EXPECT_EQ(tileColor("gstTile"), theme().tertiary);

  // Pairs each row with the Report figure it must show. The row's name is printed on a failure,
  // since several amounts could look alike.
  const std::vector<std::pair<const char*, double>> rows = {
      {"rowSale", report->sale()},           {"rowSaleTaxable", report->saleTaxable()},
      {"rowCgst", report->cgst()},           {"rowSgst", report->sgst()},
      {"rowIgst", report->igst()},           {"rowInputGst", report->inputGst()},
      {"rowGstPayable", report->gstPayable()}, {"rowPurchase", report->purchase()},
      {"rowPurchaseDue", report->purchaseDue()}, {"rowExpense", report->expense()},
      {"rowGeneral", report->generalTotal()}, {"rowProfitTaxable", report->saleTaxable()},
      {"rowCost", report->cost()},           {"rowGrossProfit", report->grossProfit()},
      {"rowNetProfit", report->netProfit()},
  };
  for (const auto& [row, figure] : rows) EXPECT_EQ(amount(row), money(figure)) << row;
  EXPECT_EQ(amount("rowPurchaseDue"), QStringLiteral("₹2,000.00"));
  EXPECT_EQ(rowColor("rowPurchaseDue"), theme().error) << "money owed to suppliers is red";
  EXPECT_EQ(rowColor("rowGstPayable"), theme().tertiary);
  EXPECT_TRUE(item("rowGstPayable")->property("bold").toBool());

  // Only the modes in use have a row. The November bill was paid in cash too, but adds nothing to
  // the 2,000.00 of A1.
  EXPECT_EQ(shownTexts("rowMode", "label"), (QStringList{"Cash", "UPI"}));
  EXPECT_EQ(shownTexts("rowMode", "amount"), (QStringList{"₹2,000.00", "₹5,315.00"}));
  EXPECT_EQ(shownTexts("rowCategory", "label"), (QStringList{"Rent", "Staff"}));
  EXPECT_EQ(shownTexts("rowCategory", "amount"), (QStringList{"₹1,500.00", "₹200.50"}));
  EXPECT_TRUE(item("rowCategory") == nullptr || item("rowCategory")->property("indented").toBool());
  // The quantity as stored: 2 and 1 as integers, 1.5 as it is.
  EXPECT_EQ(shownTexts("topItem", "line"), (QStringList{"1. Kurta 2 pcs", "2. Dupatta 1.5 pcs", "3. Silk Saree 1 pcs"}));
  EXPECT_NE(item("gstinNote"), nullptr) << "the default settings have no GSTIN";
}

TEST_F(ReportsScreen, TilesStandInFourColumnsFrom700PixelsAndInTwoBelow) {
  openScreen();
  // 699 and 700 are the two sides of the limit: two columns at the first width, four at the
  // second.
  for (const int width : {699, 700, 1280}) {
    SCOPED_TRACE(width);
    app->window().resize(width, 800);
    const int columns = width >= 700 ? 4 : 2;
    ASSERT_TRUE(gui::waitFor([&] { return item("tiles")->property("columns").toInt() == columns; }));
    // The number of columns can change before the tiles are laid out, so the positions are read
    // only once a tile has a width.
    ASSERT_TRUE(gui::waitFor([&] { return item("saleTile")->width() > 0; }));
    const qreal firstRow = item("saleTile")->y();
    EXPECT_EQ(item("netProfitTile")->y(), firstRow);
    // With four columns the third tile is still in the first row; with two it begins the second.
    // The fourth tile is beside it in both cases.
    EXPECT_EQ(item("gstTile")->y() == firstRow, columns == 4);
    EXPECT_EQ(item("expensesTile")->y(), item("gstTile")->y());
    // The tiles share the width equally, less the gaps between them. The tolerance allows 12
    // pixels for each gap and 1 more for rounding: 13 with two columns, 37 with four.
    EXPECT_NEAR(item("saleTile")->width() * columns, item("tiles")->width(), 12.0 * (columns - 1) + 1);
  }
}

TEST_F(ReportsScreen, ANegativeNetProfitIsRedOnItsTileAndItsRow) {
  // This expense is far above the whole sale of 7,315, so the result is negative whatever the cost
  // of the goods. It is stored before the screen opens and is therefore in the first report.
  saved(Db::expenses, Map{{"date", "2026-12-18"}, {"category", "Repairs"}, {"amount", 90000}});
  openScreen();
  const auto report = loadReport(QDate(2026, 12, 1), QDate(2026, 12, 20));
  ASSERT_LT(report->netProfit(), 0);
  EXPECT_EQ(tile("netProfitTile"), money(report->netProfit()));
  // The minus sign stands before the currency sign, not between it and the digits.
  EXPECT_TRUE(tile("netProfitTile").startsWith(QStringLiteral("-₹")));
  EXPECT_EQ(tileColor("netProfitTile"), theme().error);
  EXPECT_EQ(rowColor("rowNetProfit"), theme().error);
  EXPECT_EQ(rowColor("rowPurchaseDue"), theme().error);
}

TEST_F(ReportsScreen, ADayWithoutSalesHasNoTopItemsCardAndZeroBills) {
  openScreen();
  ASSERT_NE(item("topItemsCard"), nullptr);
  // The month has no bill on the 20th, so this period is a single day with nothing sold.
  press(item("todayChip"));
  ASSERT_TRUE(showsReportOf(kToday, kToday));
  EXPECT_EQ(item("saleTile")->property("label").toString(), QStringLiteral("Sale (0 bills)"));
  EXPECT_EQ(tile("saleTile"), QStringLiteral("₹0.00"));
  EXPECT_EQ(item("topItemsCard"), nullptr);
  EXPECT_TRUE(gui::shown(screen, QStringLiteral("rowMode")).empty());
  EXPECT_EQ(app->text(item("rangeChip")), QStringLiteral("20 Dec 2026 - 20 Dec 2026"));

  // The card must also come back when the period has sales again, not only vanish.
  press(item("monthChip"));
  EXPECT_TRUE(showsReportOf(QDate(2026, 12, 1), kToday));
  EXPECT_NE(item("topItemsCard"), nullptr);
}

// A blank counts as filled in and null does not count as empty, so only a text of length zero
// brings the note.
TEST_F(ReportsScreen, TheGstinNoteOnlyWhenTheGstinIsExactlyEmpty) {
  struct Case {
    const char* name;
    Value gstin;
    bool note;
  };
  const std::vector<Case> cases = {
      {"empty", Value(""), true},
      {"a GSTIN", Value("24ABCDE1234F1Z5"), false},
      {"blanks only", Value(" "), false},
      {"null", Value(), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The setting is written before the page opens, so each case starts with a new page that reads
    // it.
    saveSetting("gstin", c.gstin);
    openScreen();
    EXPECT_EQ(item("gstinNote") != nullptr, c.note);
    if (c.note) {
      EXPECT_EQ(app->text(item("gstinNote")), QStringLiteral("Add your GSTIN in Settings so it prints on the report."));
    }
    backToFirstScreen();
  }
}

TEST_F(ReportsScreen, PdfPressedTwiceSavesOneFileWithThePeriodsName) {
  saveSetting("gstin", Value("24ABCDE1234F1Z5"));
  openScreen();
  const QString path = files->filePath(QStringLiteral("report.pdf"));
  // Removes a file left by an earlier run, which could otherwise be read below as if this save had
  // written it.
  QFile::remove(path);
  dialogs->answer = path;
  // Two presses with no turn of the event loop between them.
  press(item("pdfButton"));
  app->click(item("pdfButton"));
  // The toast gives the proposed name, not report.pdf, the path the dialog answered with.
  ASSERT_TRUE(waitForToast(QStringLiteral("Saved: ") + kPdfName));
  EXPECT_EQ(dialogs->requests, 1) << "the second press found the first save running";
  EXPECT_EQ(dialogs->lastMethod, QStringLiteral("save"));
  EXPECT_EQ(dialogs->lastArguments.value(QStringLiteral("name")).toString(), kPdfName);
  EXPECT_EQ(dialogs->lastArguments.value(QStringLiteral("type")).toString(), QStringLiteral("application/pdf"));
  // The buttons must work again after a save, or the screen could make only one file.
  EXPECT_TRUE(gui::waitFor([this] { return buttonsEnabled(); }));

  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const std::string text = pdftools::text(file.readAll());
  for (const char* part : {"ZARNIK Collection", "GSTIN: 24ABCDE1234F1Z5", "01 Dec 2026 to 20 Dec 2026", "A1", "A2", "7,315.00"}) {
    EXPECT_NE(text.find(part), std::string::npos) << part;
  }
  EXPECT_EQ(text.find("A0"), std::string::npos) << "November's bill is not in the period";
}

TEST_F(ReportsScreen, ExcelSavesTheWorkbookAndACancelSaysNothing) {
  openScreen();
  dialogs->answer.reset();
  forgetToast();
  press(item("excelButton"));
  // The request shows that the dialog was reached, and the enabled buttons show that the save has
  // ended. Only then does a missing toast mean anything.
  ASSERT_TRUE(gui::waitFor([this] { return dialogs->requests == 1 && buttonsEnabled(); }));
  QTest::qWait(100);
  EXPECT_EQ(toastText(), QString()) << "a cancelled dialog shows nothing";

  const QString path = files->filePath(kExcelName);
  dialogs->answer = path;
  press(item("excelButton"));
  ASSERT_TRUE(waitForToast(QStringLiteral("Saved: ") + kExcelName));
  EXPECT_EQ(dialogs->lastArguments.value(QStringLiteral("type")).toString(),
            QStringLiteral("application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"));
  const std::string view = xlsxtools::openpyxlViewOf(path.toStdString());
  // The sale is looked for as 7315, without the comma and decimals of the PDF, since the sheet
  // holds a number and not a formatted text.
  for (const char* part : {"Summary", "Sales", "HSN summary", "A1", "A2", "7315"}) {
    EXPECT_NE(view.find(part), std::string::npos) << part << "\n" << view;
  }
}

TEST_F(ReportsScreen, AFileThatCannotBeBuiltIsToldAndTheButtonsComeBack) {
  openScreen();
  // Replaces only the PDF builder with one that throws. The message of the exception must reach
  // the user unchanged after the fixed opening words.
  ReportsScreenState::setFileBuilders({.pdf = [](const Report&, const Value&) -> QByteArray {
    throw pdfs::layout::PdfError("PDF writer error 0x1015 while adding a page");
  }, .excel = {}});
  dialogs->answer = files->filePath(QStringLiteral("never.pdf"));
  press(item("pdfButton"));
  EXPECT_TRUE(waitForToast(QStringLiteral("Could not save the file: PDF writer error 0x1015 while adding a page")));
  EXPECT_TRUE(gui::waitFor([this] { return buttonsEnabled(); }));
  // The file is built before the dialog is opened, so a failed build never asks the user for a
  // place to save.
  EXPECT_EQ(dialogs->requests, 0) << "no dialog for a file that does not exist";
  EXPECT_FALSE(QFileInfo::exists(files->filePath(QStringLiteral("never.pdf"))));
}

TEST_F(ReportsScreen, ANewBillShowsAfterTheChangeCounterMoves) {
  openScreen();
  const QString before = tile("saleTile");
  saved(Db::sales, sale("2026-12-19", "A3", "Card", false, List{line("Kurta", 1, 5, 952.38, 47.62, 300)}));
  // Stored without a bump, the bill must not show yet. The wait gives an unwanted reload the time
  // to appear.
  QTest::qWait(200);
  EXPECT_EQ(tile("saleTile"), before) << "no reload without a change";
  // This signal makes the open page load its report again; the test does not touch the period or
  // reopen the page. The new bill adds 952.38 + 47.62 = 1000.00 to the sale.
  Db::tick().bump();
  EXPECT_TRUE(showsReportOf(QDate(2026, 12, 1), kToday));
  EXPECT_EQ(item("saleTile")->property("label").toString(), QStringLiteral("Sale (3 bills)"));
  EXPECT_EQ(shownTexts("rowMode", "label"), (QStringList{"Cash", "UPI", "Card"}));
}

// The year's records under their own ids, in one transaction per store.
void storeYear(const Report& year) {
  const std::pair<korvan::StoreRef, const List*> stores[] = {
      {Db::sales, &year.sales()}, {Db::purchases, &year.purchases()}, {Db::expenses, &year.expenses()},
      {Db::general, &year.general()}};
  for (const auto& [store, records] : stores) {
    korvan::testing::run(Db::db->transaction([&](korvan::Transaction& txn) -> QCoro::Task<int> {
      // The shift by 1000 keeps these ids clear of the few records that storeMonth has already
      // stored; with the same ids, one would overwrite the other.
      for (const Value& record : *records) co_await Db::put(txn, store, record["id"].asInt() + 1000, record);
      co_return 0;
    }));
  }
}

TEST_F(ReportsScreen, TwoQuickRangeChangesEndOnTheLatter) {
  // The full year is there to make the first load slow. With only the month's few records it could
  // finish before the second one starts, and the test would prove nothing.
  storeYear(generatedYear());
  openScreen();
  const QDate day(2026, 12, 12);
  // No wait between the two calls, so the second range is set while the first load is still on its
  // way. The later call must win, whichever load ends first.
  state->setRange(QDate(2026, 1, 1), QDate(2026, 12, 31));
  state->setRange(day, day);
  ASSERT_TRUE(showsReportOf(day, day));
  // The year's load ends later; it must not replace the day's figures.
  QTest::qWait(1500);
  EXPECT_TRUE(showsReportOf(day, day));
  EXPECT_EQ(app->text(item("rangeChip")), QStringLiteral("12 Dec 2026 - 12 Dec 2026"));
}

TEST_F(ReportsScreen, TheBackArrowClosesTheScreen) {
  openScreen();
  app->click(gui::find(app->root(), QStringLiteral("backButton")));
  // The result is set when the page closes, and a depth of 1 means that only the first screen is
  // left.
  EXPECT_TRUE(gui::waitFor([this] { return opened->result.has_value() && app->depth() == 1; }));
}

// Pictures for a person to look at (the Xvfb run of this program).
TEST_F(ReportsScreen, Screenshots) {
  if (qEnvironmentVariableIsEmpty("ZARNIK_SCREENSHOTS")) GTEST_SKIP() << "no folder for screenshots";
  openScreen();
  QTest::qWait(500);
  EXPECT_TRUE(app->saveScreenshot(QStringLiteral("reports_1280")));
  auto* scroller = item("reportsContent");
  // Scrolls to the furthest position, so the second picture shows the end of the report.
  scroller->setProperty("contentY", scroller->property("contentHeight").toReal() - scroller->height());
  QTest::qWait(300);
  EXPECT_TRUE(app->saveScreenshot(QStringLiteral("reports_1280_end")));
  scroller->setProperty("contentY", 0);
  // One pixel below the four-column limit, so the last picture shows the tiles in two columns.
  app->window().resize(699, 900);
  QTest::qWait(500);
  EXPECT_TRUE(app->saveScreenshot(QStringLiteral("reports_699")));
}

}  // namespace
