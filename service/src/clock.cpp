/*
 * Adds the offset set by advance to the system time.
 */
#include "clock.h"

#include <QDateTime>

namespace service {

qint64 Clock::nowMs() const { return QDateTime::currentMSecsSinceEpoch() + offsetMs_; }

}  // namespace service
