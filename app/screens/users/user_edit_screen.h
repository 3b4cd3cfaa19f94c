#pragma once

#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include "korvan/value.h"
#include "screens/shell/screen_state.h"

// The user editor ("New user" / "Edit user"): name, user ID, password, role,
// whether the user may log in, and the permissions. The rules on who may
// change whom are Auth's; this screen applies them. The switches change the
// working copy at once, the text fields are taken into it when saving.
class UserEditScreenState : public ScreenState {
  Q_OBJECT
  QML_ELEMENT
  // The users record to edit by its key; -1 (the default) for a new user.
  Q_PROPERTY(int userId READ userId WRITE setUserId NOTIFY changed)
  Q_PROPERTY(bool isNew READ isNew NOTIFY changed)
  Q_PROPERTY(QString name READ name WRITE setName NOTIFY changed)
  Q_PROPERTY(QString username READ username WRITE setUsername NOTIFY changed)
  Q_PROPERTY(QString password READ password WRITE setPassword NOTIFY changed)
  Q_PROPERTY(QString role READ role NOTIFY changed)
  Q_PROPERTY(bool active READ active NOTIFY changed)
  Q_PROPERTY(bool canDelete READ canDelete NOTIFY changed)
  Q_PROPERTY(bool roleChangeable READ roleChangeable NOTIFY changed)
  Q_PROPERTY(bool activeShown READ activeShown NOTIFY changed)
  Q_PROPERTY(bool permsEnabled READ permsEnabled NOTIFY changed)
  // Each: {"key", "label", "checked"}, in Auth::permissions' order.
  Q_PROPERTY(QVariantList perms READ perms NOTIFY changed)

 public:
  explicit UserEditScreenState(QObject* parent = nullptr);

  int userId() const { return userId_; }
  void setUserId(int id);
  bool isNew() const { return userId_ < 0; }
  QString name() const { return name_; }
  void setName(const QString& text);
  QString username() const { return username_; }
  void setUsername(const QString& text);
  QString password() const { return password_; }
  void setPassword(const QString& text);
  QString role() const;
  bool active() const;
  bool canDelete() const;
  bool roleChangeable() const;
  bool activeShown() const { return !isOwn(); }
  bool permsEnabled() const;
  QVariantList perms() const;

  Q_INVOKABLE void setRole(const QString& role);
  Q_INVOKABLE void setActive(bool on);
  Q_INVOKABLE void setPerm(const QString& key, bool on);
  // "Save"; ignored while a save runs.
  Q_INVOKABLE void save();
  // The delete icon: asks, then moves the user to the recycle bin.
  Q_INVOKABLE void remove();
  // The title bar's back arrow.
  Q_INVOKABLE void back();

 private:
  // The editor shows its messages as toasts, database errors too.
  void showFailure(const QString& text) override { toast(text); }
  bool isOwn() const;
  void take(const korvan::Value& user);
  static QCoro::Task<> confirmAndRemove(QPointer<UserEditScreenState> self);

  int userId_ = -1;
  korvan::Value user_;  // the working copy u
  QString name_;
  QString username_;
  QString password_;
};
