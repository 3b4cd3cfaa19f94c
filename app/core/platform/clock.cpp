/*
 * Takes the time from a replaceable function kept for the run, else from the system clock.
 */
#include "core/platform/clock.h"

namespace {
std::function<QDateTime()>& source() {
  static std::function<QDateTime()> current;
  return current;
}
}  // namespace

QDateTime Clock::now() { return source() ? source()() : QDateTime::currentDateTime(); }

void Clock::set(std::function<QDateTime()> next) { source() = std::move(next); }
