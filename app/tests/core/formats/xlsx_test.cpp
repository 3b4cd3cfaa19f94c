/*
 * Checks the workbooks that buildXlsx makes, first from inside and then from outside. The helpers
 * open the bytes with libzip and cut out one part, and most tests compare it with exact XML, so
 * even the order of attributes counts. The later tests save the bytes to a temporary folder and
 * let xmllint, zipinfo and openpyxl read them, which catches a file that matches the expected text
 * but that other programs would not accept. The modification time is passed in, so the result
 * depends on nothing but the arguments and the time zone that the fixture fixes.
 */
#include "core/formats/xlsx.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <QFile>
#include <QTemporaryDir>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <limits>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "support/xlsx_tools.h"

using korvan::List;
using korvan::Map;
using korvan::Value;
using namespace std::chrono;

namespace {

using Entries = std::vector<std::pair<std::string, std::string>>;

// 5 December 2026, 10:30 UTC: the date is put together as year, month, day. The archive test
// expects it as 20261205.103000.
const system_clock::time_point kModified = sys_days{2026y / 12 / 5} + 10h + 30min;

// The entries of an archive, in archive order, read back with libzip.
Entries readEntries(const QByteArray& bytes) {
  zip_error_t error;
  zip_error_init(&error);
  // The 0 tells libzip not to free the buffer. It does not copy it either, so the bytes must stay
  // alive until the archive is closed.
  zip_source_t* source = zip_source_buffer_create(
      bytes.constData(), static_cast<zip_uint64_t>(bytes.size()), 0, &error);
  // ZIP_CHECKCONS makes opening fail when the central directory and the local headers disagree, a
  // fault that a lenient reader would pass over.
  zip_t* archive = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error);
  zip_error_fini(&error);
  if (archive == nullptr) {
    // An archive that opened owns the source and frees it on closing. After a failed open the
    // source still belongs to the caller.
    zip_source_free(source);
    ADD_FAILURE() << "not a ZIP archive";
    return {};
  }
  Entries entries;
  for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i) {
    // libzip counts entries with a signed type, where -1 stands for an error, but takes an
    // unsigned index.
    const auto index = static_cast<zip_uint64_t>(i);
    zip_stat_t stat;
    zip_stat_index(archive, index, 0, &stat);
    // The text gets its full size first, so zip_fread can write straight into it. A short read
    // shows up as a different count.
    std::string text(stat.size, '\0');
    zip_file_t* file = zip_fopen_index(archive, index, 0);
    EXPECT_EQ(zip_fread(file, text.data(), stat.size), static_cast<zip_int64_t>(stat.size));
    zip_fclose(file);
    entries.emplace_back(stat.name, std::move(text));
  }
  zip_close(archive);
  return entries;
}

// A missing entry marks the test as failed and gives an empty text. ADD_FAILURE is used because
// the fatal ASSERT macros work only in functions that return void.
std::string entryText(const Entries& entries, const std::string& name) {
  for (const auto& [entryName, text] : entries) {
    if (entryName == name) return text;
  }
  ADD_FAILURE() << "no entry " << name;
  return {};
}

const std::string kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
// The start that every worksheet shares: a pane that freezes row 1, so the header stays in view
// while scrolling from A2 on.
const std::string kWorksheetStart =
    kDeclaration +
    "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetViews>"
    "<sheetView workbookViewId=\"0\"><pane ySplit=\"1\" topLeftCell=\"A2\" "
    "activePane=\"bottomLeft\" "
    "state=\"frozen\"/></sheetView></sheetViews>";

// The worksheet of a one-sheet workbook after its fixed frozen-pane start.
std::string sheetBody(const List& rows) {
  const std::string xml =
      entryText(readEntries(buildXlsx(Map{{"S", rows}}, kModified)), "xl/worksheets/sheet1.xml");
  // Searching backwards from position 0 can match only at the very start, so this asks whether the
  // text begins with the fixed part.
  if (xml.rfind(kWorksheetStart, 0) != 0) {
    ADD_FAILURE() << "unexpected worksheet start: " << xml;
    return xml;
  }
  return xml.substr(kWorksheetStart.size());
}

// The names are taken as they stand in the XML, with entities not decoded, which is why the case
// with "R&D" expects "R&amp;D".
std::vector<std::string> writtenSheetNames(const Map& sheets) {
  const std::string xml = entryText(readEntries(buildXlsx(sheets, kModified)), "xl/workbook.xml");
  static const std::regex kSheet("<sheet name=\"([^\"]*)\"");
  std::vector<std::string> names;
  for (auto it = std::sregex_iterator(xml.begin(), xml.end(), kSheet); it != std::sregex_iterator();
       ++it) {
    names.push_back((*it)[1]);
  }
  return names;
}

Map sheetsNamed(const std::vector<std::string>& names) {
  Map sheets;
  for (const std::string& name : names) sheets.append(name, List{});  // append keeps repeated names
  return sheets;
}

// Repeats a piece of text, not a byte: ten times a four-byte emoji gives 40 bytes.
std::string repeat(std::string_view part, std::size_t count) {
  std::string text;
  for (std::size_t i = 0; i < count; ++i) text += part;
  return text;
}

using xlsxtools::CommandResult;
using xlsxtools::run;

// A workbook saved in a temporary folder for the outside tools.
class SavedWorkbook {
 public:
  explicit SavedWorkbook(const QByteArray& bytes)
      : path_(folder_.filePath("book.xlsx").toStdString()) {
    // The file is closed when the constructor ends, which also writes out what is buffered, so the
    // tools started later see the whole workbook.
    QFile file(QString::fromStdString(path_));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    EXPECT_EQ(file.write(bytes), bytes.size());
  }
  const std::string& path() const { return path_; }
  std::string folder() const { return folder_.path().toStdString(); }

  // Every part must pass xmllint; returns the lint output of the failures.
  std::string lintEveryPart(const Entries& entries) const {
    std::string failures;
    const std::string parts = folder() + "/parts";
    // The -o option overwrites without asking, so a second call on the same object does not stop
    // at a prompt.
    EXPECT_EQ(run("unzip -q -o '" + path_ + "' -d '" + parts + "'").status, 0);
    for (const auto& [name, text] : entries) {
      // The quotes keep the shell from reading the brackets in "[Content_Types].xml" as a pattern.
      const CommandResult lint = run("xmllint --noout '" + parts + "/" + name + "'");
      if (lint.status != 0) failures += name + ": " + lint.output;
    }
    return failures;
  }

 private:
  // This member must stay above path_: members are set up in the order of their declaration, and
  // path_ is made from the folder.
  QTemporaryDir folder_;
  std::string path_;
};

class XlsxTest : public ::testing::Test {
 protected:
  // ZIP keeps local times; a fixed zone makes the stamped time predictable.
  void SetUp() override {
    setenv("TZ", "UTC", 1);
    // tzset makes the C library take up the new zone now; localtime_r need not read TZ again by
    // itself.
    tzset();
  }
};

// --- package --------------------------------------------------------------

TEST_F(XlsxTest, EntriesComeInTheirOrderWithTheirRelationships) {
  const Entries entries =
      readEntries(buildXlsx(Map{{"Sales", List{}}, {"Stock", List{}}}, kModified));
  std::vector<std::string> names;
  for (const auto& entry : entries) names.push_back(entry.first);
  // The order is part of the check: five fixed parts first, then one worksheet for each sheet,
  // numbered from 1.
  EXPECT_EQ(names,
            (std::vector<std::string>{"[Content_Types].xml", "_rels/.rels", "xl/workbook.xml",
                                      "xl/_rels/workbook.xml.rels", "xl/styles.xml",
                                      "xl/worksheets/sheet1.xml", "xl/worksheets/sheet2.xml"}));

  const std::string sheetType =
      "application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml";
  EXPECT_EQ(
      entryText(entries, "[Content_Types].xml"),
      kDeclaration +
          "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
          "<Default Extension=\"rels\" "
          "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
          "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
          "<Override PartName=\"/xl/workbook.xml\" "
          "ContentType=\"application/"
          "vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
          "<Override PartName=\"/xl/styles.xml\" "
          "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/>"
          "<Override PartName=\"/xl/worksheets/sheet1.xml\" ContentType=\"" +
          sheetType +
          "\"/>"
          "<Override PartName=\"/xl/worksheets/sheet2.xml\" ContentType=\"" +
          sheetType +
          "\"/>"
          "</Types>");
  EXPECT_EQ(
      entryText(entries, "_rels/.rels"),
      kDeclaration +
          "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
          "<Relationship Id=\"rId1\" "
          "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
          "officeDocument\" "
          "Target=\"xl/workbook.xml\"/></Relationships>");
  EXPECT_EQ(
      entryText(entries, "xl/workbook.xml"),
      kDeclaration +
          "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
          "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><sheets>"
          "<sheet name=\"Sales\" sheetId=\"1\" r:id=\"rId1\"/><sheet name=\"Stock\" sheetId=\"2\" "
          "r:id=\"rId2\"/>"
          "</sheets></workbook>");
  const std::string relationships =
      "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
  // The ids here must agree with the r:id values in xl/workbook.xml, as they are what links a
  // sheet's name to its part. The sheets take rId1 and rId2, and the styles take the next free
  // number, rId3.
  EXPECT_EQ(
      entryText(entries, "xl/_rels/workbook.xml.rels"),
      kDeclaration +
          "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
          "<Relationship Id=\"rId1\" Type=\"" +
          relationships +
          "worksheet\" Target=\"worksheets/sheet1.xml\"/>"
          "<Relationship Id=\"rId2\" Type=\"" +
          relationships +
          "worksheet\" Target=\"worksheets/sheet2.xml\"/>"
          "<Relationship Id=\"rId3\" Type=\"" +
          relationships +
          "styles\" Target=\"styles.xml\"/>"
          "</Relationships>");
}

// The number for the styles follows the count of sheets. Seven sheets use rId1 to rId7, so the
// styles must move to rId8. The text searched for spans both elements, so it also checks that they
// stand next to each other.
TEST_F(XlsxTest, SevenSheetsPutTheStylesAtRId8) {
  Map sheets;
  for (int i = 1; i <= 7; ++i) sheets.append("S" + std::to_string(i), List{});
  const std::string rels =
      entryText(readEntries(buildXlsx(sheets, kModified)), "xl/_rels/workbook.xml.rels");
  EXPECT_NE(
      rels.find(
          "<Relationship Id=\"rId7\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
          "relationships/worksheet\" Target=\"worksheets/sheet7.xml\"/><Relationship Id=\"rId8\" "
          "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\""),
      std::string::npos)
      << rels;
}

// --- sheet names ------------------------------------------------------------

TEST_F(XlsxTest, SheetNamesFollowTheNameRules) {
  const std::string hindi = "ख";           // one UTF-16 unit, three UTF-8 bytes
  const std::string emoji = "\U0001F600";  // two UTF-16 units, four UTF-8 bytes
  struct Case {
    std::vector<std::string> requested;
    std::vector<std::string> written;
  };
  // A blank or repeated name becomes "Sheet" plus its position, counting on while that is taken.
  // With "Sheet2" first and "Sheet3" third, the blank second name finds Sheet2 used and takes
  // Sheet3, so the third is now a repeat and ends as Sheet4. Forbidden characters turn into
  // spaces, and broken UTF-8 is dropped. "A\x07" and "B" are separate literals because B is a hex
  // digit and would otherwise join the escape.
  const std::vector<Case> cases = {
      {{"Sales", "Sales", ""}, {"Sales", "Sheet2", "Sheet3"}},
      {{" Sales ", "Sales"}, {"Sales", "Sheet2"}},
      {{"sales", "Sales"}, {"sales", "Sales"}},
      {{"Q1/Q2: sales"}, {"Q1 Q2  sales"}},
      {{"[a]*b?c\\d"}, {"a  b c d"}},
      {{repeat("x", 40)}, {repeat("x", 31)}},
      {{repeat(hindi, 40)}, {repeat(hindi, 31)}},
      // The 31st unit would be half of the 16th emoji: the name stops before it.
      {{"a" + repeat(emoji, 20)}, {"a" + repeat(emoji, 15)}},
      {{"Stock " + repeat(hindi, 24) + emoji}, {"Stock " + repeat(hindi, 24)}},
      {{"A\x07"
        "B",
        " \x01\x02 "},
       {"A B", "Sheet2"}},
      {{"Stock\xED\xA0\x80", "\xEF\xBF\xBE\xEF\xBF\xBF",
        "Old\xFF"
        "Stock"},
       {"Stock", "Sheet2", "OldStock"}},
      {{"R&D <\"x\">"}, {"R&amp;D &lt;&quot;x&quot;&gt;"}},
      {{"Sheet2", ""}, {"Sheet2", "Sheet3"}},
      {{"Sheet2", "", "Sheet3"}, {"Sheet2", "Sheet3", "Sheet4"}},
      {{}, {"Sheet1"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(writtenSheetNames(sheetsNamed(c.requested)), c.written)
        << "first name: " << c.requested.front();
  }
}

// --- cells -----------------------------------------------------------------

TEST_F(XlsxTest, CellsAreWrittenByKindWithHeaderAndAmountStyles) {
  // Only the 27th column is filled, so the cell must be named AA5, the first name after Z, and
  // columns 8 to 26 must not appear in the list of widths.
  List wide(27, Value());
  wide[26] = "last";
  const List rows = {
      List{"Date", 7, "Total"},
      List{nullptr, "", 5},
      List{12.5, "<b>&", "bell\x07here", "say \"hi\" 'now'"},
      List{},
      wide,
      List{true, std::nan(""), -std::numeric_limits<double>::infinity(), Value::list({1, "a", 2.0}),
           Map{{"k", nullptr}}, korvan::Timestamp(1764930600, 0), korvan::Blob({1, 2, 3})},
      List{"a\r\nb\tc"},
  };
  // Style 1 goes to texts in the first row and style 2 to reals, while integers carry none, not
  // even the 7 in the header. Null and empty text write no cell, but an empty row keeps its
  // element. Values that Excel has no number for, such as NaN, are written as text. A carriage
  // return becomes &#13; because an XML reader would turn a bare CR LF into a single LF. Each
  // width is the longest text plus 3: column 4 holds 14 characters and gets 17.
  EXPECT_EQ(
      sheetBody(rows),
      "<cols>"
      "<col min=\"1\" max=\"1\" width=\"9\" customWidth=\"1\"/>"
      "<col min=\"2\" max=\"2\" width=\"8\" customWidth=\"1\"/>"
      "<col min=\"3\" max=\"3\" width=\"12\" customWidth=\"1\"/>"
      "<col min=\"4\" max=\"4\" width=\"17\" customWidth=\"1\"/>"
      "<col min=\"5\" max=\"5\" width=\"12\" customWidth=\"1\"/>"
      "<col min=\"6\" max=\"6\" width=\"38\" customWidth=\"1\"/>"
      "<col min=\"7\" max=\"7\" width=\"15\" customWidth=\"1\"/>"
      "<col min=\"27\" max=\"27\" width=\"8\" customWidth=\"1\"/>"
      "</cols><sheetData>"
      "<row r=\"1\">"
      "<c r=\"A1\" t=\"inlineStr\" s=\"1\"><is><t xml:space=\"preserve\">Date</t></is></c>"
      "<c r=\"B1\"><v>7</v></c>"
      "<c r=\"C1\" t=\"inlineStr\" s=\"1\"><is><t xml:space=\"preserve\">Total</t></is></c></row>"
      "<row r=\"2\"><c r=\"C2\"><v>5</v></c></row>"
      "<row r=\"3\">"
      "<c r=\"A3\" s=\"2\"><v>12.5</v></c>"
      "<c r=\"B3\" t=\"inlineStr\"><is><t xml:space=\"preserve\">&lt;b&gt;&amp;</t></is></c>"
      "<c r=\"C3\" t=\"inlineStr\"><is><t xml:space=\"preserve\">bell here</t></is></c>"
      "<c r=\"D3\" t=\"inlineStr\"><is><t xml:space=\"preserve\">say &quot;hi&quot; "
      "'now'</t></is></c>"
      "</row>"
      "<row r=\"4\"/>"
      "<row r=\"5\"><c r=\"AA5\" t=\"inlineStr\"><is><t "
      "xml:space=\"preserve\">last</t></is></c></row>"
      "<row r=\"6\">"
      "<c r=\"A6\" t=\"inlineStr\"><is><t xml:space=\"preserve\">true</t></is></c>"
      "<c r=\"B6\" t=\"inlineStr\"><is><t xml:space=\"preserve\">NaN</t></is></c>"
      "<c r=\"C6\" t=\"inlineStr\"><is><t xml:space=\"preserve\">-Infinity</t></is></c>"
      "<c r=\"D6\" t=\"inlineStr\"><is><t xml:space=\"preserve\">[1, a, 2.0]</t></is></c>"
      "<c r=\"E6\" t=\"inlineStr\"><is><t xml:space=\"preserve\">{k: null}</t></is></c>"
      "<c r=\"F6\" t=\"inlineStr\"><is><t "
      "xml:space=\"preserve\">Timestamp(2025-12-05T10:30:00.000Z)</t></is></c>"
      "<c r=\"G6\" t=\"inlineStr\"><is><t xml:space=\"preserve\">Blob(len: 3)</t></is></c>"
      "</row>"
      "<row r=\"7\"><c r=\"A7\" t=\"inlineStr\"><is><t "
      "xml:space=\"preserve\">a&#13;\nb\tc</t></is></c></row>"
      "</sheetData></worksheet>");
}

// A row with nothing but blanks is still listed, but it notes no column, so there is no cols
// element at all. An empty one would break the format's rule of at least one col.
TEST_F(XlsxTest, ASheetWithoutRowsKeepsItsPaneAndHasNoCols) {
  EXPECT_EQ(sheetBody(List{}), "<sheetData/></worksheet>");
  EXPECT_EQ(sheetBody(List{List{nullptr, ""}}),
            "<sheetData><row r=\"1\"/></sheetData></worksheet>");
}

// The value goes into row 2, below an empty header row, and the text of the first number cell is
// cut out; 3 is the length of "<v>". If the value was not written as a number, the returned
// message will not match any expected text and shows the worksheet in the failure.
std::string cellValueXml(const Value& value) {
  const std::string body = sheetBody(List{List{}, List{value}});
  const std::size_t start = body.find("<v>");
  const std::size_t end = body.find("</v>");
  if (start == std::string::npos || end == std::string::npos) return "no number cell in " + body;
  return body.substr(start + 3, end - start - 3);
}

TEST_F(XlsxTest, NumbersUseTheirShortestTextThatReadsBack) {
  // The largest integer must not pass through a double, which would round it to
  // 9223372036854775808. Near 1e14 neighbouring doubles lie 1/64 apart, so 99999999999999.99 is
  // held as 99999999999999.984375, and the shortest text that leads back to it ends in .98.
  // Exponents start at 1e21 and below 1e-6.
  const std::vector<std::pair<Value, std::string>> cases = {
      {0, "0"},
      {-7, "-7"},
      {std::numeric_limits<std::int64_t>::max(), "9223372036854775807"},
      {std::numeric_limits<std::int64_t>::min(), "-9223372036854775808"},
      {100.0, "100.0"},
      {0.0, "0.0"},
      {-0.0, "-0.0"},
      {0.1, "0.1"},
      {0.1 + 0.2, "0.30000000000000004"},
      {-0.4, "-0.4"},
      {-1234567.89, "-1234567.89"},
      {99999999999999.99, "99999999999999.98"},
      {1e20, "100000000000000000000.0"},
      {1e21, "1e+21"},
      {-2.5e22, "-2.5e+22"},
      {1e-6, "0.000001"},
      {1.5e-7, "1.5e-7"},
      {5e-324, "5e-324"},
      {std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
  };
  for (const auto& [value, text] : cases) EXPECT_EQ(cellValueXml(value), text);
}

TEST_F(XlsxTest, DoubleTextsReadBackAsTheSameDouble) {
  // The fixed seed gives the same numbers in each run, so a failure can be repeated.
  std::mt19937_64 random(41);
  std::uniform_int_distribution<std::uint64_t> bits;
  List row;
  std::vector<double> doubles;
  while (doubles.size() < 2000) {
    const std::uint64_t pattern = bits(random);
    double value;
    // Random bit patterns cover the whole range of exponents, which random values from an interval
    // would not. Copying the bytes is the defined way to read them as a double.
    std::memcpy(&value, &pattern, sizeof value);
    // NaN and the infinities are written as text and have no <v> element, so they would put the
    // later count out of step.
    if (!std::isfinite(value)) continue;
    doubles.push_back(value);
    row.push_back(value);
  }
  const std::string body = sheetBody(List{row});
  static const std::regex kValue("<v>([^<]*)</v>");
  std::size_t index = 0;
  for (auto it = std::sregex_iterator(body.begin(), body.end(), kValue);
       it != std::sregex_iterator(); ++it) {
    const std::string text = (*it)[1];
    double readBack = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), readBack);
    ASSERT_EQ(result.ec, std::errc()) << text;
    // Comparing the bytes also tells 0.0 from -0.0, which the == operator holds to be equal.
    EXPECT_EQ(std::memcmp(&readBack, &doubles.at(index), sizeof readBack), 0) << text;
    ++index;
  }
  // Without this count the test would pass if cells were missing at the end, or if the pattern
  // matched nothing.
  EXPECT_EQ(index, doubles.size());
}

// --- column widths ----------------------------------------------------------

std::string colsOf(const List& rows) {
  const std::string body = sheetBody(rows);
  return body.substr(0, body.find("<sheetData"));
}

std::string oneCol(const std::string& width) {
  return "<cols><col min=\"1\" max=\"1\" width=\"" + width + "\" customWidth=\"1\"/></cols>";
}

// The width is the longest displayed text plus 3, held between 8 and 50. So 46 characters give 49,
// while 47 and 60 both give 50. Reals count as they are shown, with two decimals: 1234.5 is
// displayed as 1234.50, 7 characters, and gets 10. Length is measured in UTF-16 units, so ten
// emoji count as 20 and give 23.
TEST_F(XlsxTest, ColumnsFitTheirLongestDisplayText) {
  const std::vector<std::pair<std::vector<List>, std::string>> cases = {
      {{List{"ab"}}, "8"},
      {{List{repeat("x", 60)}}, "50"},
      {{List{repeat("x", 47)}}, "50"},
      {{List{repeat("x", 46)}}, "49"},
      {{List{12.5}}, "8"},                    // 12.50
      {{List{1234.5}, List{"short"}}, "10"},  // 1234.50
      {{List{-98765432.1}}, "15"},            // -98765432.10
      {{List{1e21}}, "8"},                    // 1e+21
      {{List{-123456789}}, "13"},
      {{List{false}}, "8"},
      {{List{repeat("ā", 20)}}, "23"},           // counted in characters, not bytes
      {{List{repeat("\U0001F600", 10)}}, "23"},  // two UTF-16 units each
      {{List{std::numeric_limits<double>::infinity()}}, "11"},
  };
  for (const auto& [rows, width] : cases) {
    EXPECT_EQ(colsOf(List(rows.begin(), rows.end())), oneCol(width)) << width;
  }
}

// The cells are met in the order C, A, B. The cols must still be sorted by number, as the format
// does not allow them out of order.
TEST_F(XlsxTest, ColumnsAreListedInColumnOrder) {
  const List rows = {List{nullptr, nullptr, "first noted"}, List{"then A"}, List{nullptr, 1}};
  EXPECT_EQ(colsOf(rows),
            "<cols>"
            "<col min=\"1\" max=\"1\" width=\"9\" customWidth=\"1\"/>"
            "<col min=\"2\" max=\"2\" width=\"8\" customWidth=\"1\"/>"
            "<col min=\"3\" max=\"3\" width=\"14\" customWidth=\"1\"/>"
            "</cols>");
}

// --- the written file, checked by outside tools ------------------------------

const std::string kLongHindiName = repeat("ख", 30) + "\U0001F600";  // 32 UTF-16 units

// Shared by the tests with outside tools. 9007199254740993 is 2^53 + 1, which no double can hold,
// so reading it back unchanged shows that integers are written as such. The null and the empty
// text in the "Total" row must leave no cell.
Map sampleWorkbook() {
  return Map{
      {"Sales report",
       List{
           List{"Date", "Bill no", "Amount", "Qty", "Note"},
           List{"05-12-2026", "INV/1", 1234.5, 2, "a < b & c"},
           List{"06-12-2026", "INV/2", -0.4, -3, "bell\x07tab\tline\r\nend\x1F"},
           List{"Total", nullptr, 12345678901.25, std::int64_t{9007199254740993}, ""},
           List{100.0, -98765432109.99, 0.1 + 0.2, std::numeric_limits<std::int64_t>::min(), 1e21},
       }},
      {"Empty", List{}},
      {kLongHindiName, List{List{"नाम", 5, 2.5}, List{"x", true}}},
  };
}

TEST_F(XlsxTest, AnOutsideReaderSeesEverySheetCellStyleWidthAndPane) {
  const QByteArray bytes = buildXlsx(sampleWorkbook(), kModified);
  const SavedWorkbook saved(bytes);
  // Well-formed XML is checked first, since a reader's error would say less about which part is
  // broken.
  EXPECT_EQ(saved.lintEveryPart(readEntries(bytes)), "");
  const CommandResult read = run(xlsxtools::openpyxlCommand(saved.path()));
  // The output is worth comparing only if the reader ran to its end; otherwise it holds the error
  // message, which is printed here.
  ASSERT_EQ(read.status, 0) << read.output;
  // The three looks a cell can have: a header text, a plain cell and an amount with two decimals.
  // A real gets the amount format even in row 1, as C1 of the last sheet shows, while the integer
  // beside it stays plain. The format changes only the display: 0.30000000000000004 is read back
  // in full.
  const std::string header = " bold=True fill=FFEADCC8 format=General";
  const std::string plain = " bold=False fill=- format=General";
  const std::string amount = " bold=False fill=- format=0.00";
  EXPECT_EQ(read.output,
            "sheet 'Sales report' freeze=A2\n"
            "col A min=1 max=1 width=13 custom=True\n"
            "col B min=2 max=2 width=18 custom=True\n"
            "col C min=3 max=3 width=17 custom=True\n"
            "col D min=4 max=4 width=23 custom=True\n"
            "col E min=5 max=5 width=22 custom=True\n"
            "cell A1 str 'Date'" +
                header +
                "\n"
                "cell B1 str 'Bill no'" +
                header +
                "\n"
                "cell C1 str 'Amount'" +
                header +
                "\n"
                "cell D1 str 'Qty'" +
                header +
                "\n"
                "cell E1 str 'Note'" +
                header +
                "\n"
                "cell A2 str '05-12-2026'" +
                plain +
                "\n"
                "cell B2 str 'INV/1'" +
                plain +
                "\n"
                "cell C2 float 1234.5" +
                amount +
                "\n"
                "cell D2 int 2" +
                plain +
                "\n"
                "cell E2 str 'a < b & c'" +
                plain +
                "\n"
                "cell A3 str '06-12-2026'" +
                plain +
                "\n"
                "cell B3 str 'INV/2'" +
                plain +
                "\n"
                "cell C3 float -0.4" +
                amount +
                "\n"
                "cell D3 int -3" +
                plain +
                "\n"
                "cell E3 str 'bell tab\\tline\\r\\nend '" +
                plain +
                "\n"
                "cell A4 str 'Total'" +
                plain +
                "\n"
                "cell C4 float 12345678901.25" +
                amount +
                "\n"
                "cell D4 int 9007199254740993" +
                plain +
                "\n"
                "cell A5 float 100.0" +
                amount +
                "\n"
                "cell B5 float -98765432109.99" +
                amount +
                "\n"
                "cell C5 float 0.30000000000000004" +
                amount +
                "\n"
                "cell D5 int -9223372036854775808" +
                plain +
                "\n"
                "cell E5 float 1e+21" +
                amount +
                "\n"
                "sheet 'Empty' freeze=A2\n"
                "sheet '" +
                repeat("ख", 30) +
                "' freeze=A2\n"
                "col A min=1 max=1 width=8 custom=True\n"
                "col B min=2 max=2 width=8 custom=True\n"
                "col C min=3 max=3 width=8 custom=True\n"
                "cell A1 str 'नाम'" +
                header +
                "\n"
                "cell B1 int 5" +
                plain +
                "\n"
                "cell C1 float 2.5" +
                amount +
                "\n"
                "cell A2 str 'x'" +
                plain +
                "\n"
                "cell B2 str 'true'" +
                plain + "\n");
}

TEST_F(XlsxTest, EveryPartIsWellFormedWhateverTheTextsHold) {
  // Every single byte, broken and overlong UTF-8, surrogates and the two
  // non-characters, in cell texts and in a sheet name.
  List row;
  // The string is built from a count and a character because byte 0 would end a C string. Byte b
  // lands in column b + 1, so the tab, byte 9, is in J, and byte 127 is in DX.
  for (int byte = 0; byte < 256; ++byte)
    row.push_back(std::string(1, static_cast<char>(byte)) + "x");
  // The last three are valid text that looks like markup. "&#0;" has to come back as those four
  // characters and not be taken for a reference to character 0. The "a" and "b" around each piece
  // show that its neighbours survive when broken bytes are dropped.
  for (const char* nasty :
       {"\xED\xA0\x80", "\xED\xBF\xBF", "\xEF\xBF\xBE", "\xEF\xBF\xBF", "\xC0\xAF", "\xE0\x80\xAF",
        "\xF4\x90\x80\x80", "\xE2\x82", "]]>", "&#0;", "\"'<>&"}) {
    row.push_back(std::string("a") + nasty + "b");
  }
  // The same row is used twice because row 1 is styled as a header. The checks below read row 2,
  // which only this sheet has, so their lines can't come from the other one.
  Map sheets{{"Texts", List{row, row}}};
  // The name is stored in an attribute, where an XML reader turns a bare tab or line break into a
  // space. They come back unchanged only if they are written as character references.
  sheets.append(std::string("\x01<&\"name\xED\xA0\x80\xFF\x0B>\t\n\rend"), List{row});
  const QByteArray bytes = buildXlsx(sheets, kModified);
  const Entries entries = readEntries(bytes);
  // The five fixed parts and two worksheets.
  ASSERT_EQ(entries.size(), 7u);
  const SavedWorkbook saved(bytes);
  EXPECT_EQ(saved.lintEveryPart(entries), "");
  const CommandResult read = run(xlsxtools::openpyxlCommand(saved.path()));
  ASSERT_EQ(read.status, 0) << read.output;
  // \x01 is trimmed away as a space, \x0B stays as one; the broken bytes go.
  EXPECT_NE(read.output.find("sheet '<&\"name >\\t\\n\\rend' freeze=A2\n"), std::string::npos)
      << read.output;
  // Row 2 as read back (single bytes 0 to 255 in columns A to IV, then the rest).
  const std::vector<std::pair<std::string, std::string>> cells = {
      {"A", "' x'"},          {"J", "'\\tx'"}, {"K", "'\\nx'"},   {"N", "'\\rx'"},
      {"DX", "'\\x7fx'"},     {"DY", "'x'"},   {"IW", "'ab'"},    {"IX", "'ab'"},
      {"IY", "'ab'"},         {"IZ", "'ab'"},  {"JA", "'ab'"},    {"JB", "'ab'"},
      {"JC", "'ab'"},         {"JD", "'ab'"},  {"JE", "'a]]>b'"}, {"JF", "'a&#0;b'"},
      {"JG", "'a\"\\'<>&b'"},
  };
  for (const auto& [column, text] : cells) {
    // The bold=False that follows the text fixes where the text ends, so a longer cell that merely
    // starts the same way does not match.
    const std::string line = "cell " + column + "2 str " + text + " bold=False";
    EXPECT_NE(read.output.find(line), std::string::npos) << line;
  }
}

TEST_F(XlsxTest, TheArchiveListsItsEntriesInOrderDeflatedAndStamped) {
  const SavedWorkbook saved(buildXlsx(sampleWorkbook(), kModified));
  const CommandResult names = run("zipinfo -1 '" + saved.path() + "'");
  ASSERT_EQ(names.status, 0) << names.output;
  EXPECT_EQ(names.output,
            "[Content_Types].xml\n_rels/.rels\nxl/workbook.xml\nxl/_rels/workbook.xml.rels\nxl/"
            "styles.xml\n"
            "xl/worksheets/sheet1.xml\nxl/worksheets/sheet2.xml\nxl/worksheets/sheet3.xml\n");

  // The -T option prints times as yyyymmdd.hhmmss, which can be compared as plain text.
  const CommandResult details = run("zipinfo -T '" + saved.path() + "'");
  ASSERT_EQ(details.status, 0) << details.output;
  static const std::regex kEntry("^(\\S+) .* (\\S+) (\\d{8}\\.\\d{6}) (\\S+)$");
  std::size_t entries = 0;
  std::istringstream lines(details.output);
  for (std::string line; std::getline(lines, line);) {
    std::smatch match;
    // The heading and the summary line of zipinfo do not fit the pattern and are passed over.
    if (!std::regex_match(line, match, kEntry)) continue;
    ++entries;
    EXPECT_EQ(match[1], "-rw-r--r--") << line;
    EXPECT_EQ(match[2].str().substr(0, 3), "def") << line;  // Deflate at any level
    EXPECT_EQ(match[3], "20261205.103000") << line;
  }
  // Five fixed parts and three sheets. The count also makes the test fail if the pattern stops
  // matching and the loop checks nothing.
  EXPECT_EQ(entries, 8u) << details.output;
}

TEST_F(XlsxTest, EqualInputAndTimeGiveEqualBytes) {
  const QByteArray first = buildXlsx(sampleWorkbook(), kModified);
  EXPECT_EQ(buildXlsx(sampleWorkbook(), kModified), first);
  // Shows that the time really reaches the bytes. An hour is far more than the two seconds to
  // which the basic ZIP time field is rounded.
  EXPECT_NE(buildXlsx(sampleWorkbook(), kModified + 1h), first);
}

}  // namespace
