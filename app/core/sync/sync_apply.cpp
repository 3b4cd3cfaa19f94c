// Applying one reply of the service: acknowledged operations leave the
// outbox, remote changes go straight into the stores (never through the
// journalled writes, so nothing is sent back), unsent local changes win and
// stock counts merge.
#include <map>
#include <set>

#include "core/data/db.h"
#include "core/sync/sync.h"
#include "korvan/json.h"

using korvan::Transaction;
using korvan::Value;

namespace {

// An integer, also from a number without a fraction; none otherwise.
std::optional<std::int64_t> wholeNumber(const Value& value) {
  if (value.isInt()) return value.asInt();
  if (value.isDouble()) {
    const double number = value.asDouble();
    // The range is tested before the cast, because casting a double outside int64 is undefined.
    // NaN fails the comparisons too. 12.0 gives 12, while 12.5 comes back from the cast as 12,
    // differs and gives none.
    if (number >= -9.0e15 && number <= 9.0e15 && number == static_cast<double>(static_cast<std::int64_t>(number))) {
      return static_cast<std::int64_t>(number);
    }
  }
  return std::nullopt;
}

// Integers stay integers while they fit; otherwise the sum is a real.
Value sum(const Value& a, const Value& b) {
  // The builtin reports an overflow instead of wrapping, and the sum is then made in doubles.
  std::int64_t whole = 0;
  if (a.isInt() && b.isInt() && !__builtin_add_overflow(a.asInt(), b.asInt(), &whole)) return Value(whole);
  return Value(a.toDouble() + b.toDouble());
}

// Gives for example "variants/12". The ids of different stores may be equal, so the store name has
// to be part of the key.
std::string keyOf(std::string_view store, std::int64_t id) { return std::string(store) + "/" + std::to_string(id); }

// What this device has not sent yet.
struct Unsent {
  // Net stock change by record id from the "qty" operations. They do not make a record dirty: a
  // count can be merged, other fields cannot.
  std::map<std::int64_t, Value> qtyDelta;
  std::set<std::string> dirty;
};

// Sums up what is left in the outbox, so it must run after acknowledge(); otherwise a quantity the
// server already counted would be added a second time. Unsent changes of +3 and -5 for one id give
// -2.
QCoro::Task<Unsent> unsent(Transaction& txn) {
  Unsent result;
  for (const korvan::RecordSnapshot& record : co_await Db::outbox.find(txn)) {
    const Value& op = record.value;
    const std::optional<std::int64_t> id = wholeNumber(op["id"]);
    if (!id) continue;
    if (op["t"].textOr("") == "qty") {
      const Value change = op["q"].isNumber() ? op["q"] : Value(0);
      auto [entry, added] = result.qtyDelta.try_emplace(*id, Value(0));
      entry->second = sum(entry->second, change);
    } else {
      result.dirty.insert(keyOf(op["s"].textOr(""), *id));
    }
  }
  co_return result;
}

// Looks only at the page that was sent, so operations queued while the request was out stay. With
// acked 7, operations 5, 6 and 7 go and 8 waits for the next exchange.
QCoro::Task<> acknowledge(Transaction& txn, const Sync::Page& page, std::int64_t acked) {
  for (const korvan::RecordSnapshot& op : page) {
    if (wholeNumber(op.value["n"]).value_or(0) <= acked) co_await Db::outbox.record(op.key).del(txn);
  }
}

bool sameJson(const Value& a, const Value& b) { return korvan::toJson(a) == korvan::toJson(b); }

std::optional<korvan::StoreRef> dataStore(std::string_view name) {
  for (const auto& [storeName, store] : Db::allStores()) {
    if (storeName == name) return store;
  }
  return std::nullopt;
}

enum class Result { Unchanged, Changed, Malformed };

// The settings are one record in the meta store, with 0 as their id in the outbox. They are never
// deleted from outside, and an unsent local edit keeps the whole record.
QCoro::Task<Result> applySettings(Transaction& txn, const Value& change, const Unsent& local) {
  if (change["del"].boolOr(false) || local.dirty.contains(keyOf("settings", 0))) co_return Result::Unchanged;
  if (!change["d"].isMap()) co_return Result::Malformed;
  const Value d = Db::deep(change["d"]);
  const korvan::RecordRef record = Db::meta.record(Value("settings"));
  const Value stored = co_await record.get(txn);
  if (!stored.isNull() && sameJson(stored, d)) co_return Result::Unchanged;
  co_await record.put(txn, d);
  co_return Result::Changed;
}

// Applies one remote change to one record. A record with unsent edits survives a remote deletion,
// and an equal record is not written, so Changed means that the data really differs.
QCoro::Task<Result> applyRecord(Transaction& txn, const korvan::StoreRef& store, std::int64_t id, const Value& change,
                                const Unsent& local) {
  const bool dirty = local.dirty.contains(keyOf(store.name(), id));
  const korvan::RecordRef record = store.record(Value(id));
  const Value current = co_await record.get(txn);
  if (change["del"].boolOr(false)) {
    if (current.isNull() || dirty) co_return Result::Unchanged;
    co_await record.del(txn);
    co_return Result::Changed;
  }
  if (!change["d"].isMap()) co_return Result::Malformed;
  Value d = Db::clean(Db::deep(change["d"]));
  if (store == Db::variants) {
    const Value remoteQty = d["qty"].isNumber() ? d["qty"] : Value(0);
    if (dirty && !current.isNull()) d = Db::cloneMap(current);
    const auto delta = local.qtyDelta.find(id);
    // The server's count lacks the unsent changes, so they are added on top: 10 from the server
    // and -2 unsent give 8. This also holds for a dirty record, which keeps its other local
    // fields.
    d.set("qty", sum(remoteQty, delta == local.qtyDelta.end() ? Value(0) : delta->second));
  } else if (dirty) {
    co_return Result::Unchanged;
  }
  if (!current.isNull() && sameJson(current, d)) co_return Result::Unchanged;
  co_await record.put(txn, d);
  co_return Result::Changed;
}

// Settings are caught before the lookup because they are not among the data stores. An unknown
// store counts as unchanged, not malformed, so it raises no error in the status.
QCoro::Task<Result> applyChange(Transaction& txn, const Value& change, const Unsent& local) {
  if (!change.isMap() || !change["s"].isText()) co_return Result::Malformed;
  const std::optional<std::int64_t> id = wholeNumber(change["id"]);
  if (!id) co_return Result::Malformed;
  const std::string name(change["s"].asText());
  if (name == "settings") co_return co_await applySettings(txn, change, local);
  // "outbox", "meta" and names this version does not know are never written.
  const std::optional<korvan::StoreRef> store = dataStore(name);
  if (!store) co_return Result::Unchanged;
  co_return co_await applyRecord(txn, *store, *id, change, local);
}

}  // namespace

// Acknowledging, applying and storing the new "since" share one transaction, so a failure leaves
// all three undone and the next run repeats the exchange.
QCoro::Task<Sync::Applied> Sync::_apply(Value reply, Page page) {
  Applied applied;
  Value config = Db::cloneMap(Db::syncConfig);
  co_await Db::db->transaction([&](Transaction& txn) -> QCoro::Task<> {
    co_await acknowledge(txn, page, wholeNumber(reply["acked"]).value_or(0));
    const Unsent local = co_await unsent(txn);
    const Value changes = reply["changes"];
    if (changes.isList()) {
      for (const Value& change : changes.asList()) {
        const Result result = co_await applyChange(txn, change, local);
        if (result == Result::Changed) applied.changed = true;
        if (result == Result::Malformed) ++applied.malformed;
      }
    }
    // Without a whole "seq" the old position stays and the next request asks from there again.
    if (const std::optional<std::int64_t> seq = wholeNumber(reply["seq"])) config.set("since", *seq);
    co_await Db::meta.record(Value("sync")).put(txn, config);
  });
  // Set only after the transaction has succeeded, so memory never runs ahead of the stored record.
  Db::syncConfig = std::move(config);
  co_return applied;
}
