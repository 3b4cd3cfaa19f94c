#pragma once

#include <QtGlobal>

namespace service {

// The service's time in milliseconds since the epoch. Code expiry, the pauses
// after wrong passwords and order times read it, so tests can move it on.
class Clock {
 public:
  qint64 nowMs() const;
  // Moves the clock forward (tests only; the service offers it behind its test flag).
  void advance(qint64 milliseconds) { offsetMs_ += milliseconds; }

 private:
  qint64 offsetMs_ = 0;
};

}  // namespace service
