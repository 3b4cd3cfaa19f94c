// Record copies, the sync journal's operations and the list of data stores.
#include <algorithm>

#include "core/data/db.h"

using korvan::List;
using korvan::Map;
using korvan::Value;

// Calls itself for each member and element, and appends in the source's order, so the copy keeps
// the order of members.
Value Db::deep(const Value& value) {
  if (value.isMap()) {
    Map copy;
    copy.reserve(value.asMap().size());
    for (const auto& entry : value.asMap()) copy.append(entry.name(), deep(entry.value));
    return copy;
  }
  if (value.isList()) {
    List copy;
    copy.reserve(value.asList().size());
    for (const Value& element : value.asList()) copy.push_back(deep(element));
    return copy;
  }
  // Scalars are immutable; writable() drops a read-only mark they may carry.
  return value.writable();
}

Value Db::cloneMap(const Value& value) { return value.isMap() ? deep(value) : Value(Map{}); }

Value Db::withId(const Value& key, const Value& value) {
  Value copy = cloneMap(value);
  copy.set("id", key.writable());
  return copy;
}

// Only the top level is copied, which is enough to remove "id"; nested values may still be shared,
// so use deep before changing those.
Value Db::clean(const Value& map) {
  Value copy = map.isMap() ? map.writable() : Value(Map{});
  copy.mutableMap().remove("id");
  return copy;
}

// The record is copied deeply so that later changes to it do not reach the journal.
Value Db::putOp(std::string_view store, std::int64_t id, const Value& record) {
  return Map{{"t", "put"}, {"s", store}, {"id", id}, {"d", deep(record)}};
}

Value Db::delOp(std::string_view store, std::int64_t id) { return Map{{"t", "del"}, {"s", store}, {"id", id}}; }

// Holds the change and not the resulting stock: -1 and -2 applied to 10 give 7 in either order.
Value Db::qtyOp(std::int64_t variantId, const Value& delta) {
  return Map{{"t", "qty"}, {"id", variantId}, {"q", delta.writable()}};
}

// The given op stays as it is; one that is no map yields just {"n": n}.
Value Db::numberedOp(const Value& op, std::int64_t n) {
  Value copy = cloneMap(op);
  copy.set("n", n);
  return copy;
}

// Built on the first call and then shared, so the reference stays valid for the whole run.
const std::vector<std::string_view>& Db::dataStoreNames() {
  static const std::vector<std::string_view> names = {"users",     "products", "variants", "suppliers",
                                                      "sales",     "purchases", "expenses", "general_purchases",
                                                      "trash",     "orders"};
  return names;
}

bool Db::isDataStore(std::string_view name) {
  const auto& names = dataStoreNames();
  return std::find(names.begin(), names.end(), name) != names.end();
}
