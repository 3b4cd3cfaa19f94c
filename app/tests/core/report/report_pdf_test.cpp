/*
 * Prints reports made from hand-written records and checks the text that comes back out of the
 * PDF. Records go into a Report, its pdf() call gets the settings and a fixed time, and pageLines
 * turns a page into lines with single blanks that can be compared whole. The joined text serves
 * for order, counts and things that must be absent. Sections are expected only when they have
 * records, and the last test takes a generated year to see headings and footings repeat. One test
 * replaces the shared clock and has to put it back.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "core/print/pdfs/flow.h"
#include "core/report/report.h"
#include "support/pdf_tools.h"
#include "support/report_year.h"

using korvan::List;
using korvan::Map;
using korvan::Value;

namespace {

const QDate kFrom(2026, 12, 1);
const QDate kTo(2026, 12, 20);
// Fixed so that the footing is known in advance: 17:05 prints as "05:05 PM".
const QDateTime kMadeOn(QDate(2026, 12, 21), QTime(17, 5));

const Value kSettings = Map{{"shopName", "ZARNIK Collection"}, {"gstin", "24ABCDE1234F1Z5"}};

// Lists left out are empty, so a test names only the records its section needs.
Report report(List sales, List purchases = {}, List expenses = {}, List general = {}) {
  return Report(kFrom, kTo, std::move(sales), std::move(purchases), std::move(expenses), std::move(general));
}

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Moves on by one character after each match, so overlapping matches count too: "aa" is found
// twice in "aaa".
std::size_t count(const std::string& text, const std::string& part) {
  std::size_t found = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++found;
  return found;
}

// Lines of a page as pdftotext -layout lays them out, blanks squeezed.
std::vector<std::string> pageLines(const QByteArray& pdf, int page) {
  std::vector<std::string> lines;
  for (std::string line : pdftools::lines(pdftools::text(pdf, page))) {
    // Column gaps vary with the widths of the cells. Dropping each blank that follows another
    // turns "Sale bills     0" into "Sale bills 0", which a test can write down.
    line.erase(std::unique(line.begin(), line.end(), [](char a, char b) { return a == ' ' && b == ' '; }), line.end());
    lines.push_back(line);
  }
  return lines;
}

// Compares whole lines, so a longer line that merely contains the wanted text does not pass.
bool hasLine(const std::vector<std::string>& lines, const std::string& wanted) {
  return std::find(lines.begin(), lines.end(), wanted) != lines.end();
}

// Ends each line with a line break, the last one too. Searches such as " 0.00\n" rely on that to
// match only at the end of a line.
std::string joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

// Usable only from void functions because of the ASSERT inside. When the page count is wrong it
// leaves this helper, but the calling test goes on.
void expectValidA4(const QByteArray& pdf, std::size_t pages) {
  EXPECT_TRUE(pdf.startsWith("%PDF-"));
  const std::string check = pdftools::qpdfCheck(pdf);
  EXPECT_TRUE(contains(check, "No syntax or stream encoding errors found")) << check;
  const auto sizes = pdftools::pageSizes(pdf);
  ASSERT_EQ(sizes.size(), pages);
  for (const auto& size : sizes) {
    EXPECT_NEAR(size.width, 595.28, 0.01);
    EXPECT_NEAR(size.height, 841.89, 0.01);
  }
}

// One bill with a single line that carries the whole amount, so bill and HSN figures agree. Any
// IGST above 0 makes it an inter-state bill. The customer is a Value so that null can be passed as
// well as text.
Value sale(std::string invoiceNo, Value customer, double taxable, double cgst, double sgst, double igst,
           std::string mode = "Cash") {
  return Map{{"date", "2026-12-05"},     {"invoiceNo", invoiceNo}, {"customerName", customer},
             {"interState", igst > 0},   {"taxable", taxable},     {"cgst", cgst},
             {"sgst", sgst},             {"igst", igst},           {"grandTotal", taxable + cgst + sgst + igst},
             {"paymentMode", mode},
             {"items", List{Map{{"name", "Kurta"}, {"hsn", "6211"}, {"qty", 2}, {"gstRate", 5},
                                {"taxable", taxable}, {"tax", cgst + sgst + igst},
                                {"total", taxable + cgst + sgst + igst}}}}};
}

}  // namespace

// A section title stays on the page of its table's heading row through this.
TEST(ReportPdfLayout, EnsureRoomStartsANewPageOnlyWhenTheRoomIsShort) {
  pdfs::layout::Document doc;
  pdfs::layout::Flow flow(doc, pdfs::layout::kA4Width, pdfs::layout::kA4Height, 28);
  // More than a page can hold. Breaking here would leave the first page blank and still not make
  // enough room.
  flow.ensureRoom(10000);  // a fresh page stays
  EXPECT_EQ(doc.pageCount(), 1u);
  flow.add(pdfs::layout::space(100));
  const double left = flow.remaining();
  // A block exactly as high as the space left still fits; one point more starts the next page.
  flow.ensureRoom(left);
  EXPECT_EQ(doc.pageCount(), 1u);
  flow.ensureRoom(left + 1);
  EXPECT_EQ(doc.pageCount(), 2u);
  // The whole height between the two margins of 28: 841.89 - 56 = 785.89.
  EXPECT_DOUBLE_EQ(flow.remaining(), pdfs::layout::kA4Height - 56);
}

TEST(ReportPdf, AnEmptyPeriodIsOnePageWithHeadingSummaryAndFooting) {
  const QByteArray pdf = report({}).pdf(kSettings, kMadeOn);
  expectValidA4(pdf, 1);
  const auto lines = pageLines(pdf, 1);
  const std::string all = joined(lines);
  EXPECT_TRUE(contains(all, "ZARNIK Collection")) << all;
  EXPECT_TRUE(contains(all, "REPORT")) << all;
  EXPECT_TRUE(contains(all, "GSTIN: 24ABCDE1234F1Z5")) << all;
  EXPECT_TRUE(contains(all, "01 Dec 2026 to 20 Dec 2026")) << all;
  EXPECT_TRUE(hasLine(lines, "Summary")) << all;
  EXPECT_TRUE(hasLine(lines, "Head Amount (Rs)")) << all;
  EXPECT_TRUE(hasLine(lines, "Sale bills 0")) << all;
  EXPECT_TRUE(hasLine(lines, "Net profit after expenses (estimate) 0.00")) << all;
  // The summary has fifteen fixed rows. The bill count prints as a bare 0, which leaves fourteen
  // amounts.
  EXPECT_EQ(count(all, " 0.00\n"), 14u) << all;
  EXPECT_TRUE(hasLine(lines, "Made on 21 Dec 2026, 05:05 PM Page 1 of 1")) << all;
  // The search minds upper and lower case, so the summary's "GST paid on purchases (input)" does
  // not count as the "Purchases" section.
  for (const char* absent : {"Sales register", "HSN summary", "Purchases", "Expenses and general purchase"}) {
    EXPECT_FALSE(contains(all, absent)) << absent;
  }
  EXPECT_EQ(pdftools::title(pdf), "ZARNIK_Report_01Dec26_20Dec26");
}

TEST(ReportPdf, MadeOnComesFromTheClock) {
  // The clock is shared by the whole program. It is reset as soon as the text is made, before the
  // check, so later tests do not see 2027. Seven minutes past midnight must read 12:07 AM, not
  // 00:07.
  Clock::set([] { return QDateTime(QDate(2027, 1, 2), QTime(0, 7)); });
  const std::string text = pdftools::text(report({}).pdf(kSettings));
  Clock::set({});
  EXPECT_TRUE(contains(text, "Made on 02 Jan 2027, 12:07 AM")) << text;
}

TEST(ReportPdf, AnEmptyGstinLeavesItsLineOut) {
  const QByteArray pdf = report({}).pdf(Map{{"shopName", "ZARNIK Collection"}, {"gstin", ""}}, kMadeOn);
  EXPECT_FALSE(contains(pdftools::text(pdf), "GSTIN")) << pdftools::text(pdf);
  // A setting that is missing is treated like an empty one, and the report still prints its
  // heading.
  const QByteArray noSettings = report({}).pdf(Map{}, kMadeOn);
  EXPECT_FALSE(contains(pdftools::text(noSettings), "GSTIN"));
  EXPECT_TRUE(contains(pdftools::text(noSettings), "REPORT"));
}

TEST(ReportPdf, SalesRegisterAndHsnSummaryWithIndianAmounts) {
  // The first bill has an empty customer and the second a null one; both must show "Cash" in the
  // customer column. In the first row the closing "Cash" is the payment mode. Its total is
  // 1234567.50 + 2 * 30864.19 = 1296295.88.
  const List sales{sale("ZC1", "", 1234567.5, 30864.19, 30864.19, 0), sale("ZC2", nullptr, 100, 0, 0, 5, "UPI"),
                   sale("ZC3", "Ravi Patel", 200, 5, 5, 0, "Card")};
  // A negative payment, to see that a real minus sign is printed while "-0.00" never is.
  List purchases{Map{{"date", "2026-12-02"}, {"supplierName", "Surat Mills"}, {"billNo", "SM/9"}, {"taxable", 1000.0},
                     {"tax", 50.0}, {"total", 1050.0}, {"paid", -250}}};
  const QByteArray pdf = report(sales, purchases).pdf(kSettings, kMadeOn);
  expectValidA4(pdf, 1);
  const auto lines = pageLines(pdf, 1);
  const std::string all = joined(lines);
  EXPECT_TRUE(hasLine(lines, "Sales register (3 bills)")) << all;
  EXPECT_TRUE(hasLine(lines, "Date Bill no Customer Taxable CGST SGST IGST Total Payment")) << all;
  EXPECT_TRUE(hasLine(lines, "05-12-2026 ZC1 Cash 12,34,567.50 30,864.19 30,864.19 0.00 12,96,295.88 Cash")) << all;
  EXPECT_TRUE(hasLine(lines, "05-12-2026 ZC2 Cash 100.00 0.00 0.00 5.00 105.00 UPI")) << all;
  EXPECT_TRUE(hasLine(lines, "05-12-2026 ZC3 Ravi Patel 200.00 5.00 5.00 0.00 210.00 Card")) << all;
  // Taxable is 1234567.50 + 100 + 200 = 1234867.50, and the totals add up as 1296295.88 + 105 +
  // 210 = 1296610.88.
  EXPECT_TRUE(hasLine(lines, "Total 12,34,867.50 30,869.19 30,869.19 5.00 12,96,610.88")) << all;
  EXPECT_TRUE(hasLine(lines, "HSN GST % Qty Taxable CGST SGST IGST Total")) << all;
  // The three bills share HSN 6211 and rate 5, so they merge into one row with quantity 3 * 2 = 6
  // and the same amounts as the register's total.
  EXPECT_TRUE(hasLine(lines, "6211 5 6 12,34,867.50 30,869.19 30,869.19 5.00 12,96,610.88")) << all;
  EXPECT_TRUE(hasLine(lines, "Date Supplier Bill no Taxable GST Total Paid")) << all;
  EXPECT_TRUE(hasLine(lines, "02-12-2026 Surat Mills SM/9 1,000.00 50.00 1,050.00 -250.00")) << all;
  EXPECT_TRUE(hasLine(lines, "Cash 12,96,295.88")) << all;
  // The mode rows of the summary keep their three leading blanks.
  const std::string drawn = pdftools::uncompressed(pdf);
  EXPECT_TRUE(contains(drawn, "(   Cash) Tj")) << "mode row not indented";
  EXPECT_TRUE(contains(drawn, "(   UPI) Tj"));
  // Section order: summary, register, HSN, purchases.
  EXPECT_LT(all.find("Summary"), all.find("Sales register"));
  EXPECT_LT(all.find("Sales register"), all.find("HSN summary"));
  EXPECT_LT(all.find("HSN summary"), all.find("Purchases"));
  EXPECT_FALSE(contains(all, "-0.00")) << all;
}

TEST(ReportPdf, PurchasesOnlyFollowTheSummaryAndGeneralPurchasesAloneStillGetTheirSection) {
  // An unreadable date prints as nothing and a text amount as zero. With no supplier or bill
  // number either, the row comes down to its four amounts.
  const List purchases{Map{{"date", "not a day"}, {"total", "abc"}}};
  const std::string purchasesOnly = pdftools::text(report({}, purchases).pdf(kSettings, kMadeOn));
  EXPECT_FALSE(contains(purchasesOnly, "Sales register"));
  EXPECT_FALSE(contains(purchasesOnly, "HSN summary"));
  EXPECT_LT(purchasesOnly.find("Summary"), purchasesOnly.find("Purchases"));
  const auto purchaseLines = pageLines(report({}, purchases).pdf(kSettings, kMadeOn), 1);
  EXPECT_TRUE(hasLine(purchaseLines, "0.00 0.00 0.00 0.00")) << joined(purchaseLines);

  const List general{Map{{"date", "2026-12-07"}, {"item", "Hangers"}, {"vendor", "Market"}, {"amount", 354.0}}};
  const QByteArray pdf = report({}, {}, {}, general).pdf(kSettings, kMadeOn);
  const auto lines = pageLines(pdf, 1);
  EXPECT_TRUE(hasLine(lines, "Expenses and general purchase")) << joined(lines);
  EXPECT_TRUE(hasLine(lines, "Date What Note Amount")) << joined(lines);
  // General purchases share the table with expenses: the item is marked "(general)" and the vendor
  // stands in the Note column.
  EXPECT_TRUE(hasLine(lines, "07-12-2026 Hangers (general) Market 354.00")) << joined(lines);
  EXPECT_FALSE(contains(joined(lines), "Purchases"));

  // Rounds to zero from below, the case that would print as "-0.00" if the sign were kept.
  const List expenses{Map{{"date", "2026-12-03"}, {"category", "Tea"}, {"note", "staff"}, {"amount", -0.001}}};
  const auto both = pageLines(report({}, {}, expenses, general).pdf(kSettings, kMadeOn), 1);
  const std::string text = joined(both);
  EXPECT_TRUE(hasLine(both, "03-12-2026 Tea staff 0.00")) << text;
  EXPECT_LT(text.find("Tea staff"), text.find("Hangers (general)"));
  EXPECT_FALSE(contains(text, "-0.00")) << text;
}

TEST(ReportPdf, AYearRunsOverManyPagesWithHeadingFootingAndTableHeadingsRepeated) {
  const Report year = generatedYear();
  const QByteArray pdf = year.pdf(kSettings, kMadeOn);
  const std::size_t pages = pdftools::pageSizes(pdf).size();
  ASSERT_GT(pages, 20u);
  expectValidA4(pdf, pages);
  const std::string registerHeading = "Date Bill no Customer Taxable CGST SGST IGST Total Payment";
  std::size_t pagesWithRegisterHeading = 0;
  for (std::size_t page = 1; page <= pages; ++page) {
    const auto lines = pageLines(pdf, static_cast<int>(page));
    const std::string all = joined(lines);
    EXPECT_TRUE(contains(all, "ZARNIK Collection")) << "page " << page;
    EXPECT_TRUE(contains(all, "01 Jan 2026 to 31 Dec 2026")) << "page " << page;
    EXPECT_TRUE(hasLine(lines, "Made on 21 Dec 2026, 05:05 PM Page " + std::to_string(page) + " of " +
                                   std::to_string(pages)))
        << all;
    // Counts pages and not headings, so a page adds one at most.
    if (hasLine(lines, registerHeading)) ++pagesWithRegisterHeading;
  }
  // Register rows run about 50 to a page: its heading row opens every one of its pages.
  EXPECT_GE(pagesWithRegisterHeading, static_cast<std::size_t>(year.bills() / 60));
  const std::string all = pdftools::text(pdf);
  // Table headings repeat on each page, but a section's title is printed once.
  EXPECT_EQ(count(all, "Sales register ("), 1u);
  EXPECT_EQ(count(all, "HSN summary"), 1u);
  EXPECT_FALSE(contains(all, "-0.00"));
}
