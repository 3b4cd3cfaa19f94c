#pragma once

#include <QString>
#include <QtQml/qqmlregistration.h>

#include "screens/shell/screen_state.h"

// The password reset screen ("Forgot password"): a code goes to the address
// saved for the user ID, and with it a new password is set. The address is
// only ever shown masked.
class ForgotPasswordScreenState : public ScreenState {
  Q_OBJECT
  QML_ELEMENT
  // The user ID handed over by the login screen; sets the field, trimmed.
  Q_PROPERTY(QString startUserId READ userId WRITE setStartUserId NOTIFY changed)
  Q_PROPERTY(QString userId READ userId WRITE setUserId NOTIFY changed)
  Q_PROPERTY(QString code READ code WRITE setCode NOTIFY changed)
  Q_PROPERTY(QString newPassword READ newPassword WRITE setNewPassword NOTIFY changed)
  Q_PROPERTY(QString repeat READ repeat WRITE setRepeat NOTIFY changed)
  Q_PROPERTY(bool codeSent READ codeSent NOTIFY changed)
  // Otp::mask of the address the code went to.
  Q_PROPERTY(QString maskedAddress READ maskedAddress NOTIFY changed)

 public:
  using ScreenState::ScreenState;

  QString userId() const { return userId_; }
  void setStartUserId(const QString& text) { setUserId(text.trimmed()); }
  void setUserId(const QString& text);
  QString code() const { return code_; }
  void setCode(const QString& text);
  QString newPassword() const { return newPassword_; }
  void setNewPassword(const QString& text);
  QString repeat() const { return repeat_; }
  void setRepeat(const QString& text);
  bool codeSent() const { return !sentTo_.isEmpty(); }
  QString maskedAddress() const;

  // "Send code": a code to the address saved for the user ID.
  Q_INVOKABLE void send();
  // "Set new password": checks the code, then sets the password of the user
  // ID the code went for, and closes.
  Q_INVOKABLE void reset();
  // "Send the code again": back to the user ID, which stays as typed.
  Q_INVOKABLE void sendAgain();
  // The title bar's back arrow: closes, unless a request runs.
  Q_INVOKABLE void back();

 private:
  QString userId_;
  QString code_;
  QString newPassword_;
  QString repeat_;
  QString sentTo_;
  QString sentForUserId_;
};
