/*
 * Turns a stored order into the texts and flags of one card, and puts a list of orders in display
 * order. orderCard() gathers the pieces from the other functions. The status decides most of it:
 * isNewOrder() sets the sort group, the card's "isNew" and whether "actions" can be true.
 */
#include "screens/orders/order_cards.h"

#include <QStringList>
#include <QVariantList>
#include <algorithm>
#include <string_view>

#include "core/data/numbers.h"
#include "core/formats/plain_number.h"
#include "core/shell/ui.h"
#include "screens/shell/record_variant.h"

namespace {

std::string_view stampOf(const korvan::Value& order) {
  const korvan::Value at = order["at"];
  return at.isText() ? at.asText() : std::string_view{};
}

double amountOf(const korvan::Value& value) { return finiteNumber(value).value_or(0); }

QString statusText(const korvan::Value& order) {
  const QString status = recordText(order["status"]);
  if (status == QLatin1String("new")) return QStringLiteral("New");
  // Whatever is neither new nor billed reads as cancelled, so a further status would need its own
  // branch. A billed order with invoice number 41 gives "Billed 41 by " and the user's name.
  const QString done = status == QLatin1String("billed") ? QStringLiteral("Billed ") + recordText(order["invoiceNo"])
                                                           : QStringLiteral("Cancelled");
  return done + QStringLiteral(" by ") + recordText(order["doneBy"]);
}

// Name, size and colour joined by single blanks, absent ones empty, trimmed.
QString lineItem(const korvan::Value& line) {
  // Trimming touches only the ends: with no size, "Shirt" and "Red" stand two blanks apart.
  return QStringList{recordText(line["name"]), recordText(line["size"]), recordText(line["color"])}
      .join(QLatin1Char(' '))
      .trimmed();
}

QVariantList lineRows(const korvan::Value& order) {
  QVariantList rows;
  const korvan::Value items = order["items"];
  if (!items.isList()) return rows;
  for (const korvan::Value& line : items.asList()) {
    // The amount is quantity and price side by side, not multiplied: 3 pieces give "3 x " and the
    // price of one.
    rows.append(QVariantMap{
        {QStringLiteral("item"), lineItem(line)},
        {QStringLiteral("amount"), plainNumber(line["qty"]) + QStringLiteral(" x ") + money(amountOf(line["price"]))}});
  }
  return rows;
}

}  // namespace

// The match is exact, upper and lower case included. The orders screen also relies on it to decide
// whether an order may still be billed or cancelled.
bool isNewOrder(const korvan::Value& order) { return recordText(order["status"]) == QLatin1String("new"); }

void sortOrders(korvan::List& orders) {
  std::stable_sort(orders.begin(), orders.end(), [](const korvan::Value& a, const korvan::Value& b) {
    const bool aNew = isNewOrder(a);
    // When just one of the two is new, that alone decides, whatever their stamps.
    if (aNew != isNewOrder(b)) return aNew;
    return stampOf(a) > stampOf(b);
  });
}

QString orderTitle(const korvan::Value& order) {
  return QStringLiteral("W-") + QString::number(order["id"].intOr(0)) + QStringLiteral("  •  ") +
         recordText(order["name"]);
}

QString orderSubtitle(const korvan::Value& order) {
  const korvan::Value at = order["at"];
  // A stamp that is not text is handed to dateText() as an empty one.
  return money(amountOf(order["total"])) + QStringLiteral("  •  ") + dateText(at.isText() ? recordText(at) : QString()) +
         QLatin1Char('\n') + statusText(order);
}

QString orderDetails(const korvan::Value& order) {
  QString details = QStringLiteral("Mobile: ") + recordText(order["phone"]) + QStringLiteral("\nAddress: ") +
                    recordText(order["address"]);
  const QString note = recordText(order["note"]);
  // Only the note's line is dropped when empty; the mobile and address labels stay even without a
  // value.
  if (!note.isEmpty()) details += QStringLiteral("\nNote: ") + note;
  return details;
}

QVariantMap orderCard(const korvan::Value& order, bool maySell) {
  const bool fresh = isNewOrder(order);
  // The buttons need both conditions: a new order shown to someone who may not sell gets false.
  return {{QStringLiteral("orderId"), QVariant::fromValue<qint64>(order["id"].intOr(0))},
          {QStringLiteral("title"), orderTitle(order)},
          {QStringLiteral("subtitle"), orderSubtitle(order)},
          {QStringLiteral("isNew"), fresh},
          {QStringLiteral("details"), orderDetails(order)},
          {QStringLiteral("lines"), lineRows(order)},
          {QStringLiteral("actions"), fresh && maySell}};
}
