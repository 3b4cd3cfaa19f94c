#pragma once

#include <QString>
#include <chrono>
#include <optional>
#include <qcoro/qcorotask.h>

#include "korvan/value.h"

// One-time e-mail codes from the maker's web service: a code is sent to an
// address and the code that the person typed is checked there. Statics
// without state; every failure comes back as a message for the person,
// nothing is thrown. Neither codes nor addresses are logged.
class Otp {
 public:
  Otp() = delete;

  // Asks for a code to the address (trimmed, lower-cased); a message when that failed.
  static QCoro::Task<std::optional<QString>> send(QString email);
  // Checks the code (trimmed) for the address; a message when it is not right.
  static QCoro::Task<std::optional<QString>> check(QString email, QString code);

  // The trimmed text has the form of an e-mail address.
  static bool looksLikeEmail(const QString& text);
  // The address with its local part hidden but for the first character:
  // "a**@shop.in"; an address without a local part comes back as it is.
  static QString mask(const QString& email);

  // Tests shorten the wait for a silent service; a zero or negative time
  // restores the 25 seconds.
  static void setTimeoutForTests(std::chrono::milliseconds timeout);

 private:
  // The sync configuration's "url" when it has one, else the built-in API base.
  static QString base();
  static QCoro::Task<std::optional<QString>> post(QString path, korvan::Value body);
};
