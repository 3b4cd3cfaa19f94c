/*
 * Checks the conversions between korvan records and the QVariants that QML works with, in both
 * directions. variantFromValue leads out; valueFromVariant and valueFromQml lead back, the latter
 * for numbers that JavaScript has already made doubles. Results are mostly compared as JSON text,
 * because there 5 and 5.0 differ, which a numeric comparison would miss.
 */
#include "screens/shell/record_variant.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QJSEngine>
#include <QVariantList>
#include <QVariantMap>

#include <limits>

#include "korvan/blob.h"
#include "korvan/json.h"

namespace {

using korvan::List;
using korvan::Map;
using korvan::Value;

std::string json(const Value& value) { return korvan::toJson(value); }

TEST(RecordVariant, RecordsKeepTheirKindsOfValueThereAndBack) {
  const Value record = Map{{"id", 3000000007LL}, {"qty", 5},         {"rate", 5.0},       {"name", "Kurta  XL"},
                           {"paid", true},        {"note", Value()}, {"items", List{Map{{"n", 1}}, "x"}}};
  const QVariant variant = variantFromValue(record);
  const QVariantMap map = variant.toMap();
  EXPECT_EQ(map.value("id").metaType(), QMetaType::fromType<qint64>());
  EXPECT_EQ(map.value("rate").metaType(), QMetaType::fromType<double>());
  EXPECT_FALSE(map.value("note").isValid());
  // QVariantMap orders its keys by name: the members come back in that order.
  EXPECT_EQ(json(valueFromVariant(variant)),
            R"({"id":3000000007,"items":[{"n":1},"x"],"name":"Kurta  XL","note":null,"paid":true,"qty":5,"rate":5.0})");
}

TEST(RecordVariant, WhatQmlHandsBackReadsAsARecord) {
  QJSEngine engine;
  // The outer round brackets make the script an expression; without them the braces would open a
  // block instead of an object.
  const QJSValue object = engine.evaluate(QStringLiteral(R"(({id: 3000000007, qty: 5, rate: 5.5, name: "A 7",
                                                             gone: undefined, items: [{hsn: "6211"}]}))"));
  const Value record = valueFromVariant(QVariant::fromValue(object));
  ASSERT_TRUE(record.isMap());
  EXPECT_EQ(record["id"].numberOr(0), 3000000007.0) << "a JavaScript number, whole but past 32 bits";
  EXPECT_EQ(record["qty"].numberOr(0), 5);
  EXPECT_EQ(record["rate"].numberOr(0), 5.5);
  EXPECT_EQ(record["name"].textOr(""), "A 7");
  EXPECT_TRUE(record["gone"].isNull());
  EXPECT_EQ(record["items"].at(0)["hsn"].textOr(""), "6211");
}

TEST(RecordVariant, ValuesARecordCannotHoldBecomeNull) {
  EXPECT_TRUE(valueFromVariant(QVariant()).isNull());
  EXPECT_TRUE(valueFromVariant(QVariant(QDate(2026, 12, 20))).isNull());
  // JSON has no way to write infinity, so it ends as null like the date above.
  EXPECT_TRUE(valueFromVariant(QVariant(std::numeric_limits<double>::infinity())).isNull());
  EXPECT_TRUE(variantFromValue(Value(korvan::Blob{})).isNull());
}

TEST(RecordVariant, ValuesThatWentThroughJavaScriptReadWholeNumbersAsIntegers) {
  const Value record = Map{{"id", 11}, {"price", 1299.0}, {"half", 2.5}, {"name", "Kurta"},
                           {"tags", List{Value(1), Value("a")}}, {"product", Map{{"id", 1}, {"gst", -1}}}};
  QJSEngine engine;
  // JavaScript has one number type, so 11 and 1299.0 look alike after the engine. Whole ones come
  // back as integers: 1299.0 reads as 1299, while 2.5 stays a double.
  const QVariant back = QVariant::fromValue(engine.toScriptValue(variantFromValue(record)));
  EXPECT_EQ(json(valueFromQml(back)),
            R"({"half":2.5,"id":11,"name":"Kurta","price":1299,"product":{"gst":-1,"id":1},"tags":[1,"a"]})");
  // 1e16 is whole, but above 2^53 neighbouring integers share one double, so the exact integer is
  // no longer certain.
  EXPECT_TRUE(valueFromQml(QVariant(1e16)).isDouble()) << "beyond 2^53 a double stays one";
}

}  // namespace
