#pragma once

#include <QEventLoop>
#include <qcoro/qcorotask.h>

#include <exception>
#include <optional>
#include <type_traits>

namespace korvan::testing {

// Runs a task on the event loop until it completes and gives its result; a
// task that fails passes its error on at once (QCoro's own waitFor never
// returns when the task fails). For tests and benchmarks.
template <typename T>
T run(QCoro::Task<T> task) {
  QEventLoop loop;
  bool done = false;
  std::exception_ptr error;
  std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> result;
  // A named closure: the coroutine reads its captures for as long as it runs,
  // so the closure must outlive it (a temporary one would be gone at its
  // first suspension).
  const auto wait = [&]() -> QCoro::Task<> {
    try {
      if constexpr (std::is_void_v<T>) {
        co_await task;
      } else {
        result.emplace(co_await task);
      }
    } catch (...) {
      error = std::current_exception();
    }
    done = true;
    loop.quit();
  };
  auto waiter = wait();
  if (!done) loop.exec();
  if (error) std::rethrow_exception(error);
  if constexpr (!std::is_void_v<T>) return std::move(*result);
}

}  // namespace korvan::testing
