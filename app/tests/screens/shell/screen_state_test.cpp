#include "screens/shell/screen_state.h"

#include <gtest/gtest.h>

#include <QEventLoop>
#include <QStringList>
#include <QTimer>
#include <chrono>
#include <memory>
#include <stdexcept>

#include <qcoro/qcorotimer.h>

namespace {

using namespace std::chrono_literals;

// A screen whose loads answer after a chosen time, with a value or a failure.
QCoro::Task<QString> answerAfter(std::chrono::milliseconds after, QString value, bool fails) {
  co_await QCoro::sleepFor(after);
  if (fails) throw std::runtime_error("the read failed");
  co_return value;
}

// What it took is kept outside it, so that a take after it has gone shows.
class TimedScreen : public ScreenState {
 public:
  std::shared_ptr<QStringList> applied = std::make_shared<QStringList>();

  void load(std::chrono::milliseconds after, QString value, bool fails = false) {
    runLoad([after, value, fails] { return answerAfter(after, value, fails); },
            [taken = applied](QString value) { taken->append(value); });
  }
};

void waitFor(std::chrono::milliseconds time) {
  QEventLoop loop;
  QTimer::singleShot(time, &loop, &QEventLoop::quit);
  loop.exec();
}

TEST(ScreenLoads, OnlyTheLatestLoadIsTakenWhateverOrderTheyEndIn) {
  TimedScreen screen;
  screen.load(200ms, QStringLiteral("older"));
  screen.load(20ms, QStringLiteral("newer"));
  waitFor(400ms);
  EXPECT_EQ(*screen.applied, QStringList{QStringLiteral("newer")});
  EXPECT_TRUE(screen.loaded());

  // A failure of an older load says nothing once a newer one has started.
  screen.load(200ms, QString(), true);
  screen.load(20ms, QStringLiteral("latest"));
  waitFor(400ms);
  EXPECT_EQ(*screen.applied, (QStringList{QStringLiteral("newer"), QStringLiteral("latest")}));
  EXPECT_EQ(screen.error(), QString());

  // The latest load's own failure shows and keeps what was taken.
  screen.load(20ms, QString(), true);
  waitFor(200ms);
  EXPECT_EQ(screen.error(), QStringLiteral("the read failed"));
  EXPECT_EQ(screen.applied->size(), 2);
}

TEST(ScreenLoads, ALoadEndingAfterTheScreenHasGoneIsDropped) {
  auto screen = std::make_unique<TimedScreen>();
  const std::shared_ptr<QStringList> applied = screen->applied;
  screen->load(50ms, QStringLiteral("late"));
  screen.reset();
  waitFor(200ms);
  EXPECT_TRUE(applied->isEmpty());
}

}  // namespace
