/*
 * Builds a spreadsheet workbook in memory: the XML parts are first written as strings, then packed
 * into one ZIP archive. A cell's text goes through three steps in fixed order, text form, cleaning
 * and escaping, because the length and escaping helpers expect cleaned UTF-8. Parts refer to one
 * another by position, so sheet files, relationship ids and content types must count the sheets
 * from 1 in the same order. Style numbers in cells are positions in the style part's list.
 */
#include "core/formats/xlsx.h"

#include <sys/stat.h>
#include <zip.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <ctime>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "korvan/json.h"

using korvan::List;
using korvan::Map;
using korvan::Value;

namespace {

constexpr std::string_view kDeclaration =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
constexpr std::string_view kContentTypesNs =
    "http://schemas.openxmlformats.org/package/2006/content-types";
constexpr std::string_view kPackageRelsNs =
    "http://schemas.openxmlformats.org/package/2006/relationships";
constexpr std::string_view kMainNs = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
constexpr std::string_view kDocumentRelsNs =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

constexpr std::size_t kSheetNameUnits = 31;
// Widths count characters: the longest display length plus the padding, held between these bounds.
// A length of 2 gives 8, 20 gives 23 and 300 gives 50.
constexpr std::size_t kMinWidth = 8;
constexpr std::size_t kMaxWidth = 50;
constexpr std::size_t kWidthPadding = 3;
// Doubles this large keep their shortest text in the width count (their two
// decimal form would be absurdly long).
constexpr double kExponentFrom = 1e21;

// --- numbers ---------------------------------------------------------------

// The shortest decimal text that reads back as the same double, as the
// program's JSON writer writes it (100.0, 0.1, 1e+21); NaN and the infinities,
// which JSON cannot hold, by their own names.
std::string shortestDoubleText(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value < 0 ? "-Infinity" : "Infinity";
  return korvan::toJson(Value(value));
}

// What a spreadsheet shows for an amount in format "0.00".
std::string twoDecimalText(double value) {
  char buffer[64];  // enough below 1e21, the only doubles shown this way
  // Below 1e21 the longest text is a sign, 21 digits, a point and two decimals, 25 characters in
  // all, so the conversion cannot run out of room and its error code is not looked at.
  const auto result =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 2);
  return {buffer, static_cast<std::size_t>(result.ptr - buffer)};
}

// --- texts -----------------------------------------------------------------

bool isContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// Decodes the UTF-8 sequence at `pos` and moves past it. Surrogates encoded
// in three bytes are decoded (so the caller can drop them); any other byte
// that does not start a valid sequence gives nothing and is skipped alone.
std::optional<char32_t> nextCodePoint(std::string_view text, std::size_t& pos) {
  // Positions past the end read as 0, which no continuation test accepts, so a sequence cut off by
  // the end of the text is rejected without a length check of its own.
  const auto byte = [&](std::size_t offset) {
    return pos + offset < text.size() ? static_cast<unsigned char>(text[pos + offset]) : 0;
  };
  const unsigned char lead = byte(0);
  std::size_t length = 0;
  char32_t code = 0;
  // Bounds for the second byte. The leads E0, F0 and F4 narrow them to shut out overlong forms and
  // codes above U+10FFFF: E0 80 80 fails because 80 lies below A0.
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (lead < 0x80) {
    ++pos;
    return lead;
  } else if (lead >= 0xC2 && lead <= 0xDF) {
    // C0 and C1 could only begin overlong forms of ASCII, which is why two-byte leads start at C2.
    length = 2;
    code = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    code = lead & 0x0F;
    if (lead == 0xE0) low = 0xA0;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    code = lead & 0x07;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    // Stray continuation bytes, C0, C1 and F5 to FF end up here.
    ++pos;
    return std::nullopt;
  }
  const unsigned char second = byte(1);
  if (second < low || second > high) {
    // Moving by one byte, not by the whole length, lets the byte that failed be tried as a new
    // start: in C3 41 the C3 is dropped and the letter A is kept.
    ++pos;
    return std::nullopt;
  }
  // The second byte is visited again because its six bits still have to be shifted in. For E2 82
  // AC the code grows from 2 to 82 to 20AC (hex).
  for (std::size_t i = 1; i < length; ++i) {
    const unsigned char next = byte(i);
    if (!isContinuation(next)) {
      ++pos;
      return std::nullopt;
    }
    code = (code << 6) | (next & 0x3F);
  }
  pos += length;
  return code;
}

bool isSurrogate(char32_t code) { return code >= 0xD800 && code <= 0xDFFF; }

bool isXmlControl(char32_t code) {
  // DEL and the codes 0x80 to 0x9F are legal in XML 1.0, so they do not count as controls here.
  return code < 0x20 && code != 0x09 && code != 0x0A && code != 0x0D;
}

// The text as XML 1.0 can hold it: control characters become spaces (tab,
// line feed and carriage return stay); surrogates, U+FFFE, U+FFFF and broken
// UTF-8 are dropped, so a part is well-formed whatever the input holds.
std::string xmlSafeText(std::string_view text) {
  std::string safe;
  safe.reserve(text.size());
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t start = pos;
    const std::optional<char32_t> code = nextCodePoint(text, pos);
    if (!code || isSurrogate(*code) || *code == 0xFFFE || *code == 0xFFFF) continue;
    if (isXmlControl(*code)) {
      safe += ' ';
    } else {
      // The original bytes are copied as they are; nextCodePoint accepts no overlong forms, so
      // encoding the code again would give the same bytes.
      safe.append(text.substr(start, pos - start));
    }
  }
  return safe;
}

// Codes from U+10000 up need a surrogate pair in UTF-16, so U+1F600 counts as two units.
std::size_t utf16Units(char32_t code) { return code >= 0x10000 ? 2 : 1; }

// Length as spreadsheets count it (UTF-16 code units) of a text that
// xmlSafeText has cleaned.
std::size_t utf16Length(std::string_view safeText) {
  std::size_t length = 0;
  std::size_t pos = 0;
  while (pos < safeText.size()) {
    if (const auto code = nextCodePoint(safeText, pos)) length += utf16Units(*code);
  }
  return length;
}

// Gives one element per character, so that cleanSheetName can replace, trim and cut without ever
// landing inside a UTF-8 sequence.
std::u32string decodeUtf8(std::string_view safeText) {
  std::u32string codes;
  std::size_t pos = 0;
  while (pos < safeText.size()) {
    if (const auto code = nextCodePoint(safeText, pos)) codes += *code;
  }
  return codes;
}

// Reverses nextCodePoint: U+20AC gives E2 82 AC again. It does not check its input, so surrogates
// must have been dropped before, as xmlSafeText does.
void appendUtf8(std::string& out, char32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

enum class XmlPlace { Content, Attribute };

// Escapes a text that xmlSafeText has cleaned. A reader turns a bare
// carriage return into a line feed, and white space in an attribute into
// plain spaces; character references keep those as they were.
std::string escapeXml(std::string_view safeText, XmlPlace place) {
  std::string escaped;
  escaped.reserve(safeText.size());
  // Working byte by byte is enough: all bytes of a multi-byte UTF-8 character are 0x80 or higher
  // and cannot match one of the ASCII cases.
  for (const char c : safeText) {
    switch (c) {
      case '&':
        escaped += "&amp;";
        break;
      case '<':
        escaped += "&lt;";
        break;
      // XML forbids a bare closing angle bracket after two closing square brackets in content, so
      // it is escaped everywhere.
      case '>':
        escaped += "&gt;";
        break;
      case '"':
        escaped += "&quot;";
        break;
      case '\r':
        escaped += "&#13;";
        break;
      case '\n':
        escaped += place == XmlPlace::Attribute ? "&#10;" : "\n";
        break;
      case '\t':
        escaped += place == XmlPlace::Attribute ? "&#9;" : "\t";
        break;
      default:
        escaped += c;
    }
  }
  return escaped;
}

// Lists and maps recurse and put texts in without quotes, so a nested value reads like {qty: 2,
// tags: [a, b]}. The word "null" can reach a sheet only from inside such a value, since appendRow
// skips null cells before asking for their text.
std::string textForm(const Value& value) {
  switch (value.type()) {
    case Value::Type::Null:
      return "null";
    case Value::Type::Bool:
      return value.asBool() ? "true" : "false";
    case Value::Type::Int:
      return std::to_string(value.asInt());
    case Value::Type::Double:
      return shortestDoubleText(value.asDouble());
    case Value::Type::Text:
      return std::string(value.asText());
    case Value::Type::Timestamp:
      return value.asTimestamp().toString();
    case Value::Type::Blob:
      return value.asBlob().toString();
    case Value::Type::List: {
      std::string text = "[";
      for (const Value& element : value.asList()) {
        if (text.size() > 1) text += ", ";
        text += textForm(element);
      }
      return text + "]";
    }
    case Value::Type::Map: {
      std::string text = "{";
      for (const auto& entry : value.asMap()) {
        if (text.size() > 1) text += ", ";
        text.append(entry.name()).append(": ").append(textForm(entry.value));
      }
      return text + "}";
    }
  }
  return {};
}

// --- sheet names -----------------------------------------------------------

bool isWhiteSpace(char32_t code) {
  // Beyond ASCII blanks this takes in the no-break spaces, the typographic spaces and the byte
  // order mark, so a name made of nothing else trims to empty and gets a substitute.
  return (code >= 0x09 && code <= 0x0D) || code == 0x20 || code == 0x85 || code == 0xA0 ||
         code == 0x1680 || (code >= 0x2000 && code <= 0x200A) || code == 0x2028 || code == 0x2029 ||
         code == 0x202F || code == 0x205F || code == 0x3000 || code == 0xFEFF;
}

bool isForbiddenInSheetName(char32_t code) {
  return code == '[' || code == ']' || code == '*' || code == '?' || code == '/' || code == '\\' ||
         code == ':';
}

// The requested name with forbidden characters as spaces, trimmed and cut to
// 31 UTF-16 units without splitting a surrogate pair; may be empty.
std::string cleanSheetName(std::string_view requested) {
  std::u32string codes = decodeUtf8(xmlSafeText(requested));
  // Replacing comes before trimming, so that forbidden characters at the ends disappear
  // altogether: "[Stock]" becomes " Stock " and then "Stock".
  std::replace_if(codes.begin(), codes.end(), isForbiddenInSheetName, U' ');
  const auto first = std::find_if_not(codes.begin(), codes.end(), isWhiteSpace);
  // base() turns the reverse position into the one just past the last character to keep. If all is
  // white space, first is the end and last the beginning; the loop below compares with < so that
  // it then does not run.
  const auto last = std::find_if_not(codes.rbegin(), codes.rend(), isWhiteSpace).base();
  std::string name;
  std::size_t units = 0;
  for (auto it = first; it < last; ++it) {
    // The units are added before the character is, so a pair that would cross the limit is left
    // out whole: 30 letters followed by an emoji would make 32 units, and the name stays at 30.
    units += utf16Units(*it);
    if (units > kSheetNameUnits) break;
    appendUtf8(name, *it);
  }
  return name;
}

// Gives one name per sheet in map order, which lets workbookXml pair names and parts by position.
// For the names "Sheet2" and "", the second tries number 2, finds it taken and becomes "Sheet3".
std::vector<std::string> sheetNames(const Map& sheets) {
  std::vector<std::string> names;
  std::set<std::string> taken;
  for (const auto& entry : sheets) {
    std::string name = cleanSheetName(entry.name());
    // A substitute that is itself taken moves on to the next free number.
    for (std::size_t number = names.size() + 1; name.empty() || taken.contains(name); ++number) {
      name = "Sheet" + std::to_string(number);
    }
    taken.insert(name);
    names.push_back(std::move(name));
  }
  return names;
}

// --- package parts ---------------------------------------------------------

std::string sheetPart(std::size_t index) {
  // The path is relative to the xl folder, as the workbook's relationships need it;
  // contentTypesXml and workbookParts put the folder in front.
  return "worksheets/sheet" + std::to_string(index) + ".xml";
}

std::string relationshipType(std::string_view kind) {
  return std::string(kDocumentRelsNs) + "/" + std::string(kind);
}

constexpr std::string_view kRelsType = "application/vnd.openxmlformats-package.relationships+xml";
constexpr std::string_view kWorkbookType =
    "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml";
constexpr std::string_view kStylesType =
    "application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml";
constexpr std::string_view kWorksheetType =
    "application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml";

// Writes one entry, keyed by file extension (Default) or by full part name (Override). Nothing is
// escaped here, so keys and types must be free of XML special characters, as the fixed and
// numbered ones passed in are.
void appendContentType(std::string& xml, std::string_view element, std::string_view keyName,
                       std::string_view key, std::string_view type) {
  xml.append("<").append(element).append(" ").append(keyName).append("=\"").append(key);
  xml.append("\" ContentType=\"").append(type).append("\"/>");
}

std::string contentTypesXml(std::size_t sheetCount) {
  std::string xml(kDeclaration);
  xml.append("<Types xmlns=\"").append(kContentTypesNs).append("\">");
  appendContentType(xml, "Default", "Extension", "rels", kRelsType);
  appendContentType(xml, "Default", "Extension", "xml", "application/xml");
  appendContentType(xml, "Override", "PartName", "/xl/workbook.xml", kWorkbookType);
  appendContentType(xml, "Override", "PartName", "/xl/styles.xml", kStylesType);
  for (std::size_t i = 1; i <= sheetCount; ++i) {
    // An Override wins over the Default for its extension; without it a sheet would count as plain
    // XML. Part names start with a slash here, unlike the entry names in the archive.
    appendContentType(xml, "Override", "PartName", "/xl/" + sheetPart(i), kWorksheetType);
  }
  return xml + "</Types>";
}

std::string packageRelsXml() {
  std::string xml(kDeclaration);
  xml.append("<Relationships xmlns=\"").append(kPackageRelsNs).append("\">");
  // A reader starts from this relationship to find the workbook, so the target must match the
  // entry name workbookParts uses.
  xml.append("<Relationship Id=\"rId1\" Type=\"").append(relationshipType("officeDocument"));
  xml += "\" Target=\"xl/workbook.xml\"/>";
  return xml + "</Relationships>";
}

std::string workbookXml(const std::vector<std::string>& names) {
  std::string xml(kDeclaration);
  xml.append("<workbook xmlns=\"")
      .append(kMainNs)
      .append("\" xmlns:r=\"")
      .append(kDocumentRelsNs)
      .append("\">");
  xml += "<sheets>";
  for (std::size_t i = 1; i <= names.size(); ++i) {
    const std::string number = std::to_string(i);
    xml.append("<sheet name=\"")
        .append(escapeXml(names[i - 1], XmlPlace::Attribute))
        .append("\" sheetId=\"")
        .append(number);
    // The id must be the one workbookRelsXml gives to the same sheet: sheet 2 is rId2 in both
    // places.
    xml.append("\" r:id=\"rId").append(number).append("\"/>");
  }
  return xml + "</sheets></workbook>";
}

std::string workbookRelsXml(std::size_t sheetCount) {
  std::string xml(kDeclaration);
  xml.append("<Relationships xmlns=\"").append(kPackageRelsNs).append("\">");
  for (std::size_t i = 1; i <= sheetCount; ++i) {
    xml.append("<Relationship Id=\"rId").append(std::to_string(i)).append("\" Type=\"");
    xml.append(relationshipType("worksheet"))
        .append("\" Target=\"")
        .append(sheetPart(i))
        .append("\"/>");
  }
  // Styles take the number after the last sheet, so three sheets use rId1 to rId3 and the styles
  // rId4, and no id occurs twice.
  xml.append("<Relationship Id=\"rId").append(std::to_string(sheetCount + 1)).append("\" Type=\"");
  xml.append(relationshipType("styles")).append("\" Target=\"styles.xml\"/>");
  return xml + "</Relationships>";
}

std::string stylesXml() {
  std::string xml(kDeclaration);
  xml.append("<styleSheet xmlns=\"").append(kMainNs).append("\">");
  xml +=
      "<fonts count=\"2\">"
      "<font><sz val=\"11\"/><name val=\"Calibri\"/></font>"
      "<font><b/><sz val=\"11\"/><name val=\"Calibri\"/></font>"
      "</fonts>";
  // Spreadsheet programs reserve the first two fills for "none" and "gray125", so the header's own
  // shade has to be the third, fillId 2.
  xml +=
      "<fills count=\"3\">"
      "<fill><patternFill patternType=\"none\"/></fill>"
      "<fill><patternFill patternType=\"gray125\"/></fill>"
      "<fill><patternFill patternType=\"solid\"><fgColor rgb=\"FFEADCC8\"/><bgColor "
      "indexed=\"64\"/>"
      "</patternFill></fill>"
      "</fills>";
  xml +=
      "<borders count=\"1\"><border><left/><right/><top/><bottom/><diagonal/></border></borders>";
  xml +=
      "<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" "
      "borderId=\"0\"/></cellStyleXfs>";
  // Cells name these formats by position: 0 is plain, 1 the bold shaded header, 2 the built-in
  // number format "0.00". appendCell has 1 and 2 written into it, so a new format belongs at the
  // end, with the count raised.
  xml +=
      "<cellXfs count=\"3\">"
      "<xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/>"
      "<xf numFmtId=\"0\" fontId=\"1\" fillId=\"2\" borderId=\"0\" xfId=\"0\" applyFont=\"1\" "
      "applyFill=\"1\"/>"
      "<xf numFmtId=\"2\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" "
      "applyNumberFormat=\"1\"/>"
      "</cellXfs>";
  return xml + "</styleSheet>";
}

// --- worksheets ------------------------------------------------------------

const List kNoValues;

// Bijective base 26: 1 = A, 26 = Z, 27 = AA.
std::string columnLetters(std::size_t number) {
  std::string letters;
  // Taking one off first maps the digits 1 to 26 onto 0 to 25, as this numbering has no zero
  // digit. 28 becomes 27, which gives B and leaves 1; that becomes 0 and gives A, so the result is
  // AB.
  while (number > 0) {
    --number;
    letters.insert(letters.begin(), static_cast<char>('A' + number % 26));
    number /= 26;
  }
  return letters;
}

// Largest display length per 0-based column. Kept sorted by column: strict
// readers refuse col entries out of order.
using ColumnLengths = std::map<std::size_t, std::size_t>;

void noteLength(ColumnLengths& lengths, std::size_t column, std::size_t length) {
  // try_emplace leaves an existing entry untouched, so the maximum below is taken only for a
  // column seen before.
  auto [it, inserted] = lengths.try_emplace(column, length);
  if (!inserted) it->second = std::max(it->second, length);
}

bool isWritten(const Value& value) {
  // The test looks at the raw text. A text whose characters are all dropped by cleaning still
  // counts as written and gives a cell with empty text.
  return !value.isNull() && !(value.isText() && value.asText().empty());
}

bool isNumberCell(const Value& value) {
  // NaN and the infinities have no form as a number cell, so they are left to the text branch of
  // appendCell.
  return value.isInt() || (value.isDouble() && std::isfinite(value.asDouble()));
}

std::size_t displayLength(const Value& value, std::string_view safeText) {
  // Doubles are measured as shown, not as stored: 2.5 appears as 2.50 and counts 4. An integer's
  // text form is already what the cell shows, so it takes the general path.
  if (value.isDouble()) {
    const double number = value.asDouble();
    // NaN needs its own test because comparisons with it are false; the infinities pass the size
    // test.
    const bool shortest = std::isnan(number) || std::fabs(number) >= kExponentFrom;
    return (shortest ? shortestDoubleText(number) : twoDecimalText(number)).size();
  }
  return utf16Length(safeText);
}

// `safeText` is the value's text form as xmlSafeText leaves it.
void appendCell(std::string& xml, const Value& value, std::string_view safeText,
                const std::string& reference, bool headerRow) {
  xml.append("<c r=\"").append(reference).append("\"");
  if (value.isInt()) {
    xml.append("><v>").append(std::to_string(value.asInt())).append("</v></c>");
  } else if (isNumberCell(value)) {
    // Integers have left through the branch above, so this is a finite double. Its full shortest
    // text is stored and style 2 merely rounds the display: 0.125 stays 0.125 in the file.
    xml.append(" s=\"2\"><v>").append(shortestDoubleText(value.asDouble())).append("</v></c>");
  } else {
    // Inline text keeps the string within the sheet, so the workbook needs no shared strings part.
    xml += " t=\"inlineStr\"";
    if (headerRow) xml += " s=\"1\"";
    // Without the preserve mark a reader may drop spaces at the start and end of the text.
    xml.append("><is><t xml:space=\"preserve\">").append(escapeXml(safeText, XmlPlace::Content));
    xml += "</t></is></c>";
  }
}

void appendRow(std::string& xml, const Value& row, std::size_t rowIndex, ColumnLengths& lengths) {
  // Rows and columns count from 0 in the lists and from 1 in the file.
  const std::string rowNumber = std::to_string(rowIndex + 1);
  xml.append("<row r=\"").append(rowNumber).append("\"");
  const List& cells = row.isList() ? row.asList() : kNoValues;
  bool open = false;
  for (std::size_t column = 0; column < cells.size(); ++column) {
    const Value& value = cells[column];
    // A skipped cell needs no placeholder, because each written cell carries its own reference: a,
    // null, b in the first row give A1 and C1.
    if (!isWritten(value)) continue;
    // The row's start tag stays unfinished until a cell needs it, so a row with nothing to write
    // can end as an empty element while keeping its number.
    if (!open) xml += '>';
    open = true;
    // The cleaned text is made once and serves both the cell and the width, so the two cannot
    // disagree.
    const std::string safeText = xmlSafeText(textForm(value));
    appendCell(xml, value, safeText, columnLetters(column + 1) + rowNumber, rowIndex == 0);
    noteLength(lengths, column, displayLength(value, safeText));
  }
  xml += open ? "</row>" : "/>";
}

std::string colsXml(const ColumnLengths& lengths) {
  // The format does not allow a column list without entries, so a sheet with no written cells gets
  // no list at all.
  if (lengths.empty()) return {};
  std::string xml = "<cols>";
  for (const auto& [column, length] : lengths) {
    const std::string number = std::to_string(column + 1);
    const std::size_t width = std::clamp(length + kWidthPadding, kMinWidth, kMaxWidth);
    // Each entry covers a single column, hence the equal bounds. Columns without written cells
    // have no entry and keep the reader's default width.
    xml.append("<col min=\"").append(number).append("\" max=\"").append(number);
    xml.append("\" width=\"").append(std::to_string(width)).append("\" customWidth=\"1\"/>");
  }
  return xml + "</cols>";
}

std::string worksheetXml(const Value& sheet) {
  const List& rows = sheet.isList() ? sheet.asList() : kNoValues;
  // Rows go into a string of their own first: the column list stands before the rows in the file,
  // but its widths are known only once all rows have been written.
  ColumnLengths lengths;
  std::string sheetData;
  for (std::size_t rowIndex = 0; rowIndex < rows.size(); ++rowIndex) {
    appendRow(sheetData, rows[rowIndex], rowIndex, lengths);
  }

  std::string xml(kDeclaration);
  xml.append("<worksheet xmlns=\"").append(kMainNs).append("\">");
  // The format fixes the order of views, columns and rows. The split after one row keeps the
  // header in place, and the scrolling pane therefore starts at A2.
  xml +=
      "<sheetViews><sheetView workbookViewId=\"0\">"
      "<pane ySplit=\"1\" topLeftCell=\"A2\" activePane=\"bottomLeft\" state=\"frozen\"/>"
      "</sheetView></sheetViews>";
  xml += colsXml(lengths);
  // Even a row without cells writes an element, so this text is empty only when the sheet has no
  // rows.
  xml += sheetData.empty() ? "<sheetData/>" : "<sheetData>" + sheetData + "</sheetData>";
  return xml + "</worksheet>";
}

// --- ZIP container ---------------------------------------------------------

struct Part {
  // Path inside the archive, without a leading slash.
  std::string name;
  // libzip gets a pointer into this string, so after ZipArchive::add it must be neither changed
  // nor moved until the archive is closed.
  std::string text;
};

std::vector<Part> workbookParts(const Map& sheets) {
  // A workbook needs at least one sheet to open at all.
  static const Map kOneEmptySheet{{"", List{}}};
  // Both choices are existing maps, so this binds a reference and copies nothing.
  const Map& content = sheets.empty() ? kOneEmptySheet : sheets;
  const std::vector<std::string> names = sheetNames(content);

  std::vector<Part> parts;
  parts.push_back({"[Content_Types].xml", contentTypesXml(names.size())});
  parts.push_back({"_rels/.rels", packageRelsXml()});
  parts.push_back({"xl/workbook.xml", workbookXml(names)});
  parts.push_back({"xl/_rels/workbook.xml.rels", workbookRelsXml(names.size())});
  parts.push_back({"xl/styles.xml", stylesXml()});
  // The numbering from 1 and the walk in map order must match sheetNames, contentTypesXml and
  // workbookRelsXml, or a name would lead to another sheet's rows.
  std::size_t index = 1;
  for (const auto& entry : content)
    parts.push_back({"xl/" + sheetPart(index++), worksheetXml(entry.value)});
  return parts;
}

[[noreturn]] void failZip(std::string_view step, zip_error_t* error) {
  // The message is put together before the error is released, because the text from
  // zip_error_strerror belongs to it. Callers hand the error over and must not release it
  // themselves.
  std::string message = "xlsx: " + std::string(step) + " failed: " + zip_error_strerror(error);
  zip_error_fini(error);
  throw XlsxError(message);
}

// An in-memory archive. The parts' texts must outlive encode(): libzip reads
// them only when the archive is closed.
class ZipArchive {
 public:
  ZipArchive() {
    zip_error_t error;
    zip_error_init(&error);
    // Starts as an empty buffer that libzip enlarges when the archive is written.
    source_ = zip_source_buffer_create(nullptr, 0, 0, &error);
    if (source_ == nullptr) failZip("creating the archive buffer", &error);
    archive_ = zip_open_from_source(source_, ZIP_TRUNCATE, &error);
    if (archive_ == nullptr) {
      // zip_open_from_source takes over the source only when it succeeds, and no destructor runs
      // for a constructor that throws, so the source has to be freed here.
      zip_source_free(source_);
      failZip("opening the archive", &error);
    }
    zip_error_fini(&error);
    zip_source_keep(source_);  // kept past zip_close to read the bytes back
  }
  // A copy would release the same libzip handles a second time.
  ZipArchive(const ZipArchive&) = delete;
  ZipArchive& operator=(const ZipArchive&) = delete;
  ~ZipArchive() {
    // The archive is still set if encode() was not reached or failed. Discarding it drops its own
    // reference to the source without writing; the kept reference is released next.
    if (archive_ != nullptr) zip_discard(archive_);
    zip_source_free(source_);
  }

  void add(const Part& part, std::time_t modified) {
    // The last argument, 0, leaves the text's memory with the caller; libzip will not free it.
    zip_source_t* data = zip_source_buffer(archive_, part.text.data(), part.text.size(), 0);
    if (data == nullptr) failArchive("adding " + part.name);
    const zip_int64_t index = zip_file_add(archive_, part.name.c_str(), data, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
      // A successful zip_file_add takes over the data source, so it is freed here only after a
      // failure.
      zip_source_free(data);
      failArchive("adding " + part.name);
    }
    const auto entry = static_cast<zip_uint64_t>(index);
    // The upper 16 bits of the external attributes hold the Unix file mode, here a regular file
    // that its owner may write and everyone may read.
    constexpr zip_uint32_t kRegularFile0644 = (S_IFREG | 0644u) << 16;
    // Compression level 0 means libzip's default level, not "uncompressed". Setting the time
    // explicitly keeps the clock out of the output, on which equal bytes for equal input depend.
    if (zip_set_file_compression(archive_, entry, ZIP_CM_DEFLATE, 0) != 0 ||
        zip_file_set_external_attributes(archive_, entry, 0, ZIP_OPSYS_UNIX, kRegularFile0644) !=
            0 ||
        zip_file_set_mtime(archive_, entry, modified, 0) != 0) {
      failArchive("setting up " + part.name);
    }
  }

  // Can be called once per archive, as closing uses it up.
  QByteArray encode() {
    // Closing is the step that compresses the parts and fills source_, so the size can be asked
    // for only afterwards.
    if (zip_close(archive_) != 0) failArchive("writing the archive");
    // A failed zip_close leaves the archive open, so the pointer is cleared only after success;
    // otherwise the destructor could not discard it.
    archive_ = nullptr;
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_source_stat(source_, &stat) != 0 || zip_source_open(source_) != 0)
      failSource("reading the archive");
    // Leaving the bytes unset costs nothing, since a read that does not fill them all ends in an
    // exception below.
    QByteArray bytes(static_cast<qsizetype>(stat.size), Qt::Uninitialized);
    const zip_int64_t read = zip_source_read(source_, bytes.data(), stat.size);
    // Closed before the result is checked, so that the source is not left open when failSource
    // throws.
    zip_source_close(source_);
    // The sign is tested first, because a negative result cast to unsigned would become a huge
    // size.
    if (read < 0 || static_cast<zip_uint64_t>(read) != stat.size) failSource("reading the archive");
    return bytes;
  }

 private:
  [[noreturn]] void failArchive(const std::string& step) {
    // The codes are copied into an error of its own, because failZip releases what it is given
    // while the archive's error still belongs to the archive, which the destructor discards later.
    zip_error_t error;
    zip_error_init(&error);
    zip_error_set(&error, zip_error_code_zip(zip_get_error(archive_)),
                  zip_error_code_system(zip_get_error(archive_)));
    failZip(step, &error);
  }
  [[noreturn]] void failSource(const std::string& step) {
    // After a successful zip_close the archive no longer exists, so reading failures must take
    // their codes from the source.
    zip_error_t error;
    zip_error_init(&error);
    zip_error_set(&error, zip_error_code_zip(zip_source_error(source_)),
                  zip_error_code_system(zip_source_error(source_)));
    failZip(step, &error);
  }

  zip_source_t* source_ = nullptr;
  // Null once encode() has closed it, which tells the destructor that there is nothing left to
  // discard.
  zip_t* archive_ = nullptr;
};

}  // namespace

QByteArray buildXlsx(const Map& sheets, std::chrono::system_clock::time_point modified) {
  // Declared before the archive and thus destroyed after it, so the texts are still there when
  // libzip reads them, also if an exception ends the function early.
  const std::vector<Part> parts = workbookParts(sheets);
  const std::time_t modifiedTime = std::chrono::system_clock::to_time_t(modified);
  ZipArchive archive;
  for (const Part& part : parts) archive.add(part, modifiedTime);
  return archive.encode();
}
