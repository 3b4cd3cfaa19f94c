/*
 * Loads all users, keeps them sorted by user ID in users_, and builds the page's rows from that
 * list when they are read. A row number from the page is therefore an index into users_, valid
 * until the next load. Both ways into the editor go through edit(), which loads the list again
 * afterwards; live reloads call the same reload().
 */
#include "screens/users/users_screen.h"

#include <QVariantMap>
#include <algorithm>

#include "core/auth/auth.h"
#include "core/data/db.h"
#include "core/data/live_reload.h"

namespace {

QString text(const korvan::Value& value) {
  return value.isText() ? QString::fromUtf8(value.asText().data(), qsizetype(value.asText().size())) : QString();
}

bool isRole(const korvan::Value& user, std::string_view role) {
  const korvan::Value value = user["role"];
  return value.isText() && value.asText() == role;
}

QString roleIcon(const korvan::Value& user) {
  if (isRole(user, "super")) return QStringLiteral("verified_user");
  if (isRole(user, "admin")) return QStringLiteral("admin");
  return QStringLiteral("person");
}

QString roleText(const korvan::Value& user) {
  if (isRole(user, "super")) return QStringLiteral("Owner - full access");
  if (isRole(user, "admin")) return QStringLiteral("Admin - full access");
  // A missing or unknown role is shown as plain staff, here and in the icon.
  return QStringLiteral("Staff");
}

// Disabled needs a stored false; a record without "active" counts as active, as in the editor.
bool inactive(const korvan::Value& user) {
  const korvan::Value active = user["active"];
  return active.isBool() && !active.asBool();
}

QVariantMap rowOf(const korvan::Value& user) {
  return {
      {QStringLiteral("title"), text(user["name"]) + QStringLiteral(" (") + text(user["username"]) + QLatin1Char(')')},
      {QStringLiteral("subtitle"), roleText(user) + (inactive(user) ? QStringLiteral("  •  DISABLED") : QString())},
      {QStringLiteral("icon"), roleIcon(user)},
      {QStringLiteral("inactive"), inactive(user)},
      {QStringLiteral("manageable"), Auth::canManage(user)},
  };
}

// Ordinal order of the user IDs: UTF-8 bytes compare as the code points do.
void sortByUsername(korvan::List& users) {
  // Records without a user ID sort first, and equal IDs keep the order the database gave them.
  // Capitals come before small letters: "Zed" before "adam".
  std::stable_sort(users.begin(), users.end(), [](const korvan::Value& a, const korvan::Value& b) {
    return a["username"].textOr("") < b["username"].textOr("");
  });
}

QString editorPage() { return QStringLiteral("screens/users/UserEditScreen.qml"); }
QVariantMap editorProperties(int userId) { return {{QStringLiteral("userId"), userId}}; }

}  // namespace

UsersScreenState::UsersScreenState(QObject* parent) : ScreenState(parent) {
  new LiveReload(this, [this] { reload(); });
  reload();
}

QVariantList UsersScreenState::rows() const {
  QVariantList rows;
  for (const korvan::Value& user : users_) rows.append(rowOf(user));
  return rows;
}

bool UsersScreenState::ownerRow() const { return Auth::isSuper(); }

void UsersScreenState::reload() {
  runLoad([] { return Db::all(Db::users); },
          [this](korvan::List users) {
            sortByUsername(users);
            users_ = std::move(users);
          });
}

void UsersScreenState::open(int row) {
  // The negative check must come first: cast to size_t, -1 would become a huge number.
  if (row < 0 || std::size_t(row) >= users_.size()) return;
  const korvan::Value& user = users_[std::size_t(row)];
  if (!Auth::canManage(user)) {
    toast(QStringLiteral("Only the owner can change an admin"));
    return;
  }
  runDetached(edit(this, int(user["id"].intOr(-1))), "user editor");
}

void UsersScreenState::addUser() { runDetached(edit(this, -1), "user editor"); }

// Static with a guarded pointer, because the list itself may be gone by the time the push resumes.
QCoro::Task<> UsersScreenState::edit(QPointer<UsersScreenState> self, int userId) {
  QVariantMap properties = editorProperties(userId);
  co_await self->push(editorPage(), std::move(properties));
  if (self) self->reload();
}
