/*
 * Keeps a single secret, either in the system's password store through QtKeychain or in memory.
 * Each system operation creates a job, lets finish() run it, and only then reads its error and
 * data. Failures come back as texts: in the Read result for read(), and as the returned optional
 * for write() and remove(), where nullopt means success.
 */
#include "core/sync/credential_store.h"

#include <qcoro/qcorosignal.h>
#include <qt6keychain/keychain.h>

namespace {

const QString kService = QStringLiteral("ZARNIK");
const QString kEntry = QStringLiteral("shop sync password");
const QString kUnusable = QStringLiteral("The system's password store cannot be used: %1");

// Runs a job to its end; the job deletes itself after finished().
QCoro::Task<> finish(QKeychain::Job* job) {
  // The callers hold the job in a unique_ptr and read its result after finished(), so it must not
  // delete itself as well.
  job->setAutoDelete(false);
  // With the fallback off, an unavailable system store gives an error instead of the secret being
  // saved unencrypted.
  job->setInsecureFallback(false);
  job->setKey(kEntry);
  job->start();
  co_await qCoro(job, &QKeychain::Job::finished);
}

class SystemCredentialStore : public CredentialStore {
 public:
  QCoro::Task<Read> read() override {
    const std::unique_ptr<QKeychain::ReadPasswordJob> job = std::make_unique<QKeychain::ReadPasswordJob>(kService);
    co_await finish(job.get());
    // A missing entry is not a failure: the result has neither secret nor error, which tells
    // "nothing saved" from "cannot be read".
    if (job->error() == QKeychain::EntryNotFound) co_return Read{};
    if (job->error() != QKeychain::NoError) co_return Read{std::nullopt, kUnusable.arg(job->errorString())};
    co_return Read{job->textData(), std::nullopt};
  }

  QCoro::Task<std::optional<QString>> write(QString secret) override {
    const std::unique_ptr<QKeychain::WritePasswordJob> job = std::make_unique<QKeychain::WritePasswordJob>(kService);
    // The text has to be set before finish(), which starts the job.
    job->setTextData(secret);
    co_await finish(job.get());
    if (job->error() != QKeychain::NoError) co_return kUnusable.arg(job->errorString());
    co_return std::nullopt;
  }

  QCoro::Task<std::optional<QString>> remove() override {
    const std::unique_ptr<QKeychain::DeletePasswordJob> job = std::make_unique<QKeychain::DeletePasswordJob>(kService);
    co_await finish(job.get());
    // Removing an entry that does not exist counts as success, so remove() can be repeated.
    if (job->error() != QKeychain::NoError && job->error() != QKeychain::EntryNotFound) {
      co_return kUnusable.arg(job->errorString());
    }
    co_return std::nullopt;
  }
};

const QString kBroken = QStringLiteral("The system's password store is locked");

}  // namespace

std::unique_ptr<CredentialStore> makeSystemCredentialStore() { return std::make_unique<SystemCredentialStore>(); }

QCoro::Task<CredentialStore::Read> MemoryCredentialStore::read() {
  if (broken) co_return Read{std::nullopt, kBroken};
  co_return Read{secret, std::nullopt};
}

QCoro::Task<std::optional<QString>> MemoryCredentialStore::write(QString value) {
  // The flag is checked before the secret is touched, so a failed write leaves the old one in
  // place.
  if (broken) co_return kBroken;
  secret = std::move(value);
  co_return std::nullopt;
}

QCoro::Task<std::optional<QString>> MemoryCredentialStore::remove() {
  if (broken) co_return kBroken;
  // A later read() then gives neither secret nor error, like a missing entry in the system store.
  secret.reset();
  co_return std::nullopt;
}
