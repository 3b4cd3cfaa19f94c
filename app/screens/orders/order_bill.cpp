/*
 * Matches the lines of an online order to the current variants by id, through a map built once per
 * call. A line with a match becomes a bill line, another only adds its name to the missing ones;
 * both keep the order's sequence.
 */
#include "screens/orders/order_bill.h"

#include <QVariantMap>
#include <cmath>
#include <optional>
#include <cstdint>
#include <unordered_map>

#include "core/data/numbers.h"
#include "screens/shell/record_variant.h"

namespace {

// The ordered pieces as a whole number; none for a line without a number,
// which the bill then takes as one piece.
QVariant qtyOf(const korvan::Value& line) {
  const std::optional<double> qty = finiteNumber(line["qty"]);
  if (!qty) return {};
  // Cuts towards zero: 2.7 pieces become 2.
  return QVariant::fromValue<qint64>(static_cast<qint64>(std::trunc(*qty)));
}

}  // namespace

OrderBill orderBill(const korvan::Value& order, const korvan::List& variantsWithProduct) {
  std::unordered_map<std::int64_t, const korvan::Value*> byId;
  byId.reserve(variantsWithProduct.size());
  // The map points into the caller's list, which outlives it. For a repeated id, emplace keeps the
  // first variant.
  for (const korvan::Value& variant : variantsWithProduct) byId.emplace(variant["id"].intOr(0), &variant);

  OrderBill bill;
  const korvan::Value items = order["items"];
  if (!items.isList()) return bill;
  for (const korvan::Value& line : items.asList()) {
    const korvan::Value id = line["variantId"];
    // An id that is not an integer counts as not found.
    const auto found = id.isInt() ? byId.find(id.asInt()) : byId.end();
    if (found == byId.end()) {
      bill.missing.append((recordText(line["name"]) + QLatin1Char(' ') + recordText(line["size"])).trimmed());
      continue;
    }
    bill.lines.append(QVariantMap{{QStringLiteral("variant"), recordCarrier(*found->second)},
                                  {QStringLiteral("qty"), qtyOf(line)}});
  }
  return bill;
}
