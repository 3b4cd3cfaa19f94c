#pragma once

#include <QString>
#include <chrono>
#include <optional>
#include <string>

#include <qcoro/qcorotask.h>

#include "korvan/value.h"

// The copy of all shop data in a folder of the user's home ("the ZARNIK
// folder"), so that the data outlives the program: one BackupDocument in
// "zarnik-data.json", the earlier days' files in "daily/" (the last 7), and
// main files of another installation moved aside as "old-<stamp>.json". Every
// write of shop data marks the copy dirty; it is written 8 seconds after the
// last mark, when the program is paused or hidden, when it quits, and when a
// screen asks. Off until the user turns it on. The folder is its owner's only
// (0700) and every file 0600: the copy holds the users' hashes.
class Vault {
 public:
  // Reads the meta record "vault", fixes the folder and starts listening to
  // writes, Db::tick, pauses and the quit. Writes nothing.
  static QCoro::Task<> start();

  static bool on();
  static bool asked();
  // The time stamp of the last successful save, if any.
  static std::optional<std::string> lastSaved();
  // The folder's path, or "ZARNIK" while none is set.
  static QString path();
  // The text of the last failed save; none after a successful one.
  static std::optional<QString> lastError();

  // Writes the copy now (when on). Never fails: a failure lands in lastError.
  static QCoro::Task<> saveNow();
  // Turns the copy on: the message of a failure, or none. Writes no copy.
  static QCoro::Task<std::optional<QString>> turnOn();
  static QCoro::Task<> turnOff();
  // {"at", "bills", "products"} of the newest readable copy, or none.
  static QCoro::Task<std::optional<korvan::Value>> backupInfo();
  // True when no data store holds a record.
  static QCoro::Task<bool> dbEmpty();
  // Imports the newest readable copy; fails with "No data found in the phone
  // folder" or the import's own refusal.
  static QCoro::Task<> restore();

  // How long a mark waits before the copy is written; tests shorten it.
  static inline std::chrono::milliseconds saveDelay{8000};

 private:
  friend struct VaultInternals;  // the tests' view of the steps

  static void touch();
  static QCoro::Task<> flush();
  // Run as the program quits: a save under way is let finish, then the marks
  // made since (during it too) are written.
  static QCoro::Task<> beforeQuit();
  static QCoro::Task<> saveState();
  static QCoro::Task<bool> canWrite();
  static std::optional<korvan::Value> read(const QString& file);
  static QCoro::Task<std::optional<korvan::Value>> newest();
  static QString mainFile();
  static QString stampNow();
  static QCoro::Task<> writeCopy();
  static void rotateDaily(const QString& today);
  // Forgets the run's state, as a new run of the program would.
  static void forgetRun();
};
