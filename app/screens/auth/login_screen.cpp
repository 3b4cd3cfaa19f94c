#include "screens/auth/login_screen.h"

#include <chrono>
#include <optional>
#include <qcoro/qcorotimer.h>

#include "core/auth/auth.h"
#include "core/auth/session.h"
#include "core/data/db.h"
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

bool LoginScreenState::newDevice() const { return Db::device() == 0; }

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
              runDetached(enter(this), "entering after login");
            });
}

// Built outside the coroutines below: GCC 12 cannot take QStringLiteral in a coroutine.
namespace {

QString emailSetupPage() { return QStringLiteral("screens/auth/EmailSetupScreen.qml"); }
QString resetPage() { return QStringLiteral("screens/auth/ForgotPasswordScreen.qml"); }
QVariantMap homeProperties(const QString& shopName) { return {{QStringLiteral("title"), shopName}}; }
QVariantMap resetProperties(const QString& userId) { return {{QStringLiteral("userId"), userId}}; }
QString homePage() { return QStringLiteral("screens/home/HomeScreen.qml"); }
QString syncPage() { return QStringLiteral("screens/sync/SyncScreen.qml"); }

}  // namespace

QCoro::Task<> LoginScreenState::enter(QPointer<LoginScreenState> self) {
  if (Auth::myEmail().empty()) {
    co_await self->push(emailSetupPage());
    // The push ends while the navigator is still taking the page off; the
    // replace waits for the next turn of the event loop.
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    if (!self) co_return;
  }
  self->replace(homePage(), homeProperties(self->shopName()));
}

QCoro::Task<> LoginScreenState::openReset(QPointer<LoginScreenState> self, QString userId) {
  QVariantMap properties = resetProperties(userId);
  co_await self->push(resetPage(), std::move(properties));
}

void LoginScreenState::forgotPassword() {
  if (busy() || done_) return;
  runDetached(openReset(this, userId_), "password reset");
}

void LoginScreenState::offerFolderCopy() {
  if (first_) runDetached(phoneFolderFirstOpen(this), "folder copy offer");
}

QCoro::Task<> LoginScreenState::openSyncScreen(QPointer<LoginScreenState> self) {
  QCoro::Task<QVariant> shown = self->push(syncPage());
  co_await std::move(shown);
  if (self) self->notify();
}

void LoginScreenState::openSync() {
  if (busy() || done_) return;
  runDetached(openSyncScreen(this), "sync screen");
}
