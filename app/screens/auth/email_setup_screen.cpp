/*
 * Adds an e-mail address in two steps: send mails a code to the typed address, then verify checks
 * the code and goes on to save. Checking and saving both use sentTo_, the address the code went
 * to, so editing the field in between can't get an unproven address saved.
 */
#include "screens/auth/email_setup_screen.h"

#include <optional>

#include "core/auth/auth.h"
#include "core/auth/otp.h"

EmailSetupScreenState::EmailSetupScreenState(QObject* parent)
    : ScreenState(parent), email_(QString::fromStdString(Auth::myEmail())) {}

void EmailSetupScreenState::setEmail(const QString& text) {
  if (email_ == text) return;
  email_ = text;
  notify();
}

void EmailSetupScreenState::setCode(const QString& text) {
  if (code_ == text) return;
  code_ = text;
  notify();
}

void EmailSetupScreenState::send() {
  if (busy()) return;
  const QString email = email_.trimmed().toLower();
  if (!Otp::looksLikeEmail(email)) {
    setError(QStringLiteral("Enter a correct email address"));
    return;
  }
  runAction([email] { return Otp::send(email); },
            [this, email](std::optional<QString> message) {
              if (message) {
                setError(*message);
                return;
              }
              // Set only after a successful send; a refusal leaves the earlier value in place.
              sentTo_ = email;
              notify();
            });
}

void EmailSetupScreenState::verify() {
  // Address and code are copied here, so typing during the check doesn't alter what is checked.
  runAction([email = sentTo_, code = code_] { return Otp::check(email, code); },
            [this](std::optional<QString> message) {
              if (message) {
                setError(*message);
                return;
              }
              save();
            });
}

void EmailSetupScreenState::save() {
  // Stays busy through the write; a database error shows as the message.
  runAction([email = sentTo_] { return Auth::setMyEmail(email.toStdString()); },
            [this] {
              toast(QStringLiteral("Email added: ") + sentTo_);
              close();
            });
}

void EmailSetupScreenState::changeEmail() {
  if (busy()) return;
  // The old code goes with the address it was mailed to.
  sentTo_.clear();
  code_.clear();
  setError({});
  notify();
}

void EmailSetupScreenState::later() {
  if (busy()) return;
  close();
}
