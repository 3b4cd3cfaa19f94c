#pragma once

#include <QDate>
#include <QDateTime>
#include <functional>

// The one source of the current time, so that tests can set the day.
class Clock {
 public:
  static QDateTime now();
  static QDate today() { return now().date(); }
  // An empty function restores the system clock.
  static void set(std::function<QDateTime()> source);
};
