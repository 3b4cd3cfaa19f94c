#include "core/platform/detached.h"

#include <QtGlobal>
#include <exception>

namespace {

QCoro::Task<> guarded(QCoro::Task<> task, const char* what) {
  try {
    co_await std::move(task);
  } catch (const std::exception& error) {
    qWarning("%s failed: %s", what, error.what());
  } catch (...) {
    qWarning("%s failed", what);
  }
}

}  // namespace

void runDetached(QCoro::Task<> task, const char* what) {
  // The coroutine frame owns itself once its Task is gone; it cannot throw.
  [[maybe_unused]] QCoro::Task<> running = guarded(std::move(task), what);
}
