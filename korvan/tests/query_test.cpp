/*
 * Checks filtered, sorted and limited queries over a store with integer keys, and the cooperative
 * sort on its own. Each query test opens a database on a fresh in-memory disk, commits its records
 * in a transaction, then drives the query coroutines with run and compares the keys that come
 * back, order included. The sort tests take std::sort as the reference and also watch that the
 * event loop keeps turning. Random data comes from fixed seeds, so a failure repeats with the same
 * input.
 */
#include <QElapsedTimer>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "cooperative_sort.h"
#include "engine_test_support.h"
#include "korvan/errors.h"
#include "korvan/finder.h"
#include "korvan/json.h"

namespace korvan {
namespace {

using namespace korvan::testing;

const StoreRef items = intMapStore("items");

Value parsed(const char* json) { return parseJson(json); }

// Puts records {key: json} in one transaction.
void putAll(Database& db, const std::vector<std::pair<int, const char*>>& records) {
  // The action captures records by reference and suspends at each put, so the list has to outlive
  // the whole transaction; run returns only once the task is done, which keeps it alive.
  run(db.transaction([&](Transaction& txn) -> QCoro::Task<> {
    for (const auto& [key, json] : records) co_await items.record(key).put(txn, parsed(json));
  }));
}

// Keeps the order of the input, so comparing the result with a literal list checks the order of a
// query as well as its matches.
std::vector<std::int64_t> keysOf(const std::vector<Value>& keys) {
  std::vector<std::int64_t> ints;
  for (const auto& key : keys) ints.push_back(key.asInt());
  return ints;
}

TEST(Filters, MatchRecordsAsTheQueriesOfTheShopNeedThem) {
  MemoryFileSystem disk;
  auto db = openOn(disk);
  // The records differ in what they lack: x is an explicit null in 1, a number in 4 and missing
  // elsewhere, and qty comes as an integer, a double and a text. That lets one set of records tell
  // a missing field, a null and a value of another kind apart.
  putAll(*db, {{1, R"({"tags":["a","b"],"qty":3,"x":null,"date":"2026-12-01"})"},
               {2, R"({"tags":"a","qty":0,"date":"2026-12-15"})"},
               {3, R"({"qty":0.0,"lines":[{"sku":"S1"},{"sku":"S2"}],"date":"2027-01-01"})"},
               {4, R"({"qty":-2,"x":5})"},
               {5, R"({"qty":"3"})"}});
  struct Case {
    const char* name;
    Filter filter;
    std::vector<std::int64_t> keys;
  };
  // For example, qty <= 0 keeps 2 (0), 3 (0.0) and 4 (-2), but drops 5, whose qty is the text "3".
  // The date range keeps 1 and 2: its upper bound is exclusive, so the record dated 2027-01-01
  // falls out, and 4 and 5 have no date to compare.
  const Case cases[] = {
      {"a list equals only a whole list", Filter::equals("tags", "a"), {2}},
      {"@ matches any element", Filter::equals("tags.@", "a"), {1}},
      {"the whole list", Filter::equals("tags", parsed(R"(["a","b"])")), {1}},
      {"@ inside nested lists", Filter::equals("lines.@.sku", "S2"), {3}},
      {"equals null: missing or null", Filter::equals("x", Value()), {1, 2, 3, 5}},
      {"less than skips missing and other kinds", Filter::lessThan("qty", 5), {1, 2, 3, 4}},
      {"less than or equals across integers and doubles", Filter::lessThanOrEquals("qty", 0), {2, 3, 4}},
      {"not equals matches missing too", Filter::notEquals("x", 5), {1, 2, 3, 5}},
      {"a day-key range", Filter::and_({Filter::greaterThanOrEquals("date", "2026-12-01"),
                                         Filter::lessThan("date", "2027-01-01")}), {1, 2}},
      {"an empty and matches all", Filter::and_({}), {1, 2, 3, 4, 5}},
      {"_key", Filter::greaterThan("_key", 3), {4, 5}},
      {"_value", Filter::equals("_value", parsed(R"({"qty":"3"})")), {5}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(keysOf(run(items.findKeys(*db, Finder{c.filter, {}, {}}))), c.keys) << c.name;
    // Counting takes the filter without a finder, so this holds the two ways of applying one
    // filter to the same answer.
    EXPECT_EQ(run(items.count(*db, c.filter)), static_cast<std::int64_t>(c.keys.size())) << c.name;
  }
  // Text operands appear in quotes and numbers do not, so a printed filter still shows the kind of
  // each operand.
  EXPECT_EQ(Filter::and_({Filter::equals("a", 1), Filter::lessThan("b", "x")}).toString(), "a == 1 AND b < \"x\"");
}

TEST(Finders, SortOrdersLimitsAndKeyOrder) {
  MemoryFileSystem disk;
  auto db = openOn(disk);
  // Put in scrambled key order, so that a result in key order cannot come from the order of
  // insertion.
  putAll(*db, {{6, R"({"date":"2026-12-03","n":1})"},
               {2, R"({"n":1})"},
               {5, R"({"date":"2026-12-05","n":2})"},
               {1, R"({"date":"2026-12-01","n":2})"},
               {4, R"({"n":2})"},
               {3, R"({"date":"2026-12-05","n":1})"}});
  struct Case {
    const char* name;
    Finder finder;
    std::vector<std::int64_t> keys;
  };
  // Descending dates with limit 3: records 3 and 5 share 2026-12-05 and stay in key order, then
  // comes 6 with 2026-12-03. With two orders, n = 1 gives 3, 6 and then 2, which has no date,
  // before n = 2 gives 5, 1, 4. Ties always fall back to ascending key, even when the sort
  // descends.
  const Case cases[] = {
      {"no finder: key order", Finder{}, {1, 2, 3, 4, 5, 6}},
      {"latest three, missing dates last", Finder{{}, {SortOrder("date", false)}, 3}, {3, 5, 6}},
      {"ascending puts missing first, ties by key", Finder{{}, {SortOrder("date")}, {}}, {2, 4, 1, 6, 3, 5}},
      {"ties by key also descending", Finder{{}, {SortOrder("n", false)}, {}}, {1, 4, 5, 2, 3, 6}},
      {"two orders", Finder{{}, {SortOrder("n"), SortOrder("date", false)}, {}}, {3, 6, 2, 5, 1, 4}},
      {"_key descending", Finder{{}, {SortOrder("_key", false)}, {}}, {6, 5, 4, 3, 2, 1}},
      {"limit without sort stops in key order", Finder{Filter::equals("n", 2), {}, 2}, {1, 4}},
      {"limit 0", Finder{{}, {}, 0}, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(keysOf(run(items.findKeys(*db, c.finder))), c.keys) << c.name;

  // The limit is larger than the six records, so find returns them all; findFirst has to pick the
  // same front record, here key 3.
  const Finder tenLatest{{}, {SortOrder("date", false)}, 10};
  EXPECT_EQ(run(items.findFirst(*db, tenLatest))->key.asInt(), run(items.find(*db, tenLatest)).front().key.asInt());
  const auto found = run(items.find(*db, Finder{Filter::equals("_key", 5), {}, {}}));
  ASSERT_EQ(found.size(), 1u);
  // The copy is there because set needs a changeable object, but copying a Value does not lift its
  // read-only mark, so the call still throws.
  EXPECT_THROW(Value(found[0].value).set("n", 3), Error) << "snapshots are read-only views";
}

TEST(Finders, ATransactionSeesItsOwnWritesMergedByKeyAndOthersSeeCommittedData) {
  MemoryFileSystem disk;
  auto db = openOn(disk);
  putAll(*db, {{1, R"({"v":1})"}, {3, R"({"v":3})"}});
  std::vector<std::int64_t> inside, outside;
  // Starts at a number no count can give, so an action that never ran would show up in the checks
  // below.
  std::int64_t countOutside = -1;
  run(db->transaction([&](Transaction& txn) -> QCoro::Task<> {
    co_await items.record(2).put(txn, parsed(R"({"v":2})"));
    co_await items.record(1).del(txn);
    inside = keysOf(co_await items.findKeys(txn));
    // Reads through the database, not the transaction, while the action is still open. The read
    // must not wait for the transaction to end: the action awaits it, so neither could ever
    // finish.
    outside = keysOf(co_await items.findKeys(*db));
    countOutside = co_await items.count(*db);
  }));
  // Key 2 exists only in the transaction and key 1 is deleted only there; merged with the
  // committed 3 this gives 2, 3, while a reader outside still finds 1 and 3.
  EXPECT_EQ(inside, (std::vector<std::int64_t>{2, 3}));
  EXPECT_EQ(outside, (std::vector<std::int64_t>{1, 3}));
  EXPECT_EQ(countOutside, 2);
}

// The key holds the position at which the element was generated. It is unique within a list, which
// turns the order by value and key into a total one.
struct Keyed {
  int value;
  int key;
};

// Takes the list by value, because the sorter works in place and the callers still need their own
// copy.
std::vector<Keyed> sortCooperatively(std::vector<Keyed> list) {
  // Compares instead of subtracting: the long sort below feeds values from the whole int range,
  // where a difference could overflow.
  const auto compare = [](const Keyed& a, const Keyed& b) {
    if (a.value != b.value) return a.value < b.value ? -1 : 1;
    return a.key < b.key ? -1 : a.key > b.key ? 1 : 0;
  };
  CooperativeSort<Keyed, decltype(compare)> sorter(globalCooperator(), compare);
  run(sorter.sort(list));
  return list;
}

TEST(CooperativeSort, GivesTheSameOrderAsAPlainSortForEveryShape) {
  std::mt19937 random(7);
  const std::size_t sizes[] = {0, 1, 2, 33, 34, 35, 100, 1000, 10000};
  for (const std::size_t size : sizes) {
    // With 1 distinct value the key alone decides, with 3 there are long runs of ties, and with
    // 1000000 ties are rare.
    for (const int distinct : {1, 3, 1000000}) {
      std::vector<Keyed> list;
      for (std::size_t i = 0; i < size; ++i)
        list.push_back({static_cast<int>(random() % distinct), static_cast<int>(i)});
      std::vector<Keyed> want = list;
      // Keys are unique, so exactly one order is right and it does not matter that std::sort is
      // not stable.
      std::sort(want.begin(), want.end(),
                [](const Keyed& a, const Keyed& b) { return std::tie(a.value, a.key) < std::tie(b.value, b.key); });
      // An ASSERT returns only from this lambda, so after a failure in one shape the other shapes
      // are still tried.
      const auto check = [&](std::vector<Keyed> input, const char* shape) {
        const auto got = sortCooperatively(std::move(input));
        // Has to come before the loop, which indexes want by the size of got.
        ASSERT_EQ(got.size(), want.size());
        for (std::size_t i = 0; i < got.size(); ++i)
          ASSERT_EQ(got[i].key, want[i].key) << shape << " size " << size << " distinct " << distinct << " at " << i;
      };
      check(list, "random");
      check(want, "sorted");
      check(std::vector<Keyed>(want.rbegin(), want.rend()), "reversed");
    }
  }
}

TEST(CooperativeSort, ATimerStillFiresDuringALongSort) {
  std::mt19937 random(11);
  std::vector<Keyed> list;
  // The cast spreads the values over negative and positive ints.
  for (int i = 0; i < 400000; ++i) list.push_back({static_cast<int>(random()), i});
  int fired = 0;
  qint64 longestGapMs = 0;
  QElapsedTimer sinceLast;
  sinceLast.start();
  QTimer timer;
  timer.setInterval(1);
  // The callback refers to the locals declared above the timer. The timer is destroyed before
  // them, so no tick can reach a dead variable.
  QObject::connect(&timer, &QTimer::timeout, [&] {
    ++fired;
    // Measures the time since the previous tick, or since the start for the first one; a sort that
    // holds the loop too long shows up as one large gap.
    longestGapMs = std::max(longestGapMs, sinceLast.elapsed());
    sinceLast.restart();
  });
  timer.start();
  QElapsedTimer took;
  took.start();
  const auto sorted = sortCooperatively(std::move(list));
  timer.stop();
  EXPECT_TRUE(std::is_sorted(sorted.begin(), sorted.end(),
                             [](const Keyed& a, const Keyed& b) { return a.value < b.value; }));
  // On a fast machine the sort may end before a 1 ms timer has had a fair chance to fire, so the
  // timing is judged only when more than 20 ms have passed.
  if (took.elapsed() > 20) {
    EXPECT_GT(fired, 0);
    EXPECT_LT(longestGapMs, 50) << "the loop stalled";
  }
}

TEST(Finders, SortingManyEqualRecordsGivesKeyOrder) {
  MemoryFileSystem disk;
  auto db = openOn(disk);
  run(db->transaction([&](Transaction& txn) -> QCoro::Task<> {
    // Put from the highest key down, the reverse of the order expected below, with equal values so
    // that only the tie rule can order them.
    for (int key = 10000; key >= 1; --key) co_await items.record(key).put(txn, parsed(R"({"same":1})"));
  }));
  const auto keys = keysOf(run(items.findKeys(*db, Finder{{}, {SortOrder("same", false)}, {}})));
  ASSERT_EQ(keys.size(), 10000u);
  EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end()));
}

}  // namespace
}  // namespace korvan

namespace korvan {
namespace {

// A limited sorted query keeps only its best records while it scans: it must
// give exactly the first records of the full sort, ties in key order, also
// with a transaction's own writes merged in.
TEST(Finders, ALimitedSortGivesTheFirstRecordsOfTheFullSort) {
  MemoryFileSystem disk;
  auto db = openOn(disk);
  std::mt19937 random(5);
  run(db->transaction([&](Transaction& txn) -> QCoro::Task<> {
    for (int key = 1; key <= 3000; ++key) {
      Map value;
      // 3000 records share 40 days, about 75 a day, so a limit of 1 or 50 usually cuts through a
      // group of ties.
      value.append("day", static_cast<std::int64_t>(random() % 40));
      // About one record in seven has no total, which brings missing values into the sort by
      // total.
      if (random() % 7 != 0) value.append("total", static_cast<double>(random() % 100) / 4);
      co_await items.record(key).put(txn, Value(std::move(value)));
    }
  }));
  const std::vector<std::vector<SortOrder>> orderings = {
      {SortOrder("day", false)},
      {SortOrder("day"), SortOrder("total", false)},
      {SortOrder("total")},
      {SortOrder("_key", false)},
  };
  // The filter keeps days 20 to 39, about half the records, so the limit 2999 is beyond the end
  // there, while without a filter it leaves out exactly one record.
  const std::optional<Filter> filters[] = {std::nullopt, Filter::greaterThanOrEquals("day", 20)};
  for (const auto& orders : orderings) {
    for (const auto& filter : filters) {
      const auto full = keysOf(run(items.findKeys(*db, Finder{filter, orders, {}})));
      for (const std::int64_t limit : {-1, 0, 1, 50, 2999, 5000}) {
        const auto limited = keysOf(run(items.findKeys(*db, Finder{filter, orders, limit})));
        // A negative limit is expected to give nothing. It is raised to 0 before the cast, since
        // -1 as a size_t would be huge and the minimum would then select the full list. The
        // minimum in turn keeps a limit of 5000 from moving the iterator past the end.
        const auto count = std::min(full.size(), static_cast<std::size_t>(std::max<std::int64_t>(0, limit)));
        EXPECT_EQ(limited, std::vector<std::int64_t>(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(count)))
            << orders.front().field << " limit " << limit;
      }
    }
  }
  // Inside a transaction: its own writes count, the committed records they replace do not.
  // Braced lists inside coroutines trip the compiler: the finders are made outside.
  const Finder all{{}, {SortOrder("day", false)}, {}};
  const Finder limited{{}, {SortOrder("day", false)}, 20};
  // Generated days end at 39, so 99 puts both records at the front of a descending sort.
  const Value dayNinetyNine = parsed(R"({"day":99})");
  const auto inside = run(db->transaction([&](Transaction& txn) -> QCoro::Task<std::vector<std::vector<Value>>> {
    // Replaces a committed record, while 4000 is new and 8 is deleted, so the scan has to merge
    // all three kinds of change.
    co_await items.record(7).put(txn, dayNinetyNine);
    co_await items.record(4000).put(txn, dayNinetyNine);
    co_await items.record(8).del(txn);
    std::vector<std::vector<Value>> found;
    found.push_back(co_await items.findKeys(txn, all));
    found.push_back(co_await items.findKeys(txn, limited));
    co_return found;
  }));
  const auto full = keysOf(inside[0]);
  // Both have day 99, so the tie puts 7 before 4000.
  EXPECT_EQ(std::vector<std::int64_t>(full.begin(), full.begin() + 2), (std::vector<std::int64_t>{7, 4000}));
  EXPECT_EQ(std::find(full.begin(), full.end(), 8), full.end());
  EXPECT_EQ(keysOf(inside[1]), std::vector<std::int64_t>(full.begin(), full.begin() + 20));
}

}  // namespace
}  // namespace korvan
