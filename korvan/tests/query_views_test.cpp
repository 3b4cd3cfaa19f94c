/*
 * Checks what queries see while another transaction is open, how filters treat records that are
 * not maps, and a filtered scan over many records. The first test interleaves two coroutines on
 * one event loop: a writer pauses inside its action while a reader queries the database, and the
 * same queries run again after the commit. The others commit their records first and then compare
 * the keys found.
 */
#include <QTimer>
#include <gtest/gtest.h>

#include <coroutine>

#include "engine_test_support.h"
#include "korvan/errors.h"
#include "korvan/json.h"

namespace korvan {
namespace {

using namespace korvan::testing;

const StoreRef items = intMapStore("items");
const StoreRef meta("meta", KeyType::Text);
const StoreRef mixed("mixed", KeyType::Int);

// Resumes from the event loop after a few milliseconds, so that other work runs meanwhile.
struct Sleep {
  int milliseconds;
  // Always suspends, so even a short sleep goes back to the event loop and lets other coroutines
  // run.
  bool await_ready() const noexcept { return false; }
  // The timer keeps a copy of the bare handle, which does not own the coroutine; its frame must
  // still exist when the timer fires.
  void await_suspend(std::coroutine_handle<> handle) const { QTimer::singleShot(milliseconds, [handle] { handle.resume(); }); }
  void await_resume() const noexcept {}
};

Value item(int qty) { return Value(Map{{"qty", qty}}); }

std::vector<std::int64_t> keysOf(const std::vector<Value>& keys) {
  std::vector<std::int64_t> ints;
  for (const auto& key : keys) ints.push_back(key.asInt());
  return ints;
}

// The counts start at -1, which no query returns, so a value that was never filled in cannot pass
// for a result.
struct Seen {
  std::int64_t count = -1;
  std::int64_t filteredCount = -1;
  std::vector<std::int64_t> keys;
};

// While one transaction has written but is paused in its action, another
// coroutine reads the database.
QCoro::Task<> writeAndPause(Database& db) {
  co_await db.transaction([&](Transaction& txn) -> QCoro::Task<> {
    co_await items.record(3).put(txn, item(30));
    co_await items.record(4).put(txn, item(40));
    co_await items.record(1).del(txn);
    // Keeps the transaction open with its writes made but not committed. The reader wakes after
    // about 5 ms, inside these 20 ms.
    co_await Sleep{20};
  });
}

QCoro::Task<Seen> readMeanwhile(Database& db) {
  // Lets the writer get through its puts and the delete first; a read before them would see the
  // old data for the wrong reason.
  co_await Sleep{5};
  Seen seen;
  seen.count = co_await items.count(db);
  seen.filteredCount = co_await items.count(db, Filter::greaterThanOrEquals("qty", 10));
  seen.keys = keysOf(co_await items.findKeys(db));
  co_return seen;
}

QCoro::Task<Seen> both(Database& db) {
  // A QCoro task starts running when it is called, so the writer is already under way before the
  // reader is created.
  auto writing = writeAndPause(db);
  auto reading = readMeanwhile(db);
  const Seen seen = co_await reading;
  // Awaited last, so that the commit is finished when run returns; the checks after it rely on the
  // new data.
  co_await writing;
  co_return seen;
}

TEST(QueryViews, ReadsOnTheDatabaseDuringAnotherTransactionsActionSeeCommittedData) {
  MemoryFileSystem disk;
  auto db = openOn(disk);
  run(db->transaction([&](Transaction& txn) -> QCoro::Task<> {
    co_await items.record(1).put(txn, item(10));
    co_await items.record(2).put(txn, item(5));
  }));
  const Seen seen = run(both(*db));
  EXPECT_EQ(seen.count, 2);
  // Only key 1 with qty 10 counts. The uncommitted 30 and 40 would raise this to 2 or 3 if they
  // leaked out.
  EXPECT_EQ(seen.filteredCount, 1);
  EXPECT_EQ(seen.keys, (std::vector<std::int64_t>{1, 2}));
  EXPECT_EQ(run(items.count(*db)), 3) << "after the commit: key 1 deleted, keys 3 and 4 added";
  // Keys 3 and 4 pass with 30 and 40, and key 2 with qty 5 does not.
  EXPECT_EQ(run(items.count(*db, Filter::greaterThanOrEquals("qty", 10))), 2);
  EXPECT_EQ(keysOf(run(items.findKeys(*db))), (std::vector<std::int64_t>{2, 3, 4}));
}

TEST(QueryViews, RecordsThatAreNoMapsMatchOnlyByKeyAndWholeValue) {
  MemoryFileSystem disk;
  auto db = openOn(disk);
  run(db->transaction([&](Transaction& txn) -> QCoro::Task<> {
    co_await meta.record("invoiceCounter").put(txn, Value(5));
    co_await meta.record("lastDay").put(txn, Value("2026-12-21"));
    co_await meta.record("sync").put(txn, parseJson(R"({"qty":5})"));
  }));
  // The store mixes a number, a text and a map. Only the map has fields, so qty is missing in the
  // other two: comparisons skip them, and equals null finds them. In the comparison of whole
  // values, the text "2026-12-21" sorts after its prefix "2026", and the number and the map are
  // passed over as other kinds.
  const struct {
    const char* name;
    Filter filter;
    std::vector<std::string> keys;
  } cases[] = {
      {"a field of a plain value never matches", Filter::equals("qty", 5), {"sync"}},
      {"nor passes a comparison", Filter::lessThanOrEquals("qty", 5), {"sync"}},
      {"the whole value", Filter::equals("_value", 5), {"invoiceCounter"}},
      {"the whole value compared", Filter::greaterThanOrEquals("_value", "2026"), {"lastDay"}},
      {"the key", Filter::lessThan("_key", "m"), {"invoiceCounter", "lastDay"}},
      {"null: missing, also in plain values", Filter::equals("qty", Value()), {"invoiceCounter", "lastDay"}},
  };
  for (const auto& row : cases) {
    std::vector<std::string> keys;
    for (const Value& key : run(meta.findKeys(*db, Finder{row.filter, {}, {}}))) keys.emplace_back(key.asText());
    EXPECT_EQ(keys, row.keys) << row.name;
  }
  const auto byKeyDescending = run(meta.findKeys(*db, Finder{{}, {SortOrder("_key", false)}, 2}));
  ASSERT_EQ(byKeyDescending.size(), 2u);
  EXPECT_EQ(byKeyDescending[0].asText(), "sync");
  EXPECT_EQ(byKeyDescending[1].asText(), "lastDay");
}

TEST(QueryViews, AFilteredScanOfManyRecordsFindsEveryMatchInKeyOrder) {
  MemoryFileSystem disk;
  auto db = openOn(disk);
  run(db->transaction([&](Transaction& txn) -> QCoro::Task<> {
    // Every seventh record is a map with qty, and the rest are plain integers that the filter has
    // to step over.
    for (int key = 1; key <= 1000; ++key) {
      // Made before the co_await: g++ 12 destroys a conditional's temporary there twice.
      const Value value = key % 7 == 0 ? item(key) : Value(key);
      co_await mixed.record(key).put(txn, value);
    }
  }));
  const std::vector<std::int64_t> keys = keysOf(run(mixed.findKeys(*db, Finder{Filter::greaterThanOrEquals("qty", 0), {}, {}})));
  std::vector<std::int64_t> expected;
  for (int key = 7; key <= 1000; key += 7) expected.push_back(key);
  EXPECT_EQ(keys, expected);
  // The multiples of 7 below 500 run from 7 to 497, and 497 / 7 = 71.
  EXPECT_EQ(run(mixed.count(*db, Filter::lessThan("qty", 500))), 71);
}

}  // namespace
}  // namespace korvan
