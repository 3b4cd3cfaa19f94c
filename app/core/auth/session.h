#pragma once

#include <QString>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "core/shell/startup.h"

// The calls that the start-up, the login and lock screens and the automatic
// lock make into the users module (Auth) and the shop's data (Db), in one place. Messages are
// the users module's own texts; database errors reach the caller.
class Session {
 public:
  Session() = delete;

  // The awaited start-up steps after the toolkit is bound, in their order:
  // open the shop's data and load its settings, then purge the recycle bin.
  static std::vector<Startup::Step> startSteps();

  // Makes the user the current user; a message when that was refused.
  static QCoro::Task<std::optional<QString>> login(QString userId, QString password);
  // Checks the current user's password on the lock screen; a message when it failed.
  static QCoro::Task<std::optional<QString>> unlock(QString password);
  // Nobody is logged in any more; the record of wrong passwords stays.
  static void logOut();
  static bool loggedIn();
  // The current user's name as the lock screen shows it.
  static QString userName();

  // The setting "shopName", or "Shop" when it is missing.
  static QString shopName();
  // The logo to show as base64 text, or the empty text when there is none.
  static QString logoBase64();
  // The setting "autoLock" in minutes; 5 when absent or null.
  static double autoLockMinutes();
};
