#pragma once

#include <QtGlobal>
#include <cstdint>
#include <functional>
#include <optional>

#include "korvan/value.h"
#include "shop_catalogue.h"

namespace service {

// Finds what an order line names in the shop's records (findOrderable).
using OrderableFinder = std::function<std::optional<OrderableVariant>(std::int64_t variantId)>;

// The OnlineOrderRecord for an order from the shop page, whose body is the
// customer's "name", "phone", "address", optional "note" and "items" (each
// "variantId" and "qty"; any other member, such as a price, is ignored). Each
// line takes its name, size, colour and price from the shop's records, the
// "total" is the sum of qty x price rounded to paise, "at" the service's time
// (ISO-8601 UTC) and "status" "new". Fails with RequestError: 400 on a
// malformed order, 409 when a line is not on sale online or wants more than
// is in stock.
korvan::Value orderRecordOf(const korvan::Value& body, qint64 nowMs, const OrderableFinder& find);

}  // namespace service
