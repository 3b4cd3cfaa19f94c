/*
 * Checks the password to unlock, or logs out, and keeps the shared count behind showing() right. A
 * screen adds one when constructed and takes it off through finish, whichever way it ends.
 */
#include "screens/auth/lock_screen.h"

#include <optional>

#include "core/auth/session.h"
#include "core/shell/ui.h"

LockScreenState::LockScreenState(QObject* parent) : ScreenState(parent) { ++openCount; }

LockScreenState::~LockScreenState() { finish(); }

// open_ makes repeated calls harmless: the destructor calls this again after an unlock or a
// logout, and the count must drop only once.
void LockScreenState::finish() {
  if (!open_) return;
  open_ = false;
  --openCount;
}

void LockScreenState::setPassword(const QString& text) {
  if (password_ == text) return;
  password_ = text;
  notify();
}

QString LockScreenState::loggedInAs() const { return QStringLiteral("Logged in as ") + Session::userName(); }

void LockScreenState::open() {
  if (!open_) return;
  runAction([password = password_] { return Session::unlock(password); },
            [this](std::optional<QString> refusal) {
              if (!open_) return;  // logged out meanwhile
              if (refusal) {
                setError(*refusal);
                return;
              }
              finish();
              close();
            });
}

void LockScreenState::logOut() {
  if (!open_) return;
  Session::logOut();
  finish();
  logOutToLogin();
}
