/*
 * Edits a working copy of one user. Setting the user ID loads the record, and take() fills user_
 * and the typed fields from it. Switches write into user_ at once; name, user ID and password stay
 * in their own fields until save() puts them together on a fresh clone. Auth::saveUser works on
 * that clone, which becomes the new working copy whether the save was accepted or refused. The
 * setters check the same rules that the page reads through the getters.
 */
#include "screens/users/user_edit_screen.h"

#include <QVariantMap>
#include <optional>
#include <utility>

#include "core/auth/auth.h"
#include "core/data/db.h"

namespace {

QString text(const korvan::Value& value) {
  return value.isText() ? QString::fromUtf8(value.asText().data(), qsizetype(value.asText().size())) : QString();
}

korvan::Value newUser() {
  return korvan::Map{{"role", "staff"}, {"active", true}, {"perms", Auth::newUserPerms()}};
}

struct Saved {
  std::optional<QString> message;
  korvan::Value user;  // with its normalised user ID and new password fields
};

// Takes the user by value so that the coroutine owns it across the wait. It is moved into the
// result after saveUser has finished with it; no message means the user was saved.
QCoro::Task<Saved> saveCopy(korvan::Value user, std::string password) {
  const std::optional<std::string> message = co_await Auth::saveUser(user, std::move(password));
  co_return Saved{message ? std::optional<QString>(QString::fromStdString(*message)) : std::nullopt, std::move(user)};
}

QString deleteTitle() { return QStringLiteral("Delete user?"); }
QString deleteMessage(const QString& username) {
  return QStringLiteral("Delete ") + username + QStringLiteral("? It stays in the Recycle Bin for 30 days.");
}

}  // namespace

UserEditScreenState::UserEditScreenState(QObject* parent) : ScreenState(parent) { take(newUser()); }

void UserEditScreenState::setUserId(int id) {
  // Setting -1 on a new screen stops here, as the constructor has already taken a new user's
  // defaults.
  if (userId_ == id) return;
  userId_ = id;
  if (id < 0) {
    take(newUser());
    return;
  }
  runLoad([id] { return Db::get(Db::users, id); },
          [this](korvan::Value user) {
            if (!user.isMap()) {  // deleted meanwhile, on another device
              toast(QStringLiteral("This user no longer exists"));
              close();
              return;
            }
            // A clone, so that the switches don't write into the map the database handed out.
            take(Db::cloneMap(user));
          });
}

void UserEditScreenState::take(const korvan::Value& user) {
  user_ = user;
  name_ = text(user_["name"]);
  username_ = text(user_["username"]);
  notify();
}

void UserEditScreenState::setName(const QString& text) {
  if (name_ == text) return;
  name_ = text;
  notify();
}

void UserEditScreenState::setUsername(const QString& text) {
  if (username_ == text) return;
  username_ = text;
  notify();
}

void UserEditScreenState::setPassword(const QString& text) {
  if (password_ == text) return;
  password_ = text;
  notify();
}

QString UserEditScreenState::role() const { return text(user_["role"]); }

bool UserEditScreenState::active() const { return user_["active"].boolOr(true); }

// With nobody logged in there is no ID to compare, so no record counts as one's own.
bool UserEditScreenState::isOwn() const {
  const korvan::Value me = Auth::currentUser.isMap() ? Auth::currentUser["id"] : korvan::Value();
  return !isNew() && !me.isNull() && user_["id"].sameAs(me);
}

bool UserEditScreenState::canDelete() const { return !isNew() && !isOwn() && role() != QLatin1String("super"); }

// The owner may change the role of any other user except a "super"; an admin may choose it just
// while creating one.
bool UserEditScreenState::roleChangeable() const {
  if (isOwn() || role() == QLatin1String("super")) return false;
  return Auth::isSuper() || (Auth::isAdmin() && isNew());
}

bool UserEditScreenState::permsEnabled() const { return !(isOwn() && !Auth::isAdmin()); }

QVariantList UserEditScreenState::perms() const {
  const korvan::Value held = user_["perms"];
  QVariantList rows;
  for (const Auth::Permission& permission : Auth::permissions()) {
    const korvan::Value on = held.isMap() ? held[permission.key] : korvan::Value();
    // A switch shows as on for a real true; a missing key, a number or the text "true" shows as
    // off.
    rows.append(QVariantMap{
        {QStringLiteral("key"), QString::fromUtf8(permission.key.data(), qsizetype(permission.key.size()))},
        {QStringLiteral("label"), QString::fromUtf8(permission.label.data(), qsizetype(permission.label.size()))},
        {QStringLiteral("checked"), on.isBool() && on.asBool()},
    });
  }
  return rows;
}

void UserEditScreenState::setRole(const QString& role) {
  // "super" is turned down here, so the page cannot make a second owner.
  if (!roleChangeable() || (role != QLatin1String("staff") && role != QLatin1String("admin"))) return;
  user_.set("role", role.toStdString());
  notify();
}

void UserEditScreenState::setActive(bool on) {
  if (!activeShown()) return;
  user_.set("active", on);
  notify();
}

void UserEditScreenState::setPerm(const QString& key, bool on) {
  if (!permsEnabled()) return;
  // A new map each time: the saved record's map is never changed in place.
  const korvan::Value held = user_["perms"];
  korvan::Value perms = held.isMap() ? Db::cloneMap(held) : korvan::Value(korvan::Map{});
  perms.set(key.toStdString(), on);
  user_.set("perms", std::move(perms));
  notify();
}

void UserEditScreenState::save() {
  korvan::Value user = Db::cloneMap(user_);
  user.set("name", name_.trimmed().toStdString());
  user.set("username", username_.toStdString());
  // The action gets copies of the record and the password, so typing on while it runs does not
  // change what is saved.
  runAction([user, password = password_.toStdString()] { return saveCopy(user, password); },
            [this](Saved saved) {
              // u keeps the normalised ID and any new password form; the
              // fields keep what was typed.
              user_ = std::move(saved.user);
              if (saved.message) {
                toast(*saved.message);
                return;
              }
              close();
            });
}

void UserEditScreenState::remove() {
  if (!canDelete() || busy()) return;
  runDetached(confirmAndRemove(this), "deleting a user");
}

// The screen can go away while the question is open. So the message is built before the wait, and
// self is checked again before anything is read through it.
QCoro::Task<> UserEditScreenState::confirmAndRemove(QPointer<UserEditScreenState> self) {
  QString message = deleteMessage(text(self->user_["username"]));
  const bool yes = co_await self->confirm(deleteTitle(), std::move(message));
  if (!self || !yes) co_return;
  self->runAction([id = self->userId_] { return Db::deleteRecord(Db::users, id); }, [self] { self->close(); });
}

void UserEditScreenState::back() {
  if (busy()) return;
  close();
}
