/*
 * A key goes through the cheap tests first, then a comparison with the remembered digest, and only
 * a key that is neither refused nor recognised costs a slow hash on a worker. Each checked key
 * ends in settle, which either clears the client's failures and remembers the key, or lengthens
 * the pause. The maps and the digest have no lock, so the jobs given to the workers hold copies of
 * their strings and leave these members to the callbacks.
 */
#include "bearer_guard.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <algorithm>
#include <stdexcept>
#include <string>

#include "password_hash.h"

namespace service {
namespace {

constexpr qint64 kFirstPauseMs = 1000;
constexpr qint64 kLongestPauseMs = 5 * 60 * 1000;
// Counted from the end of a pause, not from the wrong key that caused it.
constexpr qint64 kForgetAfterMs = 60 * 60 * 1000;
constexpr qsizetype kMaxTrackedClients = 10000;
constexpr std::size_t kMaxKeyBytes = 1024;
// Two workers leave the other cores to the requests; sixteen waiting keys are
// about a second of hashing.
constexpr int kHashThreads = 2;
constexpr int kMaxWaitingHashes = 16;

// One failure gives 1000 ms, two give 2000, nine give 256000; ten would give 512000 and are cut to
// 300000. The loop stops once the limit is reached, so a large count cannot overflow.
qint64 pauseAfter(int failures) {
  qint64 pause = kFirstPauseMs;
  for (int i = 1; i < failures && pause < kLongestPauseMs; ++i) pause *= 2;
  return std::min(pause, kLongestPauseMs);
}

}  // namespace

RequestError BearerGuard::busy() {
  return RequestError(Status::ServiceUnavailable, "The service is busy checking sync passwords. Try again in a moment.");
}

BearerGuard::BearerGuard(const Clock& clock) : clock_(clock), queue_(kHashThreads, kMaxWaitingHashes) {
  // The digest key is new for each guard, so digests mean nothing after a restart and the first
  // right key is hashed again.
  if (RAND_bytes(digestKey_.data(), static_cast<int>(digestKey_.size())) != 1)
    throw std::runtime_error("no secure random bytes");
}

std::optional<RequestError> BearerGuard::quickVerdict(const QString& client, std::string_view key,
                                                      const std::optional<QString>& storedHash) {
  if (!storedHash) return RequestError(Status::Forbidden, "Sync is not set up for this shop yet.");
  // A missing key is refused without being counted as a failure.
  if (key.empty()) return RequestError(Status::Unauthorized, "The sync password is missing.");
  const qint64 now = clock_.nowMs();
  const auto found = failures_.constFind(client);
  if (found != failures_.constEnd() && now < found->pausedUntilMs) {
    // Rounds up, so the client is never told to come back too early: 1 ms left reads as 1 second,
    // 1001 ms as 2 seconds.
    const qint64 seconds = (found->pausedUntilMs - now + 999) / 1000;
    const std::string wait = seconds == 1 ? "1 second" : std::to_string(seconds) + " seconds";
    return RequestError(Status::TooManyRequests, "Too many wrong sync passwords. Wait " + wait + " and try again.");
  }
  // Too long to be hashed at all, yet it counts as a wrong key and starts a pause.
  if (key.size() > kMaxKeyBytes) return recordFailure(client);
  return std::nullopt;
}

void BearerGuard::check(const QString& client, const std::string& key, const std::optional<QString>& storedHash,
                        Verdict done) {
  // This comes before the digest test, so during a pause even the right key is refused.
  if (std::optional<RequestError> refusal = quickVerdict(client, key, storedHash)) return done(std::move(refusal));
  if (isAccepted(key)) return done(settle(client, key, true));

  // One key per address is worked out at a time; the same key sent again
  // meanwhile (several devices behind one router) waits for that verdict.
  const Digest digest = digestOf(key);
  const auto pending = checking_.find(client);
  if (pending != checking_.end()) {
    // Compares in constant time. A different key is turned away unjudged, so it adds no failure.
    if (CRYPTO_memcmp(pending->digest.data(), digest.data(), digest.size()) != 0)
      return done(RequestError(Status::TooManyRequests, "A sync password from here is being checked. Try again in a moment."));
    pending->waiters.push_back(std::move(done));
    return;
  }
  // The entry must be in place before the job is submitted, because the callback takes it out
  // again.
  checking_.insert(client, Pending{digest, {std::move(done)}});
  // The job owns its strings, as the caller's references may be gone when it runs. An exception
  // counts as a wrong key.
  const auto verify = [key, stored = storedHash->toStdString()]() noexcept {
    try {
      return verifyPassword(key, stored);
    } catch (...) {
      return false;
    }
  };
  const bool queued = queue_.submit(verify,
                                    [this, client, key](bool right) {
                                      // Taking the entry out first lets a waiter start a new check
                                      // for this client. However many wait, settle runs once, so a
                                      // shared wrong key is one failure.
                                      const std::vector<Verdict> waiters = checking_.take(client).waiters;
                                      const std::optional<RequestError> verdict = settle(client, key, right);
                                      for (const Verdict& waiter : waiters) waiter(verdict);
                                    });
  // The entry was inserted just above, so it has exactly one waiter; removing it keeps the client
  // from being blocked by a check that never runs.
  if (!queued) checking_.take(client).waiters.front()(busy());
}

void BearerGuard::hashNewPassword(const std::string& password, std::function<void(std::optional<std::string>)> done) {
  const auto hash = [password]() noexcept -> std::optional<std::string> {
    try {
      return hashPassword(password);
    } catch (...) {
      return std::nullopt;
    }
  };
  const bool queued = queue_.submit(hash, [done](std::optional<std::string> stored) { done(std::move(stored)); });
  if (!queued) done(std::nullopt);
}

std::optional<RequestError> BearerGuard::settle(const QString& client, const std::string& key, bool right) {
  if (!right) return recordFailure(client);
  failures_.remove(client);
  accept(key);
  return std::nullopt;
}

// Holds one digest, so a newly accepted key replaces the earlier one.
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

RequestError BearerGuard::recordFailure(const QString& client) {
  // Done before the reference below is taken, since removing entries can move the others.
  if (failures_.size() >= kMaxTrackedClients) forgetOldFailures();
  const qint64 now = clock_.nowMs();
  Failures& failures = failures_[client];
  // Failures add up across pauses until an hour has passed since the last one ended; a third wrong
  // key within that time pauses for 4 s.
  if (failures.pausedUntilMs + kForgetAfterMs < now) failures.count = 0;
  failures.count += 1;
  failures.pausedUntilMs = now + pauseAfter(failures.count);
  return RequestError(Status::Unauthorized, "Wrong sync password.");
}

void BearerGuard::forgetOldFailures() {
  const qint64 now = clock_.nowMs();
  failures_.removeIf([now](const auto& entry) { return entry.value().pausedUntilMs + kForgetAfterMs < now; });
}

}  // namespace service
