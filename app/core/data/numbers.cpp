#include "core/data/numbers.h"

#include <cmath>

#include "korvan/json.h"

std::optional<double> finiteNumber(const korvan::Value& value) {
  if (value.isInt()) return static_cast<double>(value.asInt());
  if (value.isDouble() && std::isfinite(value.asDouble())) return value.asDouble();
  return std::nullopt;
}

korvan::Value addNumbers(const korvan::Value& a, const korvan::Value& b) {
  std::int64_t whole = 0;
  if (a.isInt() && b.isInt() && !__builtin_add_overflow(a.asInt(), b.asInt(), &whole)) return korvan::Value(whole);
  return korvan::Value(a.toDouble() + b.toDouble());
}

std::string plainNumberText(const korvan::Value& number) {
  if (number.isInt()) return std::to_string(number.asInt());
  // The journal's own form of a real is the stored one: 2.0 stays "2.0".
  if (number.isDouble() && std::isfinite(number.asDouble())) return korvan::toJson(number);
  return {};
}
