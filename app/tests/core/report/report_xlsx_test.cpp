/*
 * Builds reports from hand-written or generated records, exports them as xlsx bytes and reads
 * those back through openpyxl as text lines for sheets and cells. Small helpers spell the expected
 * lines in the same form, so most checks compare long runs of text at once. The order of sheets,
 * rows and cells is therefore part of the expectation, and an empty cell shows up as a line that
 * is absent. Cell type, bold, fill and number format are in the line too, so a changed style fails
 * a test just as a wrong amount does.
 */
#include <gtest/gtest.h>

#include "support/xlsx_tools.h"

#include <QFile>
#include <QTemporaryDir>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>

#include "core/report/report.h"
#include "support/report_year.h"

using korvan::List;
using korvan::Map;
using korvan::Value;

namespace {

const QDate kFrom(2026, 12, 1);
const QDate kTo(2026, 12, 20);
// Handed to excel() as a parameter, which lets the month test below export twice with the same
// time and demand identical bytes.
const auto kModified = std::chrono::system_clock::from_time_t(1'797'000'000);
const Value kSettings = Map{{"shopName", "ZARNIK Collection"}, {"gstin", "24ABCDE1234F1Z5"}};

// What openpyxl sees in the workbook: sheets and cells, without column widths.
std::string readBack(const QByteArray& bytes) {
  const std::string view = xlsxtools::openpyxlView(bytes);
  std::istringstream lines(view);
  std::string kept;
  for (std::string line; std::getline(lines, line);) {
    // rfind with start position 0 matches a prefix and nothing later in the line. Lines starting
    // with "cell " differ at the second letter and stay. getline strips the newline, so it is put
    // back to match the helpers, whose lines end in one.
    if (line.rfind("col ", 0) != 0) kept += line + "\n";
  }
  return kept;
}

// The facts of one cell as the reader prints them.
std::string header(const std::string& cell, const std::string& text) {
  return "cell " + cell + " str '" + text + "' bold=True fill=FFEADCC8 format=General\n";
}
std::string text(const std::string& cell, const std::string& value) {
  return "cell " + cell + " str '" + value + "' bold=False fill=- format=General\n";
}
std::string integer(const std::string& cell, long long value) {
  return "cell " + cell + " int " + std::to_string(value) + " bold=False fill=- format=General\n";
}
// The value is passed as text because it must match the reader's print of the stored number, not
// the look of the cell: -0.4 is expected as "-0.4" although the format 0.00 would display two
// decimals.
std::string real(const std::string& cell, const std::string& value) {
  return "cell " + cell + " float " + value + " bold=False fill=- format=0.00\n";
}
std::string headers(const std::string& sheet, std::initializer_list<const char*> names) {
  std::string out = "sheet '" + sheet + "' freeze=A2\n";
  // One letter per column, so this works up to Z. The widest sheet here has 14 columns, A to N.
  char column = 'A';
  for (const char* name : names) out += header(std::string(1, column++) + "1", name);
  return out;
}

// The same names as the Sales list in emptySheets(), as an array because the fixture test loops
// over it. A renamed Sales column has to be changed in both places.
const char* const kSalesHeaders[] = {"Date", "Bill no", "Customer", "Mobile", "Customer GSTIN", "Supply", "Taxable",
                                     "CGST", "SGST", "IGST", "Round off", "Total", "Payment", "Made by"};

// Expected text of the six sheets after the Summary, in workbook order. With no bills the Sales
// sheet has no "Total" row either, just its headers.
std::string emptySheets() {
  return headers("Sales", {"Date", "Bill no", "Customer", "Mobile", "Customer GSTIN", "Supply", "Taxable", "CGST",
                           "SGST", "IGST", "Round off", "Total", "Payment", "Made by"}) +
         headers("Sale items", {"Date", "Bill no", "Item", "Size", "Color", "HSN", "Qty", "Rate", "Discount %", "GST %",
                                "Taxable", "GST", "Total"}) +
         headers("HSN summary", {"HSN", "GST %", "Qty", "Taxable", "CGST", "SGST", "IGST", "Total"}) +
         headers("Purchases", {"Date", "Supplier", "Bill no", "Taxable", "GST", "Total", "Paid", "Due", "Note"}) +
         headers("Expenses", {"Date", "Category", "Amount", "Paid by", "Note"}) +
         headers("General purchase", {"Date", "Item", "Vendor", "Amount", "GST", "Paid by", "Note"});
}

// The records mix complete and sparse entries on purpose-built edges: integer and floating
// quantities and rates, an HSN as text, as a number and absent, null and empty strings, missing
// keys. The amounts agree with each other. Ravi's two items give 950.48 + 95.00 = 1045.48 taxable
// and 47.52 + 4.75 = 52.27 tax, which is 26.14 + 26.13; with 0.25 round-off the bill is 1098.00.
Report fixture() {
  const List sales{
      Map{{"date", "2026-12-05"},
          {"customerName", "Ravi"},
          {"customerGstin", ""},
          {"paymentMode", "Cash"},
          {"interState", false},
          {"items", List{Map{{"name", "Kurta"}, {"size", "XL"}, {"color", "Blue"}, {"hsn", "6211"}, {"qty", 2},
                             {"price", 499}, {"discountPct", 0}, {"costPrice", 275}, {"gstRate", 5},
                             {"taxable", 950.48}, {"tax", 47.52}, {"total", 998.0}},
                         Map{{"name", "Dupatta"}, {"color", nullptr}, {"qty", 1.5}, {"price", 66.5},
                             {"discountPct", 10}, {"gstRate", 5.0}, {"taxable", 95.0}, {"tax", 4.75},
                             {"total", 99.75}}}},
          {"taxable", 1045.48},
          {"cgst", 26.14},
          {"sgst", 26.13},
          {"igst", 0.0},
          {"roundOff", 0.25},
          {"grandTotal", 1098.0},
          {"createdBy", "counter"},
          {"invoiceNo", "ZC7"}},
      Map{{"date", "2026-12-05"},
          {"customerName", "Meera"},
          {"customerPhone", "9825011111"},
          {"customerGstin", "27ABCDE1234F1Z5"},
          {"paymentMode", "UPI"},
          {"interState", true},
          {"items", List{Map{{"name", "Shawl"}, {"hsn", 6214}, {"qty", 1}, {"price", 100.4}, {"costPrice", 60.0},
                             {"gstRate", 12}, {"taxable", 100.4}, {"tax", 12.0}, {"total", 112.4}}}},
          {"taxable", 100.4},
          {"cgst", 0.0},
          {"sgst", 0.0},
          {"igst", 12.0},
          {"roundOff", -0.4},
          {"grandTotal", 112.0},
          {"createdBy", nullptr},
          {"invoiceNo", "ZC8"}},
  };
  const List purchases{Map{{"date", "2026-12-02"}, {"supplierName", "Surat Mills"}, {"billNo", "SM/9"},
                           {"taxable", 952.38}, {"tax", 47.62}, {"total", 1000}, {"paid", 400}, {"note", "first lot"}},
                       Map{{"date", "2026-12-03"}, {"total", 1000.0}, {"paid", 1000.004}}};
  const List expenses{Map{{"date", "2026-12-04"}, {"category", "Tea"}, {"amount", 40}, {"mode", "Cash"}}};
  // The date cannot be read as a day, so its cell is expected to stay empty while the amounts of
  // the record still count in the Summary.
  const List general{Map{{"date", "bad"}, {"item", "Hangers"}, {"vendor", "Market"}, {"amount", 354.0},
                         {"gst", 54.0}, {"mode", "UPI"}, {"note", ""}}};
  return Report(kFrom, kTo, sales, purchases, expenses, general);
}

}  // namespace

TEST(ReportWorkbook, AnEmptyPeriodHasTheSummaryAndSixSheetsOfHeadersOnly) {
  const std::string seen = readBack(Report(kFrom, kTo, {}, {}, {}, {}).excel(kSettings, kModified));
  std::string summary = "sheet 'Summary' freeze=A2\n" + header("A1", "ZARNIK Collection") +
                        header("B1", "01 Dec 2026 to 20 Dec 2026") + text("A2", "GSTIN") +
                        text("B2", "24ABCDE1234F1Z5") + text("A4", "Sale bills") + integer("B4", 0);
  // Row 3 stays blank after the GSTIN, the bill count in row 4 is an integer, and the fourteen
  // amounts fill rows 5 to 18. No payment mode or expense category lines appear, since there are
  // no records to group.
  int row = 5;
  for (const char* label : {"Total sale (incl. GST)", "Taxable value of sales", "CGST collected", "SGST collected",
                            "IGST collected", "GST paid on purchases (input)", "Approx. GST payable (output - input)",
                            "Purchase", "Due to suppliers", "Expense", "General purchase", "Cost of goods sold",
                            "Gross profit (estimate)", "Net profit after expenses (estimate)"}) {
    summary += text("A" + std::to_string(row), label) + real("B" + std::to_string(row), "0.0");
    ++row;
  }
  EXPECT_EQ(seen, summary + emptySheets());
}

TEST(ReportWorkbook, AnEmptyShopNameLeavesA1EmptyAndNoGstinLeavesItsRowOut) {
  const std::string seen = readBack(Report(kFrom, kTo, {}, {}, {}, {}).excel(Map{}, kModified));
  // Compares the text before row 5 and leaves the rest to the test above. Without a GSTIN the rows
  // move up by one: "Sale bills" stands in row 3 instead of 4, and row 2 is the blank one.
  EXPECT_EQ(seen.substr(0, seen.find("cell A5")),
            "sheet 'Summary' freeze=A2\n" + header("B1", "01 Dec 2026 to 20 Dec 2026") + text("A3", "Sale bills") +
                integer("B3", 0) + text("A4", "Total sale (incl. GST)") + real("B4", "0.0"));
}

TEST(ReportWorkbook, EverySheetHoldsItsRecordsWithNumberTypesAndStyles) {
  const std::string seen = readBack(fixture().excel(kSettings, kModified));
  // Worked from the fixture: GST paid is 47.62 from purchases plus 54.00 from the general
  // purchase, 101.62, and GST payable is 26.14 + 26.13 + 12.00 - 101.62 = -37.35. Cost is 2 x 275
  // + 60 = 610, the Dupatta without a cost price adding nothing. Gross profit is 1145.88 - 610 =
  // 535.88, and net profit takes off 40 and 354 to reach 141.88. Two payment modes and one
  // category add three rows, so the list ends at row 21, not 18.
  const std::string summary =
      "sheet 'Summary' freeze=A2\n" + header("A1", "ZARNIK Collection") + header("B1", "01 Dec 2026 to 20 Dec 2026") +
      text("A2", "GSTIN") + text("B2", "24ABCDE1234F1Z5") + text("A4", "Sale bills") + integer("B4", 2) +
      text("A5", "Total sale (incl. GST)") + real("B5", "1210.0") + text("A6", "   Cash") + real("B6", "1098.0") +
      text("A7", "   UPI") + real("B7", "112.0") + text("A8", "Taxable value of sales") + real("B8", "1145.88") +
      text("A9", "CGST collected") + real("B9", "26.14") + text("A10", "SGST collected") + real("B10", "26.13") +
      text("A11", "IGST collected") + real("B11", "12.0") + text("A12", "GST paid on purchases (input)") +
      real("B12", "101.62") + text("A13", "Approx. GST payable (output - input)") + real("B13", "-37.35") +
      text("A14", "Purchase") + real("B14", "2000.0") + text("A15", "Due to suppliers") + real("B15", "600.0") +
      text("A16", "Expense") + real("B16", "40.0") + text("A17", "   Tea") + real("B17", "40.0") +
      text("A18", "General purchase") + real("B18", "354.0") + text("A19", "Cost of goods sold") +
      real("B19", "610.0") + text("A20", "Gross profit (estimate)") + real("B20", "535.88") +
      text("A21", "Net profit after expenses (estimate)") + real("B21", "141.88");
  std::string sales = "sheet 'Sales' freeze=A2\n";
  char column = 'A';
  for (const char* name : kSalesHeaders) sales += header(std::string(1, column++) + "1", name);
  // D2 and E2 are absent: Ravi has no phone key and an empty GSTIN, and both give an empty cell.
  sales += text("A2", "05-12-2026") + text("B2", "ZC7") + text("C2", "Ravi") + text("F2", "Intra-state") +
           real("G2", "1045.48") + real("H2", "26.14") + real("I2", "26.13") + real("J2", "0.0") +
           real("K2", "0.25") + real("L2", "1098.0") + text("M2", "Cash") + text("N2", "counter");
  // The null createdBy leaves N3 out, so the line ends with the payment in M3.
  sales += text("A3", "05-12-2026") + text("B3", "ZC8") + text("C3", "Meera") + text("D3", "9825011111") +
           text("E3", "27ABCDE1234F1Z5") + text("F3", "Inter-state") + real("G3", "100.4") + real("H3", "0.0") +
           real("I3", "0.0") + real("J3", "12.0") + real("K3", "-0.4") + real("L3", "112.0") + text("M3", "UPI");
  // The total row follows the last bill directly, in the plain style. Round-off is summed with its
  // sign: 0.25 - 0.40 = -0.15.
  sales += text("A4", "Total") + real("G4", "1145.88") + real("H4", "26.14") + real("I4", "26.13") +
           real("J4", "12.0") + real("K4", "-0.15") + real("L4", "1210.0");
  std::string items = headers("Sale items", {"Date", "Bill no", "Item", "Size", "Color", "HSN", "Qty", "Rate",
                                             "Discount %", "GST %", "Taxable", "GST", "Total"});
  // Quantity, discount and GST rate keep the number type of the record, so 2 is an integer cell.
  // Rate and amounts are floating even when given as integers: price 499 is read back as 499.0.
  items += text("A2", "05-12-2026") + text("B2", "ZC7") + text("C2", "Kurta") + text("D2", "XL") + text("E2", "Blue") +
           text("F2", "6211") + integer("G2", 2) + real("H2", "499.0") + integer("I2", 0) + integer("J2", 5) +
           real("K2", "950.48") + real("L2", "47.52") + real("M2", "998.0");
  // Here the same columns turn floating, with quantity 1.5 and rate 5.0. Size and HSN are missing
  // and the colour is null, so D3, E3 and F3 are absent.
  items += text("A3", "05-12-2026") + text("B3", "ZC7") + text("C3", "Dupatta") + real("G3", "1.5") +
           real("H3", "66.5") + integer("I3", 10) + real("J3", "5.0") + real("K3", "95.0") + real("L3", "4.75") +
           real("M3", "99.75");
  // The numeric HSN 6214 is written as text, and the missing discount becomes the integer 0.
  items += text("A4", "05-12-2026") + text("B4", "ZC8") + text("C4", "Shawl") + text("F4", "6214") +
           integer("G4", 1) + real("H4", "100.4") + integer("I4", 0) + integer("J4", 12) + real("K4", "100.4") +
           real("L4", "12.0") + real("M4", "112.4");
  std::string hsn = headers("HSN summary", {"HSN", "GST %", "Qty", "Taxable", "CGST", "SGST", "IGST", "Total"});
  // The Dupatta has no HSN, so A2 is absent and its group sorts first. Its rate 5.0 is written
  // here as the integer 5, unlike in the items sheet. The tax of 4.75 does not halve into whole
  // paise: CGST gets 2.38 and SGST the remaining 2.37, so the two still add up to 4.75.
  hsn += integer("B2", 5) + real("C2", "1.5") + real("D2", "95.0") + real("E2", "2.38") + real("F2", "2.37") +
         real("G2", "0.0") + real("H2", "99.75");
  // By HSN and rate text: "5" < "62115" < "621412".
  hsn += text("A3", "6211") + integer("B3", 5) + integer("C3", 2) + real("D3", "950.48") + real("E3", "23.76") +
         real("F3", "23.76") + real("G3", "0.0") + real("H3", "998.0");
  // An inter-state bill puts the whole tax in IGST and leaves CGST and SGST at zero.
  hsn += text("A4", "6214") + integer("B4", 12) + integer("C4", 1) + real("D4", "100.4") + real("E4", "0.0") +
         real("F4", "0.0") + real("G4", "12.0") + real("H4", "112.4");
  std::string purchases =
      headers("Purchases", {"Date", "Supplier", "Bill no", "Taxable", "GST", "Total", "Paid", "Due", "Note"});
  purchases += text("A2", "02-12-2026") + text("B2", "Surat Mills") + text("C2", "SM/9") + real("D2", "952.38") +
               real("E2", "47.62") + real("F2", "1000.0") + real("G2", "400.0") + real("H2", "600.0") +
               text("I2", "first lot");
  // Missing taxable and tax are written as 0.0, whereas missing texts leave their cells empty. The
  // paid 1000.004 is rounded to 1000.0.
  purchases += text("A3", "03-12-2026") + real("D3", "0.0") + real("E3", "0.0") + real("F3", "1000.0") +
               real("G3", "1000.0") + real("H3", "0.0");
  const std::string expenses = headers("Expenses", {"Date", "Category", "Amount", "Paid by", "Note"}) +
                               text("A2", "04-12-2026") + text("B2", "Tea") + real("C2", "40.0") + text("D2", "Cash");
  const std::string general = headers("General purchase", {"Date", "Item", "Vendor", "Amount", "GST", "Paid by", "Note"}) +
                              text("B2", "Hangers") + text("C2", "Market") + real("D2", "354.0") + real("E2", "54.0") +
                              text("F2", "UPI");
  EXPECT_EQ(seen, summary + sales + items + hsn + purchases + expenses + general);
  // No amount that rounds to zero is written with a minus sign.
  EXPECT_EQ(seen.find("-0.0 "), std::string::npos);
}

// A month of bills is a few hundred rows: enough sums of rounded amounts for
// a total that drifted from the summary to show.
TEST(ReportWorkbook, AMonthOfBillsTotalsToTheSummary) {
  const Report month = generatedDays(QDate(2026, 1, 1), QDate(2026, 1, 31));
  const QByteArray bytes = month.excel(kSettings, kModified);
  EXPECT_EQ(bytes, month.excel(kSettings, kModified));  // equal input and time, equal bytes
  const std::string seen = readBack(bytes);
  // Row 1 holds the headers and the bills start in row 2, so n bills end in row n + 1 and the
  // total is in row n + 2. For the fixture's two bills that is row 4.
  const std::string lastRow = std::to_string(month.bills() + 2);
  char total[64];
  std::snprintf(total, sizeof total, "cell L%s float ", lastRow.c_str());
  // The first match is the one in Sales: the Summary before it uses columns A and B, and the items
  // sheet, which also has a column L, comes later.
  const std::size_t at = seen.find(total);
  ASSERT_NE(at, std::string::npos);
  // stod stops at the space after the number. The report's sum is rounded to paise before the
  // exact comparison, because the cell holds a rounded value.
  EXPECT_EQ(std::stod(seen.substr(at + std::strlen(total))), std::round(month.sale() * 100) / 100);
  EXPECT_NE(seen.find(text("A" + lastRow, "Total")), std::string::npos);
}
