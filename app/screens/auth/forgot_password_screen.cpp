/*
 * Resets a password in two steps: send finds the address saved for a user ID and mails a code
 * there, and reset checks that code before it stores the new password. sentTo_ and sentForUserId_
 * are set together once a code has gone out. Reset works from this pair and not from the ID field,
 * so a code mailed for one user can't change the password of another ID typed later.
 */
#include "screens/auth/forgot_password_screen.h"

#include <optional>
#include <utility>

#include "core/auth/auth.h"
#include "core/auth/otp.h"

namespace {

// The address the code went to, or the message why none went.
struct Sent {
  // No message means the code was sent, and only then does the screen read the address.
  std::optional<QString> message;
  QString email;
};

// The parameters are taken by value because the coroutine can outlive the caller's strings across
// its waits.
QCoro::Task<Sent> sendFor(QString userId) {
  if (userId.isEmpty()) co_return Sent{QStringLiteral("Enter your user ID"), {}};
  std::string id = userId.toStdString();
  const std::optional<std::string> email = co_await Auth::emailFor(std::move(id));
  if (!email) {
    co_return Sent{QStringLiteral("No email is saved for this user on this device. Ask the owner or an admin "
                                  "to set a new password for you (menu > Users)."),
                   {}};
  }
  const QString address = QString::fromStdString(*email);
  // Awaited on its own line: GCC 12 miscompiles a co_await inside a braced initialiser.
  std::optional<QString> message = co_await Otp::send(address);
  co_return Sent{std::move(message), address};
}

// The order matters: the password is touched only after the code was accepted. A refusal from
// either step comes back as the message, and none means that both succeeded.
QCoro::Task<std::optional<QString>> checkAndReset(QString email, QString code, QString userId, QString password) {
  std::optional<QString> refused = co_await Otp::check(email, code);
  if (refused) co_return refused;
  std::string id = userId.toStdString();
  std::string newPassword = password.toStdString();
  const std::optional<std::string> message = co_await Auth::resetPassword(std::move(id), std::move(newPassword));
  if (message) co_return QString::fromStdString(*message);
  co_return std::nullopt;
}

}  // namespace

void ForgotPasswordScreenState::setUserId(const QString& text) {
  if (userId_ == text) return;
  userId_ = text;
  notify();
}

void ForgotPasswordScreenState::setCode(const QString& text) {
  if (code_ == text) return;
  code_ = text;
  notify();
}

void ForgotPasswordScreenState::setNewPassword(const QString& text) {
  if (newPassword_ == text) return;
  newPassword_ = text;
  notify();
}

void ForgotPasswordScreenState::setRepeat(const QString& text) {
  if (repeat_ == text) return;
  repeat_ = text;
  notify();
}

QString ForgotPasswordScreenState::maskedAddress() const { return Otp::mask(sentTo_); }

void ForgotPasswordScreenState::send() {
  // The trimmed ID is what gets looked up and later remembered, while the field keeps its text.
  const QString userId = userId_.trimmed();
  runAction([userId] { return sendFor(userId); },
            [this, userId](Sent sent) {
              if (sent.message) {
                setError(*sent.message);
                return;
              }
              // A non-empty address also turns codeSent true.
              sentTo_ = sent.email;
              sentForUserId_ = userId;
              notify();
            });
}

void ForgotPasswordScreenState::reset() {
  if (busy()) return;
  // The password as typed: blanks at its ends are part of it.
  if (newPassword_.size() < 6) {
    setError(QStringLiteral("New password must have at least 6 characters"));
    return;
  }
  if (newPassword_ != repeat_) {
    setError(QStringLiteral("The two passwords are not the same"));
    return;
  }
  runAction([email = sentTo_, code = code_, userId = sentForUserId_, password = newPassword_] {
              return checkAndReset(email, code, userId, password);
            },
            [this](std::optional<QString> message) {
              if (message) {
                setError(*message);
                return;
              }
              toast(QStringLiteral("Password changed. Log in with the new password."));
              close();
            });
}

void ForgotPasswordScreenState::sendAgain() {
  if (busy()) return;
  // Emptying the address makes codeSent false again; the ID and the code that belonged to it go
  // too, while the typed passwords stay.
  sentTo_.clear();
  sentForUserId_.clear();
  code_.clear();
  setError({});
  notify();
}

void ForgotPasswordScreenState::back() {
  if (busy()) return;
  close();
}
