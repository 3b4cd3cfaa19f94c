#pragma once

#include <QObject>
#include <QPointer>
#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include <qcoro/qcorotask.h>

#include "korvan/value.h"

// Looks for a newer build on the maker's service while the home screen is
// open and offers it: 2 seconds after the home screen opens, then every 30
// minutes. An offer put off with "Later" stays away for the rest of the run;
// a newer build is offered again.
class Updater {
 public:
  // Starts (or restarts, never doubles) the checks for the screen `context`;
  // they stop with it.
  static void watch(QObject* context);
  // The offer of a build newer than this one with a digest to check it by:
  // the version document with "key" = "desktop " + build. None on any failure.
  static QCoro::Task<std::optional<korvan::Value>> latest();

  static bool showing() { return showing_; }
  static const std::optional<std::string>& dismissedKey() { return dismissedKey_; }

  // How the offer is shown: true when the user chose "Later". The screen side
  // installs it; tests replace it.
  static inline std::function<QCoro::Task<bool>(QObject* context, korvan::Value offer)> showOffer;
  // The timers' intervals; tests shorten them.
  static inline std::chrono::milliseconds period = std::chrono::seconds(1800);
  static inline std::chrono::milliseconds firstDelay = std::chrono::seconds(2);
  // Forgets the run's state (tests).
  static void reset();

 private:
  static QCoro::Task<> check(QPointer<QObject> context);
  static inline bool showing_ = false;
  static inline std::optional<std::string> dismissedKey_;
};
