#pragma once

#include <QHash>
#include <QString>
#include <array>
#include <optional>
#include <string_view>

#include "clock.h"

namespace service {

// Checks the bearer of the sync requests against the stored hash of the shop's
// sync password. A correct key is derived slowly once and then recognised by a
// keyed digest held in memory only. After a wrong key, the client address has
// to pause (1 s, doubling with each further wrong key, at most 5 minutes)
// before its next key is looked at at all, so guessing stays slow.
class BearerGuard {
 public:
  explicit BearerGuard(const Clock& clock);

  // Returns when key is the shop's password. Fails with RequestError: 403 when
  // sync is not set up, 401 when the key is missing or wrong, 429 during a pause.
  void check(const QString& client, std::string_view key, const std::optional<QString>& storedHash);

  // Remembers key as the accepted password (right after setup stored its hash).
  void accept(std::string_view key);

 private:
  using Digest = std::array<unsigned char, 32>;
  struct Failures {
    int count = 0;
    qint64 pausedUntilMs = 0;
  };

  Digest digestOf(std::string_view key) const;
  bool isAccepted(std::string_view key) const;
  void recordFailure(const QString& client);
  void forgetOldFailures();

  const Clock& clock_;
  std::array<unsigned char, 32> digestKey_{};
  std::optional<Digest> accepted_;
  QHash<QString, Failures> failures_;
};

}  // namespace service
