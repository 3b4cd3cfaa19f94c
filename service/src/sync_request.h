#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "korvan/value.h"

namespace service {

// One operation of a device's outbox, checked: a put of a whole record, a
// deletion, or a stock change of a variant.
struct SyncOp {
  enum class Kind { Put, Del, Qty };
  Kind kind = Kind::Put;
  std::string store;      // "variants" for a stock change
  std::int64_t id = 0;
  korvan::Value record;   // put: the record map as it arrived
  korvan::Value change;   // qty: the stock change, an integer or a real
  std::int64_t n = 0;     // the device's operation number
};

// The body of a "sync" request after its shape was checked.
struct SyncRequest {
  std::int64_t device = 0;
  std::int64_t since = 0;
  std::vector<SyncOp> ops;  // in the order sent, "n" strictly rising
};

// Checks and reads a "sync" body; fails with RequestError (400) naming the
// first fault, so a malformed page changes nothing.
SyncRequest readSyncRequest(const korvan::Value& body);

// Whether a device may write records of this store through sync: the shop's
// ten data stores and the pseudo-store "settings".
bool isSyncedStore(std::string_view name);

}  // namespace service
