/*
 * Builds sales from plain bill lines, turns them into invoice PDFs and checks what a reader gets
 * back from the bytes. makeSale() runs the real GST arithmetic, so the printed amounts are checked
 * along with the layout. The sale and the shop settings reach buildInvoicePdf() separately, and
 * the settings' bill format picks the A4 sheet or the paper roll. The checks work on extracted
 * text, page sizes and image counts, and on the uncompressed page content where exact blanks
 * matter.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>

#include "core/tax/gst.h"
#include "core/print/pdfs.h"
#include "core/print/pdfs/format.h"
#include "korvan/errors.h"
#include "support/pdf_tools.h"

namespace pdfs {
namespace {

using korvan::List;
using korvan::Map;
using korvan::Value;

// A bill line as entered at the counter, before the GST arithmetic.
struct BillLine {
  std::string name, size, color, hsn;
  double qty, price, discountPct;
  // Left at -1, the rate is whatever calcLine() settles on: among the standard lines, 1050 and 999
  // come out at 5 % and 2626 at 18 %. The HSN code is not passed to it and so plays no part.
  double productGst = -1;
};

Value shopSettings(std::string_view billFormat) {
  return Map{{"shopName", "ZARNIK Collection"},
             {"legalName", "Asha Traders"},
             {"address", "12 Station Road, Surat"},
             {"phone", "98250 11111"},
             {"gstin", "24ABCDE1234F1Z5"},
             {"state", "Gujarat - 24"},
             {"billFormat", billFormat},
             {"billFooter", "Thank you! Visit again."},
             {"pricesIncludeGst", true}};
}

// A sale as the new-bill screen saves it: each line worked out by calcLine,
// the totals by calcBill.
Value makeSale(const std::vector<BillLine>& billLines, bool interState, std::string_view customer = "Ravi Patel") {
  // The format given here does not tie the sale to A4: the same sale is later printed with other
  // settings. What carries over is the arithmetic, such as prices that already include GST.
  const Value settings = shopSettings("a4");
  List items;
  // The full calcLine() results are kept apart for calcBill(), since the items of the sale receive
  // just four of their fields.
  List sums;
  for (const BillLine& entered : billLines) {
    const Value line = gst::calcLine(settings, {entered.discountPct, entered.price, entered.productGst, entered.qty});
    Map item{{"name", entered.name}, {"size", entered.size}, {"color", entered.color}, {"hsn", entered.hsn},
             {"qty", entered.qty == static_cast<int>(entered.qty) ? Value(static_cast<int>(entered.qty)) : Value(entered.qty)},
             {"price", entered.price}};
    // An undiscounted item has no "discountPct" at all, so the "0" in the Disc% column also shows
    // that a missing discount is read as zero.
    if (entered.discountPct > 0) item.set("discountPct", entered.discountPct);
    for (const char* key : {"taxable", "gstRate", "total", "tax"}) item.set(key, line[key]);
    items.push_back(item);
    sums.push_back(line);
  }
  Value sale = Map{{"invoiceNo", "INV-42"},
                   {"createdAt", "2025-01-05T14:07:31.250"},
                   {"customerName", customer},
                   {"customerPhone", customer.empty() ? "" : "99099 12345"},
                   {"customerGstin", ""},
                   {"paymentMode", "UPI"},
                   {"interState", interState},
                   {"items", items}};
  const Value bill = gst::calcBill(sums, interState);
  // The bill's fields land at the top level of the sale, next to the invoice number. Tests that
  // spoil or replace "grandTotal" and "byRate" overwrite them there.
  for (const auto& entry : bill.asMap()) sale.set(entry.name(), entry.value);
  return sale;
}

// Lines whose totals are 7723: taxable 7079.71, tax 643.29 (5 % and 18 %).
std::vector<BillLine> standardLines() {
  // Prices include GST: 2 x 1050 = 2100, 3 x 999 = 2997 and 1 x 2626 add up to 7723. Taking the
  // tax out gives 2100 / 1.05 = 2000.00, 2997 / 1.05 = 2854.29 and 2626 / 1.18 = 2225.42.
  return {{"Kurta", "XL", "Blue", "6109", 2, 1050, 0},
          {"Cotton Shirt", "M", "", "6205", 3, 999, 0},
          {"Silk Saree", "", "", "5007", 1, 2626, 0}};
}

QByteArray pngLogo() {
  QImage image(120, 40, QImage::Format_RGB32);
  // A new QImage holds undefined pixels, so it is filled before it is saved.
  image.fill(QColor(31, 77, 46));
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

// Positions of the texts in the order given; fails when one is missing or
// comes before the one listed ahead of it.
void expectInOrder(const std::string& text, const std::vector<std::string>& expected) {
  // Each call starts again at the top of the text, which lets one test check several overlapping
  // sequences with separate calls.
  std::size_t from = 0;
  for (const std::string& fragment : expected) {
    const std::size_t at = text.find(fragment, from);
    // ASSERT_NE leaves this helper only, and the calling test goes on with its next check.
    ASSERT_NE(at, std::string::npos) << "missing or out of order: \"" << fragment << "\" in\n" << text;
    // Moving past the match makes a repeated fragment need its own occurrence: "200.29", "200.29"
    // must be found twice.
    from = at + fragment.size();
  }
}

bool contains(const std::string& text, const std::string& fragment) { return text.find(fragment) != std::string::npos; }

TEST(Formats, RsFmtDateAndPlainNumbers) {
  EXPECT_EQ(rs(1234.5), "Rs. 1234.50");
  EXPECT_EQ(rs(-0.01), "Rs. -0.01");
  // An amount that rounds to zero loses its minus sign, while -0.01, the smallest amount that
  // shows, keeps it.
  EXPECT_EQ(rs(-0.001), "Rs. 0.00");
  EXPECT_EQ(rs(7723), "Rs. 7723.00");
  EXPECT_EQ(fmtDate("2025-01-05T14:07:31.250"), "05-01-2025 14:07");
  EXPECT_EQ(fmtDate("2025-12-31T23:59:00"), "31-12-2025 23:59");
  // The clock time is printed as written: the +05:30 offset does not shift it, and seconds are
  // dropped, not rounded.
  EXPECT_EQ(fmtDate("2025-01-05T09:05:00+05:30"), "05-01-2025 09:05");
  // Text that is no date comes back unchanged, so a bad value shows on the invoice instead of
  // stopping it.
  EXPECT_EQ(fmtDate("yesterday"), "yesterday");
  EXPECT_EQ(fmtDate(""), "");
  EXPECT_EQ(plainNumber(2), "2");
  EXPECT_EQ(plainNumber(2.0), "2");
  EXPECT_EQ(plainNumber(1.5), "1.5");
  EXPECT_EQ(plainNumber(0.1), "0.1");
  EXPECT_EQ(plainNumber(-3.0), "-3");
  // A string is refused even when it reads as a number. The tests of badly shaped sales rely on
  // the same strictness.
  EXPECT_THROW(plainNumber("2"), korvan::Error);
}

TEST(InvoicePdf, A4IntraStateShowsEveryPartInOrder) {
  const Value sale = makeSale(standardLines(), false);
  const QByteArray pdf = buildInvoicePdf(sale, shopSettings("a4"), pngLogo());
  EXPECT_FALSE(pdftools::qpdfCheck(pdf).empty());
  EXPECT_EQ(pdftools::title(pdf), "INV-42");
  EXPECT_EQ(pdftools::imageCount(pdf), 1u);
  const auto sizes = pdftools::pageSizes(pdf);
  ASSERT_EQ(sizes.size(), 1u);
  // A4 in points: 210 mm x 72 / 25.4 = 595.28, and 297 mm likewise gives 841.89.
  EXPECT_NEAR(sizes[0].width, 595.28, 0.01);
  EXPECT_NEAR(sizes[0].height, 841.89, 0.01);

  const std::string text = pdftools::text(pdf);
  expectInOrder(text, {"ZARNIK Collection", "Legal name: Asha Traders", "12 Station Road, Surat", "Ph: 98250 11111",
                       "GSTIN: 24ABCDE1234F1Z5", "State: Gujarat - 24", "TAX INVOICE", "Bill To:",
                       "Invoice No: INV-42", "Ravi Patel", "Date: 05-01-2025 14:07", "Ph: 99099 12345",
                       "Payment: UPI", "Supply: Intra-state (CGST+SGST)", "#", "Item", "HSN", "Qty", "Rate", "Disc%",
                       "Taxable", "GST%", "Amount"});
  // One table row from left to right: 2100.00 with tax at 5 % leaves 2000.00 taxable, and the
  // discount prints as 0.
  expectInOrder(text, {"1", "Kurta (XL / Blue)", "6109", "2", "1050.00", "0", "2000.00", "5", "2100.00"});
  expectInOrder(text, {"2", "Cotton Shirt (M)", "6205", "3", "999.00", "0", "2854.29", "5", "2997.00"});
  expectInOrder(text, {"3", "Silk Saree", "5007", "1", "2626.00", "0", "2225.42", "18", "2626.00"});
  // The summary at the left and the totals at the right share lines, so each is read on its own.
  expectInOrder(text, {"Amount", "GST Summary", "GST%", "Taxable", "CGST", "SGST", "5%", "4854.29", "121.36",
                       "121.35", "18%", "2225.42", "200.29", "200.29",
                       "Seven Thousand Seven Hundred Twenty Three Rupees Only", "For ZARNIK Collection",
                       "Authorised Signatory"});
  // The tax of 643.29 does not halve evenly, so CGST takes 321.65 and SGST 321.64. With 7079.71
  // taxable the sum is exactly 7723.00, which leaves nothing to round off.
  expectInOrder(text, {"Amount", "Taxable Value", "Rs. 7079.71", "CGST", "Rs. 321.65", "SGST", "Rs. 321.64",
                       "Round Off", "Rs. 0.00", "Grand Total", "Rs. 7723.00", "Thank you! Visit again."});
  // Neither "CGST" nor "SGST" contains "IGST", so this finds a real IGST label if one is printed.
  EXPECT_FALSE(contains(text, "IGST"));
  EXPECT_FALSE(contains(text, "Cash Customer"));
}

TEST(InvoicePdf, SummaryRowGivesTheOddPaisaToCgst) {
  Value sale = makeSale(standardLines(), false);
  // Only the rate summary is replaced, with one row whose tax is an odd number of paise: 643.29 /
  // 2 = 321.645. The row must give 321.65 and 321.64, so that the halves add up to the tax again.
  sale.set("byRate", List{Map{{"rate", 5}, {"taxable", 12865.8}, {"tax", 643.29}}});
  const std::string text = pdftools::text(buildInvoicePdf(sale, shopSettings("a4"), QByteArray()));
  expectInOrder(text, {"GST Summary", "5%", "12865.80", "321.65", "321.64"});
}

TEST(InvoicePdf, A4InterStateShowsOnlyIgst) {
  // The empty customer name brings in "Cash Customer", and makeSale() then leaves the phone empty
  // too.
  const Value sale = makeSale(standardLines(), true, "");
  const QByteArray pdf = buildInvoicePdf(sale, shopSettings("a4"), QByteArray());
  const std::string text = pdftools::text(pdf);
  // Between states the tax of a rate is not split: 242.71 stands in one column where the
  // intra-state bill shows 121.36 and 121.35.
  expectInOrder(text, {"Cash Customer", "Supply: Inter-state (IGST)", "GST Summary", "GST%", "Taxable", "IGST",
                       "5%", "4854.29", "242.71", "18%", "2225.42", "400.58"});
  expectInOrder(text, {"Taxable Value", "Rs. 7079.71", "IGST", "Rs. 643.29", "Round Off", "Grand Total",
                       "Rs. 7723.00"});
  EXPECT_FALSE(contains(text, "CGST"));
  EXPECT_FALSE(contains(text, "SGST"));
  // The shop's own "Ph:" line is still printed, so the check includes the first digits of the
  // customer's number.
  EXPECT_FALSE(contains(text, "Ph: 99099"));
  EXPECT_EQ(pdftools::imageCount(pdf), 0u);
}

TEST(InvoicePdf, DiscountShowsInTheColumnAndOnTheRoll) {
  const Value sale = makeSale({{"Kurta", "L", "", "6109", 2, 999, 10}, {"Dupatta", "", "Red", "", 1, 350, 0}}, false);
  const std::string a4 = pdftools::text(buildInvoicePdf(sale, shopSettings("a4"), QByteArray()));
  // 2 x 999 less 10 % is 1798.20, and 1798.20 / 1.05 = 1712.57 is the taxable value. The Rate
  // column keeps the price before the discount.
  expectInOrder(a4, {"Kurta (L)", "6109", "2", "999.00", "10", "1712.57", "5", "1798.20"});
  expectInOrder(a4, {"Dupatta (Red)", "1", "350.00", "0", "333.33", "5", "350.00"});

  const QByteArray roll = buildInvoicePdf(sale, shopSettings("80mm"), QByteArray());
  const std::string raw = pdftools::uncompressed(roll);
  // Text extraction merges the two blanks before "GST", so the exact spacing is checked in the
  // page content. A line without a discount leaves the percentage out, where the A4 column prints
  // 0.
  EXPECT_TRUE(contains(raw, "(2 x 999.00 -10%  GST 5%) Tj"));
  EXPECT_TRUE(contains(raw, "(1 x 350.00  GST 5%) Tj"));
  expectInOrder(pdftools::text(roll), {"Kurta (L)", "2 x 999.00 -10% GST 5%", "1798.20", "Dupatta (Red)",
                                       "1 x 350.00 GST 5%", "350.00"});
}

TEST(InvoicePdf, LongBillFlowsOntoASecondPageWithTotalsAfterTheLastRow) {
  std::vector<BillLine> lines;
  // Prices run from 101 to 145, so the rows differ in amount as well as in name.
  for (int i = 1; i <= 45; ++i) lines.push_back({"Item number " + std::to_string(i), "M", "", "6109", 1, 100.0 + i, 0});
  const QByteArray pdf = buildInvoicePdf(makeSale(lines, false), shopSettings("a4"), pngLogo());
  EXPECT_FALSE(pdftools::qpdfCheck(pdf).empty());
  ASSERT_EQ(pdftools::pageSizes(pdf).size(), 2u);
  const std::string first = pdftools::text(pdf, 1);
  const std::string second = pdftools::text(pdf, 2);
  EXPECT_TRUE(contains(first, "Item number 1 (M)"));
  EXPECT_FALSE(contains(first, "Grand Total"));
  EXPECT_FALSE(contains(first, "Authorised Signatory"));
  // The second page repeats the table heading, ends the rows, then the totals and the footer.
  expectInOrder(second, {"#", "Item", "HSN", "Qty", "Rate", "Disc%", "Taxable", "GST%", "Amount", "Item number 45 (M)",
                         "GST Summary", "Grand Total", "Authorised Signatory"});
  std::size_t rows = 0;
  for (int i = 1; i <= 45; ++i) {
    // The " (M)" ends the number: without it, "Item number 1" would also be found in "Item number
    // 10".
    const std::string name = "Item number " + std::to_string(i) + " (M)";
    // Both pages are counted, so a row repeated across the page break adds two.
    rows += (contains(first, name) ? 1 : 0) + (contains(second, name) ? 1 : 0);
  }
  EXPECT_EQ(rows, 45u);  // every row printed once
}

TEST(InvoicePdf, RollWidthFollowsTheBillFormat) {
  struct Case {
    const char* format;
    double width;
  };
  const Value sale = makeSale(standardLines(), false);
  // Widths are millimetres in points: 58 x 72 / 25.4 = 164.41 and 80 x 72 / 25.4 = 226.77. An
  // empty or unknown format falls back to the 80 mm roll.
  for (const Case& c : {Case{"58mm", 164.41}, Case{"80mm", 226.77}, Case{"", 226.77}, Case{"roll", 226.77}}) {
    const QByteArray pdf = buildInvoicePdf(sale, shopSettings(c.format), pngLogo());
    EXPECT_FALSE(pdftools::qpdfCheck(pdf).empty()) << c.format;
    const auto sizes = pdftools::pageSizes(pdf);
    ASSERT_EQ(sizes.size(), 1u);
    EXPECT_NEAR(sizes[0].width, c.width, 0.01) << c.format;
  }
  const QByteArray pdf = buildInvoicePdf(sale, shopSettings("58mm"), pngLogo());
  // The list skips the Cotton Shirt, which is allowed: fragments need the right order but not to
  // be neighbours.
  expectInOrder(pdftools::text(pdf),
                {"ZARNIK Collection", "Legal name: Asha Traders", "GSTIN: 24ABCDE1234F1Z5", "TAX INVOICE",
                 "No: INV-42", "05-01-2025 14:07", "Customer: Ravi Patel", "Ph: 99099 12345", "Kurta (XL / Blue)",
                 "2 x 1050.00 GST 5%", "2100.00", "Silk Saree", "1 x 2626.00 GST 18%", "2626.00", "Taxable",
                 "Rs. 7079.71", "CGST", "Rs. 321.65", "SGST", "Rs. 321.64", "Round Off", "Rs. 0.00", "TOTAL",
                 "Rs. 7723.00", "Payment: UPI", "Thank you! Visit again."});
  // Three blanks part the number from the date, which only the raw page content can show.
  EXPECT_TRUE(contains(pdftools::uncompressed(pdf), "(No: INV-42   05-01-2025 14:07) Tj"));
}

TEST(InvoicePdf, RollPageGrowsWithTheLinesAndLeavesOutEmptyCustomerLines) {
  std::vector<BillLine> many;
  for (int i = 0; i < 20; ++i) many.push_back({"Kurta", "", "", "", 1, 500, 0});
  // Both bills are inter-state, without customer or logo, so the parts around the items take the
  // same height. The difference comes from the 20 - 3 = 17 further lines.
  const QByteArray shortBill = buildInvoicePdf(makeSale(standardLines(), true, ""), shopSettings("80mm"), QByteArray());
  const QByteArray longBill = buildInvoicePdf(makeSale(many, true, ""), shopSettings("80mm"), QByteArray());
  const double shortHeight = pdftools::pageSizes(shortBill).at(0).height;
  const double longHeight = pdftools::pageSizes(longBill).at(0).height;
  // Each further line adds its name and its amounts line: 2 lines of 9.6 points.
  EXPECT_NEAR(longHeight - shortHeight, 17 * 2 * 9.6, 0.01);
  const std::string text = pdftools::text(shortBill);
  EXPECT_FALSE(contains(text, "Customer:"));
  EXPECT_FALSE(contains(text, "CGST"));
  expectInOrder(text, {"IGST", "Rs. 643.29"});
}

TEST(InvoicePdf, RollLongerThanTheTallestPageGoesOnFurtherPages) {
  std::vector<BillLine> lines;
  // At two printed lines of 9.6 points each, 800 items need 15360 points, more than the 14400
  // allowed for one page. The rest has to move to a second page.
  for (int i = 1; i <= 800; ++i) lines.push_back({"Item " + std::to_string(i), "", "", "", 1, 100, 0});
  const QByteArray pdf = buildInvoicePdf(makeSale(lines, false), shopSettings("80mm"), QByteArray());
  EXPECT_FALSE(pdftools::qpdfCheck(pdf).empty());
  const auto sizes = pdftools::pageSizes(pdf);
  ASSERT_EQ(sizes.size(), 2u);
  for (const auto& size : sizes) EXPECT_LE(size.height, 14400);
  const std::string text = pdftools::text(pdf);
  std::size_t found = 0;
  // The line break ends the name, so "Item 1" is not found in "Item 10". It also requires the name
  // to stand alone at the end of its line, as it does without size and colour.
  for (int i = 1; i <= 800; ++i) found += contains(text, "Item " + std::to_string(i) + "\n") ? 1 : 0;
  EXPECT_EQ(found, 800u);
  // The totals follow the last item onto the second page: 800 x 100 = 80000.00 with tax.
  expectInOrder(pdftools::text(pdf, 2), {"Item 800", "TOTAL", "Rs. 80000.00", "Thank you! Visit again."});
}

TEST(InvoicePdf, UnreadableLogoIsLeftOutAndTheInvoiceStillMade) {
  const Value sale = makeSale(standardLines(), false);
  for (const char* format : {"a4", "58mm"}) {
    // The length is given explicitly and covers the three leading bytes and the 11 characters
    // after them. A logo that cannot be read must neither throw nor leave an image behind, on
    // either kind of paper.
    const QByteArray pdf = buildInvoicePdf(sale, shopSettings(format), QByteArray("\xff\xd8\xff not a jpeg", 14));
    EXPECT_FALSE(pdftools::qpdfCheck(pdf).empty());
    EXPECT_EQ(pdftools::imageCount(pdf), 0u);
    EXPECT_TRUE(contains(pdftools::text(pdf), "Rs. 7723.00"));
  }
}

TEST(InvoicePdf, ShopNameAloneWhenTheIdentityIsEmpty) {
  Value settings = shopSettings("a4");
  // Only the settings used for printing are emptied; makeSale() works with a set of its own.
  for (const char* key : {"legalName", "address", "phone", "gstin", "state"}) settings.set(key, "");
  const std::string text = pdftools::text(buildInvoicePdf(makeSale(standardLines(), false), settings, QByteArray()));
  const auto lines = pdftools::lines(text);
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[0], "ZARNIK Collection");
  // The title directly below the name shows that an empty field drops its whole line, label
  // included, and leaves no bare "GSTIN:" behind.
  EXPECT_EQ(lines[1], "TAX INVOICE");
}

TEST(InvoicePdf, TextsInOtherScriptsKeepTheFileValid) {
  Value sale = makeSale({{"\u0915\u0941\u0930\u094d\u0924\u093e Kurta", "XL", "", "", 1, 999, 0}}, false,
                        "Ren\u00e9e \u20b9 \xf0\x9f\x98\x80");
  Value settings = shopSettings("a4");
  // The brackets matter as well: they delimit strings in PDF content, so an unescaped one could
  // break the file.
  settings.set("shopName", "\u0aa6\u0ac1\u0a95\u0abe\u0aa8 (Shop)");  // Gujarati
  for (const char* format : {"a4", "80mm"}) {
    settings.set("billFormat", format);
    const QByteArray pdf = buildInvoicePdf(sale, settings, QByteArray());
    EXPECT_FALSE(pdftools::qpdfCheck(pdf).empty()) << format;
    const std::string text = pdftools::text(pdf);
    // Each character the font cannot show becomes one question mark: the first word has six code
    // points, so six marks.
    EXPECT_TRUE(contains(text, "?????? Kurta (XL)")) << text;
    // The accented letter survives. The last character takes four bytes in UTF-8 but still gives a
    // single mark.
    EXPECT_TRUE(contains(text, "Ren\u00e9e ? ?")) << text;
  }
}

TEST(InvoicePdf, SaleOfTheWrongShapeFailsWithATypeError) {
  const Value good = makeSale(standardLines(), false);
  Value noItems = good;
  // Each bad sale starts as a copy of the good one and differs in one place, so the error can only
  // come from that place.
  noItems.mutableMap().remove("items");
  Value textTotal = good;
  textTotal.set("grandTotal", "7723");
  Value textQty = good;
  List items = good["items"].asList();
  // The first item is changed in a copy of the list, which then has to be put back into the sale
  // to take effect.
  items[0].set("qty", "2");
  textQty.set("items", items);
  Value textByRate = good;
  textByRate.set("byRate", "5%");
  struct Case {
    Value sale;
    std::vector<const char*> formats;  // the roll prints no GST summary, so reads no "byRate"
  };
  const Case cases[] = {{noItems, {"a4", "80mm"}}, {textTotal, {"a4", "80mm"}}, {textQty, {"a4", "80mm"}},
                        {textByRate, {"a4"}}};
  for (const Case& c : cases) {
    for (const char* format : c.formats) {
      try {
        buildInvoicePdf(c.sale, shopSettings(format), QByteArray());
        // Reached only when nothing was thrown. It records the failure and lets the remaining
        // sales and formats run.
        ADD_FAILURE() << "built an invoice of a bad sale";
      } catch (const korvan::Error& error) {
        // The kind is checked too, since another korvan::Error would mean that the sale failed for
        // a different reason.
        EXPECT_EQ(error.kind(), korvan::Error::Kind::Type);
      }
    }
  }
}

// An 8-digit HSN code and a quantity of 7 characters each stay on one line of
// the A4 table: a broken HSN code is a wrong particular on a tax invoice.
TEST(InvoicePdf, EightDigitHsnAndLongQuantityStayOnOneLine) {
  const Value sale = makeSale({{"Silk Saree", "", "", "50072010", 12.125, 800, 0},
                               {"Cotton Lining Cloth", "", "", "52081190", 1234.75, 90, 0}},
                              false);
  // A code broken inside its cell would come out as two pieces on separate lines, and then no
  // single line would contain it whole.
  const std::vector<std::string> lines = pdftools::lines(pdftools::text(buildInvoicePdf(sale, shopSettings("a4"), {})));
  const auto onOneLine = [&lines](const std::string& fragment) {
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& line) { return contains(line, fragment); });
  };
  for (const char* fragment : {"50072010", "52081190", "12.125", "1234.75"}) EXPECT_TRUE(onOneLine(fragment)) << fragment;
}

}  // namespace
}  // namespace pdfs
