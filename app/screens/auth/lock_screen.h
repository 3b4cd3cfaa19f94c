#pragma once

#include <QString>
#include <QtQml/qqmlregistration.h>

#include "screens/shell/screen_state.h"

// The state of the lock screen, which covers the current screen after the
// automatic lock and opens again only with the current user's password.
class LockScreenState : public ScreenState {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QString password READ password WRITE setPassword NOTIFY changed)
  // "Logged in as " + the current user's name.
  Q_PROPERTY(QString loggedInAs READ loggedInAs CONSTANT)

 public:
  explicit LockScreenState(QObject* parent = nullptr);
  ~LockScreenState() override;
  LockScreenState(const LockScreenState&) = delete;
  LockScreenState& operator=(const LockScreenState&) = delete;

  // True from the moment a lock screen opens until it is closed or removed.
  static bool showing() { return openCount > 0; }

  QString password() const { return password_; }
  void setPassword(const QString& text);
  QString loggedInAs() const;

  // The "Open" button and Enter in the password field: the right password
  // closes the lock screen, and the screen under it shows again, unchanged.
  // Does nothing while a check runs or once the screen has closed.
  Q_INVOKABLE void open();
  // "Log out and use another user": nobody is logged in any more, and a login
  // screen becomes the only screen.
  Q_INVOKABLE void logOut();

 private:
  // Ends this screen's part in showing(); once.
  void finish();

  static inline int openCount = 0;
  bool open_ = true;
  QString password_;
};
