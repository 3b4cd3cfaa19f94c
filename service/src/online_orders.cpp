#include "online_orders.h"

#include <QDateTime>
#include <QRegularExpression>
#include <cmath>

#include "body_checks.h"
#include "request_error.h"

namespace service {
namespace {

constexpr std::size_t kMaxItems = 100;

korvan::Value orderLineOf(const korvan::Value& item) {
  if (!item.isMap()) throw badRequest("Each of \"items\" must be a JSON object.");
  korvan::Map line;
  line.append("variantId", requireInt(item, "variantId", 1, std::numeric_limits<std::int64_t>::max()));
  line.append("name", requireText(item, "name", 200));
  if (const auto size = optionalText(item, "size", 60)) line.append("size", *size);
  if (const auto color = optionalText(item, "color", 60)) line.append("color", *color);
  line.append("qty", requireInt(item, "qty", 1, 10000));
  line.append("price", requireNumber(item, "price", 0, 1.0e8));
  return line;
}

std::string phoneOf(const korvan::Value& body) {
  static const QRegularExpression pattern(QStringLiteral(R"(^\+?[0-9][0-9 -]{5,18}$)"));
  std::string phone = requireText(body, "phone", 20);
  if (!pattern.match(QString::fromStdString(phone)).hasMatch()) throw badRequest("Enter a correct mobile number.");
  return phone;
}

double roundedToPaise(double amount) { return std::round(amount * 100.0) / 100.0; }

}  // namespace

korvan::Value orderRecordOf(const korvan::Value& body, qint64 nowMs) {
  korvan::Map order;
  order.append("name", requireText(body, "name", 100));
  order.append("phone", phoneOf(body));
  order.append("address", requireText(body, "address", 500));
  if (const auto note = optionalText(body, "note", 500)) order.append("note", *note);

  const korvan::Value items = body["items"];
  if (!items.isList() || items.size() == 0) throw badRequest("\"items\" must list what was ordered.");
  if (items.size() > kMaxItems) throw badRequest("The order has too many lines.");
  korvan::List lines;
  double total = 0;
  for (const korvan::Value& item : items.asList()) {
    korvan::Value line = orderLineOf(item);
    total += static_cast<double>(line["qty"].asInt()) * line["price"].toDouble();
    lines.push_back(std::move(line));
  }
  order.append("items", std::move(lines));
  order.append("total", roundedToPaise(total));
  order.append("at", QDateTime::fromMSecsSinceEpoch(nowMs, Qt::UTC).toString(Qt::ISODateWithMs).toStdString());
  order.append("status", "new");
  return order;
}

}  // namespace service
