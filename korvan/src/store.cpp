/*
 * Keeps a store's records in memory in two layers: the committed map, and the running
 * transaction's writes, which reads consult first when view is true. Committed records enter
 * through setRecordInMemory(), which also keeps the cached key-ordered list in step or drops it
 * for currentRecords() to rebuild. Deletion markers live only in the transaction layer; in the
 * committed map a deletion is simply a missing key.
 */
#include "store.h"

#include <chrono>
#include <limits>
#include <random>

#include "korvan/errors.h"
#include "value_order.h"

namespace korvan {

int compareKeys(const Value& a, const Value& b) { return compareValue(a, b); }

std::string generatePushKey() {
  static constexpr char kAlphabet[] = "-0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ_abcdefghijklmnopqrstuvwxyz";
  static std::int64_t lastTime = -1;
  static int randomIndices[12];
  static std::mt19937 random{std::random_device{}()};

  std::int64_t now =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
          .count();
  const bool duplicate = now == lastTime;
  lastTime = now;

  std::string key(20, ' ');
  // Base-64 digits of the time, lowest at position 7. The alphabet is in ascending byte order, so
  // comparing keys as text compares their times: 130 is 2 * 64 + 2 and gives "------11".
  for (int position = 7; position >= 0; --position) {
    key[static_cast<std::size_t>(position)] = kAlphabet[now % 64];
    now /= 64;
  }
  if (!duplicate) {
    std::uniform_int_distribution<int> index(0, 63);
    for (int& value : randomIndices) value = index(random);
  } else {
    // Same millisecond: count up so the second key sorts after the first.
    int position = 11;
    while (position >= 0 && randomIndices[position] == 63) randomIndices[position--] = 0;
    if (position >= 0) ++randomIndices[position];
  }
  for (int i = 0; i < 12; ++i) key[static_cast<std::size_t>(8 + i)] = kAlphabet[randomIndices[i]];
  return key;
}

RecordPtr Store::rawRecord(const Value& key, bool view) const {
  if (view) {
    const auto written = txnIndex_.find(key);
    // This may be a deletion marker, which must hide the committed record instead of falling
    // through to it; liveRecord() turns it into null.
    if (written != txnIndex_.end()) return txnOrder_[written->second];
  }
  const auto found = committed_.find(key);
  return found == committed_.end() ? nullptr : found->second;
}

RecordPtr Store::liveRecord(const Value& key, bool view) const {
  auto record = rawRecord(key, view);
  return record && !record->deleted ? record : nullptr;
}

std::int64_t Store::count(bool view) const {
  auto total = static_cast<std::int64_t>(committed_.size());
  if (!view) return total;
  // Each key has one entry here, so it shifts the total at most once: 5 committed, one of them
  // deleted and two new keys written give 6.
  for (const auto& record : txnOrder_) {
    const bool wasThere = committed_.contains(record->key);
    if (wasThere && record->deleted) --total;
    if (!wasThere && !record->deleted) ++total;
  }
  return total;
}

std::int64_t Store::nextIntKey() {
  if (highestIntKey_ == std::numeric_limits<std::int64_t>::max()) {
    throw rangeError("no integer key is left in store " + name_ + ": its highest key is " +
                     std::to_string(highestIntKey_) + ", the largest 64-bit integer");
  }
  return ++highestIntKey_;
}

void Store::raiseHighest(const Value& key) {
  if (key.isInt() && key.asInt() > highestIntKey_) highestIntKey_ = key.asInt();
}

void Store::putTxnRecord(RecordPtr record) {
  raiseHighest(record->key);
  // A key written again keeps its first slot, so only the newest record remains and the write
  // order stands.
  const auto [slot, isNew] = txnIndex_.try_emplace(record->key, txnOrder_.size());
  if (isNew)
    txnOrder_.push_back(std::move(record));
  else
    txnOrder_[slot->second] = std::move(record);
}

void Store::clearTxn() {
  txnOrder_.clear();
  txnIndex_.clear();
}

bool Store::loadRecord(RecordPtr record) {
  // Deletion markers raise it too, so the integer key of a deleted record is not handed out again.
  raiseHighest(record->key);
  return setRecordInMemory(std::move(record));
}

bool Store::setRecordInMemory(RecordPtr record) {
  // Journals and commits mostly bring keys above all others: append at the
  // end, and grow the key-ordered list too unless someone holds it.
  if (!record->deleted && (committed_.empty() || compareKeys(committed_.rbegin()->first, record->key) < 0)) {
    // A use count of 1 means no reader holds the list. Otherwise the store lets go of it, and the
    // holder keeps its snapshot.
    if (current_ && current_.use_count() == 1)
      current_->push_back(record);
    else
      current_.reset();
    // The key is taken out first because the record is moved away in the same call.
    const Value key = record->key;
    committed_.emplace_hint(committed_.end(), key, std::move(record));
    return false;
  }
  current_.reset();
  const auto found = committed_.find(record->key);
  const bool wasThere = found != committed_.end();
  if (record->deleted) {
    if (wasThere) committed_.erase(found);
  } else if (wasThere) {
    found->second = std::move(record);
  } else {
    const Value key = record->key;
    committed_.emplace(key, std::move(record));
  }
  return wasThere;
}

void Store::clearAll() {
  committed_.clear();
  // A fresh list, not a cleared one, since a reader may still hold the old.
  current_ = std::make_shared<RecordList>();
  clearTxn();
  highestIntKey_ = 0;
}

std::shared_ptr<const RecordList> Store::currentRecords() const {
  if (!current_) {
    auto list = std::make_shared<RecordList>();
    list->reserve(committed_.size());
    for (const auto& [key, record] : committed_) list->push_back(record);
    current_ = std::move(list);
  }
  return current_;
}

}  // namespace korvan
