#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <qcoro/qcorotask.h>

#include "korvan/database.h"
#include "korvan/finder.h"
#include "korvan/value.h"

namespace korvan {

class RecordRef;

// What a store declares its values to be.
enum class StoreValueType {
  Any,  // any value (the "meta" store)
  Map,  // a map with text keys (the shop's integer-keyed stores)
};

// What a read returns: the record's key and a read-only view of its value,
// fixed when it was read.
struct RecordSnapshot {
  Value key;
  Value value;
};

enum class KeyType { Any, Int, Text };

// Names a store; making one does no input or output. Two references are
// equal when their names are equal. A store exists, empty, from first use.
class StoreRef {
 public:
  explicit StoreRef(std::string name = "_main", KeyType keyType = KeyType::Any, StoreValueType valueType = StoreValueType::Any)
      : name_(std::move(name)), keyType_(keyType), valueType_(valueType) {}

  const std::string& name() const { return name_; }
  KeyType keyType() const { return keyType_; }
  StoreValueType valueType() const { return valueType_; }
  bool operator==(const StoreRef& other) const { return name_ == other.name_; }
  // "Store(<name>)"
  std::string toString() const { return "Store(" + name_ + ")"; }

  RecordRef record(Value key) const;

  // Adds the value under a generated key (integer stores: one above the
  // highest integer key ever seen; text stores: a new push key) and gives the key.
  QCoro::Task<Value> add(Transaction& txn, Value value) const;
  // Deletes every record of the store; gives the number deleted.
  QCoro::Task<std::int64_t> del(Transaction& txn) const;
  // The number of records the client sees (committed ones on the database),
  // of those matching the filter when one is given; no scan without one.
  QCoro::Task<std::int64_t> count(DatabaseClient client, std::optional<Filter> filter = std::nullopt) const;

  // The records the client sees that match the finder: in key order without
  // sort orders (the transaction's own writes merged in), else sorted with
  // ties in key order; the limit applies last. Without a finder: all, in key order.
  QCoro::Task<std::vector<RecordSnapshot>> find(DatabaseClient client,
                                                std::optional<Finder> finder = std::nullopt) const;
  // The first record find would give, searched with a limit of 1.
  QCoro::Task<std::optional<RecordSnapshot>> findFirst(DatabaseClient client, Finder finder) const;
  // The keys of find's records, in the same order.
  QCoro::Task<std::vector<Value>> findKeys(DatabaseClient client, std::optional<Finder> finder = std::nullopt) const;

 private:
  std::string name_;
  KeyType keyType_;
  StoreValueType valueType_;
};

// Names one record of a store.
class RecordRef {
 public:
  RecordRef(StoreRef store, Value key) : store_(std::move(store)), key_(std::move(key)) {}

  const StoreRef& store() const { return store_; }
  const Value& key() const { return key_; }
  bool operator==(const RecordRef& other) const { return store_ == other.store_ && key_.sameAs(other.key_); }

  // The value as a read-only view, or null when there is no record.
  QCoro::Task<Value> get(DatabaseClient client) const;
  QCoro::Task<std::optional<RecordSnapshot>> getSnapshot(DatabaseClient client) const;
  // Stores a copy of the value (null is refused with "Must not be null") and
  // gives the stored value as a read-only view. On the database it runs as a
  // transaction of its own.
  QCoro::Task<Value> put(DatabaseClient client, Value value) const;
  // Deletes the record; gives its key when a live record was deleted, else null.
  QCoro::Task<Value> del(DatabaseClient client) const;

 private:
  StoreRef store_;
  Value key_;
};

inline RecordRef StoreRef::record(Value key) const { return RecordRef(*this, std::move(key)); }

// A store of integer keys and map values.
inline StoreRef intMapStore(std::string name) { return StoreRef(std::move(name), KeyType::Int, StoreValueType::Map); }

}  // namespace korvan
