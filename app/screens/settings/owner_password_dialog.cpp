/*
 * Holds the three typed passwords and submits the change. The setters notify only when a text
 * really differs; change compares the two new texts itself and leaves the rest to Auth, whose
 * answer leads either to the error line or to the done signal.
 */
#include "screens/settings/owner_password_dialog.h"

#include <optional>
#include <string>

#include "core/auth/auth.h"

namespace {

// Returns whether the field changed, so writing back an equal text raises no signal.
template <typename Field>
bool replaced(Field& field, const QString& text) {
  if (field == text) return false;
  field = text;
  return true;
}

}  // namespace

void OwnerPasswordDialogState::setCurrent(const QString& text) {
  if (replaced(current_, text)) notify();
}

void OwnerPasswordDialogState::setNewPassword(const QString& text) {
  if (replaced(new_, text)) notify();
}

void OwnerPasswordDialogState::setAgain(const QString& text) {
  if (replaced(again_, text)) notify();
}

void OwnerPasswordDialogState::change() {
  if (busy()) return;
  if (new_ != again_) {
    setError(QStringLiteral("The two new passwords are not the same"));
    return;
  }
  // The texts are copied here, so typing during the change does not affect it.
  runAction([current = current_.toStdString(), password = new_.toStdString()] {
    return Auth::changeOwnerPassword(current, password);
  },
            [this](const std::optional<std::string>& message) {
              // A message means refusal; no message means the password was changed.
              if (message) {
                setError(QString::fromStdString(*message));
                return;
              }
              emit done();
            });
}
