#pragma once

#include <QHash>
#include <QSqlQuery>
#include <QString>
#include <memory>
#include <optional>
#include <stdexcept>

namespace service {

// A failure of the database: it could not be opened, a statement was refused,
// or a commit failed. Its text is for the log, never for the user.
class StorageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The service's database through Qt SQL. The statements are plain SQL that
// SQLite and PostgreSQL both accept (no upserts, no driver-specific types), so
// a maker who hosts many shops can point the same schema at PostgreSQL.
class Storage {
 public:
  // Opens "service.sqlite" in folder, creating the folder (mode 0700), the file
  // (mode 0600) and the tables on first start; fails with StorageError.
  static std::unique_ptr<Storage> openSqlite(const QString& folder);

  ~Storage();
  Storage(const Storage&) = delete;
  Storage& operator=(const Storage&) = delete;

  // Runs action in one transaction: committed when it returns, rolled back when
  // it throws, the exception passing on. Transactions do not nest.
  template <typename Action>
  decltype(auto) inTransaction(Action&& action) {
    begin();
    try {
      if constexpr (std::is_void_v<decltype(action())>) {
        action();
        commit();
      } else {
        decltype(auto) result = action();
        commit();
        return result;
      }
    } catch (...) {
      rollback();
      throw;
    }
  }

  // The prepared statement of sql, prepared once and reused; fails with StorageError.
  QSqlQuery& statement(const QString& sql);
  // Runs a statement with its bound values; fails with StorageError.
  static void run(QSqlQuery& query);

  // The value of a counter, 0 when it was never set.
  qint64 counter(const QString& name);
  // Adds 1 to a counter and returns the new value; call it inside a transaction
  // so that a failed request hands out nothing.
  qint64 nextCounter(const QString& name);

  // A named text of the service (the sync password's hash); nothing when unset.
  std::optional<QString> setting(const QString& name);
  void setSetting(const QString& name, const QString& value);

 private:
  explicit Storage(QString connectionName);
  void createSchema();
  void begin();
  void commit();
  void rollback() noexcept;

  QString connectionName_;
  QHash<QString, QSqlQuery> statements_;
};

}  // namespace service
