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
  if (pausePending_) return true;
  if (!markerPending_) watchForLoopTurn();
  return stopwatch_.nsecsElapsed() > std::chrono::nanoseconds(delay).count();
}

void Cooperator::startWork() noexcept {
  if (pausePending_ || !loopTurned_) return;
  // The work before the loop turned has ended; what starts now is new work.
  stopwatch_.restart();
  loopTurned_ = false;
}

void Cooperator::watchForLoopTurn() const noexcept {
  markerPending_ = true;
  try {
    QTimer::singleShot(0, &markerContext_, [this] {
      markerPending_ = false;
      loopTurned_ = true;
    });
  } catch (...) {
    markerPending_ = false;  // no marker: the budget then counts wall time, as without one
  }
}

QCoro::Task<> Cooperator::cooperate() {
  if (!needCooperate()) co_return;
  co_await pauseNow();
}

QCoro::Task<> Cooperator::pauseNow() {
  if (pausePending_) {
    co_await pauseThroughLoop();
    co_return;
  }
  pausePending_ = true;
  co_await pauseThroughLoop();
  stopwatch_.restart();
  loopTurned_ = false;
  pausePending_ = false;
}

Cooperator& globalCooperator() {
  static Cooperator cooperator;
  return cooperator;
}

}  // namespace korvan
