// The recycle bin's operations: moving records in, listing, restoring,
// deleting and the purge of old entries.
#include <algorithm>
#include <map>

#include "core/data/db.h"
#include "core/data/db_lookups.h"
#include "korvan/errors.h"

using korvan::List;
using korvan::Map;
using korvan::StoreRef;
using korvan::Transaction;
using korvan::Value;

namespace {

// Copies records into one bin entry and later puts them back. toBin works inside the caller's
// transaction and leaves the originals alone, while restoreFromBin opens its own and passes the
// items one by one to restoreItem. The items keep the order of the refs given to toBin, and that
// order matters: the first item sets the entry's kind and label, and a product must come before
// its variants so that they find it on restore.
std::optional<StoreRef> dataStore(std::string_view name) {
  for (const auto& [storeName, store] : Db::allStores()) {
    if (storeName == name) return store;
  }
  return std::nullopt;
}

// No value means there is no such product, and binLabel then writes "Product"; a product whose
// name is not a text gives an empty name instead.
QCoro::Task<std::optional<std::string>> productNameOf(Transaction& txn, const Value& variant) {
  const Value productId = variant["productId"];
  if (!productId.isInt()) co_return std::nullopt;
  const Value product = co_await Db::products.record(productId).get(txn);
  if (product.isNull()) co_return std::nullopt;
  const Value name = product["name"];
  co_return name.isText() ? std::optional(std::string(name.asText())) : std::optional(std::string());
}

// remap carries id changes from one item to the next within a single restore. If product 5 finds
// its id taken and comes back as 12, "products/5" maps to 12, and a later variant with productId 5
// is pointed at 12.
QCoro::Task<> restoreItem(Transaction& txn, const Value& item, std::map<std::string, std::int64_t>& remap) {
  const std::string s = item["s"].textOr("");
  const std::optional<StoreRef> store = dataStore(s);
  if (!store) co_return;
  // Without its id the record cannot come back as itself; dropping it would
  // lose it with the entry.
  if (!item["id"].isInt()) throw DbError("This entry is damaged (an item has no whole-number id) and was kept in the bin");
  const std::int64_t oldId = item["id"].asInt();
  Value d = Db::cloneMap(item["d"]);
  if (s == "variants") {
    Value productId = d["productId"];
    if (productId.isInt()) {
      const auto moved = remap.find("products/" + std::to_string(productId.asInt()));
      if (moved != remap.end()) productId = Value(moved->second);
    }
    d.set("productId", productId);
    // Read through the same transaction, so a product restored a moment ago from this entry is
    // found.
    if (!productId.isInt() || (co_await Db::products.record(productId).get(txn)).isNull()) {
      throw DbError("Its product was deleted too. Restore the product first.");
    }
  }
  if (s == "users") {
    const Value username = d["username"];
    if (co_await dblookup::usernameTaken(txn, username)) {
      throw DbError("Another user already has the user ID " + username.textOr(""));
    }
  }
  // The old id is used again when it is free; otherwise put is given none and returns the one it
  // chose.
  const bool taken = !(co_await store->record(Value(oldId)).get(txn)).isNull();
  const std::int64_t newId = co_await Db::put(txn, *store, taken ? std::nullopt : std::optional(oldId), d);
  if (newId != oldId) remap[s + "/" + std::to_string(oldId)] = newId;
  if (s != "sales" && s != "purchases") co_return;
  const Value lines = d["items"];
  if (!lines.isList()) co_return;
  // A sale line of 3 changes the stock by -3, a purchase line of 3 by +3. changeStock passes over
  // a variant that no longer exists.
  for (const Value& line : lines.asList()) {
    if (!line["variantId"].isInt()) continue;
    const Value qty = line["qty"].isNumber() ? line["qty"].writable() : Value(0);
    // A restored bill takes its goods out of stock again; a purchase brings them back in.
    const Value delta = s == "sales" ? (qty.isInt() ? Value(-qty.asInt()) : Value(-qty.toDouble())) : qty;
    co_await Db::changeStock(txn, line["variantId"].asInt(), delta);
  }
}

}  // namespace

QCoro::Task<> Db::toBin(Transaction& txn, std::vector<std::pair<StoreRef, std::int64_t>> refs) {
  List items;
  for (const auto& [store, id] : refs) {
    if (store == trash) continue;
    const Value record = co_await store.record(Value(id)).get(txn);
    if (record.isNull()) continue;
    items.push_back(binItem(nameOf(store), id, record));
  }
  // With nothing found to keep, no entry is written; the lines below need a first item.
  if (items.empty()) co_return;
  const std::string kind(items.front()["s"].asText());
  const Value first = items.front()["d"];
  std::optional<std::string> productName;
  if (kind == "variants") productName = co_await productNameOf(txn, first);
  const std::string label = binLabel(kind, first, static_cast<std::int64_t>(items.size()) - 1, productName);
  co_await put(txn, trash, std::nullopt, binEntry(kind, label, nowStamp(), userName(), std::move(items)));
}

QCoro::Task<> Db::restoreFromBin(std::int64_t id) {
  co_await db->transaction([id](Transaction& txn) -> QCoro::Task<> {
    const Value entry = co_await trash.record(Value(id)).get(txn);
    if (entry.isNull()) throw DbError("This is no longer in the recycle bin");
    std::map<std::string, std::int64_t> remap;
    const Value items = entry["items"];
    if (items.isList()) {
      for (const Value& item : items.asList()) co_await restoreItem(txn, item, remap);
    }
    // Comes last: a throw from restoreItem skips it, so an entry that could not be restored is not
    // deleted.
    co_await del(txn, trash, id);
  });
}

