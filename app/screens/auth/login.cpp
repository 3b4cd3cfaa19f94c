#include "screens/auth/login.h"

#include <QPointer>
#include <exception>

#include "core/auth/session.h"

namespace {

// A failure of the database instead of a message: said in the same place, so
// the screen never stays busy.
QString failureText(const std::exception& error) { return QString::fromUtf8(error.what()); }

}  // namespace

// ---- LoginScreen ----------------------------------------------------------------

void LoginScreen::setFirst(bool first) {
  if (first_ == first) return;
  first_ = first;
  emit firstChanged();
}

void LoginScreen::setUserId(const QString& text) {
  if (userId_ == text) return;
  userId_ = text;
  emit userIdChanged();
}

void LoginScreen::setPassword(const QString& text) {
  if (password_ == text) return;
  password_ = text;
  emit passwordChanged();
}

QString LoginScreen::shopName() const { return Session::shopName(); }

QString LoginScreen::logo() const { return Session::logoBase64(); }

void LoginScreen::login() {
  // A second Enter while a login runs, or after one succeeded (the screen is
  // still there during the page change), must not start another.
  if (busy_ || done_) return;
  attempt(userId_, password_);
}

QCoro::Task<> LoginScreen::attempt(QString userId, QString password) {
  QPointer<LoginScreen> self(this);
  setBusy(true);
  setError({});
  std::optional<QString> message;
  try {
    message = co_await Session::login(userId, password);
  } catch (const std::exception& error) {
    message = failureText(error);
  }
  if (!self) co_return;  // the screen was closed meanwhile
  setBusy(false);
  if (message) {
    setError(*message);
    co_return;
  }
  done_ = true;
  setPassword({});
  emit entered();
}

void LoginScreen::setBusy(bool busy) {
  if (busy_ == busy) return;
  busy_ = busy;
  emit busyChanged();
}

void LoginScreen::setError(const QString& message) {
  if (error_ == message) return;
  error_ = message;
  emit errorChanged();
}

// ---- LockScreen ---------------------------------------------------------------------

LockScreen::LockScreen(QObject* parent) : QObject(parent) { ++openCount; }

LockScreen::~LockScreen() { finish(); }

void LockScreen::finish() {
  if (!open_) return;
  open_ = false;
  --openCount;
}

void LockScreen::setPassword(const QString& text) {
  if (password_ == text) return;
  password_ = text;
  emit passwordChanged();
}

QString LockScreen::loggedInAs() const { return QStringLiteral("Logged in as ") + Session::userName(); }

void LockScreen::open() {
  if (busy_ || !open_) return;
  attempt(password_);
}

QCoro::Task<> LockScreen::attempt(QString password) {
  QPointer<LockScreen> self(this);
  setBusy(true);
  std::optional<QString> message;
  try {
    message = co_await Session::unlock(password);
  } catch (const std::exception& error) {
    message = failureText(error);
  }
  if (!self || !open_) co_return;  // closed or logged out meanwhile
  if (!message) {
    finish();
    emit closed();
    co_return;
  }
  setBusy(false);
  error_ = *message;
  emit errorChanged();
}

void LockScreen::logOut() {
  if (!open_) return;
  Session::logOut();
  finish();
  emit loggedOut();
}

void LockScreen::setBusy(bool busy) {
  if (busy_ == busy) return;
  busy_ = busy;
  emit busyChanged();
}
