/*
 * Checks the engine from both ends: what a sequence of calls leaves in the database file, and what
 * a given file content yields when it is opened. A typical test sets up an in-memory disk, opens
 * the database on it, drives coroutines to their end with run, and compares the file's lines or
 * the values read back. The file grows by appended lines, later ones superseding earlier ones
 * until a compaction rewrites it. To have a file read anew the handle must be reset first, since
 * opening a path that is still open gives the same database.
 */
#include "korvan/database.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "engine_test_support.h"
#include "cooperator.h"
#include "korvan/errors.h"
#include "korvan/testing/fault_file_system.h"
#include "korvan/store_ref.h"

namespace korvan {
namespace {

using namespace korvan::testing;
using Lines = std::vector<std::string>;

const StoreRef sales = intMapStore("sales");
// Lines of this store carry no store member, and they come before those of the other stores when a
// commit or a rewrite puts lines in order.
const StoreRef mainStore("_main");
// The exact text the engine writes for a new file; the tests compare whole lines, so the member
// order matters here.
const std::string kMeta = R"({"version":1,"korvan":1})";

// A map of one member; a plain function, as braced lists of texts inside
// coroutines trip the compiler.
Value kv(std::string_view key, Value value) {
  Map map;
  map.append(key, std::move(value));
  return Value(std::move(map));
}

TEST(Open, NewFileGetsOneMetaLineAndReopeningWritesNothing) {
  MemoryFileSystem disk;
  auto db = openOn(disk);
  EXPECT_EQ(linesOf(disk), Lines{kMeta});
  EXPECT_EQ(db->version(), 1);
  // Dropping the handle closes the database; with it still held, openOn would hand back the same
  // object and read nothing.
  db.reset();
  db = openOn(disk);
  EXPECT_EQ(linesOf(disk), Lines{kMeta});
  EXPECT_EQ(db->exportStat().lineCount, 1);
}

TEST(Open, VersionZeroGetsASecondMetaLine) {
  MemoryFileSystem disk;
  disk.setContent(kDbPath, "{\"version\":0,\"korvan\":1}\n");
  auto db = openOn(disk);
  // The new meta line is appended and the old one stays; on the next open the later one wins.
  EXPECT_EQ(linesOf(disk), (Lines{R"({"version":0,"korvan":1})", kMeta}));
  db.reset();
  EXPECT_EQ(openOn(disk)->version(), 1);
}

TEST(Open, SamePathGivesTheSameDatabase) {
  MemoryFileSystem disk;
  auto first = openOn(disk);
  EXPECT_EQ(openOn(disk, "/shop/../shop/./tillora.db"), first);
}

TEST(Open, MissingFolderFailsTheOpen) {
  QTemporaryDir folder;
  EXPECT_THROW(run(Database::open(folder.path().toStdString() + "/missing/tillora.db")), FileError);
}

TEST(Lines, RecordLinesHaveTheirMembersInOrder) {
  MemoryFileSystem disk;
  auto db = openOn(disk);
  run(sales.record(3).put(*db, kv("a", 1)));
  run(mainStore.record(3).put(*db, kv("a", 1)));
  run(sales.record(3).del(*db));
  run(mainStore.record(4).put(*db, 2.0));
  EXPECT_THROW(run(sales.record(5).put(*db, 2)), Error) << "a map store takes maps only";
  EXPECT_EQ(linesOf(disk), (Lines{kMeta, R"({"key":3,"store":"sales","value":{"a":1}})",
                                  R"({"key":3,"value":{"a":1}})", R"({"key":3,"deleted":true,"store":"sales"})",
                                  R"({"key":4,"value":2.0})"}));
}

TEST(Commit, OneLinePerKeyStoresInOrderFirstLineCountsTheCommit) {
  MemoryFileSystem disk;
  auto db = openOn(disk);
  const StoreRef a("a");
  run(db->transaction([&](Transaction& txn) -> QCoro::Task<> {
    co_await a.record(1).put(txn, Value("first"));
    co_await a.record(2).put(txn, Value("two"));
    co_await a.record(1).put(txn, Value("second"));
    co_await mainStore.record(7).put(txn, Value("seven"));
  }));
  // Four puts give three lines: key 1 of store a was put twice and its last value counts. The main
  // store comes first although it was written last, and "lines":3 on the first line lets an open
  // tell whether the whole commit reached the disk.
  EXPECT_EQ(linesOf(disk), (Lines{kMeta, R"({"key":7,"value":"seven","lines":3})",
                                  R"({"key":1,"store":"a","value":"second"})", R"({"key":2,"store":"a","value":"two"})"}));
  db.reset();
  db = openOn(disk);
  EXPECT_EQ(run(a.record(1).get(*db)).asText(), "second");
  EXPECT_EQ(db->storeNames(), (std::vector<std::string>{"_main", "a"}));
}

TEST(Commit, PutThenDeleteOfANewKeyWritesOneDeletionLine) {
  MemoryFileSystem disk;
  auto db = openOn(disk);
  run(db->transaction([&](Transaction& txn) -> QCoro::Task<> {
    co_await sales.record(5).put(txn, kv("x", 1));
    co_await sales.record(5).del(txn);
  }));
  // The key was never on disk, yet its deletion is written. The two lines are the meta line and
  // this one, and the deletion is not counted as obsolete.
  EXPECT_EQ(linesOf(disk).back(), R"({"key":5,"deleted":true,"store":"sales"})");
  EXPECT_EQ(db->exportStat().lineCount, 2);
  EXPECT_EQ(db->exportStat().obsoleteLineCount, 0);
}

TEST(Commit, AFailedActionLeavesNothingAndAnEmptyOneWritesNothing) {
  MemoryFileSystem disk;
  auto db = openOn(disk);
  run(sales.record(1).put(*db, kv("v", 1)));
  const auto before = disk.content(kDbPath);
  // The put of 2 exists only in the transaction when the action throws; the exception reaches the
  // caller and the commit is not made.
  EXPECT_THROW(run(db->transaction([&](Transaction& txn) -> QCoro::Task<> {
                 co_await sales.record(1).put(txn, kv("v", 2));
                 throw std::runtime_error("no stock");
               })),
               std::runtime_error);
  run(db->transaction([](Transaction&) -> QCoro::Task<> { co_return; }));
  EXPECT_EQ(disk.content(kDbPath), before);
  EXPECT_EQ(run(sales.record(1).get(*db))["v"].asInt(), 1);
}

TEST(Commit, TransactionsRunOneAfterAnotherInTheOrderAsked) {
  MemoryFileSystem disk;
  auto db = openOn(disk);
  std::vector<std::int64_t> ids;
  auto writer = [&](int key) {
    return db->transaction([&ids, key](Transaction& txn) -> QCoro::Task<> {
      ids.push_back(txn.id());
      co_await sales.record(key).put(txn, kv("k", key));
    });
  };
  // Both transactions are asked for before either is run to its end, and the second is awaited
  // first. The order still follows the calls: consecutive ids, and the line of key 1 ahead of that
  // of key 2.
  auto first = writer(1);
  auto second = writer(2);
  run(std::move(second));
  run(std::move(first));
  ASSERT_EQ(ids.size(), 2u);
  EXPECT_EQ(ids[1], ids[0] + 1);
  const auto lines = linesOf(disk);
  EXPECT_EQ(lines[1], R"({"key":1,"store":"sales","value":{"k":1}})");
  EXPECT_EQ(lines[2], R"({"key":2,"store":"sales","value":{"k":2}})");
}

TEST(Commit, AWriteOnTheDatabaseInsideAnActionFailsAtOnce) {
  MemoryFileSystem disk;
  auto db = openOn(disk);
  // Waiting its turn would hang here: the inner write would wait for a transaction that is itself
  // waiting for the write. The error is caught inside the action and returned as text, so the
  // outer transaction still commits.
  const auto insideAction = [&](auto write) {
    return run(db->transaction([&](Transaction& txn) -> QCoro::Task<std::string> {
      co_await sales.record(1).put(txn, kv("ok", true));
      try {
        co_await write();
      } catch (const Error& error) {
        co_return std::string(error.what());
      }
      co_return std::string("no error");
    }));
  };
  EXPECT_NE(insideAction([&] { return sales.record(2).put(*db, kv("x", 1)); }).find("inside a transaction"),
            std::string::npos);
  EXPECT_NE(insideAction([&] { return sales.record(1).del(*db); }).find("inside a transaction"), std::string::npos);
  EXPECT_NE(insideAction([&] {
              return db->transaction([](Transaction&) -> QCoro::Task<> { co_return; });
            }).find("inside a transaction"),
            std::string::npos);
  EXPECT_TRUE(run(sales.record(1).get(*db))["ok"].asBool());
}

TEST(Commit, WritesOnTheDatabaseAfterAPausedOneAreNotTakenForInsideAnAction) {
  MemoryFileSystem disk;
  auto db = openOn(disk);
  const auto twoWrites = [&]() -> QCoro::Task<> {
    // Work past the cooperator's budget, so the first put pauses inside its action.
    QElapsedTimer busy;
    busy.start();
    while (!globalCooperator().needCooperate() && busy.elapsed() < 100) {
    }
    EXPECT_TRUE(globalCooperator().needCooperate());
    // If the pause left the engine believing that an action is still running, the second put would
    // be refused as a write inside a transaction.
    co_await sales.record(1).put(*db, kv("a", 1));
    co_await sales.record(2).put(*db, kv("a", 2));
  };
  EXPECT_NO_THROW(run(twoWrites()));
  EXPECT_EQ(run(sales.count(*db)), 2);
}

TEST(Records, ReadsSeeTheTransactionsOwnWritesAndTheDatabaseSeesCommittedOnly) {
  MemoryFileSystem disk;
  auto db = openOn(disk);
  run(sales.record(1).put(*db, kv("v", "old")));
  run(sales.record(2).put(*db, kv("v", "two")));
  run(db->transaction([&](Transaction& txn) -> QCoro::Task<> {
    co_await sales.record(1).put(txn, kv("v", "new"));
    co_await sales.record(2).del(txn);
    co_await sales.add(txn, kv("v", "added"));
    co_await sales.add(txn, kv("v", "added too"));
    EXPECT_EQ((co_await sales.record(1).get(txn))["v"].asText(), "new");
    EXPECT_TRUE((co_await sales.record(2).get(txn)).isNull());
    EXPECT_EQ((co_await sales.record(1).get(*db))["v"].asText(), "old");
    // Two committed records, one deleted and two added make 3 inside the transaction, while the
    // database still counts 2.
    EXPECT_EQ(co_await sales.count(txn), 3);
    EXPECT_EQ(co_await sales.count(*db), 2);
  }));
  EXPECT_EQ(run(sales.count(*db)), 3);
}

TEST(Records, PutRefusesNullAndKeepsACopyAndHandsOutReadOnlyViews) {
  MemoryFileSystem disk;
  auto db = openOn(disk);
  EXPECT_THROW(run(sales.record(1).put(*db, Value())), Error);
  EXPECT_EQ(linesOf(disk).size(), 1u);
  Value mine = kv("items", Value::list({1}));
  Map& held = mine.mutableMap();  // a reference the caller keeps across the put
  const Value stored = run(sales.record(1).put(*db, mine));
  // Both changes come after the put, one through the old reference and one through the value
  // itself; the stored record must be untouched by either, hence the copy.
  held.set("items", "changed");
  mine.set("other", 2);
  EXPECT_EQ(run(sales.record(1).get(*db))["items"].size(), 1u);
  EXPECT_TRUE(run(sales.record(1).get(*db))["other"].isNull());
  Value view = run(sales.record(1).get(*db));
  EXPECT_THROW(view.set("x", 1), Error);
  EXPECT_TRUE(stored.isReadOnly());
  EXPECT_TRUE(run(sales.record(99).get(*db)).isNull());
  EXPECT_FALSE(run(sales.record(99).getSnapshot(*db)).has_value());
  EXPECT_TRUE(run(sales.record(99).del(*db)).isNull());
  EXPECT_EQ(linesOf(disk).size(), 2u) << "deleting a missing key appends nothing";
}

TEST(Records, GeneratedKeysNeverGoBack) {
  MemoryFileSystem disk;
  auto db = openOn(disk);
  const auto add = [&] {
    return run(db->transaction(
        [&](Transaction& txn) -> QCoro::Task<Value> { co_return co_await sales.add(txn, kv("a", 1)); }));
  };
  // The next key is one past the highest key seen, not the count or the last put: after 5 and then
  // 3 it is 6. Deleting 6 does not free it, so 7 follows, and the abandoned transaction uses up 8
  // and 9, so the last add gives 10.
  EXPECT_EQ(add().asInt(), 1);
  run(sales.record(5).put(*db, kv("a", 5)));
  run(sales.record(3).put(*db, kv("a", 3)));
  EXPECT_EQ(add().asInt(), 6);
  run(sales.record(6).del(*db));
  EXPECT_EQ(add().asInt(), 7);
  EXPECT_THROW(run(db->transaction([&](Transaction& txn) -> QCoro::Task<> {
                 co_await sales.add(txn, kv("a", 1));
                 co_await sales.add(txn, kv("a", 1));
                 throw std::runtime_error("abandoned");
               })),
               std::runtime_error);
  EXPECT_EQ(add().asInt(), 10);
}

TEST(Records, AGeneratedKeyPastTheLargestIntegerIsRefused) {
  MemoryFileSystem disk;
  disk.setContent(kDbPath, joinLines({kMeta, R"({"key":9223372036854775806,"store":"sales","value":{"a":1}})"}));
  auto db = openOn(disk);
  const auto add = [&] {
    return run(db->transaction(
        [&](Transaction& txn) -> QCoro::Task<Value> { co_return co_await sales.add(txn, kv("a", 2)); }));
  };
  EXPECT_EQ(add().asInt(), 9223372036854775807);
  const auto linesBefore = linesOf(disk);
  // One more step would overflow the signed 64-bit key, which is undefined behaviour in C++. The
  // refusal must come before anything is written, so the lines are compared afterwards.
  try {
    add();
    ADD_FAILURE() << "a key past the largest integer was made";
  } catch (const Error& error) {
    EXPECT_EQ(error.kind(), Error::Kind::Range);
    EXPECT_STREQ(error.what(),
                 "no integer key is left in store sales: its highest key is 9223372036854775807, the largest "
                 "64-bit integer");
  }
  EXPECT_EQ(linesOf(disk), linesBefore);
  EXPECT_EQ(run(sales.count(*db)), 2);
  // Putting under a chosen key still works.
  run(sales.record(1).put(*db, kv("a", 3)));
  EXPECT_EQ(run(sales.count(*db)), 3);
}

TEST(Records, TextKeysArePushKeysThatSortByTime) {
  MemoryFileSystem disk;
  auto db = openOn(disk);
  const StoreRef meta("meta", KeyType::Text);
  const auto keys = run(db->transaction([&](Transaction& txn) -> QCoro::Task<std::vector<std::string>> {
    std::vector<std::string> made;
    for (int i = 0; i < 50; ++i) made.emplace_back((co_await meta.add(txn, i)).asText());
    co_return made;
  }));
  // Keys made in one tight loop may share a millisecond, so the time alone would not order them;
  // the check is strict, so equal keys fail too.
  for (std::size_t i = 1; i < keys.size(); ++i) EXPECT_LT(keys[i - 1], keys[i]);
  EXPECT_EQ(keys[0].size(), 20u);
}

TEST(Records, ClearingAStoreDeletesEachKeyOnce) {
  MemoryFileSystem disk;
  auto db = openOn(disk);
  run(sales.record(1).put(*db, kv("a", 1)));
  run(sales.record(2).put(*db, kv("a", 1)));
  const auto deleted = run(db->transaction([&](Transaction& txn) -> QCoro::Task<std::int64_t> {
    co_await sales.record(3).put(txn, kv("a", 1));
    co_await sales.record(1).put(txn, kv("a", 2));
    // Clears the committed keys 1 and 2 and the transaction's own key 3. Key 1 exists in both
    // places but counts once, so the result is 3, not 4.
    co_return co_await sales.del(txn);
  }));
  EXPECT_EQ(deleted, 3);
  EXPECT_EQ(run(sales.count(*db)), 0);
  EXPECT_EQ(run(db->transaction(
                [&](Transaction& txn) -> QCoro::Task<std::int64_t> { co_return co_await sales.del(txn); })),
            0);
}

// Which line wins, and what each kind of line does, on reopening.
TEST(Open, LinesAppliedInFileOrder) {
  struct Case {
    const char* name;
    Lines lines;
    std::string wantInSales;  // "k=v" pairs of store "sales", key order
    std::int64_t nextKey;
    std::vector<std::string> stores;
  };
  // In the third case key 9 has just a deletion line: the store is listed, no record is readable,
  // and the next key is 10.
  const Case cases[] = {
      {"later put wins",
       {R"({"key":1,"store":"sales","value":"a"})", R"({"key":1,"store":"sales","value":"b"})"},
       "1=b",
       2,
       {"_main", "sales"}},
      {"deletion then put brings it back",
       {R"({"key":1,"store":"sales","value":"a"})", R"({"deleted":true,"key":1,"store":"sales"})",
        R"({"store":"sales","value":"c","key":1})"},
       "1=c",
       2,
       {"_main", "sales"}},
      {"a store is born of a deletion line, and its key counts",
       {R"({"key":9,"deleted":true,"store":"sales"})"},
       "",
       10,
       {"_main", "sales"}},
      {"later meta line replaces the meta, unknown members ignored",
       {R"({"key":2,"store":"sales","value":"x","extra":1})", R"({"version":1,"korvan":1})"},
       "2=x",
       3,
       {"_main", "sales"}},
  };
  for (const auto& c : cases) {
    MemoryFileSystem disk;
    Lines file{kMeta};
    file.insert(file.end(), c.lines.begin(), c.lines.end());
    disk.setContent(kDbPath, joinLines(file));
    auto db = openOn(disk);
    std::string got;
    for (std::int64_t key = 1; key < 20; ++key) {
      const Value value = run(sales.record(key).get(*db));
      if (!value.isNull()) got += (got.empty() ? "" : ",") + std::to_string(key) + "=" + std::string(value.asText());
    }
    EXPECT_EQ(got, c.wantInSales) << c.name;
    EXPECT_EQ(db->storeNames(), c.stores) << c.name;
    // The values here are plain texts, which sales would refuse, so the key is generated through a
    // ref without types. It comes last because it changes the store.
    const StoreRef anyKeys("sales");
    EXPECT_EQ(run(db->transaction([&](Transaction& txn) -> QCoro::Task<Value> {
                    co_return co_await anyKeys.add(txn, Value("new"));
                  })).asInt(),
              c.nextKey)
        << c.name;
  }
}

// wantLines is compared whole, so it also fixes the order of a rewritten file. With wantSetAside
// at 0 the open must make no copy and report nothing.
struct DamageCase {
  const char* name;
  std::string content;
  Lines wantLines;          // the file after the open
  std::int64_t wantSetAside;  // lines dropped; a copy of the original is kept beside the file when > 0
};

TEST(Open, DamagedFilesAreRepairedAfterACopyIsKept) {
  const std::string rec1 = R"({"key":1,"store":"sales","value":"one"})";
  const std::string rec2 = R"({"key":2,"store":"sales","value":"two"})";
  const std::string rec3 = R"({"key":3,"store":"sales","value":"three"})";
  // The count can cover more than the bad line itself. A bad first line gives up the whole file, 2
  // of 2 lines. A stop line drops itself and what follows, 1 + 1 = 2, and in the mixed case the
  // malformed line, the stop line, rec2 and the last line make 4. The torn commit promises 3 lines
  // but the third is cut short, so its two whole lines go too, 3 in all.
  const DamageCase cases[] = {
      {"clean file", joinLines({kMeta, rec1}), {kMeta, rec1}, 0},
      {"third line not JSON", joinLines({kMeta, rec1, "{not json", rec2}), {kMeta, rec1, rec2}, 1},
      {"first line not JSON", joinLines({"garbage", rec1}), {kMeta}, 2},
      {"stop line ends the reading", joinLines({kMeta, rec1, rec2, R"({"x":1})", rec3}), {kMeta, rec1, rec2}, 2},
      {"line that is no map", joinLines({kMeta, "[1,2]", rec1}), {kMeta, rec1}, 1},
      {"live line without value", joinLines({kMeta, R"({"key":5,"store":"sales"})", rec1}), {kMeta, rec1}, 1},
      {"malformed UTF-8 goes through the tolerant pass",
       joinLines({kMeta, rec1, "{\"key\":4,\"value\":\"\xC3\"}", rec2}),
       {kMeta, rec1, rec2},
       1},
      {"malformed UTF-8 and a line that is not JSON",
       joinLines({kMeta, rec1, "{\"key\":4,\"value\":\"\xC3\"}", "{not json", rec2, R"({"key":6,"value":"\u00e9"})"}),
       {kMeta, R"({"key":6,"value":"é"})", rec1, rec2},  // the main store comes first
       2},
      {"malformed UTF-8 and a stop line",
       joinLines({kMeta, rec1, "{\"key\":4,\"value\":\"\xC3\"}", R"({"x":1})", rec2, "\xFF"}),
       {kMeta, rec1},
       4},
      {"torn commit of three lines is dropped whole",
       joinLines({kMeta, rec1, R"({"key":2,"store":"sales","value":"two","lines":3})", rec3}) +
           R"({"key":4,"store":"sa)",
       {kMeta, rec1},
       3},
      {"complete commit group is kept",
       joinLines({kMeta, R"({"key":2,"store":"sales","value":"two","lines":2})", rec3}),
       {kMeta, R"({"key":2,"store":"sales","value":"two","lines":2})", rec3},
       0},
      {"CRLF line ends are read as one line end", kMeta + "\r\n" + rec1 + "\r\n", {kMeta + "\r", rec1 + "\r"}, 0},
  };
  for (const auto& c : cases) {
    MemoryFileSystem disk;
    disk.setContent(kDbPath, c.content);
    auto db = openOn(disk);
    EXPECT_EQ(linesOf(disk), c.wantLines) << c.name;
    std::vector<std::string> copies;
    for (const auto& path : disk.paths())
      if (path.find(".damaged-") != std::string::npos) copies.push_back(path);
    ASSERT_EQ(copies.size(), c.wantSetAside > 0 ? 1u : 0u) << c.name;
    // A file that needs no repair keeps its bytes, which is why "lines":2 and the carriage returns
    // are still in wantLines.
    if (c.wantSetAside == 0) {
      EXPECT_FALSE(db->setAsideLines()) << c.name;
      continue;
    }
    EXPECT_EQ(disk.content(copies[0]), c.content) << c.name;
    ASSERT_TRUE(db->setAsideLines()) << c.name;
    EXPECT_EQ(db->setAsideLines()->count, c.wantSetAside) << c.name;
    EXPECT_EQ(db->setAsideLines()->copyPath, copies[0]) << c.name;
  }
}

TEST(Open, ALastLineWithoutLineEndIsNotJoinedByTheNextAppend) {
  MemoryFileSystem disk;
  disk.setContent(kDbPath, kMeta + "\n" + R"({"key":1,"value":"one"})");
  auto db = openOn(disk);
  // The append has to supply the missing line end first; otherwise both records would share one
  // line that is not valid JSON.
  run(mainStore.record(2).put(*db, Value("two")));
  EXPECT_EQ(linesOf(disk), (Lines{kMeta, R"({"key":1,"value":"one"})", R"({"key":2,"value":"two"})"}));
}

TEST(Open, FailuresLeaveTheFileAsItWas) {
  struct Case {
    const char* name;
    std::string content;
    const char* message;
  };
  // These are not treated as damage. A codec signature or a wrongly typed meta member refuses the
  // open, even where a malformed line beside it would by itself lead to a repair and a rewritten
  // file.
  const Case cases[] = {
      {"codec signature", R"({"version":1,"korvan":1,"codec":"x"})" "\n", "Invalid codec signature"},
      {"version not an integer", R"({"version":"1","korvan":1})" "\n", "version"},
      {"a later meta line of wrong types", joinLines({kMeta, R"({"version":2,"korvan":"one"})"}), "korvan"},
      {"codec signature beside malformed UTF-8",
       joinLines({kMeta, "{\"key\":1,\"value\":\"\xC3\"}", R"({"version":1,"codec":"x"})"}),
       "Invalid codec signature"},
  };
  for (const auto& c : cases) {
    MemoryFileSystem disk;
    disk.setContent(kDbPath, c.content);
    try {
      openOn(disk);
      ADD_FAILURE() << c.name << ": opened";
    } catch (const std::exception& error) {
      EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << c.name << ": " << error.what();
    }
    EXPECT_EQ(disk.content(kDbPath), c.content) << c.name;
  }
}

TEST(Open, CompactsWhenSupersededLinesPassTheThreshold) {
  struct Case {
    int lines;       // record lines after the meta line
    int superseding;
    bool compacted;
  };
  // With the meta line: 10 lines of which 7 supersede, 6 with 5, 30 with 6.
  const Case cases[] = {{9, 7, true}, {5, 5, false}, {29, 6, false}};
  for (const auto& c : cases) {
    Lines file{kMeta};
    for (int i = 0; i < c.lines; ++i) {
      const int key = i < c.superseding ? 1 : i;
      file.push_back(R"({"key":)" + std::to_string(key) + R"(,"value":)" + std::to_string(i) + "}");
    }
    MemoryFileSystem disk;
    disk.setContent(kDbPath, joinLines(file));
    auto db = openOn(disk);
    EXPECT_EQ(db->exportStat().compactCount, c.compacted ? 1 : 0) << c.lines;
    EXPECT_EQ(linesOf(disk).size() < file.size(), c.compacted) << c.lines;
  }
}

TEST(Compaction, ACommitPastTheThresholdCompactsRightAfterItsAppend) {
  struct Case {
    int lineCount;  // before the commit, meta line included
    int obsolete;
    bool compacted;
  };
  // The commit overwrites two existing keys: lineCount + 2, obsolete + 2.
  const Case cases[] = {{20, 5, true}, {100, 20, true}, {200, 40, true}, {200, 30, false}};
  // Before the commit none of the files is due: 5 of 20, 20 of 100, 40 of 200 and 30 of 200 lines
  // are obsolete. Afterwards it is 7 of 22, 22 of 102 and 42 of 202, which compact, and 32 of 202,
  // which does not.
  for (const auto& c : cases) {
    Lines file{kMeta};
    for (int i = 1; i < c.lineCount; ++i) {
      const int key = i <= c.obsolete + 1 ? 1 : i;
      file.push_back(R"({"key":)" + std::to_string(key) + R"(,"value":)" + std::to_string(i) + "}");
    }
    MemoryFileSystem disk;
    disk.setContent(kDbPath, joinLines(file));
    auto db = openOn(disk);
    ASSERT_EQ(db->exportStat().compactCount, 0) << c.lineCount;
    ASSERT_EQ(db->exportStat().lineCount, c.lineCount) << c.lineCount;
    ASSERT_EQ(db->exportStat().obsoleteLineCount, c.obsolete) << c.lineCount;
    run(db->transaction([&](Transaction& txn) -> QCoro::Task<> {
      co_await mainStore.record(c.obsolete + 2).put(txn, Value("new"));
      co_await mainStore.record(c.obsolete + 3).put(txn, Value("new"));
    }));
    EXPECT_EQ(db->exportStat().compactCount, c.compacted ? 1 : 0) << c.lineCount << "/" << c.obsolete;
  }
}

TEST(Compaction, SeventhPutOfOneRecordCompacts) {
  MemoryFileSystem disk;
  auto db = openOn(disk);
  for (int i = 1; i <= 6; ++i) run(mainStore.record(1).put(*db, i));
  // Six puts give 7 lines with 5 obsolete, still below the threshold; the seventh makes it 6 of 8
  // and triggers the rewrite.
  EXPECT_EQ(linesOf(disk).size(), 7u);
  run(mainStore.record(1).put(*db, 7));
  EXPECT_EQ(linesOf(disk), (Lines{kMeta, R"({"key":1,"value":7})"}));
  const ExportStat stat = db->exportStat();
  EXPECT_EQ(stat.lineCount, 2);
  EXPECT_EQ(stat.obsoleteLineCount, 0);
  EXPECT_EQ(stat.compactCount, 1);
}

TEST(Compaction, StaleTemporaryFileIsReplacedNotAppendedTo) {
  MemoryFileSystem disk;
  // There is no database file yet, so the open already meets the leftover. After seven puts its
  // text must be gone from the database file, and no temporary file may remain.
  disk.setContent(folderOf(kDbPath) + "/~tillora.db", "stale partial content that must go");
  auto db = openOn(disk);
  for (int i = 1; i <= 7; ++i) run(mainStore.record(1).put(*db, i));
  EXPECT_EQ(linesOf(disk), (Lines{kMeta, R"({"key":1,"value":7})"}));
  EXPECT_FALSE(disk.isFile(folderOf(kDbPath) + "/~tillora.db"));
}

TEST(Compaction, DeletedRecordsLeaveNoLines) {
  MemoryFileSystem disk;
  // The bad line makes the open rewrite the file. A rewrite holds live records only, so the put
  // and its deletion both vanish, and with them the store's name from the file.
  disk.setContent(kDbPath, joinLines({kMeta, R"({"key":1,"store":"gone","value":1})",
                                      R"({"key":1,"deleted":true,"store":"gone"})", "bad line"}));
  auto db = openOn(disk);
  EXPECT_EQ(linesOf(disk), Lines{kMeta});
}

TEST(Open, TemporaryFileTakesTheMissingDatabasesPlaceOnly) {
  const std::string tmp = folderOf(kDbPath) + "/~tillora.db";
  const std::string rec = R"({"key":1,"value":"from tmp"})";
  {
    MemoryFileSystem disk;
    disk.setContent(tmp, joinLines({kMeta, rec}));
    auto db = openOn(disk);
    EXPECT_EQ(run(mainStore.record(1).get(*db)).asText(), "from tmp");
    EXPECT_FALSE(disk.isFile(tmp));
    // Cut right after the open: what was not synced is dropped, so the lines are still there only
    // if both the content and the new name had been made durable.
    disk.cutPower(MemoryFileSystem::PowerCut::DropUnsynced);
    EXPECT_EQ(linesOf(disk), (Lines{kMeta, rec})) << "the recovery is durable";
  }
  {
    MemoryFileSystem disk;
    disk.setContent(kDbPath, joinLines({kMeta}));
    // With both files present the database file wins, since a leftover temporary file may come
    // from an unfinished compaction. The open leaves it where it is.
    disk.setContent(tmp, joinLines({kMeta, rec}));
    auto db = openOn(disk);
    EXPECT_TRUE(run(mainStore.record(1).get(*db)).isNull());
    EXPECT_TRUE(disk.isFile(tmp));
  }
}

}  // namespace
}  // namespace korvan
