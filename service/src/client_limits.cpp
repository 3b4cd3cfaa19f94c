/*
 * A client's window starts with its first request and is replaced by the first one after it ends.
 */
#include "client_limits.h"

namespace service {
namespace {

constexpr qsizetype kMaxTrackedClients = 10000;

}  // namespace

qint64 ClientLimits::take(const QString& client) {
  const qint64 now = clock_.nowMs();
  if (windows_.size() >= kMaxTrackedClients)
    windows_.removeIf([&](const auto& entry) { return entry.value().startMs + windowMs_ <= now; });
  Window& window = windows_[client];
  // A new entry starts at 0, long past, so it is replaced too.
  if (window.startMs + windowMs_ <= now) window = Window{now, 0};
  if (window.count >= perWindow_) return window.startMs + windowMs_ - now;
  window.count += 1;
  return 0;
}

}  // namespace service
