#pragma once

#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include "screens/shell/screen_state.h"

// The state of the login screen: the first screen of every run and the one
// that logging out leads to. It only collects the user ID and the password
// and asks the users module; a login replaces it with the home screen.
//
// This is the example screen: a new screen copies this file pair and
// LoginScreen.qml.
class LoginScreenState : public ScreenState {
  Q_OBJECT
  QML_ELEMENT
  // Set for the login screen that the program starts with.
  Q_PROPERTY(bool first READ first WRITE setFirst NOTIFY changed)
  Q_PROPERTY(QString userId READ userId WRITE setUserId NOTIFY changed)
  Q_PROPERTY(QString password READ password WRITE setPassword NOTIFY changed)
  Q_PROPERTY(QString shopName READ shopName CONSTANT)
  Q_PROPERTY(QString logo READ logo CONSTANT)
  // Not connected to the shop's sync: the "New device?" block shows.
  Q_PROPERTY(bool newDevice READ newDevice NOTIFY changed)

 public:
  using ScreenState::ScreenState;

  bool first() const { return first_; }
  void setFirst(bool first);
  QString userId() const { return userId_; }
  void setUserId(const QString& text);
  QString password() const { return password_; }
  void setPassword(const QString& text);
  QString shopName() const;
  QString logo() const;
  bool newDevice() const;

  // The "Login" button and Enter in the password field: logs in with the
  // texts as typed. Does nothing while a login runs or once one succeeded.
  Q_INVOKABLE void login();
  // "Forgot password?": the reset screen with the user ID typed so far.
  Q_INVOKABLE void forgotPassword();
  // After the first frame of the first login screen: the folder copy is
  // offered once.
  Q_INVOKABLE void offerFolderCopy();
  // "Connect to the shop (sync)": the sync screen; drawn again when it closes.
  Q_INVOKABLE void openSync();

 private:
  bool first_ = false;
  QString userId_;
  QString password_;
  // After a login: the e-mail setup first when the user has no address, then home.
  static QCoro::Task<> enter(QPointer<LoginScreenState> self);
  static QCoro::Task<> openReset(QPointer<LoginScreenState> self, QString userId);
  static QCoro::Task<> openSyncScreen(QPointer<LoginScreenState> self);

  bool done_ = false;
};
