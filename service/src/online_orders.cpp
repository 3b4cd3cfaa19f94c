/*
 * Turns the JSON body of a shop order into the record to be kept. The customer's fields are
 * checked first, then each item is looked up through the given finder and becomes a line with the
 * shop's own name and price. A count of pieces per variant is carried from line to line, so stock
 * is judged for the whole order. The first problem throws, and nothing here stores or reserves
 * stock.
 */
#include "online_orders.h"

#include <QDateTime>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

#include "body_checks.h"
#include "request_error.h"

namespace service {
namespace {

constexpr std::size_t kMaxItems = 100;

// Names a variant for the out-of-stock message; empty size or colour adds no space.
std::string labelOf(const OrderableVariant& found) {
  std::string label = found.productName;
  for (const std::string& part : {found.variant.size, found.variant.color})
    if (!part.empty()) label += " " + part;
  return label;
}

// Stock is a double: 3.0 reads "3", while 2.5 reads "2.500000".
std::string countText(double count) {
  return count == std::floor(count) ? std::to_string(static_cast<std::int64_t>(count)) : std::to_string(count);
}

korvan::Value orderLineOf(const korvan::Value& item, const OrderableFinder& find, std::map<std::int64_t, std::int64_t>& ordered) {
  if (!item.isMap()) throw badRequest("Each of \"items\" must be a JSON object.");
  // Both numbers are checked before the lookup, so find() gets only positive ids.
  const std::int64_t variantId = requireInt(item, "variantId", 1, std::numeric_limits<std::int64_t>::max());
  const std::int64_t qty = requireInt(item, "qty", 1, 10000);
  const std::optional<OrderableVariant> found = find(variantId);
  if (!found)
    throw RequestError(Status::Conflict, "A product in the cart is no longer sold online. Reload the page and order again.");
  // Adds up repeated lines of one variant. With 5 in stock and two lines of 3, the first passes at
  // 3 and the second is refused at 6.
  ordered[variantId] += qty;
  // Stock may be below zero in the records; the message then says 0 left.
  if (static_cast<double>(ordered[variantId]) > found->variant.stock)
    throw RequestError(Status::Conflict, "Only " + countText(std::max(found->variant.stock, 0.0)) + " left of " +
                                             labelOf(*found) + ". Change the cart and order again.");
  korvan::Map line;
  line.append("variantId", variantId);
  line.append("name", found->productName);
  if (!found->variant.size.empty()) line.append("size", found->variant.size);
  if (!found->variant.color.empty()) line.append("color", found->variant.color);
  line.append("qty", qty);
  // The unit price as it stands now goes into the line, and the total is later computed from this
  // same value.
  line.append("price", found->variant.price);
  return line;
}

std::string phoneOf(const korvan::Value& body) {
  // Accepts "+91 98765 43210", for example; letters, brackets and dots are refused.
  static const QRegularExpression pattern(QStringLiteral(R"(^\+?[0-9][0-9 -]{5,18}$)"));
  std::string phone = requireText(body, "phone", 20);
  if (!pattern.match(QString::fromStdString(phone)).hasMatch()) throw badRequest("Enter a correct mobile number.");
  return phone;
}

// Removes the noise of binary sums: three pieces at 0.1 add up to slightly more than 0.3 and come
// out as 0.3.
double roundedToPaise(double amount) { return std::round(amount * 100.0) / 100.0; }

}  // namespace

korvan::Value orderRecordOf(const korvan::Value& body, qint64 nowMs, const OrderableFinder& find) {
  korvan::Map order;
  order.append("name", requireText(body, "name", 100));
  order.append("phone", phoneOf(body));
  order.append("address", requireText(body, "address", 500));
  if (const auto note = optionalText(body, "note", 500)) order.append("note", *note);

  const korvan::Value items = body["items"];
  if (!items.isList() || items.size() == 0) throw badRequest("\"items\" must list what was ordered.");
  // Checked before the loop, so one order causes at most 100 lookups.
  if (items.size() > kMaxItems) throw badRequest("The order has too many lines.");
  korvan::List lines;
  double total = 0;
  std::map<std::int64_t, std::int64_t> ordered;  // variant -> pieces over all lines
  for (const korvan::Value& item : items.asList()) {
    korvan::Value line = orderLineOf(item, find, ordered);
    // Summed unrounded; rounding happens once, at the end.
    total += static_cast<double>(line["qty"].asInt()) * line["price"].toDouble();
    lines.push_back(std::move(line));
  }
  order.append("items", std::move(lines));
  order.append("total", roundedToPaise(total));
  // The time comes from the caller, so the record follows the service's clock and not the
  // customer's device.
  order.append("at", QDateTime::fromMSecsSinceEpoch(nowMs, Qt::UTC).toString(Qt::ISODateWithMs).toStdString());
  order.append("status", "new");
  return order;
}

}  // namespace service
