#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

// The state of the login screen: the first screen of every run and the one
// that logging out leads to. It only collects the user ID and the password
// and asks the users module; what follows a login is the screen's signal.
class LoginScreen : public QObject {
  Q_OBJECT
  QML_NAMED_ELEMENT(LoginScreenState)
  // Set for the login screen that the program starts with.
  Q_PROPERTY(bool first READ first WRITE setFirst NOTIFY firstChanged)
  Q_PROPERTY(QString userId READ userId WRITE setUserId NOTIFY userIdChanged)
  Q_PROPERTY(QString password READ password WRITE setPassword NOTIFY passwordChanged)
  Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
  // The last refusal of a login, or the empty text.
  Q_PROPERTY(QString error READ error NOTIFY errorChanged)
  Q_PROPERTY(QString shopName READ shopName CONSTANT)
  Q_PROPERTY(QString logo READ logo CONSTANT)

 public:
  using QObject::QObject;

  bool first() const { return first_; }
  void setFirst(bool first);
  QString userId() const { return userId_; }
  void setUserId(const QString& text);
  QString password() const { return password_; }
  void setPassword(const QString& text);
  bool busy() const { return busy_; }
  QString error() const { return error_; }
  QString shopName() const;
  QString logo() const;

  // The "Login" button and Enter in the password field: logs in with the
  // texts as typed. Does nothing while a login runs or once one succeeded.
  Q_INVOKABLE void login();

 signals:
  void firstChanged();
  void userIdChanged();
  void passwordChanged();
  void busyChanged();
  void errorChanged();
  // Someone logged in: the home screen takes this screen's place.
  void entered();

 private:
  QCoro::Task<> attempt(QString userId, QString password);
  void setBusy(bool busy);
  void setError(const QString& message);

  bool first_ = false;
  QString userId_;
  QString password_;
  bool busy_ = false;
  bool done_ = false;
  QString error_;
};

// The state of the lock screen, which covers the current screen after the
// automatic lock and opens again only with the current user's password.
class LockScreen : public QObject {
  Q_OBJECT
  QML_NAMED_ELEMENT(LockScreenState)
  Q_PROPERTY(QString password READ password WRITE setPassword NOTIFY passwordChanged)
  Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
  Q_PROPERTY(QString error READ error NOTIFY errorChanged)
  // "Logged in as " + the current user's name.
  Q_PROPERTY(QString loggedInAs READ loggedInAs CONSTANT)

 public:
  explicit LockScreen(QObject* parent = nullptr);
  ~LockScreen() override;
  LockScreen(const LockScreen&) = delete;
  LockScreen& operator=(const LockScreen&) = delete;

  // True from the moment a lock screen opens until it is closed or removed.
  static bool showing() { return openCount > 0; }

  QString password() const { return password_; }
  void setPassword(const QString& text);
  bool busy() const { return busy_; }
  QString error() const { return error_; }
  QString loggedInAs() const;

  // The "Open" button and Enter in the password field. Does nothing while a
  // check runs or once the screen has closed.
  Q_INVOKABLE void open();
  // "Log out and use another user": nobody is logged in any more, and a login
  // screen becomes the only screen.
  Q_INVOKABLE void logOut();

 signals:
  void passwordChanged();
  void busyChanged();
  void errorChanged();
  // The right password: the screen under this one shows again, unchanged.
  void closed();
  void loggedOut();

 private:
  QCoro::Task<> attempt(QString password);
  void setBusy(bool busy);
  // Ends this screen's part in showing(); once.
  void finish();

  static inline int openCount = 0;
  bool open_ = true;
  QString password_;
  bool busy_ = false;
  QString error_;
};
