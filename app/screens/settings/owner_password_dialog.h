#pragma once

#include <QString>
#include <QtQml/qqmlregistration.h>

#include "screens/shell/screen_state.h"

// The owner password dialog ("Change owner password"): the current password
// and the new one twice. The change is stored at once by Auth; the error
// line says why it was refused.
class OwnerPasswordDialogState : public ScreenState {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QString current READ current WRITE setCurrent NOTIFY changed)
  Q_PROPERTY(QString newPassword READ newPassword WRITE setNewPassword NOTIFY changed)
  Q_PROPERTY(QString again READ again WRITE setAgain NOTIFY changed)

 public:
  using ScreenState::ScreenState;

  QString current() const { return current_; }
  void setCurrent(const QString& text);
  QString newPassword() const { return new_; }
  void setNewPassword(const QString& text);
  QString again() const { return again_; }
  void setAgain(const QString& text);

  // "Change": checks that both new passwords are the same, then changes it.
  Q_INVOKABLE void change();

 signals:
  // The password was changed; the dialog closes with success.
  void done();

 private:
  QString current_;
  QString new_;
  QString again_;
};
