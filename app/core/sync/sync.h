#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>
#include <qcoro/qcorotask.h>

#include "core/sync/credential_store.h"
#include "korvan/store_ref.h"
#include "korvan/value.h"

// A failure of sync with one message for the person at the counter.
class SyncError : public std::runtime_error {
 public:
  explicit SyncError(const std::string& message) : std::runtime_error(message) {}
};

// The service could not be reached: no connection, a time-out.
class SyncUnreachable : public std::runtime_error {
 public:
  explicit SyncUnreachable(const std::string& detail) : std::runtime_error(detail) {}
};

// The sync status as an observable text: "off", "ok", "offline" or
// "error:" + message.
class SyncStatus : public QObject {
  Q_OBJECT
 public:
  QString value() const { return value_; }
  void set(const QString& value);
 signals:
  void changed();

 private:
  QString value_ = QStringLiteral("off");
};

// Keeps the shop's devices in step through the maker's service: sends the
// outbox in pages and applies the other devices' changes, unsent local
// changes winning and stock counts merging. Statics on the one event loop.
class Sync {
 public:
  Sync() = delete;

  static SyncStatus& status();
  // The sentence for a status value.
  static QString statusText(const QString& status);
  static QString statusText() { return statusText(status().value()); }
  // The local time of the last run that ended normally.
  static std::optional<QDateTime> lastSync;

  // Where the sync password lives; the system's store unless a test set one.
  static CredentialStore& credentials();
  static void setCredentials(std::shared_ptr<CredentialStore> store);

  // Moves a password left in the meta record "sync" into the credential
  // store, hooks the outbox, starts the 10-second timer and, when connected,
  // a first run.
  static QCoro::Task<> start();
  static bool on();
  // A run 400 ms after the last kick.
  static void kick();
  static QCoro::Task<> run(bool rethrowErrors = false);
  static QCoro::Task<std::int64_t> pendingCount();

  static QCoro::Task<korvan::Value> _post(QString path, korvan::Value body, std::optional<QString> url = std::nullopt,
                                          std::optional<QString> key = std::nullopt);
  static QCoro::Task<bool> isSetup();
  static QCoro::Task<> setup(QString password);
  // Connects this device; confirm is asked before local data is replaced.
  static QCoro::Task<bool> join(QString password, std::function<QCoro::Task<bool>()> confirm);
  static QCoro::Task<> disconnect();

  // What one reply did: whether any record changed, and the changes that
  // could not be applied (skipped, never stopping the rest).
  struct Applied {
    bool changed = false;
    int malformed = 0;
  };
  // Applies one reply to the page that was sent, in one transaction.
  using Page = std::vector<korvan::RecordSnapshot>;
  static QCoro::Task<Applied> _apply(korvan::Value reply, Page page);

  static constexpr int pageSize = 100;
  static constexpr int maxExchanges = 500;

  // A password left in the meta record "sync" moves into the credential store.
  static QCoro::Task<> _moveKeyToCredentialStore();

  // Back to the state of a fresh start (tests).
  static void resetForTests();
};
