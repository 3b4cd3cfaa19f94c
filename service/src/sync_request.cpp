#include "sync_request.h"

#include <array>
#include <cmath>
#include <limits>

#include "body_checks.h"
#include "request_error.h"

namespace service {
namespace {

constexpr std::size_t kMaxOpsPerPage = 1000;
constexpr std::int64_t kMaxInt = std::numeric_limits<std::int64_t>::max();
// No shop holds or moves a billion pieces of one variant; anything larger is a
// fault of the sender and would only break the stock sums later.
constexpr double kMaxStock = 1.0e9;

bool isRealStock(const korvan::Value& value) {
  return value.isNumber() && std::isfinite(value.toDouble()) && std::fabs(value.toDouble()) <= kMaxStock;
}

constexpr std::array<std::string_view, 11> kSyncedStores = {
    "users", "products", "variants", "suppliers", "sales", "purchases",
    "expenses", "general_purchases", "trash", "orders", "settings"};

RequestError opError(std::size_t index, const std::string& what) {
  return badRequest("Operation " + std::to_string(index + 1) + " of the page: " + what);
}

SyncOp readOp(const korvan::Value& value, std::size_t index) {
  if (!value.isMap()) throw opError(index, "it must be a JSON object.");
  SyncOp op;
  const korvan::Value kind = value["t"];
  const std::string_view kindText = kind.isText() ? kind.asText() : std::string_view{};
  if (kindText == "put") op.kind = SyncOp::Kind::Put;
  else if (kindText == "del") op.kind = SyncOp::Kind::Del;
  else if (kindText == "qty") op.kind = SyncOp::Kind::Qty;
  else throw opError(index, "\"t\" must be \"put\", \"del\" or \"qty\".");

  const korvan::Value n = value["n"];
  if (!n.isInt() || n.asInt() < 1) throw opError(index, "\"n\" must be a whole number above 0.");
  op.n = n.asInt();

  const korvan::Value id = value["id"];
  if (!id.isInt() || id.asInt() < 0) throw opError(index, "\"id\" must be a whole number, 0 or more.");
  op.id = id.asInt();

  if (op.kind == SyncOp::Kind::Qty) {
    op.store = "variants";
    const korvan::Value change = value["q"];
    if (!change.isNumber()) throw opError(index, "\"q\" must be a number.");
    if (!isRealStock(change)) throw opError(index, "\"q\" is beyond any real stock.");
    op.change = change;
    return op;
  }

  const korvan::Value store = value["s"];
  if (!store.isText() || !isSyncedStore(store.asText())) throw opError(index, "\"s\" names no store of the shop.");
  op.store = std::string(store.asText());
  const bool settings = op.store == "settings";
  if (settings && op.kind == SyncOp::Kind::Del) throw opError(index, "the settings cannot be deleted.");
  if (settings && op.id != 0) throw opError(index, "the settings have the id 0.");
  if (op.kind == SyncOp::Kind::Put) {
    op.record = value["d"];
    if (!op.record.isMap()) throw opError(index, "\"d\" must be a record (a JSON object).");
    const korvan::Value qty = op.record["qty"];
    if (op.store == "variants" && qty.isNumber() && !isRealStock(qty))
      throw opError(index, "\"qty\" is beyond any real stock.");
  }
  return op;
}

}  // namespace

bool isSyncedStore(std::string_view name) {
  for (std::string_view store : kSyncedStores)
    if (store == name) return true;
  return false;
}

SyncRequest readSyncRequest(const korvan::Value& body) {
  SyncRequest request;
  request.device = requireInt(body, "device", 1, kMaxInt);
  request.since = requireInt(body, "since", 0, kMaxInt);
  const korvan::Value ops = body["ops"];
  if (!ops.isList()) throw badRequest("\"ops\" must be a list.");
  if (ops.size() > kMaxOpsPerPage) throw badRequest("The page holds too many operations.");
  request.ops.reserve(ops.size());
  for (std::size_t i = 0; i < ops.size(); ++i) {
    SyncOp op = readOp(ops.at(i), i);
    if (!request.ops.empty() && op.n <= request.ops.back().n)
      throw opError(i, "\"n\" must be higher than that of the operation before.");
    request.ops.push_back(std::move(op));
  }
  return request;
}

}  // namespace service
