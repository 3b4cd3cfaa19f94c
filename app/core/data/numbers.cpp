#include "core/data/numbers.h"

#include <cmath>

std::optional<double> finiteNumber(const korvan::Value& value) {
  if (value.isInt()) return static_cast<double>(value.asInt());
  if (value.isDouble() && std::isfinite(value.asDouble())) return value.asDouble();
  return std::nullopt;
}
