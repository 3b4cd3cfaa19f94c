/*
 * Turns text into an integer or real value, and a value into a finite double. numOf trims the text
 * and hands it to parsed, which chooses the integer or the real path by the characters it finds; a
 * failed parse becomes 0. finiteNumber looks at values alone and reads no text.
 */
#include "core/numbers.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <system_error>

namespace {

std::string_view trimmed(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

bool plainDigits(std::string_view text) {
  if (text.empty()) return false;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// from_chars reads neither a leading '+' nor leaves "inf"/"nan" out, so both
// are handled here around it.
std::optional<korvan::Value> parsed(std::string_view text) {
  std::string_view body = text;
  if (!body.empty() && body.front() == '+') {
    body.remove_prefix(1);
    if (!body.empty() && (body.front() == '+' || body.front() == '-')) return std::nullopt;
  }
  if (body.empty()) return std::nullopt;
  // The minus sign stays in body, where from_chars reads it; digits serves only to choose the
  // path. "-3" gives digits "3" and is read from body "-3".
  const std::string_view digits = !body.empty() && body.front() == '-' ? body.substr(1) : body;
  if (plainDigits(digits)) {
    std::int64_t whole = 0;
    const auto [end, error] = std::from_chars(body.data(), body.data() + body.size(), whole);
    // Plain digits too large for 64 bits end here and do not fall through to the real path:
    // "9223372036854775808" gives none, so numOf returns 0.
    if (error != std::errc() || end != body.data() + body.size()) return std::nullopt;
    return korvan::Value(whole);
  }
  for (const char c : digits) {
    // Only decimal and exponent forms: no hexadecimal, no "inf", no "nan".
    const bool allowed = (c >= '0' && c <= '9') || c == '.' || c == 'e' || c == 'E' || c == '+' || c == '-';
    if (!allowed) return std::nullopt;
  }
  double real = 0;
  const auto [end, error] = std::from_chars(body.data(), body.data() + body.size(), real, std::chars_format::general);
  // The character check lets misplaced signs through: for "1-2" from_chars stops after "1", and
  // the end comparison rejects the text.
  if (error != std::errc() || end != body.data() + body.size() || !std::isfinite(real)) return std::nullopt;
  return korvan::Value(real);
}

}  // namespace

korvan::Value numOf(std::string_view text) {
  if (auto number = parsed(trimmed(text))) return *number;
  return korvan::Value(0);
}

std::optional<double> finiteNumber(const korvan::Value& value) {
  if (value.isInt()) return static_cast<double>(value.asInt());
  if (value.isDouble() && std::isfinite(value.asDouble())) return value.asDouble();
  return std::nullopt;
}
