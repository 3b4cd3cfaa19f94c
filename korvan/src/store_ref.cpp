/*
 * Reads, writes and deletes the records of a store, inside the transaction a client carries or in
 * one opened for the call. RecordRef's put and del reach putIn and deleteIn directly or through
 * database().transaction(), while getSnapshot and get read without opening one. A write hands a
 * new Record to Store::putTxnRecord, and a deletion does the same with the record's flag set and a
 * null value. The operations also await cooperate(), where other code may run, so state read
 * before it can be stale afterwards.
 */
#include "korvan/store_ref.h"

#include <set>

#include "database_impl.h"
#include "korvan/errors.h"
#include "sanitize.h"
#include "value_order.h"

namespace korvan {
namespace {

Database::Impl& implOf(const DatabaseClient& client) { return implOf(client.database()); }

Store& storeFor(const DatabaseClient& client, const StoreRef& ref) {
  Database::Impl& d = implOf(client);
  d.checkTransaction(client.transaction());
  return d.store(ref.name());
}

void checkValue(const StoreRef& store, const Value& value) {
  if (value.isNull()) throw argumentError("value: Must not be null");
  sanitizeInputValue(value, store.valueType());
}

QCoro::Task<Value> putIn(Transaction& txn, const StoreRef& ref, const Value& key, const Value& value) {
  Store& store = storeFor(txn, ref);
  // A copy of its own: nothing the caller still holds reaches the stored value.
  const Value stored = cloneValue(value).readOnly();
  store.putTxnRecord(std::make_shared<Record>(Record{key, false, stored}));
  co_await implOf(txn.database()).cooperate(&txn);
  co_return stored;
}

QCoro::Task<Value> deleteIn(Transaction& txn, const StoreRef& ref, const Value& key) {
  Database::Impl& d = implOf(txn.database());
  Store& store = storeFor(txn, ref);
  Value result;
  // Without a live record nothing is written and the result stays null, so the caller can tell a
  // real deletion, which returns the key, from a missing record.
  if (store.liveRecord(key, d.txnView(&txn, store))) {
    store.putTxnRecord(std::make_shared<Record>(Record{key, true, Value()}));
    result = key;
  }
  co_await d.cooperate(&txn);
  co_return result;
}

}  // namespace

QCoro::Task<std::optional<RecordSnapshot>> RecordRef::getSnapshot(DatabaseClient client) const {
  Database::Impl& d = implOf(client);
  Store& store = storeFor(client, store_);
  const RecordPtr record = store.liveRecord(key_, d.txnView(client.transaction(), store));
  co_await d.cooperate(client.transaction());
  if (!record) co_return std::nullopt;
  co_return RecordSnapshot{record->key, record->value};
}

QCoro::Task<Value> RecordRef::get(DatabaseClient client) const {
  auto snapshot = co_await getSnapshot(client);
  co_return snapshot ? snapshot->value : Value();
}

QCoro::Task<Value> RecordRef::put(DatabaseClient client, Value value) const {
  checkValue(store_, value);
  if (Transaction* txn = client.transaction()) co_return co_await putIn(*txn, store_, key_, value);
  implOf(client).checkNotInsideAction();
  // Copies in the coroutine frame, because the action may run after a suspension, when this
  // RecordRef may be gone. The lambda's references point into this frame, which lives until the
  // awaited transaction ends.
  const StoreRef store = store_;
  const Value key = key_;
  co_return co_await client.database().transaction(
      [&](Transaction& txn) -> QCoro::Task<Value> { co_return co_await putIn(txn, store, key, value); });
}

QCoro::Task<Value> RecordRef::del(DatabaseClient client) const {
  if (Transaction* txn = client.transaction()) co_return co_await deleteIn(*txn, store_, key_);
  implOf(client).checkNotInsideAction();
  const StoreRef store = store_;
  const Value key = key_;
  co_return co_await client.database().transaction(
      [&](Transaction& txn) -> QCoro::Task<Value> { co_return co_await deleteIn(txn, store, key); });
}

QCoro::Task<Value> StoreRef::add(Transaction& txn, Value value) const {
  checkValue(*this, value);
  Database::Impl& d = implOf(txn.database());
  Store& store = storeFor(txn, *this);
  Value key;
  // Draws keys until one has no live record. QCoro tasks start at once, so putIn stores the record
  // before the first pause and no other code can take the key in between.
  do {
    key = keyType_ == KeyType::Text ? Value(generatePushKey()) : Value(store.nextIntKey());
  } while (store.liveRecord(key, d.txnView(&txn, store)));
  co_await putIn(txn, *this, key, value);
  co_return key;
}

QCoro::Task<std::int64_t> StoreRef::del(Transaction& txn) const {
  Database::Impl& d = implOf(txn.database());
  Store& store = storeFor(txn, *this);
  // The keys are gathered before the first deletion, since putTxnRecord changes the records being
  // walked. A key found both in the transaction and in the store is listed once.
  std::vector<Value> keys;
  std::set<Value, KeyLess> seen;
  if (d.txnView(&txn, store))
    for (const auto& record : store.txnRecords())
      if (seen.insert(record->key).second) keys.push_back(record->key);
  for (const auto& record : *store.currentRecords())
    if (seen.insert(record->key).second) keys.push_back(record->key);
  std::int64_t deleted = 0;
  // Read before the first pause, as txn may not outlive it. Comparing ids also catches a different
  // transaction that has become current meanwhile.
  const std::int64_t id = txn.id();
  for (const auto& key : keys) {
    co_await d.cooperate(&txn);
    // The action may have ended during the pause when it did not await this.
    if (d.currentTransaction == nullptr || d.currentTransactionId != id) throw stateError(kTransactionNotActive);
    if (!store.liveRecord(key, d.txnView(&txn, store))) continue;
    store.putTxnRecord(std::make_shared<Record>(Record{key, true, Value()}));
    ++deleted;
  }
  co_return deleted;
}

}  // namespace korvan
