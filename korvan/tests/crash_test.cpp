// Power cuts at every point where the engine changes the disk, over a run of
// shop-shaped transactions: after each cut the database must open and hold
// exactly the transactions of some prefix of the run, never fewer than those
// that reported success and never a part of one.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <random>
#include <vector>

#include "database_impl.h"
#include "engine_test_support.h"
#include "korvan/testing/fault_file_system.h"
#include "korvan/json.h"

namespace korvan {
namespace {

using namespace korvan::testing;
using Fault = FaultFileSystem::Fault;
using Op = FaultFileSystem::Op;
using PowerCut = MemoryFileSystem::PowerCut;

constexpr int kVariants = 40;

// The expected content: store name -> key -> value.
using Content = std::map<std::string, std::map<Value, Value, KeyLess>>;

struct WriteOp {
  std::string store;
  Value key;
  Value value;  // null for a deletion
};

Value entry(std::initializer_list<std::pair<std::string_view, Value>> members) { return Value(Map(members)); }

// The writes of sale number t, as a shop makes them: the bill, the stock of
// each line's variant, the invoice counter and a sync journal entry; every
// tenth sale also takes an earlier bill back (deleted, stock returned).
std::vector<WriteOp> saleWrites(int t, const Content& now, std::mt19937& random) {
  // now must be the content just before sale t, because the stock is read from it. The draws from
  // random come in a fixed order, so one seed gives one run.
  std::vector<WriteOp> writes;
  const int lineCount = 5 + static_cast<int>(random() % 6);
  List lines;
  // Quantities are summed per variant first. If variant 7 is drawn twice, with 2 and 3, one write
  // takes 5 off the stock; two separate writes would both start from the stock in now, and the
  // second would lose the first.
  std::map<int, std::int64_t> taken;
  for (int i = 0; i < lineCount; ++i) {
    const int variant = 1 + static_cast<int>(random() % kVariants);
    const int qty = 1 + static_cast<int>(random() % 3);
    taken[variant] += qty;
    lines.push_back(entry({{"variantId", variant}, {"qty", qty}, {"rate", 499.0 + variant}, {"hsn", "6109"}}));
  }
  writes.push_back({"sales", t,
                    entry({{"invoiceNo", "ZC" + std::to_string(t)}, {"date", "2026-12-21"},
                           {"items", Value(std::move(lines))}, {"total", 1000.5 + t}, {"sale", t}})});
  for (const auto& [variant, qty] : taken) {
    // The conditional yields a temporary copy, since one branch is a temporary, and the const
    // reference keeps it alive to the end of the loop body, so found stays valid.
    const auto& variants = now.contains("variants") ? now.at("variants") : std::map<Value, Value, KeyLess>{};
    const auto found = variants.find(Value(variant));
    const std::int64_t stock = found == variants.end() ? 1000 : found->second["qty"].asInt();
    writes.push_back({"variants", variant, entry({{"qty", stock - qty}, {"lastSale", t}})});
  }
  // Written in the same transaction as the rest of sale t, so after a cut its value tells check
  // how many sales the disk claims to hold.
  writes.push_back({"meta", "counter_invoice", t});
  writes.push_back({"outbox", t, entry({{"t", "put"}, {"s", "sales"}, {"id", t}, {"n", t}})});
  if (t % 10 == 0 && t > 5) writes.push_back({"sales", t - 5, Value()});
  return writes;
}

void applyWrites(Content& content, const std::vector<WriteOp>& writes) {
  for (const auto& write : writes) {
    auto& store = content[write.store];
    if (write.value.isNull())
      store.erase(write.key);
    else
      store[write.key] = write.value;
  }
}

// Contents are compared by hash, so the model need not keep a full copy after each sale. The maps
// iterate in name and key order, so how a content was built up does not matter.
std::uint64_t fingerprint(const Content& content) {
  std::uint64_t hash = 1469598103934665603ull;
  const auto mix = [&hash](std::string_view text) {
    for (const unsigned char c : text) hash = (hash ^ c) * 1099511628211ull;
    // An end mark after each text: 0xFF does not occur in UTF-8, so "ab" then "c" hashes
    // differently from "a" then "bc".
    hash = (hash ^ 0xFF) * 1099511628211ull;
  };
  for (const auto& [name, records] : content) {
    // applyWrites leaves an empty store behind when its last record goes, while contentOf has no
    // entry for such a store; skipping it makes the two equal.
    if (records.empty()) continue;
    mix(name);
    for (const auto& [key, value] : records) {
      mix(toJson(key));
      mix(toJson(value));
    }
  }
  return hash;
}

Content contentOf(Database& db) {
  Content content;
  for (const auto& store : implOf(db).stores)
    for (const auto& record : *store->currentRecords()) content[store->name()][record->key] = record->value;
  return content;
}

// The whole sale is one transaction, hence one commit. writes is held by reference across the
// awaits, so it has to outlive the task.
QCoro::Task<> runSale(Database& db, const std::vector<WriteOp>& writes) {
  co_await db.transaction([&writes](Transaction& txn) -> QCoro::Task<> {
    for (const auto& write : writes) {
      const RecordRef record = StoreRef(write.store).record(write.key);
      if (write.value.isNull())
        co_await record.del(txn);
      else
        co_await record.put(txn, write.value);
    }
  });
}

// A disk as a power cut at one point would leave it, with what was known then.
struct Cut {
  std::size_t point;
  Op op;
  PowerCut mode;
  int acknowledged;  // transactions that had reported success
  int inFlight;      // the transaction being written, or acknowledged when none
  std::unique_ptr<MemoryFileSystem> disk;
};

struct Figures {
  int transactions = 0;
  std::size_t points = 0;
  std::size_t compactionPoints = 0;
  std::size_t statesChecked = 0;
  std::size_t losses = 0;
  std::size_t partial = 0;
  std::size_t failedOpens = 0;
};

// Plans the whole run up front, then replays it against fresh disks. Both sweep and cutAt use the
// same planned writes and add to the same figures_.
class CrashRun {
 public:
  explicit CrashRun(int transactions) : transactions_(transactions) {
    // A fixed seed and raw mt19937 output, without the library-defined distributions, give the
    // same sales on each machine, so a reported point can be reached again.
    std::mt19937 random(20261221);
    Content content;
    fingerprints_.push_back(fingerprint(content));
    for (int t = 1; t <= transactions; ++t) {
      writes_.push_back(saleWrites(t, content, random));
      applyWrites(content, writes_.back());
      fingerprints_.push_back(fingerprint(content));
    }
  }

  Figures sweep() {
    MemoryFileSystem disk;
    FaultFileSystem fs(disk);
    // Opened before the fault hook is set, so the changes made by the open itself are not among
    // the cut points.
    auto db = openOn(fs);
    int acknowledged = 0;
    int inFlight = 0;
    bool compacting = false;
    fs.setFault([&](const FaultFileSystem::Point& point) {
      ++figures_.points;
      // A compaction is recognised by its temporary file or its rename and lasts until the folder
      // sync, which still counts because the flag is cleared after the counting.
      if (point.path.find("/~") != std::string::npos || point.op == Op::Rename) compacting = true;
      if (compacting) ++figures_.compactionPoints;
      if (point.op == Op::SyncFolder) compacting = false;
      queue(point, disk, PowerCut::DropUnsynced, acknowledged, inFlight);
      if (point.op == Op::Write) queue(point, disk, PowerCut::TearLastWrite, acknowledged, inFlight);
      if (point.op == Op::SyncFolder || point.op == Op::Rename)
        queue(point, disk, PowerCut::DropUnsyncedKeepEntries, acknowledged, inFlight);
      return Fault::None;
    });
    for (int t = 1; t <= transactions_; ++t) {
      inFlight = t;
      run(runSale(*db, writes_[static_cast<std::size_t>(t - 1)]));
      acknowledged = t;
      ++figures_.transactions;
      // The hook runs in the middle of a commit, so it just queues clones; they are opened here,
      // once the sale is done, which also limits memory to the clones of one sale.
      checkQueued();
    }
    return figures_;
  }

  // The run once more, with the power really cut at the given point.
  void cutAt(std::size_t cutPoint) {
    MemoryFileSystem disk;
    FaultFileSystem fs(disk);
    auto db = openOn(fs);
    fs.setFault([&](const FaultFileSystem::Point& point) {
      return point.index == cutPoint ? Fault::CutPower : Fault::None;
    });
    int acknowledged = 0;
    for (int t = 1; t <= transactions_ && !fs.powerIsCut(); ++t) {
      try {
        run(runSale(*db, writes_[static_cast<std::size_t>(t - 1)]));
        acknowledged = t;
      } catch (const WriteError&) {
        EXPECT_TRUE(fs.powerIsCut()) << "only the cut may fail a commit";
        EXPECT_TRUE(db->writeError().has_value());
      }
    }
    if (!fs.powerIsCut()) return;
    check(Cut{cutPoint, Op::Write, PowerCut::DropUnsynced, acknowledged, acknowledged + 1, disk.clone()});
  }

  const Figures& figures() const { return figures_; }

 private:
  void queue(const FaultFileSystem::Point& point, MemoryFileSystem& disk, PowerCut mode, int acknowledged,
             int inFlight) {
    auto copy = disk.clone();
    // The hook runs before the write reaches the disk, so the bytes are appended to the clone
    // first to have something to tear.
    if (mode == PowerCut::TearLastWrite) copy->openAppend(point.path)->append(point.bytes);
    copy->cutPower(mode);
    pending_.push_back(Cut{point.index, point.op, mode, acknowledged, inFlight, std::move(copy)});
  }

  void checkQueued() {
    for (auto& cut : pending_) check(std::move(cut));
    pending_.clear();
  }

  // Taken by value, so the disk in cut outlives db, which is a local and destroyed first.
  void check(Cut cut) {
    ++figures_.statesChecked;
    std::shared_ptr<Database> db;
    try {
      db = openOn(*cut.disk);
    } catch (const std::exception& error) {
      ++figures_.failedOpens;
      ADD_FAILURE() << "point " << cut.point << " (" << opName(cut.op) << "): open failed: " << error.what();
      return;
    }
    const Content content = contentOf(*db);
    const auto counter = content.contains("meta") && content.at("meta").contains(Value("counter_invoice"))
                             ? content.at("meta").at(Value("counter_invoice")).asInt()
                             : 0;
    // With 41 acknowledged and sale 42 in flight, a counter of 40 is a loss, 43 is wrong, and 41
    // or 42 must match the fingerprint after that many sales exactly.
    if (counter < cut.acknowledged) {
      ++figures_.losses;
      ADD_FAILURE() << "point " << cut.point << " (" << opName(cut.op) << "): " << cut.acknowledged
                    << " acknowledged, " << counter << " survived";
      return;
    }
    if (counter > cut.inFlight || fingerprint(content) != fingerprints_[static_cast<std::size_t>(counter)]) {
      ++figures_.partial;
      ADD_FAILURE() << "point " << cut.point << " (" << opName(cut.op) << "): state is not that after sale "
                    << counter;
    }
  }

  int transactions_;
  // Sale t is at index t - 1 here, while fingerprints_ has one more entry, for the empty database.
  std::vector<std::vector<WriteOp>> writes_;
  std::vector<std::uint64_t> fingerprints_;  // after 0, 1, ... transactions
  std::vector<Cut> pending_;
  Figures figures_;
};

TEST(Crash, EveryAcknowledgedSaleSurvivesAPowerCutAtAnyPointAndNoneShowsInPart) {
  CrashRun crash(1000);
  const Figures figures = crash.sweep();
  std::printf(
      "crash sweep: %d transactions, %zu cut points (%zu in compactions), %zu disk states checked, "
      "%zu losses, %zu partial, %zu failed opens\n",
      figures.transactions, figures.points, figures.compactionPoints, figures.statesChecked, figures.losses,
      figures.partial, figures.failedOpens);
  EXPECT_EQ(figures.transactions, 1000);
  // Without this the test could pass on a run that never compacted.
  EXPECT_GT(figures.compactionPoints, 0u);
  EXPECT_EQ(figures.losses + figures.partial + figures.failedOpens, 0u);
}

TEST(Crash, AfterARealCutTheInterruptedSaleFailsAndTheRestSurvives) {
  CrashRun crash(60);
  const Figures planned = crash.sweep();
  for (std::size_t point = 1; point < planned.points; point += 7) crash.cutAt(point);
  EXPECT_EQ(crash.figures().losses + crash.figures().partial + crash.figures().failedOpens, 0u);
}

// The open's own repair of a damaged file, cut at each of its steps.
TEST(Crash, RepairAtOpenCutAtEachStepKeepsTheReadableRecords) {
  const std::string good = R"({"version":1,"korvan":1})" "\n" R"({"key":1,"store":"sales","value":{"a":1}})" "\n";
  const std::string damaged = good + "{broken\n" R"({"key":2,"store":"sales","value":{"a":2}})" "\n";
  MemoryFileSystem planning;
  planning.setContent(kDbPath, damaged);
  FaultFileSystem counting(planning);
  std::vector<Op> ops;
  counting.setFault([&ops](const auto& point) {
    ops.push_back(point.op);
    return Fault::None;
  });
  // A first open without a cut records the kind of each change in ops, which the loop below looks
  // up by cut point.
  openOn(counting);
  const std::size_t points = counting.points();
  ASSERT_GE(points, 7u) << "copy, temporary file, write, sync, rename, folder, cutting away the old file";
  for (std::size_t cutPoint = 0; cutPoint < points; ++cutPoint) {
    MemoryFileSystem disk;
    disk.setContent(kDbPath, damaged);
    FaultFileSystem fs(disk);
    fs.setFault([cutPoint](const auto& point) { return point.index == cutPoint ? Fault::CutPower : Fault::None; });
    if (ops[cutPoint] == Op::Truncate)
      // The old file is cut away once the repaired one is durable; the open has nothing left to fail.
      EXPECT_NO_THROW(openOn(fs)) << "cut at point " << cutPoint;
    else
      EXPECT_THROW(openOn(fs), FileError) << "cut at point " << cutPoint;
    // Opened without the fault layer, as after power returns: be it the old damaged file or the
    // repaired one, both good records must be there.
    auto db = openOn(disk);
    EXPECT_EQ(run(intMapStore("sales").count(*db)), 2) << "cut at point " << cutPoint;
  }
}

}  // namespace
}  // namespace korvan
