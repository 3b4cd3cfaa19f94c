#include "cooperator.h"
#include "database_impl.h"
#include "korvan/errors.h"

namespace korvan {

QCoro::Task<> Database::runTransaction(std::function<QCoro::Task<>(Transaction&)> action) {
  Impl& d = *impl_;
  d.checkOpen();
  d.checkNotInsideAction();
  std::shared_ptr<PendingCommit> commit;
  std::exception_ptr failure;
  {
    const auto guard = co_await d.transactionLock.acquire();
    globalCooperator().startWork();
    Transaction txn(*this, ++d.lastTransactionId);
    d.currentTransaction = &txn;
    d.currentTransactionId = txn.id();
    try {
      QCoro::Task<> running = [&] {
        const ActionScope scope(d.actionScope);
        return action(txn);
      }();
      co_await running;
      auto records = d.commitInMemory();
      if (!records.empty()) {
        commit = std::make_shared<PendingCommit>();
        commit->records = std::move(records);
        d.pendingCommits.push_back(commit);
      }
    } catch (...) {
      failure = std::current_exception();
    }
    // The action is over: what runs from here on, up to the caller that
    // awaited this transaction, is outside it.
    d.actionScope = 0;
    d.clearTxnData();
    txn.active_ = false;
    d.currentTransaction = nullptr;
  }
  co_await d.databaseOperation();
  if (failure) std::rethrow_exception(failure);
  if (commit && commit->error) std::rethrow_exception(commit->error);
}

QCoro::Task<> Database::flush() {
  { const auto guard = co_await impl_->transactionLock.acquire(); }
  co_await impl_->databaseOperation();
}

std::vector<std::pair<const Store*, RecordPtr>> Database::Impl::commitInMemory() {
  // One synchronous step: a reader sees all of the commit or none of it.
  std::vector<std::pair<const Store*, RecordPtr>> records;
  for (const auto& store : stores) {
    for (const auto& record : store->txnRecords()) {
      records.emplace_back(store.get(), record);
      ++stat.lineCount;
      if (store->setRecordInMemory(record)) ++stat.obsoleteLineCount;
    }
  }
  return records;
}

void Database::Impl::clearTxnData() {
  for (const auto& store : stores) store->clearTxn();
}

bool Database::Impl::compactionDue() const {
  return stat.obsoleteLineCount > 5 &&
         static_cast<double>(stat.obsoleteLineCount) / static_cast<double>(stat.lineCount) > 0.2;
}

void Database::Impl::setWriteError(std::optional<std::string> error) {
  if (error == writeError) return;
  writeError = std::move(error);
  if (writeErrorHandler) writeErrorHandler(writeError);
}

std::string Database::Impl::writeFailureText(const std::exception_ptr& error) const {
  std::string reason;
  try {
    std::rethrow_exception(error);
  } catch (const FileError& fileError) {
    reason = fileError.reason();
  } catch (const std::exception& other) {
    reason = other.what();
  }
  return "the shop's data could not be written to " + storage.path() + ": " + reason;
}

QCoro::Task<> Database::Impl::databaseOperation() {
  if (pendingCommits.empty()) co_return;
  const auto guard = co_await databaseLock.acquire();
  // Commits reach the file in commit order, one at a time.
  while (!pendingCommits.empty()) {
    const auto commit = pendingCommits.front();
    pendingCommits.pop_front();
    co_await writeCommit(*commit);
  }
}

QCoro::Task<> Database::Impl::writeCommit(PendingCommit& commit) {
  std::exception_ptr appendFailure;
  if (!writeError) {
    try {
      ByteBuffer bytes;
      const auto count = static_cast<std::int64_t>(commit.records.size());
      for (const auto& [store, record] : commit.records)
        appendCommitLine(bytes, record->key, store->name(), record->deleted, record->value, bytes.empty() ? count : 0);
      storage.appendDurably(bytes.view());
    } catch (...) {
      appendFailure = std::current_exception();
    }
    if (!appendFailure) {
      if (compactionDue()) {
        // The file already holds every commit; a failed compaction leaves it
        // so, and the next commit past the threshold tries again.
        try {
          co_await compact();
        } catch (...) {
        }
      }
      co_return;
    }
  }
  // The file lacks this commit (or an earlier one): rewrite it from memory,
  // which holds every commit, at once.
  std::exception_ptr rewriteFailure;
  try {
    co_await compact();
  } catch (...) {
    rewriteFailure = std::current_exception();
  }
  if (!rewriteFailure) {
    setWriteError(std::nullopt);
    co_return;
  }
  const std::string text = writeFailureText(rewriteFailure);
  setWriteError(text);
  commit.error = std::make_exception_ptr(WriteError(text));
}

}  // namespace korvan
