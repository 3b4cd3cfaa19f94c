/*
 * Checks the conversions between Value and QVariant. What C++ made comes back with the same number
 * types, while values from JavaScript, which has one number type, get whole numbers as integers.
 * Results are compared as JSON because 1299.0 and 1299 differ there.
 */
#include <gtest/gtest.h>

#include <QJSEngine>
#include <QJSValue>

#include "core/data/db.h"
#include "core/data/numbers.h"
#include "core/data/value_variant.h"
#include "korvan/json.h"

namespace {

using korvan::List;
using korvan::Map;
using korvan::Value;

std::string json(const Value& value) { return korvan::toJson(Db::deep(value)); }

const Value record = Map{{"id", 11}, {"price", 1299.0}, {"half", 2.5}, {"name", "Kurta"}, {"on", true},
                         {"none", Value()}, {"tags", Value(List{Value(1), Value("a")})},
                         {"product", Map{{"id", 1}, {"gst", -1}}}};

TEST(ValueVariant, ValuesMadeInCppComeBackWithTheirTypes) {
  // Maps come back with their members in name order (QVariantMap sorts).
  EXPECT_EQ(json(fromVariant(toVariant(record))),
            R"({"half":2.5,"id":11,"name":"Kurta","none":null,"on":true,"price":1299.0,)"
            R"("product":{"gst":-1,"id":1},"tags":[1,"a"]})");
}

// The price goes in as 1299.0 and comes back as the integer 1299, while half stays 2.5 because it
// is not whole.
TEST(ValueVariant, ValuesThatWentThroughJavaScriptReadWholeNumbersAsIntegers) {
  QJSEngine engine;
  const QJSValue script = engine.toScriptValue(toVariant(record));
  const QVariant back = QVariant::fromValue(script);
  EXPECT_EQ(json(fromQmlVariant(back)),
            R"({"half":2.5,"id":11,"name":"Kurta","none":null,"on":true,"price":1299,)"
            R"("product":{"gst":-1,"id":1},"tags":[1,"a"]})");
  EXPECT_TRUE(fromQmlVariant(QVariant(1e16)).isDouble()) << "beyond 2^53 a double stays one";
  // Minus zero counts as whole, so it becomes the integer 0 and loses its sign.
  EXPECT_TRUE(fromQmlVariant(QVariant(-0.0)).sameAs(Value(0)));
}

TEST(Numbers, SumsKeepIntegersWhileTheyFit) {
  EXPECT_TRUE(addNumbers(Value(2), Value(1)).sameAs(Value(3)));
  EXPECT_TRUE(addNumbers(Value(2.0), Value(1)).sameAs(Value(3.0)));
  EXPECT_TRUE(addNumbers(Value(std::numeric_limits<std::int64_t>::max()), Value(1)).isDouble()) << "no overflow";
}

}  // namespace
