#pragma once

#include <coroutine>
#include <deque>

#include <QTimer>

namespace korvan {

// A FIFO asynchronous lock for coroutines on the one event loop. Not
// re-entrant: a holder that asks again waits for itself. The next waiter is
// resumed from the event loop, never inside the releasing call.
class AsyncLock {
 public:
  class Guard {
   public:
    explicit Guard(AsyncLock* lock) : lock_(lock) {}
    Guard(Guard&& other) noexcept : lock_(std::exchange(other.lock_, nullptr)) {}
    Guard& operator=(Guard&&) = delete;
    Guard(const Guard&) = delete;
    ~Guard() {
      if (lock_) lock_->release();
    }

   private:
    AsyncLock* lock_;
  };

  struct Awaiter {
    AsyncLock& lock;
    bool await_ready() noexcept {
      if (lock.held_) return false;
      lock.held_ = true;
      return true;
    }
    void await_suspend(std::coroutine_handle<> waiter) { lock.waiters_.push_back(waiter); }
    Guard await_resume() noexcept { return Guard(&lock); }
  };

  AsyncLock() = default;
  AsyncLock(const AsyncLock&) = delete;
  AsyncLock& operator=(const AsyncLock&) = delete;

  // co_await lock.acquire() gives a Guard that releases the lock when destroyed.
  Awaiter acquire() { return Awaiter{*this}; }
  bool isHeld() const { return held_; }

 private:
  void release() {
    if (waiters_.empty()) {
      held_ = false;
      return;
    }
    // The lock passes straight to the first waiter, so no newcomer can overtake it.
    const auto next = waiters_.front();
    waiters_.pop_front();
    QTimer::singleShot(0, [next] { next.resume(); });
  }

  bool held_ = false;
  std::deque<std::coroutine_handle<>> waiters_;
};

}  // namespace korvan
