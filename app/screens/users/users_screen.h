#pragma once

#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include "korvan/value.h"
#include "screens/shell/screen_state.h"

// The list of users ("Users"): the owner's row for the owner, one row per
// users record by user ID, and the way into the user editor.
class UsersScreenState : public ScreenState {
  Q_OBJECT
  QML_ELEMENT
  // Each row: {"title", "subtitle", "icon", "inactive", "manageable"}.
  Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
  Q_PROPERTY(bool ownerRow READ ownerRow NOTIFY changed)

 public:
  explicit UsersScreenState(QObject* parent = nullptr);

  QVariantList rows() const;
  bool ownerRow() const;

  // A tap on a row: the editor, or why not.
  Q_INVOKABLE void open(int row);
  // "New user".
  Q_INVOKABLE void addUser();
  // The title bar's back arrow.
  Q_INVOKABLE void back() { close(); }

 private:
  // A failed load shows as a toast; the list keeps what it showed.
  void showFailure(const QString& text) override { toast(text); }
  void reload();
  static QCoro::Task<> edit(QPointer<UsersScreenState> self, int userId);

  korvan::List users_;
};
