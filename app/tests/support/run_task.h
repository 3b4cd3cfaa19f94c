#pragma once

// The one way App's tests and the benchmarks run a task to its end: the event
// loop runs until the task finishes, and the task's error is raised here at
// once. (QCoro's own waitFor never returns when the task fails, so a failing
// test would sit out CTest's time-out instead of saying what went wrong.)

#include <QEventLoop>
#include <qcoro/qcorotask.h>

#include <exception>
#include <optional>
#include <type_traits>
#include <utility>

namespace support {

namespace detail {

template <typename T>
struct Outcome {
  std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> value;
  std::exception_ptr error;
  bool done = false;
};

// A coroutine function, not a lambda: its parameters live in its own frame,
// so nothing it reads after suspending can have gone away.
template <typename T>
QCoro::Task<> settle(QCoro::Task<T> task, Outcome<T>& outcome, QEventLoop& loop) {
  try {
    if constexpr (std::is_void_v<T>) {
      co_await std::move(task);
      outcome.value.emplace(true);
    } else {
      outcome.value.emplace(co_await std::move(task));
    }
  } catch (...) {
    outcome.error = std::current_exception();
  }
  outcome.done = true;
  loop.quit();
}

}  // namespace detail

// Runs task on a nested event loop until it ends; its result, or its error raised.
template <typename T>
T runTask(QCoro::Task<T> task) {
  QEventLoop loop;
  detail::Outcome<T> outcome;
  const QCoro::Task<> settling = detail::settle(std::move(task), outcome, loop);
  if (!outcome.done) loop.exec();
  if (outcome.error) std::rethrow_exception(outcome.error);
  if constexpr (!std::is_void_v<T>) return std::move(*outcome.value);
}

}  // namespace support
