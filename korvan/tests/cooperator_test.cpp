#include "cooperator.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>

#include "korvan/testing/run_task.h"

namespace korvan {
namespace {

using namespace std::chrono_literals;

void workFor(std::chrono::microseconds duration) {
  QElapsedTimer clock;
  clock.start();
  while (clock.nsecsElapsed() < std::chrono::nanoseconds(duration).count()) {
  }
}

std::int64_t microsecondsOf(const QElapsedTimer& clock) { return clock.nsecsElapsed() / 1000; }

TEST(Cooperator, PausesAfterTheBudgetAndThenGoesOnAtOnce) {
  Cooperator cooperator;
  EXPECT_FALSE(cooperator.needCooperate());
  EXPECT_TRUE(cooperator.cooperate().isReady());

  workFor(4500us);
  EXPECT_TRUE(cooperator.needCooperate());
  QElapsedTimer clock;
  clock.start();
  auto pause = cooperator.cooperate();
  EXPECT_FALSE(pause.isReady());
  EXPECT_TRUE(cooperator.needCooperate());  // the pause is pending
  testing::run(std::move(pause));
  EXPECT_GE(microsecondsOf(clock), 100);

  EXPECT_FALSE(cooperator.needCooperate());
  EXPECT_TRUE(cooperator.cooperate().isReady());
}

TEST(Cooperator, CallersDuringAPendingPauseEachWait) {
  Cooperator cooperator;
  workFor(4500us);
  QElapsedTimer clock;
  clock.start();
  auto first = cooperator.cooperate();
  auto second = cooperator.cooperate();
  EXPECT_FALSE(first.isReady());
  EXPECT_FALSE(second.isReady());
  testing::run(std::move(first));
  testing::run(std::move(second));
  EXPECT_GE(microsecondsOf(clock), 100);
  EXPECT_FALSE(cooperator.needCooperate());
}

TEST(Cooperator, PausingNowPausesWithinTheBudgetToo) {
  Cooperator cooperator;
  EXPECT_FALSE(cooperator.needCooperate());
  QElapsedTimer clock;
  clock.start();
  auto pause = cooperator.pauseNow();
  EXPECT_FALSE(pause.isReady());
  testing::run(std::move(pause));
  EXPECT_GE(microsecondsOf(clock), 100);
  EXPECT_FALSE(cooperator.needCooperate());
}

// Waits on the event loop, as the program does between two bills.
void idleFor(std::chrono::milliseconds duration) {
  QEventLoop loop;
  QTimer::singleShot(duration, &loop, &QEventLoop::quit);
  loop.exec();
}

TEST(Cooperator, NewWorkAfterTheLoopRanElsewhereStartsAFreshBudget) {
  Cooperator cooperator;
  EXPECT_FALSE(cooperator.needCooperate());
  idleFor(10ms);
  // Well past the budget in wall time; new work after the loop ran in between does not pause.
  EXPECT_TRUE(cooperator.needCooperate());
  cooperator.startWork();
  EXPECT_FALSE(cooperator.needCooperate());
  EXPECT_TRUE(cooperator.cooperate().isReady());
  // Work of its own past the budget still pauses, new work or not: the loop did not turn.
  workFor(4500us);
  cooperator.startWork();
  EXPECT_TRUE(cooperator.needCooperate());
}

QCoro::Task<> longCooperativeWork(Cooperator& cooperator, std::chrono::milliseconds duration) {
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < duration.count()) {
    workFor(50us);  // one record's worth of work
    if (cooperator.needCooperate()) co_await cooperator.cooperate();
  }
}

TEST(Cooperator, ATimerStillFiresDuringLongCooperativeWork) {
  Cooperator cooperator;
  QElapsedTimer clock;
  clock.start();
  std::vector<std::int64_t> firings;
  QTimer timer;
  timer.setTimerType(Qt::PreciseTimer);
  timer.setInterval(2);
  QObject::connect(&timer, &QTimer::timeout, [&] { firings.push_back(clock.elapsed()); });
  timer.start();

  testing::run(longCooperativeWork(cooperator, 300ms));
  timer.stop();

  ASSERT_GE(firings.size(), 20u) << "the timer was starved";
  std::vector<std::int64_t> gaps{firings.front()};
  for (std::size_t i = 1; i < firings.size(); ++i) gaps.push_back(firings[i] - firings[i - 1]);
  std::sort(gaps.begin(), gaps.end());
  // The budget is 4 ms of work between pauses; without the pauses one gap would
  // be the whole 300 ms. The bounds leave room for a busy machine preempting
  // the test while still telling cooperation from none.
  EXPECT_LE(gaps[gaps.size() / 2], 8);
  EXPECT_LE(gaps.back(), 100);
}

}  // namespace
}  // namespace korvan

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
