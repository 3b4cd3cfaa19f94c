#pragma once

#include <QHash>
#include <QString>
#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "clock.h"
#include "request_error.h"
#include "slow_work_queue.h"

namespace service {

// Checks the bearer of the sync requests against the stored hash of the shop's
// sync password. The slow hash runs on worker threads through a bounded queue,
// so wrong keys never hold the event loop; a key found right is then
// recognised by a keyed digest held in memory only. After a wrong key, the
// client address has to pause (1 s, doubling with each further wrong key, at
// most 5 minutes) before its next key is looked at at all, and one address has
// at most one key in the queue, so guessing stays slow.
class BearerGuard {
 public:
  // The verdict: nothing when the key is the shop's password, else the refusal.
  using Verdict = std::function<void(std::optional<RequestError>)>;

  explicit BearerGuard(const Clock& clock);

  // Calls done, at once or later on the event loop, with nothing when key is
  // the shop's password, else with a RequestError: 403 when sync is not set
  // up, 401 when the key is missing or wrong, 429 during a pause or while
  // another key of this client is being checked, 503 when the queue is full.
  void check(const QString& client, const std::string& key, const std::optional<QString>& storedHash, Verdict done);

  // Works out the stored form of a new password off the event loop, then calls
  // done with it; done gets nothing when the queue is full or hashing failed.
  void hashNewPassword(const std::string& password, std::function<void(std::optional<std::string>)> done);

  // The refusal (503) when the queue of slow hashes is full.
  static RequestError busy();

  // Remembers key as the accepted password (right after setup stored its hash).
  void accept(std::string_view key);

 private:
  using Digest = std::array<unsigned char, 32>;
  struct Failures {
    int count = 0;
    qint64 pausedUntilMs = 0;
  };

  std::optional<RequestError> quickVerdict(const QString& client, std::string_view key,
                                           const std::optional<QString>& storedHash);
  std::optional<RequestError> settle(const QString& client, const std::string& key, bool right);
  Digest digestOf(std::string_view key) const;
  bool isAccepted(std::string_view key) const;
  RequestError recordFailure(const QString& client);
  void forgetOldFailures();

  const Clock& clock_;
  std::array<unsigned char, 32> digestKey_{};
  std::optional<Digest> accepted_;
  QHash<QString, Failures> failures_;
  struct Pending {
    Digest digest{};
    std::vector<Verdict> waiters;
  };
  QHash<QString, Pending> checking_;  // client -> the key being worked out for it
  SlowWorkQueue queue_;
};

}  // namespace service
