#include <QElapsedTimer>
#include <gtest/gtest.h>

#include "engine_test_support.h"

namespace korvan {
namespace {

using namespace korvan::testing;

const StoreRef sales = intMapStore("sales");

Value sale(int n) { return Value(Map{{"n", n}}); }

// Works past the cooperator's budget so that the next write pauses.
void workPastTheBudget() {
  QElapsedTimer clock;
  clock.start();
  while (clock.nsecsElapsed() < 5'000'000) {
  }
}

// Each action works past the cooperator's budget, so one of its writes
// pauses and the rest of the action runs inside that pause's resumption.
QCoro::Task<> transactionsInARow(Database& db) {
  for (int round = 0; round < 3; ++round) {
    co_await db.transaction([&](Transaction& txn) -> QCoro::Task<> {
      for (int i = 1; i <= 10; ++i) {
        if (i == 5) workPastTheBudget();
        co_await sales.record(round * 10 + i).put(txn, sale(i));
      }
    });
  }
  co_await sales.record(100).put(db, sale(100));
}

TEST(TransactionSequence, AnActionThatPausedDoesNotMakeTheCallerLookInsideIt) {
  MemoryFileSystem disk;
  auto db = openOn(disk);
  run(transactionsInARow(*db));
  EXPECT_EQ(run(sales.count(*db)), 31);
}

}  // namespace
}  // namespace korvan
