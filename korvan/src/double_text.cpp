#include "double_text.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>

namespace korvan {
namespace {

constexpr double kPowers[] = {1, 10, 100, 1000, 10000};
constexpr std::size_t kMostDecimals = std::size(kPowers) - 1;
constexpr double kLimit = 1125899906842624.0;  // 2^50

// digits / 10^decimals in fixed notation, with ".0" for no decimals. At
// most 20 bytes, made right-aligned in a buffer and moved as one fixed-size
// copy (the writers' room allows it).
char* writeScaled(char* at, std::int64_t digits, std::size_t decimals) {
  constexpr std::size_t kMoved = 32;
  static_assert(kMoved <= kDoubleTextRoom);
  char buffer[2 * kMoved];
  char* end = buffer + kMoved;
  char* first = end;
  std::uint64_t magnitude = digits < 0 ? static_cast<std::uint64_t>(-digits) : static_cast<std::uint64_t>(digits);
  if (decimals == 0) {
    *--first = '0';
    *--first = '.';
  }
  for (std::size_t i = 0; i < decimals; ++i) {
    *--first = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  }
  if (decimals > 0) *--first = '.';
  do {
    *--first = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (digits < 0) *--first = '-';
  std::memcpy(at, first, kMoved);
  return at + (end - first);
}

}  // namespace

// The shortest fixed text of a double with at most four decimals, which is
// what amounts, rates and quantities are, without the general conversion:
// the first count of decimals d whose nearest d-decimal number n / 10^d reads
// back as the same double. |n| stays below 2^50, so no other d-decimal number
// lies within reach of the double and n is the one the general conversion
// picks. Null when the value needs the general conversion.
//
// Below 2^50 / 10^4 one check at four decimals decides: when it fails no
// fewer decimals pass either, and when it passes the first d that passes is
// four less the trailing zeros of the four-decimal n (every shorter form of
// a four-decimal number reads back as the same double).
char* writeShortDecimal(char* at, double value) {
  if (value == 0) return nullptr;  // keeps the sign of -0.0 to the general path
  const double scaled = value * kPowers[kMostDecimals];
  if (std::fabs(scaled) < kLimit) {
    auto digits = static_cast<std::int64_t>(std::nearbyint(scaled));
    if (static_cast<double>(digits) / kPowers[kMostDecimals] != value) return nullptr;
    std::size_t decimals = kMostDecimals;
    while (decimals > 0 && digits % 10 == 0) {
      digits /= 10;
      --decimals;
    }
    return writeScaled(at, digits, decimals);
  }
  for (std::size_t decimals = 0; decimals < kMostDecimals; ++decimals) {
    const double scaledHere = value * kPowers[decimals];
    if (!(std::fabs(scaledHere) < kLimit)) return nullptr;
    const auto digits = static_cast<std::int64_t>(std::nearbyint(scaledHere));
    if (static_cast<double>(digits) / kPowers[decimals] == value) return writeScaled(at, digits, decimals);
  }
  return nullptr;
}

bool appendShortDecimal(std::string& out, double value) {
  char buffer[kDoubleTextRoom];
  const char* end = writeShortDecimal(buffer, value);
  if (end == nullptr) return false;
  out.append(buffer, static_cast<std::size_t>(end - buffer));
  return true;
}

char* writeDoubleGenerally(char* at, double value) {
  char buffer[64];
  const double magnitude = std::fabs(value);
  if (magnitude != 0 && (magnitude >= 1e21 || magnitude < 1e-6)) {
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific).ptr;
    // to_chars pads the exponent to two digits (1e-07); the journal's form has none (1e-7).
    const std::string_view text(buffer, static_cast<std::size_t>(end - buffer));
    const std::size_t signAt = text.find('e') + 1;
    std::memcpy(at, text.data(), signAt + 1);
    at += signAt + 1;
    std::size_t digitsAt = signAt + 1;
    while (digitsAt + 1 < text.size() && text[digitsAt] == '0') ++digitsAt;
    std::memcpy(at, text.data() + digitsAt, text.size() - digitsAt);
    return at + (text.size() - digitsAt);
  }
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed).ptr;
  const auto size = static_cast<std::size_t>(end - buffer);
  std::memcpy(at, buffer, size);
  at += size;
  if (std::memchr(buffer, '.', size) == nullptr) {
    std::memcpy(at, ".0", 2);
    at += 2;
  }
  return at;
}

void appendDoubleGenerally(std::string& out, double value) {
  char buffer[kDoubleTextRoom];
  out.append(buffer, static_cast<std::size_t>(writeDoubleGenerally(buffer, value) - buffer));
}

}  // namespace korvan
