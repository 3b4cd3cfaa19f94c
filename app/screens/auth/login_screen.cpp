#include "screens/auth/login_screen.h"

#include <optional>

#include "core/auth/session.h"
#include "screens/backup/folder_prompts.h"

void LoginScreenState::setFirst(bool first) {
  if (first_ == first) return;
  first_ = first;
  notify();
}

void LoginScreenState::setUserId(const QString& text) {
  if (userId_ == text) return;
  userId_ = text;
  notify();
}

void LoginScreenState::setPassword(const QString& text) {
  if (password_ == text) return;
  password_ = text;
  notify();
}

QString LoginScreenState::shopName() const { return Session::shopName(); }

QString LoginScreenState::logo() const { return Session::logoBase64(); }

void LoginScreenState::login() {
  // A second Enter after a login succeeded (the screen is still there during
  // the page change) must not start another; one while a login runs is
  // refused by runAction.
  if (done_) return;
  runAction([userId = userId_, password = password_] { return Session::login(userId, password); },
            [this](std::optional<QString> refusal) {
              if (refusal) {
                setError(*refusal);
                return;
              }
              done_ = true;
              setPassword({});
              replace(QStringLiteral("screens/home/HomeScreen.qml"), {{QStringLiteral("title"), shopName()}});
            });
}

void LoginScreenState::offerFolderCopy() {
  if (first_) runDetached(phoneFolderFirstOpen(this), "folder copy offer");
}
