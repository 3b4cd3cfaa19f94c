#include "cooperator.h"

#include <QTimer>

#include <coroutine>

namespace korvan {

namespace {

// Resumes the coroutine from the event loop, after the events already waiting.
struct YieldToLoop {
  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<> handle) const {
    QTimer::singleShot(0, [handle] { handle.resume(); });
  }
  void await_resume() const noexcept {}
};

// Timers count in milliseconds, so the pause goes round the loop until it has lasted long enough.
QCoro::Task<> pauseThroughLoop() {
  QElapsedTimer clock;
  clock.start();
  const auto pauseNanoseconds = std::chrono::nanoseconds(Cooperator::pause).count();
  do {
    co_await YieldToLoop{};
  } while (clock.nsecsElapsed() < pauseNanoseconds);
}

}  // namespace

Cooperator::Cooperator() { stopwatch_.start(); }

bool Cooperator::needCooperate() const noexcept {
  return pausePending_ || stopwatch_.nsecsElapsed() > std::chrono::nanoseconds(delay).count();
}

QCoro::Task<> Cooperator::cooperate() {
  if (!needCooperate()) co_return;
  if (pausePending_) {
    co_await pauseThroughLoop();
    co_return;
  }
  pausePending_ = true;
  co_await pauseThroughLoop();
  stopwatch_.restart();
  pausePending_ = false;
}

Cooperator& globalCooperator() {
  static Cooperator cooperator;
  return cooperator;
}

}  // namespace korvan
