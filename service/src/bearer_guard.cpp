#include "bearer_guard.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <algorithm>
#include <stdexcept>
#include <string>

#include "password_hash.h"
#include "request_error.h"

namespace service {
namespace {

constexpr qint64 kFirstPauseMs = 1000;
constexpr qint64 kLongestPauseMs = 5 * 60 * 1000;
constexpr qint64 kForgetAfterMs = 60 * 60 * 1000;
constexpr qsizetype kMaxTrackedClients = 10000;
constexpr std::size_t kMaxKeyBytes = 1024;

qint64 pauseAfter(int failures) {
  qint64 pause = kFirstPauseMs;
  for (int i = 1; i < failures && pause < kLongestPauseMs; ++i) pause *= 2;
  return std::min(pause, kLongestPauseMs);
}

}  // namespace

BearerGuard::BearerGuard(const Clock& clock) : clock_(clock) {
  if (RAND_bytes(digestKey_.data(), static_cast<int>(digestKey_.size())) != 1)
    throw std::runtime_error("no secure random bytes");
}

void BearerGuard::check(const QString& client, std::string_view key, const std::optional<QString>& storedHash) {
  if (!storedHash) throw RequestError(Status::Forbidden, "Sync is not set up for this shop yet.");
  if (key.empty()) throw RequestError(Status::Unauthorized, "The sync password is missing.");

  const qint64 now = clock_.nowMs();
  const auto found = failures_.constFind(client);
  if (found != failures_.constEnd() && now < found->pausedUntilMs) {
    const qint64 seconds = (found->pausedUntilMs - now + 999) / 1000;
    const std::string wait = seconds == 1 ? "1 second" : std::to_string(seconds) + " seconds";
    throw RequestError(Status::TooManyRequests, "Too many wrong sync passwords. Wait " + wait + " and try again.");
  }

  const bool right = key.size() <= kMaxKeyBytes &&
                     (isAccepted(key) || verifyPassword(key, storedHash->toStdString()));
  if (!right) {
    recordFailure(client);
    throw RequestError(Status::Unauthorized, "Wrong sync password.");
  }
  failures_.remove(client);
  accept(key);
}

void BearerGuard::accept(std::string_view key) { accepted_ = digestOf(key); }

BearerGuard::Digest BearerGuard::digestOf(std::string_view key) const {
  Digest digest{};
  unsigned int length = 0;
  HMAC(EVP_sha256(), digestKey_.data(), static_cast<int>(digestKey_.size()),
       reinterpret_cast<const unsigned char*>(key.data()), key.size(), digest.data(), &length);
  return digest;
}

bool BearerGuard::isAccepted(std::string_view key) const {
  if (!accepted_) return false;
  const Digest digest = digestOf(key);
  return CRYPTO_memcmp(digest.data(), accepted_->data(), digest.size()) == 0;
}

void BearerGuard::recordFailure(const QString& client) {
  if (failures_.size() >= kMaxTrackedClients) forgetOldFailures();
  const qint64 now = clock_.nowMs();
  Failures& failures = failures_[client];
  if (failures.pausedUntilMs + kForgetAfterMs < now) failures.count = 0;
  failures.count += 1;
  failures.pausedUntilMs = now + pauseAfter(failures.count);
}

void BearerGuard::forgetOldFailures() {
  const qint64 now = clock_.nowMs();
  failures_.removeIf([now](const auto& entry) { return entry.value().pausedUntilMs + kForgetAfterMs < now; });
}

}  // namespace service
