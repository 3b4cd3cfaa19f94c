// Queries on a store: the scan, filters, sort orders and limits.
#include <algorithm>
#include <map>

#include "cooperative_sort.h"
#include "database_impl.h"
#include "field_path.h"
#include "korvan/store_ref.h"
#include "value_order.h"

namespace korvan {
namespace {

// Checks the cooperator's clock every few records only.
class ScanPacer {
 public:
  bool pauseDue() {
    if (++count_ < 64) return false;
    count_ = 0;
    return globalCooperator().needCooperate();
  }

 private:
  int count_ = 0;
};

// Records lie scattered in memory, and a filter mostly waits for it. Before
// each block of records the scan starts fetching, in three stages a block
// apart, the records two blocks on, the maps of the records one block on
// (from the records fetched a block ago) and the first members of this
// block's maps, so many fetches are under way at once.
constexpr std::size_t kPrefetchBlock = 16;

void prefetchBlocks(const RecordList& records, std::size_t at) {
  const std::size_t size = records.size();
  for (std::size_t i = at + 2 * kPrefetchBlock; i < std::min(size, at + 3 * kPrefetchBlock); ++i)
    __builtin_prefetch(records[i].get());
  for (std::size_t i = at + kPrefetchBlock; i < std::min(size, at + 2 * kPrefetchBlock); ++i)
    __builtin_prefetch(records[i]->value.identity());
  for (std::size_t i = at; i < std::min(size, at + kPrefetchBlock); ++i) {
    const Value& value = records[i]->value;
    if (value.isMap() && value.size() > 0) __builtin_prefetch(&value.asMap().entryAt(0));
  }
}

bool matches(const std::optional<Filter>& filter, const Record& record) {
  return !filter || filter->matches(record.key, record.value);
}

// The records a client sees: the transaction's own live writes first (in
// write order), then the committed records in key order that it did not
// touch. visit returns false to stop. The lists are taken once at the start,
// so commits made during the scan's pauses do not change what it sees.
template <typename Visit>
QCoro::Task<> scan(Database::Impl& d, const Transaction* txn, Store& store, const std::optional<Filter>& filter,
                   Visit visit) {
  const bool view = d.txnView(txn, store);
  const RecordList written = view ? store.txnRecords() : RecordList{};
  const std::shared_ptr<const RecordList> committed = store.currentRecords();
  ScanPacer pacer;
  for (const auto& record : written) {
    if (pacer.pauseDue()) co_await d.cooperate(txn);
    if (record->deleted || !matches(filter, *record)) continue;
    if (!visit(record)) co_return;
  }
  const RecordList& records = *committed;
  for (std::size_t i = 0; i < records.size(); ++i) {
    if (pacer.pauseDue()) co_await d.cooperate(txn);
    if (filter && i % kPrefetchBlock == 0) prefetchBlocks(records, i);
    const RecordPtr& record = records[i];
    if (view && store.txnHolds(record->key)) continue;
    if (!matches(filter, *record)) continue;
    if (!visit(record)) co_return;
  }
}

// A record with its sort values, read once before sorting.
struct SortItem {
  RecordPtr record;
  std::vector<Value> values;
};

int compareAscending(const Value& a, const Value& b) {
  if (a.isNull()) return b.isNull() ? 0 : -1;
  if (b.isNull()) return 1;
  return compareValue(a, b);
}

QCoro::Task<RecordList> findRecords(Database::Impl& d, const Transaction* txn, Store& store,
                                    const std::optional<Finder>& finder) {
  const std::optional<Filter> filter = finder ? finder->filter : std::nullopt;
  const bool sorted = finder && !finder->sortOrders.empty();
  const std::optional<std::int64_t> limit = finder ? finder->limit : std::nullopt;
  const bool view = d.txnView(txn, store);

  if (!sorted) {
    RecordList results;
    if (!view) {
      // Committed records come in key order: stop as soon as the limit is reached.
      co_await scan(d, txn, store, filter, [&](const RecordPtr& record) {
        if (limit && static_cast<std::int64_t>(results.size()) >= *limit) return false;
        results.push_back(record);
        return !limit || static_cast<std::int64_t>(results.size()) < *limit;
      });
      co_return results;
    }
    std::map<Value, RecordPtr, KeyLess> byKey;
    co_await scan(d, txn, store, filter, [&](const RecordPtr& record) {
      byKey.emplace(record->key, record);
      return true;
    });
    for (auto& [key, record] : byKey) {
      if (limit && static_cast<std::int64_t>(results.size()) >= *limit) break;
      results.push_back(std::move(record));
    }
    co_return results;
  }

  const auto& orders = finder->sortOrders;
  std::vector<std::vector<std::string>> paths;
  for (const auto& order : orders) paths.push_back(getFieldParts(order.field));
  const auto readSortValues = [&](const RecordPtr& record, SortItem& item) {
    item.record = record;
    item.values.clear();
    for (std::size_t i = 0; i < orders.size(); ++i) {
      const std::string& field = orders[i].field;
      if (field == kKeyField || field == kValueField || !record->value.isMap())
        item.values.push_back(recordRawFieldValue(record->key, record->value, field));
      else
        item.values.push_back(getPartsMapValue(record->value, paths[i]));
    }
  };
  const auto compareThenKey = [&orders](const SortItem& a, const SortItem& b) {
    for (std::size_t i = 0; i < orders.size(); ++i) {
      const int order = compareAscending(a.values[i], b.values[i]);
      if (order != 0) return orders[i].ascending ? order : -order;
    }
    return compareKey(a.record->key, b.record->key);
  };
  std::vector<SortItem> items;
  if (limit) {
    // Only the best `limit` matches are kept while scanning, in a heap whose
    // top is the worst of them; keys make the order total, so these are the
    // first records a full sort would give.
    const auto count = static_cast<std::size_t>(std::max<std::int64_t>(0, *limit));
    const auto worseFirst = [&](const SortItem& a, const SortItem& b) { return compareThenKey(a, b) < 0; };
    SortItem candidate;
    co_await scan(d, txn, store, filter, [&](const RecordPtr& record) {
      if (count == 0) return false;
      readSortValues(record, candidate);
      if (items.size() < count) {
        items.push_back(std::move(candidate));
        std::push_heap(items.begin(), items.end(), worseFirst);
      } else if (compareThenKey(candidate, items.front()) < 0) {
        std::pop_heap(items.begin(), items.end(), worseFirst);
        std::swap(items.back(), candidate);  // the candidate reuses the dropped item's storage next
        std::push_heap(items.begin(), items.end(), worseFirst);
      }
      return true;
    });
    std::sort_heap(items.begin(), items.end(), worseFirst);
  } else {
    co_await scan(d, txn, store, filter, [&](const RecordPtr& record) {
      SortItem item;
      item.values.reserve(orders.size());
      readSortValues(record, item);
      items.push_back(std::move(item));
      return true;
    });
    CooperativeSort<SortItem, decltype(compareThenKey)> sorter(globalCooperator(), compareThenKey);
    co_await sorter.sort(items);
  }
  RecordList results;
  results.reserve(items.size());
  for (auto& item : items) results.push_back(std::move(item.record));
  co_return results;
}

Store& queriedStore(const DatabaseClient& client, const StoreRef& ref) {
  // A query with a transaction that is no longer current reads committed data.
  return implOf(client.database()).store(ref.name());
}

}  // namespace

QCoro::Task<std::vector<RecordSnapshot>> StoreRef::find(DatabaseClient client, std::optional<Finder> finder) const {
  Database::Impl& d = implOf(client.database());
  const RecordList records = co_await findRecords(d, client.transaction(), queriedStore(client, *this), finder);
  std::vector<RecordSnapshot> snapshots;
  snapshots.reserve(records.size());
  for (const auto& record : records) snapshots.push_back(RecordSnapshot{record->key, record->value});
  co_return snapshots;
}

QCoro::Task<std::optional<RecordSnapshot>> StoreRef::findFirst(DatabaseClient client, Finder finder) const {
  finder.limit = 1;
  auto found = co_await find(client, std::move(finder));
  if (found.empty()) co_return std::nullopt;
  co_return std::move(found.front());
}

QCoro::Task<std::vector<Value>> StoreRef::findKeys(DatabaseClient client, std::optional<Finder> finder) const {
  Database::Impl& d = implOf(client.database());
  const RecordList records = co_await findRecords(d, client.transaction(), queriedStore(client, *this), finder);
  std::vector<Value> keys;
  keys.reserve(records.size());
  for (const auto& record : records) keys.push_back(record->key);
  co_return keys;
}

QCoro::Task<std::int64_t> StoreRef::count(DatabaseClient client, std::optional<Filter> filter) const {
  Database::Impl& d = implOf(client.database());
  Store& store = queriedStore(client, *this);
  const Transaction* txn = client.transaction();
  if (!filter) co_return store.count(d.txnView(txn, store));
  std::int64_t matched = 0;
  co_await scan(d, txn, store, filter, [&matched](const RecordPtr&) {
    ++matched;
    return true;
  });
  co_return matched;
}

}  // namespace korvan
