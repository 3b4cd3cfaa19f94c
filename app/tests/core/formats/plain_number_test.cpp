/*
 * Checks the plain text that plainNumber gives for a Value and for a QVariant. A whole real keeps
 * its ".0", so 5 and 5.0 stay apart, and anything but a finite number gives an empty text, even
 * the text "5".
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "core/formats/plain_number.h"

namespace {

using korvan::Value;

struct Case {
  Value value;
  const char* text;
};

TEST(PlainNumber, KeepsTheStoredFormOfEachValue) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double infinity = std::numeric_limits<double>::infinity();
  // Large reals are written out in full below 1e21 and with an exponent from there on, where no
  // ".0" is added.
  const Case cases[] = {
      {Value(5), "5"},
      {Value(5.0), "5.0"},
      {Value(0), "0"},
      {Value(0.0), "0.0"},
      {Value(-2.0), "-2.0"},
      {Value(-7), "-7"},
      {Value(12.75), "12.75"},
      {Value(0.1 + 0.2), "0.30000000000000004"},  // the shortest text that reads back as the same real
      {Value(150000000000000000000.0), "150000000000000000000.0"},
      {Value(1e21), "1e+21"},
      {Value(1e-7), "1e-7"},
      {Value(std::numeric_limits<std::int64_t>::max()), "9223372036854775807"},
      {Value(nan), ""},
      {Value(infinity), ""},
      {Value(-infinity), ""},
      {Value("5"), ""},
      {Value(), ""},
      {Value(true), ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(plainNumber(c.value).toStdString(), c.text) << "value of type " << c.value.typeName();
  }
}

TEST(PlainNumber, QVariantsTellIntegersFromReals) {
  // The unsigned case is 2^64 - 1. Read as a signed 64-bit integer it would come out as -1.
  const std::pair<QVariant, const char*> cases[] = {
      {QVariant(5), "5"},
      {QVariant(5.0), "5.0"},
      {QVariant(qlonglong(-3)), "-3"},
      {QVariant(18446744073709551615ULL), "18446744073709551615"},
      {QVariant(2.5), "2.5"},
      {QVariant(std::numeric_limits<double>::quiet_NaN()), ""},
      {QVariant(QStringLiteral("5")), ""},
      {QVariant(), ""},
  };
  for (const auto& [value, text] : cases) {
    EXPECT_EQ(plainNumber(value).toStdString(), text) << value.typeName();
  }
}

}  // namespace
