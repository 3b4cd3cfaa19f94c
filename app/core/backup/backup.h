#pragma once

#include <QByteArray>
#include <QString>
#include <chrono>
#include <optional>
#include <string>

#include <qcoro/qcorotask.h>

#include "korvan/value.h"

// All shop data off the device and back: to a Google Sheet through the small
// web app that the shop deploys from scriptText(), and to one backup file.
// Failures are DbError with the message for the screen.
class Backup {
 public:
  // One backup to the Sheet: the readable tabs and the whole document (without
  // "sheetSecret"). Done only when the web app answers a JSON map with "ok"
  // true (after following its 302 to the result address); then "lastBackup"
  // is set.
  static QCoro::Task<> toSheet();
  // Replaces all data with the Sheet's backup; the link and the secret set
  // before it survive.
  static QCoro::Task<> restoreFromSheet();
  // toSheet when a link is set and the last backup is 24 hours old or
  // unreadable; never fails, never runs beside another one.
  static QCoro::Task<> autoBackupIfDue();

  // The eight readable tabs: tab name to rows, the header row first.
  static korvan::Value readableTables(const korvan::Value& document);
  // The header row, then each row cut or padded to the header's width, every
  // cell through cell().
  static korvan::List table(const korvan::List& headers, const korvan::List& rows);
  // No value: ""; numbers and truth values as they are; anything else its
  // text, with an apostrophe before a leading "=" or "+" (no formula).
  static korvan::Value cell(const korvan::Value& value);

  // The backup file: "shop_backup_" + today's day key + ".json", and its bytes.
  static QString fileName();
  static QCoro::Task<QByteArray> fileBytes();
  // Imports a backup file's bytes: UTF-8 JSON that must be a map.
  static QCoro::Task<> importFile(QByteArray bytes);

  // The web app's script, with its fixed first line.
  static QString scriptText();

  // The Sheet requests' time-out: generous, never none, so a screen's busy
  // state always ends.
  static inline std::chrono::milliseconds sheetTimeout{std::chrono::minutes(5)};
};
