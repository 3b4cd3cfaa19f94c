// Value rules shared by the report's figures, PDF and workbook.
#include "core/report/report_values.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

#include "core/tax/gst.h"

using korvan::Value;

namespace report_values {

Value number(const Value& value) { return value.isNumber() ? value : Value(0); }

// Anything that is not a number counts as 0 through number(), so one bad cell does not stop a sum.
Value add(const Value& a, const Value& b) {
  const Value x = number(a);
  const Value y = number(b);
  if (x.isInt() && y.isInt()) {
    std::int64_t total = 0;
    // The builtin returns true on overflow, so a sum past the 64-bit range falls through to the
    // double addition below instead of wrapping round.
    if (!__builtin_add_overflow(x.asInt(), y.asInt(), &total)) return Value(total);
  }
  return Value(x.toDouble() + y.toDouble());
}

std::string textForm(const Value& value) {
  if (value.isText()) return std::string(value.asText());
  if (value.isNull()) return "";
  if (value.isInt()) return std::to_string(value.asInt());
  return value.toString();
}

Value rate(const Value& value) {
  if (value.isInt()) return value;
  if (!value.isDouble()) return Value(0);
  const double percent = value.asDouble();
  // Whole rates within the integers' range become integers; 2.5 stays 2.5.
  if (percent == std::trunc(percent) && std::fabs(percent) < 9.0e18) {
    // The 9.0e18 limit lies under 2^63, about 9.22e18, which keeps this cast defined. Infinity
    // fails that limit and NaN fails the trunc comparison, so both come back as doubles.
    return Value(static_cast<std::int64_t>(percent));
  }
  return value;
}

std::string indianMoney(double rupees) {
  char text[400];  // room for the largest double written in full
  std::snprintf(text, sizeof text, "%.2f", gst::r2(rupees));
  std::string plain = text;
  if (plain == "-0.00") plain = "0.00";
  const bool negative = plain.front() == '-';
  const std::string whole = plain.substr(negative ? 1 : 0, plain.size() - 3 - (negative ? 1 : 0));
  std::string grouped;
  // The length modulo 2 of the digits before the last three, which shifts the pairs so that they
  // end at the thousands: 123456 has three such digits, head is 1, and commas fall at i = 1 and i
  // = 3, giving 1,23,456.
  const std::size_t head = whole.size() > 3 ? (whole.size() - 3) % 2 : 0;
  for (std::size_t i = 0; i < whole.size(); ++i) {
    const std::size_t fromEnd = whole.size() - i;
    if (i > 0 && (fromEnd == 3 || (fromEnd > 3 && (i - head) % 2 == 0))) grouped += ',';
    grouped += whole[i];
  }
  return (negative ? "-" : "") + grouped + plain.substr(plain.size() - 3);
}

}  // namespace report_values
