/*
 * Builds small PDFs in memory and reads the saved bytes back through the pdftools helpers as text,
 * page sizes, a syntax check or a rendered picture, so the layout is judged by the file it yields.
 * The usual path is a Document, content placed through Page, Flow, Table or addFittedPage, then
 * save(), then the reading. Character mapping, line wrapping, picture loading and bar modules are
 * also checked directly on what the calls return. Each test that draws owns its Document, so the
 * tests can run in any order.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>

#include "core/print/pdfs/barcode.h"
#include "core/print/pdfs/blocks.h"
#include "core/print/pdfs/document.h"
#include "core/print/pdfs/flow.h"
#include "core/print/pdfs/table.h"
#include "core/print/pdfs/winansi.h"
#include "support/pdf_tools.h"

namespace pdfs::layout {
namespace {

using pdftools::lines;

// Half-transparent red, 40 by 20 pixels, encoded in memory. PNG keeps the alpha of 128, which the
// blended colour in the picture test depends on; JPEG has no alpha channel.
QByteArray encodedPicture(const char* format) {
  QImage image(40, 20, QImage::Format_ARGB32);
  image.fill(QColor(200, 30, 30, 128));
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, format);
  return bytes;
}

TEST(WinAnsi, MapsWhatTheFontsShowAndReplacesTheRest) {
  struct Case {
    const char* utf8;
    std::string expected;
  };
  // The number of marks matters as much as the mark. The stray 0xff and the cut-off lead byte 0xc3
  // give one "?" each, while the overlong pair c0 af gives a single one. Tab and the control byte
  // 0x01 both turn into a blank.
  const Case cases[] = {
      {"Kurta XL", "Kurta XL"},
      {"Caf\u00e9 \u00bd", "Caf\xe9 \xbd"},
      {"\u20ac \u201cquoted\u201d \u2013 \u2026", "\x80 \x93quoted\x94 \x96 \x85"},
      {"\u0915\u0941\u0930\u094d\u0924\u093e", "??????"},  // Devanagari: six characters
      {"\u20b9 500", "? 500"},                             // the rupee sign is not in the fonts
      {"\xf0\x9f\x91\x95 shirt", "? shirt"},               // emoji: one character, one mark
      {"bad \xff\xc3 end", "bad ?? end"},                  // invalid bytes
      {"\xc0\xaf", "?"},                                   // overlong slash
      {"tab\there\x01", "tab here "},
  };
  for (const Case& c : cases) EXPECT_EQ(toWinAnsi(c.utf8), c.expected) << c.utf8;
}

TEST(Layout, TextInAnyScriptKeepsTheFileValid) {
  Document doc;
  doc.setTitle("Bill \u0915 \u00e9");
  Page& page = doc.addPage(kA4Width, kA4Height);
  // Parentheses and the backslash delimit and escape PDF strings, so they would break the content
  // stream if written raw.
  page.text(30, 30, "Caf\u00e9 (\u0915\u0941\u0930\u094d\u0924\u093e) \\ \u20ac5 \xff", TextStyle{12});
  const QByteArray pdf = doc.save();
  EXPECT_NE(pdftools::qpdfCheck(pdf).find("No syntax or stream encoding errors"), std::string::npos);
  // The literal is split after the question marks because two of them followed by ")" spell the
  // trigraph for "]".
  EXPECT_NE(pdftools::text(pdf).find("Caf\u00e9 (??????" ") \\ \u20ac5 ?"), std::string::npos);
  EXPECT_EQ(pdftools::title(pdf), "Bill ? \u00e9");
}

TEST(Layout, WrapsAtBlanksAndBreaksWordsWiderThanALine) {
  Document doc;
  const TextStyle style{10};
  const auto wrapped = wrapText(doc, "one two three\nXXXXXXXXXXXXXXXXXXXXXXXXXXXXXX", style, 30);
  // Stops the test before the fixed indexes below could run past the end.
  ASSERT_GE(wrapped.size(), 4u);
  EXPECT_EQ(wrapped[0], "one");
  EXPECT_EQ(wrapped[2], "three");
  for (const std::string& line : wrapped) EXPECT_LE(doc.encodedWidth(line, style), 30.0) << line;
  std::string rejoined;
  for (std::size_t i = 3; i < wrapped.size(); ++i) rejoined += wrapped[i];
  EXPECT_EQ(rejoined, std::string(30, 'X'));
  EXPECT_EQ(wrapText(doc, "", style, 40).size(), 1u);
  // Blanks inside a line stay as typed; at a break they go.
  EXPECT_EQ(wrapText(doc, "Kurta  XL", style, 200), std::vector<std::string>{"Kurta  XL"});
  EXPECT_EQ(wrapText(doc, "one   two", style, 30), (std::vector<std::string>{"one", "two"}));
  // Blanks that open a paragraph indent it, unless its first word then does not fit.
  EXPECT_EQ(wrapText(doc, "   Cash\n  two", style, 200), (std::vector<std::string>{"   Cash", "  two"}));
  EXPECT_EQ(wrapText(doc, "   three", style, 30), (std::vector<std::string>{"three"}));
}

TEST(Layout, TableFlowsOverPagesRepeatingItsHeading) {
  Document doc;
  std::vector<std::vector<std::string>> rows;
  for (int i = 1; i <= 120; ++i) rows.push_back({std::to_string(i), "Row " + std::to_string(i)});
  const Table table({TableColumn::fixed(40, Align::Right), TableColumn::flexible()}, {"No", "What"}, rows,
                    TableStyle{});
  Flow flow(doc, kA4Width, kA4Height, 28, {text("Page heading", TextStyle{10}), 14});
  flow.add(text("Before", TextStyle{12}));
  flow.addTable(table);
  flow.add(text("After", TextStyle{12}));
  // Footings come after the last add, since "of N" needs the final page count.
  flow.drawFootings([](std::size_t number, std::size_t count) {
    return text("Page " + std::to_string(number) + " of " + std::to_string(count), TextStyle{8}, Align::Right);
  });
  const QByteArray pdf = doc.save();

  const auto sizes = pdftools::pageSizes(pdf);
  ASSERT_GE(sizes.size(), 2u);
  const std::string count = std::to_string(sizes.size());
  std::vector<std::string> bodyRows;
  for (std::size_t p = 1; p <= sizes.size(); ++p) {
    const auto pageLines = lines(pdftools::text(pdf, static_cast<int>(p)));
    ASSERT_GE(pageLines.size(), 3u);
    EXPECT_EQ(pageLines.front(), "Page heading") << "page " << p;
    // On page 1 the text "Before" stands between the page heading and the table, which moves the
    // table's heading row from index 1 to 2.
    const std::size_t headingAt = p == 1 ? 2 : 1;
    EXPECT_EQ(pageLines[headingAt].substr(0, 2), "No") << "page " << p;
    // The footing stays last: no row ran into the room kept for it.
    EXPECT_EQ(pageLines.back(), "Page " + std::to_string(p) + " of " + count);
    for (const std::string& line : pageLines) {
      if (line.find("Row ") != std::string::npos) bodyRows.push_back(line);
    }
  }
  ASSERT_EQ(bodyRows.size(), 120u);  // none lost, none doubled
  EXPECT_NE(bodyRows.back().find("Row 120"), std::string::npos);
  const auto lastPage = lines(pdftools::text(pdf, static_cast<int>(sizes.size())));
  // The last line is the footing, so the text added after the table is the one before it.
  EXPECT_EQ(lastPage[lastPage.size() - 2], "After");
}

TEST(Layout, TableShadesEverySecondRowAndItsHeading) {
  Document doc;
  TableStyle style;
  style.headingFill = Color::hex(0xE0E0E0);
  style.alternateFill = Color::hex(0xF4F8EC);
  const Table table({TableColumn::content(), TableColumn::content(Align::Right)}, {"Head", "Amount"},
                    {{"a", "1"}, {"b", "2"}, {"c", "3"}}, style);
  Page& page = doc.addPage(200, 200);
  table.draw(page, 10, 10, 180);
  // At 72 dpi one pixel is one point, so page coordinates can be used as pixel positions.
  const QImage shown = pdftools::render(doc.save(), 1, 72);
  const double rowHeight = style.body.lineHeight() + 2 * style.paddingY;
  // Samples the middle of a row, halfway across the table (10 + 180 / 2 = 100). Row 0 lies one row
  // height below the top edge because the heading takes the first, so its middle is at 10 + 1.5
  // row heights.
  const auto shadeOfRow = [&](int row) {  // -1 is the heading row
    return shown.pixelColor(100, static_cast<int>(10 + rowHeight * (row + 1) + rowHeight / 2)).name().toStdString();
  };
  EXPECT_EQ(shadeOfRow(-1), "#e0e0e0");
  // The heading does not count in the alternation: the first and third data rows stay paper white
  // and the second is shaded.
  EXPECT_EQ(shadeOfRow(0), "#ffffff");
  EXPECT_EQ(shadeOfRow(1), "#f4f8ec");
  EXPECT_EQ(shadeOfRow(2), "#ffffff");
}

TEST(Layout, FittedPageIsAsTallAsItsContent) {
  Document doc;
  const auto content = [](int lineCount) {
    std::vector<BlockPtr> blocks;
    for (int i = 0; i < lineCount; ++i) blocks.push_back(text("line", TextStyle{10}));
    return column(blocks);
  };
  // 80 mm is 80 * 72 / 25.4 = 226.77 points. Size 10 text takes 12 points a line, so three lines
  // and two margins of 5 make 46, and thirty lines make 370.
  addFittedPage(doc, 80 * kMm, 5, *content(3));
  addFittedPage(doc, 80 * kMm, 5, *content(30));
  const auto sizes = pdftools::pageSizes(doc.save());
  ASSERT_EQ(sizes.size(), 2u);
  EXPECT_NEAR(sizes[0].width, 226.77, 0.01);
  EXPECT_NEAR(sizes[0].height, 3 * 12 + 10, 0.01);
  EXPECT_NEAR(sizes[1].height, 30 * 12 + 10, 0.01);
}

TEST(Layout, PicturesLoadAndBrokenBytesAreRefused) {
  Document doc;
  const auto png = doc.loadImage(encodedPicture("PNG"));
  const auto jpeg = doc.loadImage(encodedPicture("JPEG"));
  ASSERT_TRUE(png && jpeg);
  EXPECT_EQ(png->pixelWidth, 40);
  // The eight signature bytes are those of a real PNG and only the rest is junk, so recognising
  // the signature is not enough to accept a picture. The length 16 takes in the literal's closing
  // zero byte.
  EXPECT_FALSE(doc.loadImage(QByteArray("\x89PNG\r\n\x1a\n broken", 16)));
  EXPECT_FALSE(doc.loadImage(QByteArray()));
  Page& page = doc.addPage(200, 200);
  page.image(*png, 10, 10, 80, 40);
  page.image(*jpeg, 10, 60, 80, 40);
  const QByteArray pdf = doc.save();
  EXPECT_FALSE(pdftools::qpdfCheck(pdf).empty());
  const QImage shown = pdftools::render(pdf, 1, 72);
  // The middle of the first picture, which covers 10 to 90 across and 10 to 50 down. Green blends
  // to about 30 * 0.5 + 255 * 0.5 = 142; with the alpha lost it would be near 30.
  const QColor pink = shown.pixelColor(50, 30);  // half-transparent red over white
  EXPECT_GT(pink.red(), 200);
  EXPECT_NEAR(pink.green(), 140, 25);
}

TEST(Code128, DrawnBarsDecodeToTheirText) {
  const std::vector<std::string> codes = {"8901234567890", "KRT-XL-Blue", "2000042", "a1"};
  Document doc;
  for (const std::string& code : codes) {
    Page& page = doc.addPage(200, 80);
    drawCode128(page, 5, 5, 190, 70, code, TextStyle{8});
  }
  const QByteArray pdf = doc.save();
  std::vector<QImage> pages;
  // One code to a page, rendered in page order, so the decoded list can be compared with the codes
  // as a whole.
  for (std::size_t p = 1; p <= codes.size(); ++p) pages.push_back(pdftools::render(pdf, static_cast<int>(p), 200));
  EXPECT_EQ(pdftools::decodeBarcodes(pages), codes);
  EXPECT_NE(pdftools::text(pdf, 2).find("KRT-XL-Blue"), std::string::npos);
}

TEST(Code128, RefusesWhatItCannotEncode) {
  EXPECT_FALSE(code128Modules(""));
  EXPECT_FALSE(code128Modules(std::string(81, '1')));
  EXPECT_FALSE(code128Modules("caf\u00e9"));
  const auto modules = code128Modules("12");
  ASSERT_TRUE(modules);
  // Quiet zones, start C, one pair, check, stop: 10 + 11 + 11 + 11 + 13 + 10.
  EXPECT_EQ(modules->size(), 66u);
  // Modules 0 to 9 are the leading quiet zone, so the first dark module is at index 10.
  EXPECT_FALSE(modules->front());
  EXPECT_TRUE((*modules)[10]);
}

}  // namespace
}  // namespace pdfs::layout
