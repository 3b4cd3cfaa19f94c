#pragma once

#include <QMetaObject>
#include <QObject>
#include <QThreadPool>
#include <atomic>
#include <utility>

namespace service {

// Runs slow, self-contained work (password hashing) on a few worker threads
// so the event loop keeps answering, and hands each result back to the event
// loop. At most maxWaiting jobs wait or run at once; more are refused rather
// than queued without end.
class SlowWorkQueue {
 public:
  SlowWorkQueue(int threads, int maxWaiting) : maxWaiting_(maxWaiting) { pool_.setMaxThreadCount(threads); }
  // Waits for the jobs still running; their results are dropped.
  ~SlowWorkQueue() { pool_.waitForDone(); }
  SlowWorkQueue(const SlowWorkQueue&) = delete;
  SlowWorkQueue& operator=(const SlowWorkQueue&) = delete;

  // Runs work() on a worker and then done(result) on the event loop. work must
  // touch nothing but what it owns and must not throw. False when the queue
  // is full; nothing runs then.
  template <typename Work, typename Done>
  bool submit(Work work, Done done) {
    if (jobs_.load() >= maxWaiting_) return false;
    jobs_.fetch_add(1);
    pool_.start([this, work = std::move(work), done = std::move(done)]() mutable {
      auto result = work();
      QMetaObject::invokeMethod(
          &context_,
          [this, done = std::move(done), result = std::move(result)]() mutable {
            jobs_.fetch_sub(1);
            done(std::move(result));
          },
          Qt::QueuedConnection);
    });
    return true;
  }

 private:
  const int maxWaiting_;
  std::atomic<int> jobs_{0};
  // Results are delivered through it; destroyed after the pool, so a result
  // posted while the service stops is dropped with it.
  QObject context_;
  QThreadPool pool_;
};

}  // namespace service
