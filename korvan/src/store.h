#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "korvan/value.h"

namespace korvan {

class Transaction;
struct DatabaseImpl;

// One stored record; never changed once made. A deletion marker has no value.
struct Record {
  Value key;
  bool deleted = false;
  Value value;  // read-only view of the stored value
};
using RecordPtr = std::shared_ptr<const Record>;
using RecordList = std::vector<RecordPtr>;

// The order of record keys in every store.
int compareKeys(const Value& a, const Value& b);
struct KeyLess {
  bool operator()(const Value& a, const Value& b) const { return compareKeys(a, b) < 0; }
};

// A 20-character key that sorts by creation time.
std::string generatePushKey();

// One store: its committed records in key order, the records written by the
// running transaction in the order of each key's first write, and the
// highest integer key ever seen (base of generated keys, never lowered).
class Store {
 public:
  explicit Store(std::string name) : name_(std::move(name)), current_(std::make_shared<RecordList>()) {}
  Store(const Store&) = delete;
  Store& operator=(const Store&) = delete;

  const std::string& name() const { return name_; }
  std::int64_t highestIntKey() const { return highestIntKey_; }
  std::size_t committedCount() const { return committed_.size(); }

  // Reads. With view true the transaction's own writes count first.
  RecordPtr rawRecord(const Value& key, bool view) const;
  RecordPtr liveRecord(const Value& key, bool view) const;
  bool containsCommitted(const Value& key) const { return committed_.contains(key); }
  std::int64_t count(bool view) const;

  // A write of the running transaction.
  void putTxnRecord(RecordPtr record);
  bool hasTxnRecords() const { return !txnOrder_.empty(); }
  const RecordList& txnRecords() const { return txnOrder_; }
  bool txnHolds(const Value& key) const { return txnIndex_.contains(key); }
  void clearTxn();
  // The next integer key: highestIntKey + 1 (raising it). Fails with a range
  // error when the highest key is already the largest 64-bit integer.
  std::int64_t nextIntKey();

  // In memory, without a transaction: loading a line (true when a live
  // record of the key was there before), applying a commit.
  bool loadRecord(RecordPtr record);
  // True when a live record of the key was there before.
  bool setRecordInMemory(RecordPtr record);
  void clearAll();

  // The committed records in key order; shared and unchanged by later
  // commits, so a holder keeps a consistent snapshot.
  std::shared_ptr<const RecordList> currentRecords() const;

 private:
  void raiseHighest(const Value& key);

  std::string name_;
  std::map<Value, RecordPtr, KeyLess> committed_;
  mutable std::shared_ptr<RecordList> current_;  // handed out as const; grown in place while unshared
  RecordList txnOrder_;
  std::map<Value, std::size_t, KeyLess> txnIndex_;
  std::int64_t highestIntKey_ = 0;
};

}  // namespace korvan
