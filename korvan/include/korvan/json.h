#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "korvan/value.h"

namespace korvan {

// Containers nested deeper than this are refused by the writer and the reader,
// so neither can overflow the stack on hostile or broken input.
inline constexpr std::size_t kMaxJsonDepth = 512;

enum class JsonStyle {
  Compact,   // no blank or line break between tokens: the journal's form
  Indented,  // two blanks per level, one member or element per line, ": " after keys
};

// The one JSON writer of the program. Members are written in map order, texts
// as UTF-8 with non-ASCII as itself and only '"', '\\' and control characters
// escaped; integers as plain digits; doubles as the shortest text that reads
// back to the same double, always with a fraction or an exponent (100.0, 0.1,
// 1e+21, 1e-7), exponent form only for magnitudes of 1e21 and more or below 1e-6.
// Fails with an argument error, before returning any text, on a non-finite
// double, a text or key that is not valid UTF-8, a Timestamp or a Blob (convert
// them with the JSON-encodable codec first) or nesting deeper than kMaxJsonDepth.
std::string toJson(const Value& value, JsonStyle style = JsonStyle::Compact);

// As toJson, appending to out; on failure out is left as it was.
void appendJson(std::string& out, const Value& value, JsonStyle style = JsonStyle::Compact);

// True when the bytes are valid UTF-8 (no overlong forms, no surrogates, no
// code point above U+10FFFF).
bool isValidUtf8(std::string_view text) noexcept;

// Reads one JSON document (surrounding white space allowed). A number written
// without fraction or exponent becomes an integer, any other number a double;
// an integer outside the 64-bit signed range is refused rather than silently
// turned into a double. Objects keep their members in text order; when a key
// repeats, the last value wins at the position of the first. Fails with a
// format error on invalid JSON, invalid UTF-8, or nesting deeper than
// kMaxJsonDepth. Each thread reuses one parser of its own, so repeated calls
// (a journal read line by line) allocate only for the values they return.
Value parseJson(std::string_view text);

}  // namespace korvan
