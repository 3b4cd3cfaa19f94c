#pragma once

#include <QElapsedTimer>
#include <QObject>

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
  // worked since the last pause (or since startWork began new work). A flag
  // test and a clock read.
  bool needCooperate() const noexcept;

  // Marks the start of a new piece of work (a transaction): when the event
  // loop has run other things since the last check (the program idle
  // between two bills, say), that time was no work and the budget starts
  // afresh, so a bill saved after idle time does not pause at its first write.
  void startWork() noexcept;

  // Completes at once when no pause is due. Otherwise pauses for at least
  // 100 microseconds, letting the event loop run its other events; the caller
  // that starts the pause restarts the work clock when it ends, and callers
  // arriving during it wait a pause of their own without touching the clock.
  QCoro::Task<> cooperate();
  // Pauses as cooperate() does, whatever the budget: before a step that may
  // take the whole budget by itself (a system call on a busy disk).
  QCoro::Task<> pauseNow();

 private:
  // A zero timer posted at a check; when it has fired, the loop turned since.
  // Only startWork acts on it.
  void watchForLoopTurn() const noexcept;

  bool pausePending_ = false;
  mutable QElapsedTimer stopwatch_;
  mutable bool markerPending_ = false;
  mutable bool loopTurned_ = false;
  QObject markerContext_;  // ends a marker still pending when the cooperator goes
};

// The cooperator shared by every database and store.
Cooperator& globalCooperator();

}  // namespace korvan
