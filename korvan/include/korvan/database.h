#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>

#include <qcoro/qcorotask.h>

#include "korvan/file_system.h"
#include "korvan/value.h"

namespace korvan {

class Database;
class Transaction;
class Store;

// A commit that is applied in memory (every reader sees it) but whose lines
// could not be made durable, even by rewriting the whole file from memory. The
// caller must not repeat the change: it stands, and the engine writes it with
// the next successful rewrite. what() is "the shop's data could not be
// written to <file>: <reason>".
class WriteError : public std::runtime_error {
 public:
  explicit WriteError(const std::string& message) : std::runtime_error(message) {}
};

// Line statistics of the database file.
struct ExportStat {
  std::int64_t lineCount = 0;
  std::int64_t obsoleteLineCount = 0;
  std::int64_t compactCount = 0;
};

// What the open set aside from a damaged file: the lines it dropped (bad
// lines, lines after a line that ends the reading, the lines of a torn
// commit) and the copy of the whole file it kept beside it before dropping
// anything ("<name>.damaged-<UTC time>").
struct SetAsideLines {
  std::int64_t count = 0;
  std::string copyPath;
};

struct OpenOptions {
  // The version the caller wants; none keeps the file's (a new file gets 1).
  std::optional<std::int64_t> version;
  // The file system to use; the platform's when none.
  FileSystem* fileSystem = nullptr;
};

// Either the database itself or a running transaction: the two kinds of
// client that store and record references operate on.
class DatabaseClient {
 public:
  DatabaseClient(Database& database) : database_(&database) {}
  DatabaseClient(Transaction& transaction);

  Database& database() const { return *database_; }
  Transaction* transaction() const { return transaction_; }

 private:
  Database* database_;
  Transaction* transaction_ = nullptr;
};

// A running transaction, handed to the action by reference. It may be used
// only while its action runs; afterwards every store access through it fails
// with the state error "The transaction is no longer active. ...".
class Transaction {
 public:
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;

  std::int64_t id() const { return id_; }
  Database& database() const { return database_; }
  bool isActive() const { return active_; }
  // "txn <id>", followed by " completed" once it has ended.
  std::string toString() const;

 private:
  friend class Database;
  Transaction(Database& database, std::int64_t id) : database_(database), id_(id) {}

  Database& database_;
  std::int64_t id_;
  bool active_ = true;
};

// An open database: named stores of records held in memory, journalled to one
// file of JSON lines. Transactions run one at a time (a FIFO asynchronous
// lock); a commit becomes visible to every reader in one step, and its lines
// are written to the file in one write and forced to the disk before the
// transaction reports success. Everything runs on the one event loop.
class Database : public std::enable_shared_from_this<Database> {
 public:
  // Opens (creating when missing) the file at path. Two opens of the same
  // path give the same database object. A damaged file always opens: it is
  // first kept whole in a copy beside it ("<name>.damaged-<UTC time>"), then
  // its bad lines are dropped and the file rewritten (see setAsideLines).
  // Fails only on a file that is plainly not of this format (a codec
  // signature, a meta line of wrong types) or on a file error, leaving the
  // file as it was.
  static QCoro::Task<std::shared_ptr<Database>> open(std::string path, OpenOptions options = {});

  ~Database();
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  // Runs action(transaction) as one transaction and gives its result. The
  // action returns QCoro::Task<R>. When it fails, none of its writes stays and
  // its error reaches the caller unchanged. When its commit cannot be made
  // durable, the caller gets a WriteError (the commit stays in memory).
  // Calling this, or a write on the database, from inside an action fails at
  // once with a state error instead of waiting for itself.
  template <typename Action>
  auto transaction(Action action) -> QCoro::Task<typename std::invoke_result_t<Action, Transaction&>::value_type>;

  // Waits for every transaction asked for before, then for their writes.
  QCoro::Task<> flush();

  const std::string& path() const;
  std::int64_t version() const;
  ExportStat exportStat() const;
  // The names of the stores in the order the database came to know them.
  std::vector<std::string> storeNames() const;

  // What the open set aside from a damaged file, or none when the file
  // opened whole; for the one-line notice at start-up that names the copy.
  const std::optional<SetAsideLines>& setAsideLines() const;

  // The reason the file lacks committed changes, or none when it holds all of
  // them: "the shop's data could not be written to <file>: <reason>". Cleared
  // by the next successful write. The handler is called on every change.
  const std::optional<std::string>& writeError() const;
  void onWriteErrorChanged(std::function<void(const std::optional<std::string>&)> handler);

  // The engine's state, defined in its sources.
  struct Impl;

 private:
  // The engine's sources reach the state through implOf (database_impl.h).
  friend Impl& implOf(const Database& database);
  Impl& impl() const { return *impl_; }
  explicit Database(std::unique_ptr<Impl> impl);
  QCoro::Task<> runTransaction(std::function<QCoro::Task<>(Transaction&)> action);

  std::unique_ptr<Impl> impl_;
};

template <typename Action>
auto Database::transaction(Action action)
    -> QCoro::Task<typename std::invoke_result_t<Action, Transaction&>::value_type> {
  using Result = typename std::invoke_result_t<Action, Transaction&>::value_type;
  if constexpr (std::is_void_v<Result>) {
    co_await runTransaction([&action](Transaction& txn) -> QCoro::Task<> { co_await action(txn); });
  } else {
    std::optional<Result> result;
    co_await runTransaction(
        [&action, &result](Transaction& txn) -> QCoro::Task<> { result.emplace(co_await action(txn)); });
    co_return std::move(*result);
  }
}

inline DatabaseClient::DatabaseClient(Transaction& transaction)
    : database_(&transaction.database()), transaction_(&transaction) {}

}  // namespace korvan
