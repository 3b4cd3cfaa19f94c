// Orders arrive from the service through sync, so the list and the bill read
// whatever a record holds: members missing, of another type, or in an order
// the service never sends.

#include <gtest/gtest.h>

#include <QVariantMap>
#include <string>
#include <vector>

#include "korvan/value.h"
#include "screens/orders/order_bill.h"
#include "screens/orders/order_cards.h"
#include "screens/shell/record_variant.h"

namespace {

using korvan::List;
using korvan::Map;
using korvan::Value;

// Ids come back in list order, so one vector comparison checks the whole arrangement; a record
// without an integer id would show up as 0.
std::vector<std::int64_t> idsOf(const List& orders) {
  std::vector<std::int64_t> ids;
  for (const Value& order : orders) ids.push_back(order["id"].intOr(0));
  return ids;
}

TEST(OrderRecords, NewOnesFirstThenNewestFirstAndEqualStampsKeepTheirOrder) {
  List orders{
      Map{{"id", 1}, {"status", "billed"}, {"at", "2026-03-15T10:00:00.000Z"}},
      Map{{"id", 2}, {"status", "new"}, {"at", "2026-03-14T10:00:00.000Z"}},
      Map{{"id", 3}, {"status", "new"}},                                       // no time: last of its group
      Map{{"id", 4}, {"status", "New"}, {"at", "2026-03-16T10:00:00.000Z"}},   // not "new"
      Map{{"id", 5}, {"status", "new"}, {"at", "2026-03-14T10:00:00.000Z"}},   // the same time as 2
      Map{{"id", 6}, {"at", "2026-03-13T10:00:00.000Z"}},                      // no status
      Map{{"id", 7}, {"status", "new"}, {"at", 1773568800}},                   // a time that is no text
      Map{{"id", 8}, {"status", "new"}, {"at", "2026-03-15T09:00:00.000Z"}},
  };
  sortOrders(orders);
  // The "new" group leads: 8 has the latest stamp, 2 and 5 share one and stay in input order, then
  // 3 and 7, whose missing and numeric times rank alike as no time. The rest follow by time as 4,
  // 1, 6: "New" differs in case, so 4 gets no priority despite the latest stamp of all.
  EXPECT_EQ(idsOf(orders), (std::vector<std::int64_t>{8, 2, 5, 3, 7, 4, 1, 6}));
}

TEST(OrderRecords, OddRecordsShowWhatTheyHold) {
  const Value odd = Map{{"id", 9}, {"name", 42}, {"total", "100"}, {"status", "billed"}, {"invoiceNo", Value()},
                        {"items", Map{{"variantId", 1}}}, {"note", ""}};
  // Each wrongly typed member falls back by itself: the numeric name reads as empty, the text
  // total as 0.00, and the items map as no lines, while the good id still gives W-9.
  const QVariantMap card = orderCard(odd, true);
  EXPECT_EQ(card["title"].toString(), QStringLiteral("W-9  •  "));
  EXPECT_EQ(card["subtitle"].toString(), QStringLiteral("₹0.00  •  \nBilled  by "));
  EXPECT_EQ(card["details"].toString(), QStringLiteral("Mobile: \nAddress: "));
  EXPECT_TRUE(card["lines"].toList().isEmpty());
  EXPECT_FALSE(card["actions"].toBool());
  // Actions need both a "new" status and the permission flag; the billed order above fails on
  // status, this one on the flag.
  EXPECT_FALSE(orderCard(Map{{"id", 9}, {"status", "new"}}, false)["actions"].toBool()) << "may not sell";
  EXPECT_TRUE(orderCard(Map{{"id", 9}, {"status", "new"}}, true)["actions"].toBool());

  const QVariantList lines = orderCard(Map{{"items", List{Map{{"name", " Kurta "}, {"color", "Red"}, {"qty", 2.5}},
                                                          Map{{"size", "M"}, {"qty", "2"}, {"price", 10}}}}},
                                       true)["lines"]
                                 .toList();
  ASSERT_EQ(lines.size(), 2);
  // Only the ends of the joined text are trimmed. The three inner spaces are the name's own
  // trailing space plus the separators on either side of the empty size.
  EXPECT_EQ(lines[0].toMap()["item"].toString(), QStringLiteral("Kurta   Red"));
  EXPECT_EQ(lines[0].toMap()["amount"].toString(), QStringLiteral("2.5 x ₹0.00"));
  EXPECT_EQ(lines[1].toMap()["item"].toString(), QStringLiteral("M"));
  // A quantity held as text is left blank, not parsed, while the numeric price still shows.
  EXPECT_EQ(lines[1].toMap()["amount"].toString(), QStringLiteral(" x ₹10.00"));
}

TEST(OrderRecords, TheBillTakesWholePiecesOfTheVariantsThatExist) {
  const List variants{Map{{"id", 11}, {"salePrice", 599}, {"product", Map{{"id", 1}, {"name", "Kurta"}}}},
                      Map{{"id", 12}, {"salePrice", 899}, {"product", Map{{"id", 2}, {"name", "Shirt"}}}}};
  const struct {
    const char* what;
    Value line;
    Value qty;  // null: the line is named as missing
    QString missing;
  } cases[] = {
      {"an ordered line", Map{{"variantId", 11}, {"name", "Kurta"}, {"qty", 2}}, Value(2), {}},
      {"a real quantity", Map{{"variantId", 12}, {"qty", 2.7}}, Value(2), {}},
      {"no quantity", Map{{"variantId", 12}}, Value(), {}},
      {"a gone variant", Map{{"variantId", 13}, {"name", "Saree"}, {"size", "Free"}, {"qty", 1}}, Value(), "Saree Free"},
      {"no size", Map{{"variantId", 13}, {"name", "Dupatta"}, {"color", "Red"}}, Value(), "Dupatta"},
      {"an id as text", Map{{"variantId", "11"}, {"name", "Kurta"}, {"size", "M"}}, Value(), "Kurta M"},
      {"no name", Map{{"size", "S"}}, Value(), "S"},
  };
  for (const auto& c : cases) {
    const OrderBill bill = orderBill(Map{{"items", List{c.line}}}, variants);
    // The missing label picks the branch, not qty: the "no quantity" row has a null qty and still
    // expects a billed line, with its qty left null. Labels join name and size without the colour,
    // hence plain "Dupatta".
    if (!c.missing.isEmpty()) {
      EXPECT_TRUE(bill.lines.isEmpty()) << c.what;
      EXPECT_EQ(bill.missing, QStringList{c.missing}) << c.what;
      continue;
    }
    // This stops the test on a wrong count, because front() on an empty list is undefined.
    ASSERT_EQ(bill.lines.size(), 1) << c.what;
    EXPECT_TRUE(bill.missing.isEmpty()) << c.what;
    const QVariantMap line = bill.lines.front().toMap();
    const Value variant = valueFromVariant(line["variant"]);
    // The fallbacks differ, 0 against -1, so two absent ids can't pass as a match.
    EXPECT_EQ(variant["id"].intOr(0), c.line["variantId"].intOr(-1)) << c.what;
    EXPECT_EQ(variant["product"]["name"].textOr(""), c.line["variantId"].intOr(0) == 11 ? "Kurta" : "Shirt") << c.what;
    // A quantity of 2.7 must come out as 2, cut down and not rounded to 3.
    EXPECT_TRUE(valueFromVariant(line["qty"]).sameAs(c.qty)) << c.what;
  }
  EXPECT_TRUE(orderBill(Map{{"items", "two kurtas"}}, variants).lines.isEmpty());
}

}  // namespace
