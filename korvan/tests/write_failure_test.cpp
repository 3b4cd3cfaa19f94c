/*
 * Runs the storage code on a disk in memory, behind a layer that asks a callback whether a file
 * step should fail, write half or cut the power. The tests open the database or storage first and
 * set the callback afterwards, so that opening runs undisturbed; then they commit and check the
 * errors and the compaction count. Cutting the power drops what was not synced, and opening the
 * disk again shows what survived. Steps are told apart by path: the database file for appends, the
 * temporary file for compaction.
 */
#include <gtest/gtest.h>

#include "database_impl.h"
#include "engine_test_support.h"
#include "journal_storage.h"
#include "korvan/errors.h"
#include "korvan/testing/fault_file_system.h"

namespace korvan {
namespace {

using namespace korvan::testing;
using Fault = FaultFileSystem::Fault;
using Op = FaultFileSystem::Op;
using Lines = std::vector<std::string>;

const StoreRef sales = intMapStore("sales");
const std::string kTmp = folderOf(kDbPath) + "/~tillora.db";

Value sale(std::int64_t number) {
  Map map;
  map.append("invoice", number);
  return Value(std::move(map));
}

QCoro::Task<> saveSale(Database& db, std::int64_t key) {
  co_await db.transaction([key](Transaction& txn) -> QCoro::Task<> { co_await sales.record(key).put(txn, sale(key)); });
}

std::int64_t countOnReopen(MemoryFileSystem& disk) {
  auto copy = disk.clone();
  auto db = openOn(*copy);
  return run(sales.count(*db));
}

// Faults on the database file or on the temporary file, by point.
struct Injector {
  std::function<Fault(const FaultFileSystem::Point&)> decide;
  int db = 0, tmp = 0;
};

TEST(WriteFailure, AFailedAppendIsRewrittenFromMemoryAtOnce) {
  struct Case {
    const char* name;
    Op op;
    Fault fault;
  };
  const Case cases[] = {
      {"write fails", Op::Write, Fault::Fail},
      {"write puts half a line, then fails", Op::Write, Fault::WriteHalfFail},
      {"fdatasync fails", Op::SyncData, Fault::Fail},
  };
  for (const auto& c : cases) {
    MemoryFileSystem disk;
    FaultFileSystem fs(disk);
    auto db = openOn(fs);
    run(saveSale(*db, 1));
    bool armed = true;
    fs.setFault([&](const FaultFileSystem::Point& point) {
      // Fires once: the append fails, and the rewrite that follows must find a working disk.
      if (armed && point.op == c.op && point.path == kDbPath) {
        armed = false;
        return c.fault;
      }
      return Fault::None;
    });
    EXPECT_NO_THROW(run(saveSale(*db, 2))) << c.name;
    EXPECT_FALSE(db->writeError()) << c.name;
    EXPECT_EQ(db->exportStat().compactCount, 1) << c.name;
    run(saveSale(*db, 3));
    EXPECT_EQ(countOnReopen(disk), 3) << c.name;
    // The count before this sees what was written, the one after it what was synced; both must
    // give sales 1, 2 and 3.
    disk.cutPower(MemoryFileSystem::PowerCut::DropUnsynced);
    EXPECT_EQ(countOnReopen(disk), 3) << c.name << ": durable";
  }
}

TEST(WriteFailure, WhenTheFileCannotBeWrittenTheProgramIsToldOnceAndTheDataStays) {
  MemoryFileSystem disk;
  FaultFileSystem fs(disk);
  auto db = openOn(fs);
  run(saveSale(*db, 1));
  std::vector<std::optional<std::string>> reported;
  db->onWriteErrorChanged([&](const std::optional<std::string>& error) { reported.push_back(error); });
  bool failing = true;
  // While failing is set, appending and rewriting both break, with writes leaving half their bytes
  // behind. Removal still works.
  fs.setFault([&](const FaultFileSystem::Point& point) {
    return failing && point.op != Op::Remove ? (point.op == Op::Write ? Fault::WriteHalfFail : Fault::Fail)
                                             : Fault::None;
  });

  try {
    run(saveSale(*db, 2));
    FAIL() << "reported as saved";
  } catch (const WriteError& error) {
    EXPECT_STREQ(error.what(),
                 "the shop's data could not be written to /shop/tillora.db: Input/output error (injected)");
  }
  EXPECT_TRUE(db->writeError());
  EXPECT_EQ(run(sales.record(2).get(*db))["invoice"].asInt(), 2) << "the bill stays saved in memory";
  // A second failure in a row throws to its caller again, but must not be reported to the listener
  // again; the count of two reports below relies on it.
  EXPECT_THROW(run(saveSale(*db, 3)), WriteError);
  EXPECT_EQ(countOnReopen(disk), 1) << "the file as it stands holds no part of the failed bill";

  failing = false;
  // This commit also has to bring out bills 2 and 3, which so far exist in memory alone: 1 + 2 + 1
  // makes the four counted below.
  run(saveSale(*db, 4));
  EXPECT_FALSE(db->writeError());
  ASSERT_EQ(reported.size(), 2u);
  EXPECT_TRUE(reported[0].has_value());
  EXPECT_FALSE(reported[1].has_value());
  disk.cutPower(MemoryFileSystem::PowerCut::DropUnsynced);
  EXPECT_EQ(countOnReopen(disk), 4) << "every bill, none twice";
}

TEST(WriteFailure, AFailedCompactionNeverReplacesTheGoodFile) {
  const Op steps[] = {Op::Create, Op::Write, Op::Sync, Op::Rename};
  for (const Op step : steps) {
    MemoryFileSystem disk;
    FaultFileSystem fs(disk);
    auto db = openOn(fs);
    // Applies to the temporary file alone, so the appends of the seven commits go through and just
    // the compaction gives up at this step.
    fs.setFault([step](const FaultFileSystem::Point& point) {
      return point.op == step && point.path == kTmp ? Fault::Fail : Fault::None;
    });
    for (int i = 1; i <= 7; ++i) run(sales.record(1).put(*db, sale(i)));  // the 7th passes the threshold
    EXPECT_EQ(db->exportStat().compactCount, 0) << opName(step);
    EXPECT_FALSE(db->writeError()) << opName(step) << ": the file holds every commit";
    EXPECT_EQ(linesOf(disk).size(), 8u) << opName(step);
    disk.cutPower(MemoryFileSystem::PowerCut::DropUnsynced);
    auto reopened = openOn(disk);
    EXPECT_EQ(run(sales.record(1).get(*reopened))["invoice"].asInt(), 7) << opName(step);
  }
}

// The replaced file is cut away through its open handle only once the new
// file's folder entry is on the disk: before that a power cut could bring its
// name back, and a cut already on the disk would have emptied it.
TEST(WriteFailure, TheReplacedFileIsCutAwayOnlyOnceTheNewOneIsDurable) {
  struct Case {
    const char* name;
    std::optional<Op> failing;  // the first such step after the compaction's rename fails
    std::int64_t compactCount;
  };
  const Case cases[] = {
      {"nothing fails", std::nullopt, 1},
      {"the folder sync fails", Op::SyncFolder, 0},
      {"cutting the old file fails", Op::Truncate, 1},
  };
  for (const auto& c : cases) {
    MemoryFileSystem disk;
    FaultFileSystem fs(disk);
    auto db = openOn(fs);
    // renamed opens the watch, durable records a folder sync let through after it, and failed
    // limits the fault to one step.
    bool renamed = false, durable = false, failed = false;
    int earlyCuts = 0, cuts = 0;
    fs.setFault([&](const FaultFileSystem::Point& point) {
      if (point.op == Op::Rename && point.path == kTmp) renamed = true;
      if (!renamed) return Fault::None;
      // An empty failing equals no step. Returning here keeps a failed folder sync from setting
      // durable and a failed cut from being counted.
      if (c.failing == point.op && !failed) {
        failed = true;
        return Fault::Fail;
      }
      if (point.op == Op::SyncFolder) durable = true;
      // The old file is reached through its handle yet still reported under the database path. A
      // cut before durable is the one that could lose data.
      if (point.op == Op::Truncate && point.path == kDbPath) ++(durable ? cuts : earlyCuts);
      return Fault::None;
    });
    for (int i = 1; i <= 7; ++i) run(sales.record(1).put(*db, sale(i)));  // the 7th passes the threshold
    EXPECT_TRUE(renamed) << c.name;
    EXPECT_EQ(earlyCuts, 0) << c.name;
    // Without a fault the old file is cut. When the folder sync fails no cut may follow, and when
    // the cut itself fails it is not counted above.
    EXPECT_EQ(cuts > 0, c.failing == std::nullopt) << c.name;
    EXPECT_EQ(db->exportStat().compactCount, c.compactCount) << c.name;
    EXPECT_FALSE(db->writeError()) << c.name;
    disk.cutPower(MemoryFileSystem::PowerCut::DropUnsynced);
    auto reopened = openOn(disk);
    EXPECT_EQ(run(sales.record(1).get(*reopened))["invoice"].asInt(), 7) << c.name;
  }
}

// A compaction whose rename went through but whose folder syncs keep failing
// leaves a file whose name a power cut may undo. A commit must then never be
// reported as written: it either reaches a durable name or fails loudly.
TEST(WriteFailure, ACommitAfterAnUnsyncedRenameIsNeverTakenForDurable) {
  MemoryFileSystem disk;
  FaultFileSystem fs(disk);
  auto db = openOn(fs);
  bool renamed = false;
  fs.setFault([&](const FaultFileSystem::Point& point) {
    if (point.op == Op::Rename && point.path == kTmp) renamed = true;
    // Keeps failing, unlike the single fault of the test before, so no retry can make the new name
    // durable.
    return renamed && point.op == Op::SyncFolder ? Fault::Fail : Fault::None;
  });
  for (int i = 1; i <= 7; ++i) run(sales.record(1).put(*db, sale(i)));  // the 7th passes the threshold
  ASSERT_TRUE(renamed);
  EXPECT_THROW(run(saveSale(*db, 2)), WriteError);
  EXPECT_TRUE(db->writeError());
  disk.cutPower(MemoryFileSystem::PowerCut::DropUnsynced);
  auto reopened = openOn(disk);
  EXPECT_EQ(run(sales.record(1).get(*reopened))["invoice"].asInt(), 7);
}

TEST(WriteFailure, APartialLineNeverSwallowsTheNextAppend) {
  struct Case {
    const char* name;
    bool truncateFails;
    std::string want;
  };
  const Case cases[] = {
      {"cut back to the last good length", false, "good\nnext\n"},
      {"cut fails, so the partial line is closed off", true, "good\npa\nnext\n"},
  };
  for (const auto& c : cases) {
    MemoryFileSystem disk;
    FaultFileSystem fs(disk);
    JournalStorage storage(fs, kDbPath);
    storage.appendDurably("good\n");
    fs.setFault([&](const FaultFileSystem::Point& point) {
      // Half of the five bytes of part and its line end is pa, which stays behind without a line
      // end.
      if (point.op == Op::Write && point.bytes == "part\n") return Fault::WriteHalfFail;
      if (point.op == Op::Truncate && c.truncateFails) return Fault::Fail;
      return Fault::None;
    });
    // The failed append still throws; the repair shows in the next one. Without it the file would
    // end in panext, one garbled line.
    EXPECT_THROW(storage.appendDurably("part\n"), FileError);
    storage.appendDurably("next\n");
    EXPECT_EQ(disk.content(kDbPath), c.want) << c.name;
  }
}

// A commit that lands while a compaction writes must be in the new file
// whole or not at all: cut the power right after the compaction's rename.
TEST(WriteFailure, CompactionWritesOneSnapshotWhileLaterCommitsLand) {
  MemoryFileSystem disk;
  FaultFileSystem fs(disk);
  auto db = openOn(fs);
  // Names that sort before and after sales, with 60000 records between them: a snapshot read
  // piecemeal while commits land could catch an old a and a new z.
  const StoreRef first("a"), last("z");
  run(db->transaction([&](Transaction& txn) -> QCoro::Task<> {
    co_await first.record(1).put(txn, Value("old"));
    for (int i = 0; i < 60000; ++i) co_await sales.record(i + 1).put(txn, sale(i));
    co_await last.record(1).put(txn, Value("old"));
  }));
  bool compacted = false, cut = false;
  fs.setFault([&](const FaultFileSystem::Point& point) {
    // A folder sync with the temporary file gone means the rename is done. The next write to the
    // database file is then the later commit's, and the power goes there.
    if (point.op == Op::SyncFolder && compacted == false && disk.isFile(kTmp) == false) compacted = true;
    if (compacted && !cut && point.op == Op::Write && point.path == kDbPath) {
      cut = true;
      return Fault::CutPower;
    }
    return Fault::None;
  });
  // Enough superseded lines to compact after this commit's append.
  auto trigger = db->transaction([&](Transaction& txn) -> QCoro::Task<> {
    for (int i = 0; i < 20000; ++i) co_await sales.record(i + 1).put(txn, sale(-i));
  });
  // Started before either task is run to its end, so this commit can land while the compaction is
  // writing.
  auto later = db->transaction([&](Transaction& txn) -> QCoro::Task<> {
    co_await first.record(1).put(txn, Value("new"));
    co_await last.record(1).put(txn, Value("new"));
  });
  run(std::move(trigger));
  EXPECT_THROW(run(std::move(later)), WriteError);
  ASSERT_TRUE(cut);
  EXPECT_EQ(db->exportStat().compactCount, 1);

  auto reopened = openOn(disk);
  // Copies the text, as the Value that run returns is gone at the end of the statement.
  const std::string a(run(first.record(1).get(*reopened)).asText());
  const std::string z(run(last.record(1).get(*reopened)).asText());
  EXPECT_EQ(a, z) << "half of the later commit reached the file";
  EXPECT_EQ(run(sales.record(1).get(*reopened))["invoice"].asInt(), 0);
}

}  // namespace
}  // namespace korvan
