/*
 * Reads and adds the numbers of records, keeping integers exact while they fit.
 */
#include "core/data/numbers.h"

#include <cmath>


std::optional<double> finiteNumber(const korvan::Value& value) {
  if (value.isInt()) return static_cast<double>(value.asInt());
  if (value.isDouble() && std::isfinite(value.asDouble())) return value.asDouble();
  return std::nullopt;
}

korvan::Value addNumbers(const korvan::Value& a, const korvan::Value& b) {
  std::int64_t whole = 0;
  // On overflow the wrapped sum is dropped and both are added as reals.
  if (a.isInt() && b.isInt() && !__builtin_add_overflow(a.asInt(), b.asInt(), &whole)) return korvan::Value(whole);
  return korvan::Value(a.toDouble() + b.toDouble());
}
