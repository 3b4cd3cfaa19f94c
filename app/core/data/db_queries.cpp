// Everything of Db that searches a store with the engine's finders: filtered
// and sorted reads, date ranges, joins, the bin's listing and purge, the
// export's snapshot and the few lookups inside other operations.
#include <algorithm>
#include <unordered_map>

#include <QElapsedTimer>
#include <QString>
#include <qcoro/qcorotimer.h>

#include "core/platform/clock.h"

#include "core/data/db.h"
#include "core/data/db_find.h"
#include "core/data/db_lookups.h"

using korvan::List;
using korvan::Map;
using korvan::StoreRef;
using korvan::Transaction;
using korvan::Value;

namespace {

// exportAll picks the counters out of the meta store by this start of their keys.
constexpr std::string_view counterPrefix = "counter_";

QString trimmedText(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).trimmed();
}

// An entry without a text "at" gives the empty text, which sorts after every stamp in binList's
// newest-first order.
std::string atText(const Value& entry) { return entry["at"].textOr(""); }

// All snapshots are fetched before the loop starts, so the pauses fall between copies and not
// between reads of the store.
QCoro::Task<List> recordsIn(Transaction& txn, const StoreRef& store) {
  List records;
  const std::vector<korvan::RecordSnapshot> found = co_await dbfind::records(txn, store);
  // A year of bills takes tens of milliseconds to copy: the event loop gets
  // its turn every 4 ms meanwhile.
  QElapsedTimer work;
  work.start();
  for (const korvan::RecordSnapshot& snapshot : found) {
    records.push_back(Db::withId(snapshot));
    if (work.elapsed() >= 4) {
      // A sleep of 0 ms still suspends the coroutine and resumes it from the event loop, which
      // lets waiting input and painting run.
      co_await QCoro::sleepFor(std::chrono::milliseconds(0));
      work.restart();
    }
  }
  co_return records;
}

Map backupHead() {
  return Map{{"app", Db::backupApp}, {"version", Db::backupVersion}, {"exportedAt", Db::nowStamp()}};
}

}  // namespace

// The search runs in the caller's transaction, so the answer and the write that depends on it rest
// on the same state. The name is compared as given, without trimming.
QCoro::Task<bool> dblookup::usernameTaken(Transaction& txn, Value username) {
  co_return (co_await dbfind::first(txn, Db::users, korvan::Filter::equals("username", username))).has_value();
}

// Each record is a deep copy with its key as "id", so callers may change the result without
// touching stored data. Use views for large reads that change nothing.
QCoro::Task<List> Db::all(StoreRef store, std::optional<korvan::Filter> filter, std::vector<korvan::SortOrder> sort) {
  dbfind::Query query;
  query.filter = std::move(filter);
  query.sort = std::move(sort);
  const auto found = co_await dbfind::records(*db, store, std::move(query));
  List records;
  records.reserve(found.size());
  for (const korvan::RecordSnapshot& snapshot : found) records.push_back(withId(snapshot));
  co_return records;
}

// Cheaper than all: nested maps and lists stay shared with the snapshot instead of being copied,
// which is why the result has to be read-only.
QCoro::Task<List> Db::views(StoreRef store, std::optional<korvan::Filter> filter, std::vector<korvan::SortOrder> sort) {
  dbfind::Query query;
  query.filter = std::move(filter);
  query.sort = std::move(sort);
  const auto found = co_await dbfind::records(*db, store, std::move(query));
  List records;
  records.reserve(found.size());
  for (const korvan::RecordSnapshot& snapshot : found) {
    // Only the top level is copied to take "id"; a change through the view fails.
    Value view = snapshot.value.writable();
    view.set("id", snapshot.key.writable());
    records.push_back(view.readOnly());
  }
  co_return records;
}

// The upper bound is the day after the last one and is excluded: 3 to 5 March 2024 becomes "date"
// >= "2024-03-03" and < "2024-03-06". A text with a time behind the day, such as
// "2024-03-05T18:00", therefore still counts as 5 March.
korvan::Filter Db::dateRange(const QDateTime& from, const QDateTime& to) {
  const auto [first, afterLast] = dayBounds(from, to);
  return korvan::Filter::and_({korvan::Filter::greaterThanOrEquals("date", Value(first)),
                               korvan::Filter::lessThan("date", Value(afterLast))});
}

// The product and its variants go to the bin and out of their stores in one transaction, so a
// failure on the way leaves no variant without its product.
QCoro::Task<> Db::deleteProduct(std::int64_t id) {
  co_await db->transaction([id](Transaction& txn) -> QCoro::Task<> {
    const std::vector<Value> keys =
        co_await dbfind::keys(txn, variants, dbfind::where(korvan::Filter::equals("productId", Value(id))));
    std::vector<std::pair<StoreRef, std::int64_t>> refs;
    // The product goes first because a bin entry takes its label from its first record.
    refs.emplace_back(products, id);
    for (const Value& key : keys) refs.emplace_back(variants, key.asInt());
    // This comes before the deletions: the references hold only store and id, so the records must
    // still be there to be copied.
    co_await toBin(txn, refs);
    for (const Value& key : keys) co_await del(txn, variants, key.asInt());
    co_await del(txn, products, id);
  });
}

QCoro::Task<List> Db::variantsWithProduct() {
  const List productList = co_await all(products);
  const List variantList = co_await all(variants);
  // The pointers lead into productList, which must stay alive and unchanged until the join is
  // done.
  std::unordered_map<std::int64_t, const Value*> byId;
  for (const Value& product : productList) byId.emplace(product["id"].asInt(), &product);
  List joined;
  for (const Value& variant : variantList) {
    const Value productId = variant["productId"];
    // A variant whose "productId" is no integer, or names no product in the list, is left out of
    // the result.
    if (!productId.isInt()) continue;
    const auto found = byId.find(productId.asInt());
    if (found == byId.end()) continue;
    Value withProduct = variant;
    withProduct.set("product", *found->second);
    joined.push_back(std::move(withProduct));
  }
  co_return joined;
}

// Surrounding white space is dropped before the exact match, so " 2000012 " finds "2000012". Gives
// null when no variant has the code.
QCoro::Task<Value> Db::variantByBarcode(std::string code) {
  const std::string trimmed = trimmedText(code).toStdString();
  const auto found = co_await dbfind::first(*db, variants, korvan::Filter::equals("barcode", Value(trimmed)));
  co_return found ? withId(*found) : Value();
}

QCoro::Task<List> Db::binList() {
  List entries = co_await all(trash);
  // Stamps have one fixed form, so comparing them as texts puts the newest first; entries with
  // equal stamps keep the order in which they were read.
  std::stable_sort(entries.begin(), entries.end(),
                   [](const Value& a, const Value& b) { return atText(a) > atText(b); });
  co_return entries;
}

// With an id only that entry goes; without one the bin is emptied, its keys being read in the same
// transaction that deletes them.
QCoro::Task<> Db::deleteFromBin(std::optional<std::int64_t> id) {
  co_await db->transaction([id](Transaction& txn) -> QCoro::Task<> {
    std::vector<std::int64_t> keys;
    if (id) {
      keys.push_back(*id);
    } else {
      const std::vector<Value> all = co_await dbfind::keys(txn, trash);
      for (const Value& key : all) keys.push_back(key.asInt());
    }
    for (const std::int64_t key : keys) co_await del(txn, trash, key);
  });
}

QCoro::Task<> Db::purgeBin() {
  // With binDays at 30 this is 2,592,000 seconds back, written as a stamp so that it compares with
  // an entry's "at" as text.
  const std::string cutoff = stamp(Clock::now().addSecs(-binDays * 86'400));
  std::vector<std::int64_t> expired;
  const std::vector<korvan::RecordSnapshot> entries = co_await dbfind::records(*db, trash);
  for (const korvan::RecordSnapshot& entry : entries) {
    if (binEntryExpired(entry.value, cutoff)) expired.push_back(entry.key.asInt());
  }
  // The search ran outside a transaction, so a bin with nothing due opens none.
  if (expired.empty()) co_return;
  // Capturing by reference works because this coroutine's frame, which holds the list, waits here
  // until the transaction is done.
  co_await db->transaction([&expired](Transaction& txn) -> QCoro::Task<> {
    for (const std::int64_t key : expired) co_await del(txn, trash, key);
  });
}

QCoro::Task<Value> Db::exportAll() {
  // One transaction that writes nothing: every store and counter is read at
  // one moment between commits, so a bill saved meanwhile is wholly in or out.
  co_return co_await db->transaction([](Transaction& txn) -> QCoro::Task<Value> {
    Map document = backupHead();
    // The stored record as loaded, read at the same moment as the stores.
    document.append("settings", overlaySettings(co_await meta.record(Value("settings")).get(txn)));
    // The stores follow the head and the settings, each under its own name, and the counters come
    // last.
    const auto stores = allStores();
    for (const auto& [name, store] : stores) document.append(name, co_await recordsIn(txn, store));
    Map counters;
    const std::vector<korvan::RecordSnapshot> metaRecords = co_await dbfind::records(txn, meta);
    for (const korvan::RecordSnapshot& record : metaRecords) {
      // The type is tested first because meta keys need not be texts; other meta records stay out
      // of the export.
      if (record.key.isText() && record.key.asText().starts_with(counterPrefix)) {
        counters.append(record.key.asText(), record.value.writable());
      }
    }
    document.append("counters", std::move(counters));
    co_return Value(std::move(document));
  });
}
