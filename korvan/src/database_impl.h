#pragma once

#include <deque>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <qcoro/qcorotask.h>

#include "async_lock.h"
#include "commit_lines.h"
#include "journal_storage.h"
#include "korvan/database.h"
#include "store.h"

namespace korvan {

inline constexpr const char* kTransactionNotActive =
    "The transaction is no longer active. Make sure you (a)wait all pending operations in your transaction block";
inline constexpr const char* kWriteInsideAction =
    "A write on the database was made inside a transaction's action, where it would wait for itself; "
    "make it through the action's transaction";

// One commit's lines waiting to be written, and how their writing went.
struct PendingCommit {
  std::vector<std::pair<const Store*, RecordPtr>> records;
  std::exception_ptr error;
};

// The outcome of one reading pass over the file.
struct LoadResult {
  bool corrupted = false;
  std::optional<Meta> meta;
  bool unterminated = false;  // the file's last line has no line end
  std::int64_t setAside = 0;  // lines dropped
};

struct Database::Impl {
  Impl(FileSystem& fs, std::string path) : storage(fs, std::move(path)) {}

  JournalStorage storage;
  AsyncLock openLock;
  AsyncLock databaseLock;     // the open, every append and every compaction
  AsyncLock transactionLock;  // one transaction from its action to its commit in memory
  std::int64_t lastTransactionId = 0;
  std::optional<Meta> meta;
  bool opened = false;
  bool closed = false;
  Transaction* currentTransaction = nullptr;
  std::int64_t currentTransactionId = 0;
  std::vector<std::unique_ptr<Store>> stores;  // "_main" first, then in order of first use
  std::map<std::string, Store*> storesByName;
  std::deque<std::shared_ptr<PendingCommit>> pendingCommits;
  ExportStat stat;
  std::optional<std::string> writeError;
  std::function<void(const std::optional<std::string>&)> writeErrorHandler;
  int actionScope = 0;  // > 0 while code of a transaction's action runs
  std::optional<SetAsideLines> setAside;

  Store& store(const std::string& name);
  void checkOpen() const;
  void checkTransaction(const Transaction* txn) const;
  // True when the transaction's own writes count for reads of this store.
  bool txnView(const Transaction* txn, const Store& store) const {
    return txn && txn == currentTransaction && store.hasTxnRecords();
  }
  // A write on the database itself: refused inside an action.
  void checkNotInsideAction() const;
  // A cooperation point; inside a transaction the rest of the action then
  // runs with the action scope set.
  QCoro::Task<> cooperate(const Transaction* txn);

  // Open (database.cpp).
  QCoro::Task<> open(std::optional<std::int64_t> requestedVersion);
  QCoro::Task<LoadResult> load(LineReader reader);
  void clearForPass();
  std::string keepDamagedCopy();
  void versionStep(std::int64_t newVersion);

  // Commit (commit.cpp).
  std::vector<std::pair<const Store*, RecordPtr>> commitInMemory();
  void clearTxnData();
  QCoro::Task<> databaseOperation();
  QCoro::Task<> writeCommit(PendingCommit& commit);
  bool compactionDue() const;
  void setWriteError(std::optional<std::string> error);
  std::string writeFailureText(const std::exception_ptr& error) const;

  // Compaction (compaction.cpp).
  QCoro::Task<> compact();
};

inline Database::Impl& implOf(const Database& database) { return database.impl(); }

// Counts the code of an action as running while it lives, and restores the
// count it found (the action's end may have cleared it meanwhile).
class ActionScope {
 public:
  explicit ActionScope(int& depth) : depth_(depth), saved_(depth) { ++depth_; }
  ~ActionScope() { depth_ = saved_; }
  ActionScope(const ActionScope&) = delete;
  ActionScope& operator=(const ActionScope&) = delete;

 private:
  int& depth_;
  int saved_;
};

}  // namespace korvan
