/*
 * Checks the order and equality of values, deep cloning, and the lookup of fields by path. Order
 * and equality are tried in both directions, since sorting and matching depend on a swap of the
 * operands giving the mirrored answer. The clone and field tests then look at sharing: whether a
 * copy or a view can reach the stored value it came from.
 */
#include "value_order.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <random>

#include "korvan/errors.h"
#include "field_path.h"
#include "korvan/json.h"

namespace korvan {
namespace {

// Reduces the result to its sign, because a caller may rely only on that.
int orderOf(const Value& a, const Value& b) {
  const int order = compareValue(a, b);
  return (order > 0) - (order < 0);
}

TEST(CompareValue, OrdersWithinAndAcrossKinds) {
  // From 2^53 on, doubles can no longer hold every integer: 2^53 + 1 would round to 2^53 if it
  // were converted.
  const std::int64_t big = std::int64_t{1} << 53;
  // Across kinds the rows fix the order null, booleans, numbers, timestamps, texts, blobs, lists,
  // maps, whatever the contents: 10 comes before "1". Two maps compare as equal even when they
  // differ, so a result of 0 does not mean equality. NaN sorts after infinity. The largest int64
  // is below 2^63 as a double, while the smallest is exactly -2^63. In UTF-16, U+1F600 starts with
  // the surrogate 0xD83D, which is less than 0xFF5E.
  const struct {
    Value a;
    Value b;
    int order;
  } cases[] = {
      {{}, {}, 0},
      {"b", "a", 1},
      {true, 1, -1},
      {Map{{"x", 1}}, Map{{"y", 2}}, 0},
      {1, 1.5, -1},
      {1.5, 2, -1},
      {2, 2.0, 0},
      {0, -0.0, 0},
      {-1, -0.5, -1},
      {big + 1, static_cast<double>(big), 1},  // a lossy conversion would call these equal
      {std::numeric_limits<std::int64_t>::max(), 9223372036854775808.0, -1},
      {std::numeric_limits<std::int64_t>::min(), -9223372036854775808.0, 0},
      {std::numeric_limits<std::int64_t>::min(), -9223372036854777856.0, 1},
      {5, std::numeric_limits<double>::quiet_NaN(), -1},
      {std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN(), -1},
      {"Z", "a", -1},
      {10, "1", -1},
      {nullptr, false, -1},
      {false, true, -1},
      {true, 0, -1},
      {Value::list({1, 2}), Value::list({1, 2, 0}), -1},
      {Value::list({1, 2, 0}), Value::list({1, 3}), -1},
      {Value::list({1}), Value::list({1.0}), 0},
      {Value::list({9}), Map{}, -1},
      {Timestamp(5, 0), "a", -1},
      {Timestamp(5, 1), Timestamp(5, 0), 1},
      {0, Timestamp(0, 0), -1},
      {"zzz", Blob({0}), -1},
      {Blob({1, 2}), Blob({1, 2, 0}), -1},
      {Blob({2}), Blob({1, 255}), 1},
      {Blob(), List{}, -1},
      // UTF-16 code units: U+FF5E sorts after U+1F600, unlike in code point order
      {"\xef\xbd\x9e", "\xf0\x9f\x98\x80", 1},
      {"\xe2\x82\xb9", "\xf0\x9f\x98\x80", -1},
      {"ab", "abc", -1},
      {"é", "e", 1},
  };
  for (const auto& row : cases) {
    EXPECT_EQ(orderOf(row.a, row.b), row.order) << row.a.toString() << " vs " << row.b.toString();
    // Swapping the operands has to flip the sign; std::sort is undefined for a comparison that
    // breaks this.
    EXPECT_EQ(orderOf(row.b, row.a), -row.order) << row.b.toString() << " vs " << row.a.toString();
  }
}

TEST(CompareValue, IsAConsistentOrderForSorting) {
  // Includes pairs that compare as equal across integer and double, such as 0 and -0.0 or the two
  // forms of 2^60, and a NaN, which would break the order if compared with a plain <.
  std::vector<Value> values = {nullptr, true, false, 3, 2.5, -0.0, 0, "b", "a", Timestamp(1, 0),
                               Blob({1}), Value::list({1}), Map{{"a", 1}}, std::numeric_limits<double>::quiet_NaN(),
                               std::int64_t{1} << 60, static_cast<double>(std::int64_t{1} << 60)};
  std::mt19937 random(7);
  for (int round = 0; round < 20; ++round) {
    std::shuffle(values.begin(), values.end(), random);
    std::sort(values.begin(), values.end(), [](const Value& a, const Value& b) { return compareValue(a, b) < 0; });
    // Neighbours may tie, so the check is "not greater" and not "less".
    for (std::size_t i = 1; i < values.size(); ++i) EXPECT_LE(compareValue(values[i - 1], values[i]), 0);
  }
  EXPECT_TRUE(values.front().isNull());
  EXPECT_TRUE(values.back().isMap());
}

TEST(ValuesAreEquals, IsDeepAndIgnoresMemberOrder) {
  // Numbers are equal by value, so 1 matches 1.0, but kinds do not mix: "1" is not 1 and true is
  // not 1. In the row with a and b both null, the maps have the same size and both lookups would
  // give null, so the names have to be compared too.
  const struct {
    const char* a;
    const char* b;
    bool equal;
  } cases[] = {
      {R"([1,{"a":2}])", R"([1.0,{"a":2}])", true},
      {R"({"a":1,"b":2})", R"({"b":2,"a":1})", true},
      {"[1]", "[1,2]", false},
      {"null", "null", true},
      {"null", "0", false},
      {R"({"a":null})", R"({"b":null})", false},
      {R"({"a":[1]})", "[1]", false},
      {"[]", "{}", false},
      {R"("1")", "1", false},
      {"true", "1", false},
  };
  for (const auto& row : cases) {
    EXPECT_EQ(valuesAreEquals(parseJson(row.a), parseJson(row.b)), row.equal) << row.a << " " << row.b;
    EXPECT_EQ(valuesAreEquals(parseJson(row.b), parseJson(row.a)), row.equal) << row.b << " " << row.a;
  }
  EXPECT_TRUE(valuesAreEquals(Value(Timestamp(1, 2)), Value(Timestamp(1, 2))));
  // NaN differs from itself, as in IEEE arithmetic.
  EXPECT_FALSE(valuesAreEquals(Value(std::numeric_limits<double>::quiet_NaN()),
                               Value(std::numeric_limits<double>::quiet_NaN())));
}

TEST(CloneValue, CopiesDeeplyAndLeavesTheOriginalAlone) {
  // The stored value is read-only and nested, so the checks can show that the clone drops the mark
  // and has its own nodes at the top and further down.
  const Value stored = parseJson(R"({"a":{"b":[1,{"c":2}]},"d":"a long enough text to live in a node"})").readOnly();
  Value copy = cloneValue(stored);
  EXPECT_FALSE(copy.isReadOnly());
  EXPECT_NE(copy.identity(), stored.identity());
  EXPECT_NE(copy["a"]["b"].identity(), stored["a"]["b"].identity());
  EXPECT_EQ(toJson(copy), toJson(stored));
  // A changeable reference taken before the value is shared cannot reach the original.
  Value source = parseJson(R"({"list":[1]})");
  // Taken before the clone on purpose: a push through this old reference must not show up in kept,
  // which a clone that still shared the list would allow.
  List& list = source.mutableMap().find("list")->mutableList();
  const Value kept = cloneValue(source);
  list.push_back(2);
  EXPECT_EQ(toJson(kept), R"({"list":[1]})");
}

TEST(FieldPath, PartsAndWalks) {
  // Dots split a path, and a part steps into a map by name or into a list by index, so a.1 on
  // [7,8] gives 8. Backticks around the whole field make it one name, dots included; a lone
  // backtick is an ordinary name. An index out of range, a negative or non-numeric one, or a step
  // into a plain value gives null and no error.
  const struct {
    const char* field;
    const char* value;
    const char* expected;
  } cases[] = {
      {"a.b", R"({"a":{"b":5}})", "5"},
      {"`a.b`", R"({"a.b":6})", "6"},
      {"a.1", R"({"a":[7,8]})", "8"},
      {"a.b", R"({"a":3})", "null"},
      {"`", R"({"`":9})", "9"},
      {"``", R"({"":10})", "10"},
      {"", R"({"":11})", "11"},
      {"a.", R"({"a":{"":12}})", "12"},
      {"a.2", R"({"a":[7,8]})", "null"},
      {"a.-1", R"({"a":[7,8]})", "null"},
      {"a.x", R"({"a":[7,8]})", "null"},
      {"a.0.b", R"({"a":[{"b":true}]})", "true"},
      {"missing.b", R"({"a":1})", "null"},
  };
  for (const auto& row : cases) {
    EXPECT_EQ(toJson(getMapFieldValue(parseJson(row.value), row.field)), row.expected) << row.field;
  }
  EXPECT_EQ(getFieldParts("a.b.c"), (std::vector<std::string>{"a", "b", "c"}));
  // An empty field is one empty name and not an empty path, which is why it finds the member ""
  // above.
  EXPECT_EQ(getFieldParts(""), (std::vector<std::string>{""}));
}

TEST(FieldPath, RecordFieldsGiveViewsRawFieldsDoNot) {
  const Value stored = parseJson(R"({"a":{"b":1}})");
  EXPECT_EQ(recordFieldValue(4, stored, "_key").asInt(), 4);
  EXPECT_EQ(recordFieldValue(4, Value(12), "_key").asInt(), 4);
  // A plain value has no fields, so the lookup gives null, while _key still works because it comes
  // from the key argument.
  EXPECT_TRUE(recordFieldValue(4, Value(12), "a").isNull());
  EXPECT_TRUE(recordFieldValue(4, stored, "_value").isReadOnly());
  EXPECT_TRUE(recordRawFieldValue(4, stored, "_value").isReadOnly());

  Value viewed = recordFieldValue(4, stored, "a");
  // viewed is a copy held in a changeable variable, yet it keeps its read-only mark, so set throws
  // before anything is written.
  try {
    viewed.set("b", 2);
    FAIL() << "changed a stored value through a view";
  } catch (const Error& error) {
    EXPECT_STREQ(error.what(), "read only");
  }
  // The raw lookup gives a field without the mark even when the record carries it, so a caller
  // must not hand it out as a protected view.
  EXPECT_FALSE(recordRawFieldValue(4, stored.readOnly(), "a").isReadOnly());
  EXPECT_EQ(stored["a"]["b"].asInt(), 1);
}

}  // namespace
}  // namespace korvan
