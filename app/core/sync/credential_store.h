#pragma once

#include <QString>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

// Where the shop's sync password is kept: the operating system's credential
// store in the program, a map in memory in unit tests. Every call gives its
// failure as a text for the person at the counter, never throws.
class CredentialStore {
 public:
  struct Read {
    std::optional<QString> secret;  // none: no entry
    std::optional<QString> error;   // the store could not be used
  };

  virtual ~CredentialStore() = default;
  virtual QCoro::Task<Read> read() = 0;
  // None when it was stored.
  virtual QCoro::Task<std::optional<QString>> write(QString secret) = 0;
  // None when it is gone (also when there was none).
  virtual QCoro::Task<std::optional<QString>> remove() = 0;
};

// The system's store (libsecret on Linux, the Keychain on macOS) through
// qtkeychain, under one entry of this program. No plain-text fallback.
std::unique_ptr<CredentialStore> makeSystemCredentialStore();

// An entry in memory; `broken` makes every call fail as a locked store would.
class MemoryCredentialStore : public CredentialStore {
 public:
  QCoro::Task<Read> read() override;
  QCoro::Task<std::optional<QString>> write(QString secret) override;
  QCoro::Task<std::optional<QString>> remove() override;

  std::optional<QString> secret;
  bool broken = false;
};
