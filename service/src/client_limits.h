#pragma once

#include <QHash>
#include <QString>

#include "clock.h"

namespace service {

// Counts requests per client address within a fixed window (in memory: a
// restart starts afresh) and refuses the ones past a limit.
class ClientLimits {
 public:
  ClientLimits(const Clock& clock, int perWindow, qint64 windowMs)
      : clock_(clock), perWindow_(perWindow), windowMs_(windowMs) {}

  // Counts one request of client and returns 0, or, past the limit, returns
  // how many milliseconds the client has to wait and counts nothing.
  qint64 take(const QString& client);

 private:
  struct Window {
    qint64 startMs = 0;
    int count = 0;
  };

  const Clock& clock_;
  const int perWindow_;
  const qint64 windowMs_;
  QHash<QString, Window> windows_;
};

}  // namespace service
