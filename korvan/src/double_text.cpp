#include "double_text.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <iterator>

namespace korvan {

// The shortest fixed text of a double with at most four decimals, which is
// what amounts, rates and quantities are, without the general conversion:
// the first count of decimals d whose nearest d-decimal number n / 10^d reads
// back as the same double. |n| stays below 2^50, so no other d-decimal number
// lies within reach of the double and n is the one the general conversion
// picks. False when the value needs the general conversion.
bool appendShortDecimal(std::string& out, double value) {
  constexpr double kPowers[] = {1, 10, 100, 1000, 10000};
  constexpr double kLimit = 1125899906842624.0;  // 2^50
  if (value == 0) return false;  // keeps the sign of -0.0 to the general path
  for (std::size_t decimals = 0; decimals < std::size(kPowers); ++decimals) {
    const double scaled = value * kPowers[decimals];
    if (!(std::fabs(scaled) < kLimit)) return false;
    const auto digits = static_cast<std::int64_t>(std::nearbyint(scaled));
    if (static_cast<double>(digits) / kPowers[decimals] != value) continue;
    char buffer[32];
    char* end = buffer + sizeof buffer;
    char* at = end;
    std::uint64_t magnitude = digits < 0 ? static_cast<std::uint64_t>(-digits) : static_cast<std::uint64_t>(digits);
    if (decimals == 0) {
      *--at = '0';
      *--at = '.';
    }
    for (std::size_t i = 0; i < decimals; ++i) {
      *--at = static_cast<char>('0' + magnitude % 10);
      magnitude /= 10;
    }
    if (decimals > 0) *--at = '.';
    do {
      *--at = static_cast<char>('0' + magnitude % 10);
      magnitude /= 10;
    } while (magnitude != 0);
    if (digits < 0) *--at = '-';
    out.append(at, static_cast<std::size_t>(end - at));
    return true;
  }
  return false;
}

void appendDoubleGenerally(std::string& out, double value) {
  char buffer[64];
  const double magnitude = std::fabs(value);
  if (magnitude != 0 && (magnitude >= 1e21 || magnitude < 1e-6)) {
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific).ptr;
    // to_chars pads the exponent to two digits (1e-07); the journal's form has none (1e-7).
    const std::string_view text(buffer, static_cast<std::size_t>(end - buffer));
    const std::size_t signAt = text.find('e') + 1;
    out.append(text.substr(0, signAt + 1));
    std::size_t digitsAt = signAt + 1;
    while (digitsAt + 1 < text.size() && text[digitsAt] == '0') ++digitsAt;
    out.append(text.substr(digitsAt));
    return;
  }
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed).ptr;
  const std::string_view text(buffer, static_cast<std::size_t>(end - buffer));
  out.append(text);
  if (text.find('.') == std::string_view::npos) out.append(".0");
}


}  // namespace korvan
