/*
 * Checks that addNumbers keeps integer sums as integers, gives a real for a real plus an integer,
 * and turns to a real on overflow.
 */
#include <gtest/gtest.h>

#include <limits>

#include "core/data/numbers.h"

namespace {

using korvan::Value;

TEST(Numbers, SumsKeepIntegersWhileTheyFit) {
  EXPECT_TRUE(addNumbers(Value(2), Value(1)).sameAs(Value(3)));
  EXPECT_TRUE(addNumbers(Value(2.0), Value(1)).sameAs(Value(3.0)));
  EXPECT_TRUE(addNumbers(Value(2.5), Value(-1)).sameAs(Value(1.5)));
  EXPECT_TRUE(addNumbers(Value(std::numeric_limits<std::int64_t>::max()), Value(1)).isDouble()) << "no overflow";
}

}  // namespace
