#pragma once

#include <QtGlobal>

#include "korvan/value.h"

namespace service {

// The OnlineOrderRecord for an order from the shop's web page: the customer's
// "name", "phone", "address", optional "note", the "items" (each with
// "variantId", "name", optional "size" and "color", "qty", "price"), the
// "total" worked out here (the sum of qty x price rounded to paise), "at" (the
// service's time, ISO-8601 UTC) and "status" "new". Fails with RequestError
// (400) on a malformed order.
korvan::Value orderRecordOf(const korvan::Value& body, qint64 nowMs);

}  // namespace service
