/*
 * Orders, compares and deep-copies values. compareValue uses a comparison of its own when both
 * sides are of the same comparable kind and otherwise ranks the kinds, recursing through lists.
 * valuesAreEquals walks separately, because the order ties any two maps and ties NaN with NaN,
 * which equality must not. Both send numbers through compareNumbers, so 1 and 1.0 agree in either.
 * cloneValue recurses through cloneAt, which carries the depth so that overly deep nesting ends in
 * an error.
 */
#include "value_order.h"

#include <cmath>

#include "korvan/errors.h"
#include "korvan/json.h"

namespace korvan {

namespace {

int sign(auto difference) { return (difference > 0) - (difference < 0); }

// NaN answers false to both less-than and greater-than, so it is ranked by flags first: NaN
// against 5.0 gives sign(1 - 0) = 1, and two NaNs give 0. Without this step NaN would tie with
// every number and sorting would break.
int compareDoubles(double a, double b) {
  const bool aNan = std::isnan(a);
  const bool bNan = std::isnan(b);
  if (aNan || bNan) return sign(static_cast<int>(aNan) - static_cast<int>(bNan));
  return a < b ? -1 : (a > b ? 1 : 0);
}

// Exact: the double's integral part is compared as an integer, its fraction decides ties.
int compareIntDouble(std::int64_t integer, double number) {
  // 2^63 is the first double above the int64 range. The range checks must come before the cast
  // below, since converting an out-of-range double to an integer is undefined; -2^63 itself fits
  // and passes.
  constexpr double kTwoTo63 = 9223372036854775808.0;
  if (std::isnan(number) || number >= kTwoTo63) return -1;
  if (number < -kTwoTo63) return 1;
  // Truncation goes toward zero, so the fraction keeps the sign of the number: 1 against 1.5 ties
  // on 1 and the fraction 0.5 gives -1, while -1 against -1.5 leaves -0.5 and gives 1.
  const double whole = std::trunc(number);
  const auto wholeInteger = static_cast<std::int64_t>(whole);
  if (integer != wholeInteger) return integer < wholeInteger ? -1 : 1;
  const double fraction = number - whole;
  return fraction > 0 ? -1 : (fraction < 0 ? 1 : 0);
}

int compareNumbers(const Value& a, const Value& b) {
  // Built from two comparisons because subtracting distant 64-bit integers could overflow.
  if (a.isInt() && b.isInt()) return sign(static_cast<int>(a.asInt() > b.asInt()) - static_cast<int>(a.asInt() < b.asInt()));
  if (a.isDouble() && b.isDouble()) return compareDoubles(a.asDouble(), b.asDouble());
  if (a.isInt()) return compareIntDouble(a.asInt(), b.asDouble());
  // The operands are swapped, so the result is negated; a NaN on the left turns -1 into 1 and
  // still sorts last.
  return -compareIntDouble(b.asInt(), a.asDouble());
}

// The code point starting at a byte, leniently: a stray byte stands for itself.
std::uint32_t codePointAt(std::string_view text, std::size_t at) {
  const auto byte = static_cast<unsigned char>(text[at]);
  // The lead byte sets the length, and a sequence cut off by the end of the text counts as a
  // single byte, which keeps the loop below in bounds.
  std::size_t length = byte >= 0xf0 ? 4 : byte >= 0xe0 ? 3 : byte >= 0xc0 ? 2 : 1;
  if (at + length > text.size()) length = 1;
  if (length == 1) return byte;
  // The mask keeps the payload bits of the lead byte. For the bytes e2 82 b9, 0x7f >> 3 is 0x0f,
  // leaving 2, and the two following bytes make it 0x20b9.
  std::uint32_t point = byte & (0x7f >> length);
  for (std::size_t i = 1; i < length; ++i) point = point << 6 | (static_cast<unsigned char>(text[at + i]) & 0x3f);
  return point;
}

// Code points ranked as their UTF-16 code units order them: those above
// U+FFFF (surrogate pairs) come between U+D7FF and U+E000.
std::uint32_t utf16Rank(std::uint32_t point) {
  if (point < 0xd800) return point;
  if (point >= 0x10000) return 0xd800 + (point - 0x10000);
  // The shift clears the highest surrogate-pair rank: U+10FFFF ranks 0x10d7ff and U+E000 ranks
  // 0x10e000.
  return point + 0x100000;
}

int compareTexts(std::string_view a, std::string_view b) {
  const std::size_t common = std::min(a.size(), b.size());
  std::size_t at = 0;
  while (at < common && a[at] == b[at]) ++at;
  if (at == common) return sign(static_cast<int>(a.size() > b.size()) - static_cast<int>(a.size() < b.size()));
  // Back to the start of the code point in which the texts differ.
  while (at > 0 && (static_cast<unsigned char>(a[at]) & 0xc0) == 0x80) --at;
  // The ranks are unsigned, so they are widened to a signed type first; otherwise a smaller left
  // rank would wrap to a large positive difference.
  return sign(static_cast<std::int64_t>(utf16Rank(codePointAt(a, at))) -
              static_cast<std::int64_t>(utf16Rank(codePointAt(b, at))));
}

// The rank of a kind in the fallback order.
int kindRank(const Value& value) {
  switch (value.type()) {
    case Value::Type::Null: return 0;
    case Value::Type::Bool: return 1;
    case Value::Type::Int:
    case Value::Type::Double: return 2;
    case Value::Type::Timestamp: return 3;
    case Value::Type::Text: return 4;
    case Value::Type::Blob: return 5;
    case Value::Type::List: return 6;
    case Value::Type::Map: return 7;
  }
  return 8;
}

// The depth counts the enclosing containers, so the outermost list or map is level 1 and exactly
// kMaxJsonDepth levels pass. Values that are neither list nor map add no level.
Value cloneAt(const Value& value, std::size_t depth) {
  if (!value.isList() && !value.isMap()) return value.writable();
  if (depth + 1 > kMaxJsonDepth) {
    throw argumentError("nesting deeper than " + std::to_string(kMaxJsonDepth) + " levels not supported");
  }
  if (value.isList()) {
    List copy;
    copy.reserve(value.size());
    for (const Value& element : value.asList()) copy.push_back(cloneAt(element, depth + 1));
    return Value(std::move(copy));
  }
  Value copy = Value::newMap(value.size());
  Map& members = copy.mutableMap();
  for (const Map::Entry& entry : value.asMap()) members.append(entry.name(), cloneAt(entry.value, depth + 1));
  return copy;
}

}  // namespace

int compareValue(const Value& a, const Value& b) noexcept {
  if (a.isNumber() && b.isNumber()) return compareNumbers(a, b);
  if (a.isText() && b.isText()) return compareTexts(a.asText(), b.asText());
  if (a.isTimestamp() && b.isTimestamp()) return sign(a.asTimestamp().compareTo(b.asTimestamp()));
  if (a.isBlob() && b.isBlob()) return sign(a.asBlob().compareTo(b.asBlob()));
  if (a.isList() && b.isList()) {
    const List& left = a.asList();
    const List& right = b.asList();
    const std::size_t common = std::min(left.size(), right.size());
    // The first unequal pair decides, so [1, 9] sorts before [2]; the lengths matter only when the
    // common part ties.
    for (std::size_t i = 0; i < common; ++i) {
      if (const int order = compareValue(left[i], right[i]); order != 0) return order;
    }
    return sign(static_cast<int>(left.size() > right.size()) - static_cast<int>(left.size() < right.size()));
  }
  if (a.isBool() && b.isBool()) return static_cast<int>(a.asBool()) - static_cast<int>(b.asBool());
  // Mixed kinds, two nulls and two maps end here. Text against a number gives sign(4 - 2) = 1, and
  // equal ranks give 0.
  return sign(kindRank(a) - kindRank(b));
}

bool valuesAreEquals(const Value& a, const Value& b) noexcept {
  if (a.isNull() || b.isNull()) return a.isNull() && b.isNull();
  if (a.isList()) {
    if (!b.isList() || a.size() != b.size()) return false;
    const List& left = a.asList();
    const List& right = b.asList();
    for (std::size_t i = 0; i < left.size(); ++i) {
      if (!valuesAreEquals(left[i], right[i])) return false;
    }
    return true;
  }
  if (a.isMap() && b.isMap()) {
    if (a.size() != b.size()) return false;
    const Map& right = b.asMap();
    for (const Map::Entry& entry : a.asMap()) {
      // With equal sizes and names unique within a map, finding each left name on the right shows
      // that the key sets match.
      const Value* other = right.find(entry.name());
      if (other == nullptr || !valuesAreEquals(entry.value, *other)) return false;
    }
    return true;
  }
  if (a.isNumber() && b.isNumber()) {
    // NaN equals nothing here, not even itself, although compareNumbers gives 0 for two NaNs.
    const bool nan = (a.isDouble() && std::isnan(a.asDouble())) || (b.isDouble() && std::isnan(b.asDouble()));
    return !nan && compareNumbers(a, b) == 0;
  }
  // A list on the left has already returned, so this leaves sameAs with neither lists nor maps.
  if (a.isMap() || b.isMap() || b.isList()) return false;
  return a.sameAs(b);
}

Value cloneValue(const Value& value) { return cloneAt(value, 0); }

}  // namespace korvan
