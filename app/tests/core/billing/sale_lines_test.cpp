/*
 * Checks how a stock variant becomes a line of a bill, how lines are merged, reduced and edited,
 * and how the finished lines and the form become the stored sale record. The functions work on
 * plain values and lists, so no database is opened; the tests share one sample variant and the
 * default settings. Comparisons through JSON text also pin the order of the keys and whether a
 * number is whole or floating.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/billing/sale_lines.h"
#include "core/data/db.h"
#include "korvan/json.h"

namespace {

using korvan::List;
using korvan::Map;
using korvan::Value;

// Printed text covers key order and number type in one comparison: 2 and 2.0 come out differently.
std::string json(const Value& value) { return korvan::toJson(Db::deep(value)); }

// A variant of 1,299.00 at 5 % (automatic by the default threshold).
Value kurta(Value stock = Value(10)) {
  // Name and HSN sit in the nested product, from where the line has to fetch them.
  return Map{{"id", 11}, {"productId", 1}, {"size", "M"}, {"color", "Indigo"}, {"barcode", "8901001"},
             {"salePrice", 1299.0}, {"purchasePrice", 700.0}, {"qty", std::move(stock)},
             {"product", Map{{"id", 1}, {"name", "Cotton Kurta"}, {"hsn", "6109"}}}};
}

TEST(SaleLines, ANewLineHasTheRecordsKeysInOrderAndItsFigures) {
  const Value line = billing::newSaleLine(kurta(), Value(2), Db::defaultSettings());
  // Prices include the tax: 2 x 1299.00 = 2598.00, of which 2598.00 / 1.05 = 2474.29 is taxable
  // and 123.71 is tax. productGst is -1 because the product names no rate, and the automatic rate
  // gives 5.
  EXPECT_EQ(json(line),
            R"({"variantId":11,"productId":1,"name":"Cotton Kurta","size":"M","color":"Indigo","hsn":"6109",)"
            R"("barcode":"8901001","qty":2,"price":1299.0,"discountPct":0,"productGst":-1,"costPrice":700.0,)"
            R"("stock":10,"unitNet":1299.0,"gstRate":5,"taxable":2474.29,"tax":123.71,"total":2598.0})");
  // What a variant lacks: no price 0, no rate automatic, no stock null.
  const Value bare = billing::newSaleLine(Map{{"id", 5}, {"product", Map{{"id", 2}, {"gst", 12}}}}, Value(1),
                                          Db::defaultSettings());
  EXPECT_TRUE(bare["price"].sameAs(Value(0)));
  EXPECT_TRUE(bare["costPrice"].sameAs(Value(0)));
  EXPECT_TRUE(bare["productGst"].sameAs(Value(12)));
  EXPECT_TRUE(bare["stock"].isNull());
  EXPECT_TRUE(bare["size"].isNull());
  // Only the separators between the missing texts are left.
  EXPECT_EQ(billing::lineTitle(bare), QStringLiteral("   ")) << "absent texts are empty";
}

TEST(SaleLines, AVariantIsListedOnceAndItsQuantityKeepsItsType) {
  List lines;
  const Value settings = Db::defaultSettings();
  billing::addVariant(lines, kurta(), Value(1), settings);
  billing::addVariant(lines, kurta(), Value(2), settings);
  ASSERT_EQ(lines.size(), 1u);
  // The second add finds the variant already listed and raises its quantity, 1 + 2 = 3, still a
  // whole number.
  EXPECT_TRUE(lines[0]["qty"].sameAs(Value(3)));
  EXPECT_TRUE(lines[0]["total"].sameAs(Value(3897.0))) << "recalculated";
  lines[0].set("qty", Value(2.5));
  billing::addVariant(lines, kurta(), Value(1), settings);
  // 2.5 + 1: a fractional quantity is neither rounded nor cut.
  EXPECT_TRUE(lines[0]["qty"].sameAs(Value(3.5)));

  struct Case {
    Value qty;
    bool kept;
    Value after;
  };
  // Taking one off drops the line once nothing above zero would be left: 2.5 becomes 1.5, while 1
  // and 0.5 remove it. The last two cases have no quantity to compare.
  for (const Case& c : std::vector<Case>{{Value(2), true, Value(1)},
                                         {Value(2.5), true, Value(1.5)},
                                         {Value(1), false, Value()},
                                         {Value(0.5), false, Value()}}) {
    List one{billing::newSaleLine(kurta(), c.qty, settings)};
    billing::minusOne(one, 0, settings);
    ASSERT_EQ(one.size(), c.kept ? 1u : 0u) << c.qty.toString();
    if (c.kept) {
      EXPECT_TRUE(one[0]["qty"].sameAs(c.after)) << c.qty.toString();
    }
  }
}

TEST(SaleLines, StockOfZeroOrLessOrNoneCountsAsNoStock) {
  // Null and the text "5" count as no stock as well: only a number above zero is stock, and the
  // 0.5 below is enough.
  for (const Value& stock : {Value(0), Value(-3), Value(0.0), Value(), Value("5")}) {
    EXPECT_TRUE(billing::hasNoStock(kurta(stock))) << stock.toString();
  }
  EXPECT_FALSE(billing::hasNoStock(kurta(Value(0.5))));
}

TEST(SaleLines, TheEditDialogReadsItsFields) {
  const Value settings = Db::defaultSettings();
  struct Case {
    QString qty, rate, discount;
    Value wantQty, wantPrice, wantDiscount;
  };
  // A quantity that is not a number above zero falls back to a whole 1, while a usable one becomes
  // floating (2.0). An unreadable rate becomes 0.0, spaces around a number are ignored, and the
  // discount is held between 0 and 100.
  const std::vector<Case> cases = {
      {"0", "1299", "0", Value(1), Value(1299.0), Value(0.0)},
      {"-1", "x", "150", Value(1), Value(0.0), Value(100.0)},
      {"abc", " 99.5 ", "-5", Value(1), Value(99.5), Value(0.0)},
      {"2", "1299", "12.5", Value(2.0), Value(1299.0), Value(12.5)},
  };
  for (const Case& c : cases) {
    Value line = billing::newSaleLine(kurta(), Value(1), settings);
    billing::applyEdit(line, {c.qty, c.rate, c.discount}, settings);
    EXPECT_TRUE(line["qty"].sameAs(c.wantQty)) << c.qty.toStdString();
    EXPECT_TRUE(line["price"].sameAs(c.wantPrice)) << c.rate.toStdString();
    EXPECT_TRUE(line["discountPct"].sameAs(c.wantDiscount)) << c.discount.toStdString();
  }
  Value line = billing::newSaleLine(kurta(), Value(1), settings);
  billing::applyEdit(line, {"2", "1000", "10"}, settings);
  EXPECT_EQ(billing::lineSubtitle(line), QStringLiteral("2.0 x ₹1,000.00  (-10.0%)   GST 5%"));
  // 1000 less 10 % is the net price of one piece, not of the two.
  EXPECT_TRUE(line["unitNet"].sameAs(Value(900.0)));
  const billing::LineEdit shown = billing::editOf(line);
  // The dialog gets back the stored floating numbers as text, so "2" returns as "2.0".
  EXPECT_EQ(shown.qty, QStringLiteral("2.0"));
  EXPECT_EQ(shown.rate, QStringLiteral("1000.0"));
  EXPECT_EQ(shown.discountPct, QStringLiteral("10.0"));
}

TEST(SaleLines, TheRecordHasItsKeysInOrderTrimmedTextsAndNoStock) {
  const Value settings = Db::defaultSettings();
  const List lines{billing::newSaleLine(kurta(), Value(1), settings)};
  billing::BillForm form;
  form.customerName = QStringLiteral("  Ravi ");
  form.customerPhone = QStringLiteral(" 98450 ");
  form.customerGstin = QStringLiteral(" 29abcde1234f1z5 ");
  form.interState = true;
  // The null passed last ends up as createdBy.
  const Value record = billing::saleRecord(lines, form, QDateTime(QDate(2026, 3, 5), QTime(14, 7, 9)), Value());
  std::vector<std::string> keys;
  for (const Map::Entry& entry : record.asMap()) keys.emplace_back(entry.name());
  // The key order is part of the expectation, so a reordered record fails here even if its values
  // are right.
  EXPECT_EQ(keys, (std::vector<std::string>{"date", "createdAt", "customerName", "customerPhone", "customerGstin",
                                            "paymentMode", "interState", "items", "taxable", "tax", "cgst", "sgst",
                                            "igst", "roundOff", "grandTotal", "byRate", "createdBy"}));
  EXPECT_EQ(record["date"].asText(), "2026-03-05");
  EXPECT_EQ(record["createdAt"].asText(), "2026-03-05T14:07:09.000");
  EXPECT_EQ(record["customerName"].asText(), "Ravi");
  EXPECT_EQ(record["customerPhone"].asText(), "98450");
  // The GSTIN is upper-cased as well as trimmed.
  EXPECT_EQ(record["customerGstin"].asText(), "29ABCDE1234F1Z5");
  EXPECT_EQ(record["paymentMode"].asText(), "Cash");
  // A sale to another state puts the whole tax in igst: 1299 - 1299 / 1.05 = 61.86. cgst then
  // stays at zero.
  EXPECT_TRUE(record["igst"].sameAs(Value(61.86)));
  EXPECT_TRUE(record["cgst"].sameAs(Value(0.0)));
  EXPECT_TRUE(record["createdBy"].isNull());
  // Stock serves the screen only. It is left out of the record's items without touching the
  // caller's lines.
  EXPECT_FALSE(record["items"].at(0).asMap().contains("stock"));
  EXPECT_TRUE(lines[0].asMap().contains("stock")) << "the screen's lines keep theirs";
}

}  // namespace
