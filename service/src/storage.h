#pragma once

#include <QHash>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

namespace service {

// A failure of the database: it could not be opened, a statement was refused,
// or a commit failed. Its text is for the log, never for the user.
class StorageError : public std::runtime_error {
 public:
  explicit StorageError(const std::string& message, bool retryable = false)
      : std::runtime_error(message), retryable_(retryable) {}

  // A concurrent transaction got in the way (PostgreSQL's serialization
  // failures and deadlocks): running the whole transaction again is safe.
  bool retryable() const noexcept { return retryable_; }

 private:
  bool retryable_;
};

// The service's database through Qt SQL. The statements are plain SQL that
// SQLite and PostgreSQL both accept (no upserts, no driver-specific types), so
// the same schema and transactions serve both engines.
class Storage {
 public:
  // Opens "service.sqlite" in folder, creating the folder (mode 0700), the file
  // (mode 0600) and the tables on first start; fails with StorageError.
  static std::unique_ptr<Storage> openSqlite(const QString& folder);
  // Opens the PostgreSQL database of a "postgresql://user:password@host:port/name"
  // address (libpq's parameters such as host=/socket/folder or sslmode=require may
  // follow after "?"), creating the tables on first start. Every transaction runs
  // SERIALIZABLE, so several service processes may share the database.
  static std::unique_ptr<Storage> openPostgresql(const QString& address);

  ~Storage();
  Storage(const Storage&) = delete;
  Storage& operator=(const Storage&) = delete;

  // Runs action in one transaction: committed when it returns, rolled back when
  // it throws, the exception passing on. When a concurrent transaction made it
  // fail (PostgreSQL only), it is rolled back and action runs again from the
  // start, a few times at most, so action must change nothing outside the
  // database before it returns. On PostgreSQL, writing transactions of all
  // processes queue on one lock first. Transactions do not nest.
  template <typename Action>
  auto inTransaction(Action&& action) -> decltype(action()) {
    return transaction(action, true);
  }
  // As inTransaction, for an action that only reads.
  template <typename Action>
  auto inReadTransaction(Action&& action) -> decltype(action()) {
    return transaction(action, false);
  }

  // The prepared statement of sql, prepared once and reused; fails with StorageError.
  QSqlQuery& statement(const QString& sql);
  // Runs a statement with its bound values; fails with StorageError. A lost
  // connection (PostgreSQL) is opened again by the next transaction.
  void run(QSqlQuery& query);

  // The value of a counter, 0 when it was never set.
  qint64 counter(const QString& name);
  // Adds 1 to a counter and returns the new value; call it inside a transaction
  // so that a failed request hands out nothing.
  qint64 nextCounter(const QString& name);

  // A named text of the service (the sync password's hash); nothing when unset.
  std::optional<QString> setting(const QString& name);
  void setSetting(const QString& name, const QString& value);

 private:
  static constexpr int kMaxAttempts = 30;

  template <typename Action>
  auto transaction(Action& action, bool writes) -> decltype(action()) {
    for (int attempt = 1;; ++attempt) {
      try {
        return attemptTransaction(action, writes);
      } catch (const StorageError& error) {
        if (!error.retryable() || attempt >= kMaxAttempts) throw;
        pauseBeforeRetry(attempt);
      }
    }
  }

  template <typename Action>
  auto attemptTransaction(Action& action, bool writes) -> decltype(action()) {
    begin(writes);
    try {
      if constexpr (std::is_void_v<decltype(action())>) {
        action();
        commit();
      } else {
        auto result = action();
        commit();
        return result;
      }
    } catch (...) {
      rollback();
      throw;
    }
  }

  explicit Storage(QString connectionName);
  static void pauseBeforeRetry(int attempt);
  void createSchema();
  void begin(bool writes);
  void reconnect();
  void lockWriters();
  void unlockWriters() noexcept;
  void commit();
  void rollback() noexcept;

  QString connectionName_;
  // Sets a new connection up (PostgreSQL); none for SQLite, whose file never goes away.
  std::function<void(QSqlDatabase&)> sessionSetup_;
  bool connectionLost_ = false;
  bool writersLocked_ = false;
  QHash<QString, QSqlQuery> statements_;
};

}  // namespace service
