/*
 * Builds barcode label PDFs from print requests and reads them back, as text and as rendered pages
 * passed to a barcode reader. A request names a variant, its product and a number of copies;
 * buildLabelsPdf() lays the copies out in request order, 24 to an A4 sheet or one to a roll page.
 * The label size in the settings decides the text size and whether a code's bars are wide enough
 * to scan. Codes that will not scan are reported beside the PDF or by labelProblems() alone, and
 * their labels still print.
 */
#include <gtest/gtest.h>

#include <QImage>

#include "core/print/pdfs.h"
#include "core/print/pdfs/document.h"
#include "korvan/errors.h"
#include "support/pdf_tools.h"

namespace pdfs {
namespace {

using korvan::List;
using korvan::Map;
using korvan::Value;
using layout::kMm;

// Price and copies are passed as Value, so a test can also hand in a null price, a real number of
// copies or a price given as text.
Value request(std::string_view name, std::string_view size, std::string_view color, std::string_view barcode,
              Value price, Value copies) {
  return Map{{"variant", Map{{"size", size}, {"color", color}, {"barcode", barcode}, {"salePrice", price}}},
             {"product", Map{{"name", name}}},
             {"copies", copies}};
}

Value settings(std::string_view format, Value width = Value(), Value height = Value()) {
  Map map{{"shopName", "ZARNIK Collection"}, {"labelFormat", format}};
  // A null size leaves its key out, so the default label size applies. A zero is not null and is
  // stored, which the test of refused sizes needs.
  if (!width.isNull()) map.set("labelWidth", width);
  if (!height.isNull()) map.set("labelHeight", height);
  return map;
}

// Crops one label out of a page rendered at `dpi`, a little inside its edges.
QImage cell(const QImage& page, int dpi, double x, double top, double w, double h) {
  // PDF lengths are in points, 72 to the inch, so at 200 dpi one point is about 2.78 pixels.
  const double scale = dpi / 72.0;
  const int inset = 3;
  // The inset comes off both sides: the origin moves in by 3 pixels and the size shrinks by 6.
  // This keeps the neighbouring labels out of the crop.
  return page.copy(static_cast<int>(x * scale) + inset, static_cast<int>(top * scale) + inset,
                   static_cast<int>(w * scale) - 2 * inset, static_cast<int>(h * scale) - 2 * inset);
}

std::size_t count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST(LabelPdf, SheetOf25CopiesTakesTwoPagesAndEveryBarcodeScans) {
  // 23 + 2 = 25 copies against 24 places: the first sheet takes 23 Kurta labels and one Silk
  // Saree, and the second sheet takes the last one.
  const List requests = {request("Kurta", "XL", "Blue", "8901234567890", 999, 23),
                         request("Silk Saree", "", "", "SAR-RED-07", 2450.5, 2)};
  const QByteArray pdf = buildLabelsPdf(requests, settings("a4"));
  EXPECT_FALSE(pdftools::qpdfCheck(pdf).empty());
  EXPECT_EQ(pdftools::title(pdf), "Barcode Labels");
  const auto sizes = pdftools::pageSizes(pdf);
  ASSERT_EQ(sizes.size(), 2u);
  for (const auto& size : sizes) {
    EXPECT_NEAR(size.width, 595.28, 0.01);
    EXPECT_NEAR(size.height, 841.89, 0.01);
  }

  const std::string first = pdftools::text(pdf, 1);
  const std::string second = pdftools::text(pdf, 2);
  EXPECT_EQ(count(first, "ZARNIK Collection"), 24u);
  EXPECT_EQ(count(first, "Kurta XL / Blue"), 23u);  // pdftotext shows two blanks as one
  EXPECT_EQ(count(pdftools::uncompressed(pdf), "(Kurta  XL / Blue) Tj"), 23u);
  EXPECT_EQ(count(first, "MRP Rs. 999.00"), 23u);
  EXPECT_EQ(count(first, "Silk Saree"), 1u);
  EXPECT_EQ(count(second, "ZARNIK Collection"), 1u);
  EXPECT_EQ(count(second, "MRP Rs. 2450.50"), 1u);
  // A variant without size and colour prints the name alone.
  EXPECT_EQ(pdftools::lines(second)[1], "Silk Saree");

  const int dpi = 200;
  // A margin of 10 points on each side leaves three columns of about 191.8 points and eight rows
  // of about 102.7.
  const double w = (layout::kA4Width - 20) / 3;
  const double h = (layout::kA4Height - 20) / 8;
  std::vector<QImage> cells;
  std::vector<std::string> expected;
  const QImage pages[] = {pdftools::render(pdf, 1, dpi), pdftools::render(pdf, 2, dpi)};
  for (int i = 0; i < 25; ++i) {
    // Places fill row by row: label 23 is in column 2 of row 7 on the first sheet, and label 24
    // starts again at place 0 on the second.
    const int slot = i % 24;
    cells.push_back(cell(pages[i / 24], dpi, 10 + (slot % 3) * w, 10 + (slot / 3) * h, w, h));
    expected.push_back(i < 23 ? "8901234567890" : "SAR-RED-07");
  }
  // The reader gives one string per image, in order, so a label in the wrong place fails as surely
  // as one that does not scan.
  EXPECT_EQ(pdftools::decodeBarcodes(cells), expected);
  // The rest of the second sheet stays empty: nothing to scan in the second slot.
  EXPECT_EQ(pdftools::decodeBarcodes({cell(pages[1], dpi, 10 + w, 10, w, h)}), std::vector<std::string>{""});
}

TEST(LabelPdf, RollGivesOnePagePerLabelInRequestOrder) {
  // Zero copies take no page, so these three requests give 2 + 1 = 3 pages.
  const List requests = {request("Kurta", "M", "", "2000017", 799, 2), request("Dupatta", "", "Red", "DUP-9", 350, 1),
                         request("Skipped", "", "", "0", 1, 0)};
  struct Case {
    Value width, height;
    double pageWidth, pageHeight;
    const char* nameLine;  // shows the text size: 6 pt under 30 mm, else 8 pt
  };
  // Without a size the label is 50 x 25 mm: 50 x 72 / 25.4 = 141.73 and 25 x 72 / 25.4 = 70.87
  // points. The second case passes its width as a real number and its height as an integer, and
  // both are accepted.
  const Case cases[] = {{Value(), Value(), 141.73, 70.87, "Kurta  M"}, {50.0, 30, 141.73, 85.04, "Kurta  M"}};
  for (const Case& c : cases) {
    const QByteArray pdf = buildLabelsPdf(requests, settings("roll", c.width, c.height));
    EXPECT_FALSE(pdftools::qpdfCheck(pdf).empty());
    const auto sizes = pdftools::pageSizes(pdf);
    ASSERT_EQ(sizes.size(), 3u);
    for (const auto& size : sizes) {
      EXPECT_NEAR(size.width, c.pageWidth, 0.01);
      EXPECT_NEAR(size.height, c.pageHeight, 0.01);
    }
    std::vector<QImage> pages;
    for (int p = 1; p <= 3; ++p) pages.push_back(pdftools::render(pdf, p, 200));
    EXPECT_EQ(pdftools::decodeBarcodes(pages), (std::vector<std::string>{"2000017", "2000017", "DUP-9"}));
    EXPECT_NE(pdftools::uncompressed(pdf).find("(Dupatta  Red) Tj"), std::string::npos);
    EXPECT_NE(pdftools::text(pdf, 3).find("MRP Rs. 350.00"), std::string::npos);
  }
}

TEST(LabelPdf, TextSizeFollowsTheLabelHeight) {
  // A label of 6-pt text holds a long name that 8-pt text must cut: compare
  // how much of the same name each height keeps on its one line.
  const std::string name = "Embroidered Cotton Kurta With Long Sleeves";
  const List requests = {request(name, "", "", "1", 1, 1)};
  const std::string small = pdftools::lines(pdftools::text(buildLabelsPdf(requests, settings("roll", 50, 29.9))))[1];
  const std::string large = pdftools::lines(pdftools::text(buildLabelsPdf(requests, settings("roll", 50, 30))))[1];
  EXPECT_GT(small.size(), large.size());
  // Searching backwards from position 0 can match only at the start, so the cut name must be a
  // plain beginning of the full one, with no dots added.
  EXPECT_EQ(name.rfind(large, 0), 0u);
}

TEST(LabelPdf, NoLabelsGiveOnePageSayingSo) {
  // An empty list and a list whose copies add up to zero must end alike, with one page and nothing
  // else on it.
  for (const List& requests : {List{}, List{request("Kurta", "", "", "1", 1, 0)}}) {
    const QByteArray pdf = buildLabelsPdf(requests, settings("a4"));
    ASSERT_EQ(pdftools::pageSizes(pdf).size(), 1u);
    EXPECT_EQ(pdftools::lines(pdftools::text(pdf)), std::vector<std::string>{"No labels"});
  }
}

TEST(LabelPdf, EmptyOrUnencodableBarcodeStillMakesTheLabel) {
  // The null price prints as 0.00. The second code cannot be drawn as bars, yet its text still
  // appears on the label.
  const List requests = {request("Kurta", "", "", "", Value(), 1), request("Shawl", "", "", "\u00e9t\u00e9", 10, 1)};
  const QByteArray pdf = buildLabelsPdf(requests, settings("roll"));
  EXPECT_FALSE(pdftools::qpdfCheck(pdf).empty());
  EXPECT_NE(pdftools::text(pdf, 1).find("MRP Rs. 0.00"), std::string::npos);
  EXPECT_NE(pdftools::text(pdf, 2).find("\u00e9t\u00e9"), std::string::npos);
}

// The labels whose barcode will not scan are named before printing; the rest
// print as usual. The threshold is checked against a reader: the thin bars
// that are reported do not decode at a label printer's 203 dpi, the ones
// that pass do.
TEST(LabelPdf, BarcodesThatWillNotScanAreReported) {
  const std::string longCode = "KURTA-COTTON-BLUE-XL-2026-00017";  // 31 characters
  ASSERT_EQ(longCode.size(), 31u);
  Value cafe = request("Cafe Shirt", "M", "", "CAF\u00c9-01", 10, 2);
  // request() gives no id, and the report names variants by id, so the whole variant is replaced.
  // The new map has no price, which must not stop the label.
  cafe.set("variant", Map{{"id", 5}, {"size", "M"}, {"barcode", "CAF\u00c9-01"}});
  Value tooLong = request("Kurta", "XL", "Blue", longCode, 10, 1);
  tooLong.set("variant", Map{{"id", 6}, {"size", "XL"}, {"color", "Blue"}, {"barcode", longCode}});
  Value plain = request("Dupatta", "", "", "20000001", 10, 1);
  // cafe stands in the list twice with two copies each, which makes 2 + 1 + 1 + 2 = 6 pages. The
  // long code is on page 3 and the plain one on page 4.
  const List requests = {cafe, tooLong, plain, cafe};

  std::vector<LabelProblem> onNarrow;
  const QByteArray narrow = buildLabelsPdf(requests, settings("roll", 38, 25), &onNarrow);
  ASSERT_EQ(onNarrow.size(), 2u) << "each variant once";
  EXPECT_EQ(onNarrow[0].variantId.asInt(), 5);
  EXPECT_EQ(onNarrow[0].name, "Cafe Shirt  M");
  EXPECT_FALSE(onNarrow[0].encodable);
  EXPECT_EQ(onNarrow[1].barcode, longCode);
  EXPECT_EQ(onNarrow[1].name, "Kurta  XL / Blue");
  // This tells the two problems apart: the first code has a character that cannot be encoded,
  // while this one can be encoded but its bars are too thin at 38 mm.
  EXPECT_TRUE(onNarrow[1].encodable);
  ASSERT_EQ(pdftools::pageSizes(narrow).size(), 6u) << "every label still prints";
  const auto scanned = [](const QByteArray& pdf, int page) {
    // A single image goes in, so the front element is the whole result, and an empty string means
    // that nothing was read.
    return pdftools::decodeBarcodes({pdftools::render(pdf, page, 203)}).front();
  };
  EXPECT_EQ(scanned(narrow, 3), "") << "the reported bars do not scan";
  EXPECT_EQ(scanned(narrow, 4), "20000001");

  // On an A4 sheet's wider label the long code is still too thin to scan; a
  // code of 20 characters is not.
  const std::string twenty = "KURTA-COTTON-BLUE-XL";
  const Value shorter = request("Kurta", "XL", "Blue", twenty, 10, 1);
  // The report can be had without building a PDF. The PDFs built below confirm it with the reader,
  // one code on each side of the limit.
  const std::vector<LabelProblem> onSheet = labelProblems(List{tooLong, shorter}, settings("a4"));
  ASSERT_EQ(onSheet.size(), 1u);
  EXPECT_EQ(onSheet[0].barcode, longCode);
  EXPECT_EQ(scanned(buildLabelsPdf(List{tooLong}, settings("a4")), 1), "");
  EXPECT_EQ(scanned(buildLabelsPdf(List{shorter}, settings("a4")), 1), twenty);
}

TEST(LabelPdf, LabelSizeTheWriterRefusesIsReportedNotWritten) {
  const List requests = {request("Kurta", "", "", "1", 1, 1)};
  // The error comes from the layout code and is not a korvan::Error, so a caller that catches only
  // the latter would miss it.
  EXPECT_THROW(buildLabelsPdf(requests, settings("roll", 0, 25)), layout::PdfError);
}

TEST(LabelPdf, RequestsOfTheWrongShapeFail) {
  const Value good = request("Kurta", "", "", "1", 1, 1);
  Value noVariant = good;
  noVariant.set("variant", "text");
  Value realCopies = good;
  // A real number is refused for copies even when it is whole, unlike the label width, which may
  // be 50 or 50.0.
  realCopies.set("copies", 2.0);
  Value textPrice = request("Kurta", "", "", "1", "999", 1);
  for (const Value& bad : {noVariant, realCopies, textPrice, Value(5)}) {
    try {
      // The good request comes first, so one bad request fails the whole call and does not leave a
      // shorter PDF.
      buildLabelsPdf(List{good, bad}, settings("a4"));
      ADD_FAILURE() << "built labels of a bad request";
    } catch (const korvan::Error& error) {
      EXPECT_EQ(error.kind(), korvan::Error::Kind::Type);
    }
  }
}

}  // namespace
}  // namespace pdfs
