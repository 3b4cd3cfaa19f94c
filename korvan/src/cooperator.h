#pragma once

#include <QElapsedTimer>

#include <QCoro/QCoroTask>

#include <chrono>

namespace korvan {

// Keeps long engine work from holding the one event loop: after a budget of
// continuous work it pauses briefly through the loop, so screen frames, input,
// timers and replies run in between. One instance serves the whole engine.
//
// Runs on the Qt event loop of the calling thread, which must be running for
// a pause to end. Use: in every step of a long loop,
//     if (cooperator.needCooperate()) co_await cooperator.cooperate();
class Cooperator {
 public:
  static constexpr std::chrono::microseconds delay{4000};  // the work budget
  static constexpr std::chrono::microseconds pause{100};   // the pause

  Cooperator();
  Cooperator(const Cooperator&) = delete;
  Cooperator& operator=(const Cooperator&) = delete;

  // True while a pause is running or when more than the budget has been
  // worked since the last pause. A flag test and a clock read.
  bool needCooperate() const noexcept;

  // Completes at once when no pause is due. Otherwise pauses for at least
  // 100 microseconds, letting the event loop run its other events; the caller
  // that starts the pause restarts the work clock when it ends, and callers
  // arriving during it wait a pause of their own without touching the clock.
  QCoro::Task<> cooperate();

 private:
  bool pausePending_ = false;
  QElapsedTimer stopwatch_;
};

// The cooperator shared by every database and store.
Cooperator& globalCooperator();

}  // namespace korvan
