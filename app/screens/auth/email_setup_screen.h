#pragma once

#include <QString>
#include <QtQml/qqmlregistration.h>

#include "screens/shell/screen_state.h"

// The e-mail setup screen ("Your email"): the logged-in user adds an address
// after proving with a mailed code that they can open it. Nothing is saved
// before the code was checked.
class EmailSetupScreenState : public ScreenState {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QString email READ email WRITE setEmail NOTIFY changed)
  Q_PROPERTY(QString code READ code WRITE setCode NOTIFY changed)
  // The address the code went to; empty before a code was sent.
  Q_PROPERTY(QString sentTo READ sentTo NOTIFY changed)

 public:
  explicit EmailSetupScreenState(QObject* parent = nullptr);

  QString email() const { return email_; }
  void setEmail(const QString& text);
  QString code() const { return code_; }
  void setCode(const QString& text);
  QString sentTo() const { return sentTo_; }

  // "Send code": a code to the typed address, trimmed and lower-cased.
  Q_INVOKABLE void send();
  // "Confirm": checks the code; when right, saves the address and closes.
  Q_INVOKABLE void verify();
  // "Change email or send again": back to the address, which stays as typed.
  Q_INVOKABLE void changeEmail();
  // "Later": closes without a change.
  Q_INVOKABLE void later();

 private:
  void save();

  QString email_;
  QString code_;
  QString sentTo_;
};
