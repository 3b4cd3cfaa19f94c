// Auth's operations on the shop's data: users records, the owner's settings
// and this device's record of wrong passwords.

#include "core/auth/auth.h"

#include "core/platform/clock.h"
#include "core/data/db.h"
#include "korvan/errors.h"

namespace {

using korvan::Map;
using korvan::Transaction;
using korvan::Value;

constexpr std::int64_t minPasswordLength = 6;
const char* const wrongPassword = "Wrong password";
const char* const tooShort = "New password must have at least 6 characters";

// Meta records of this device alone, written directly and never journalled.
QCoro::Task<Value> readMeta(std::string key) {
  const korvan::RecordRef record = Db::meta.record(Value(key));
  co_return co_await record.get(*Db::db);
}
QCoro::Task<> writeMeta(std::string key, Value value) {
  const korvan::RecordRef record = Db::meta.record(Value(key));
  co_await record.put(*Db::db, std::move(value));
}
QCoro::Task<> deleteMeta(std::string key) {
  const korvan::RecordRef record = Db::meta.record(Value(key));
  co_await record.del(*Db::db);
}
const char* const loginFails = "loginFails";
const char* const biometricLogin = "bio";

bool isBuiltInOwner(const Value& user) { return user["id"].isInt() && user["id"].asInt() == -1; }

bool isDisabled(const Value& user) { return user["active"].isBool() && !user["active"].asBool(); }

std::optional<std::string> nonEmptyText(const Value& value) {
  if (!value.isText() || value.asText().empty()) return std::nullopt;
  return std::string(value.asText());
}

// Maps are built in plain functions: braced lists inside coroutine bodies trip g++ 12.

// {"ownerSalt", "ownerHash"} for a new owner password, with a new salt.
Value newOwnerPassword(std::string_view password) {
  const std::string salt = Auth::newSalt();
  return Map{{"ownerSalt", salt}, {"ownerHash", Auth::strongHash(password, salt)}};
}
Value ownerEmailPatch(const std::string& email) { return Map{{"ownerEmail", email}}; }

void setPassword(Value& user, std::string_view password) {
  const std::string salt = Auth::newSalt();
  user.set("salt", salt);
  user.set("hash", Auth::hash(password, salt));
}

// The current user's entries with every entry of saved put over them.
Value overlaid(const Value& current, const Value& saved) {
  Value merged = Db::cloneMap(current);
  for (const Map::Entry& entry : saved.asMap()) merged.set(entry.name(), entry.value);
  return merged;
}

// The first users record, in key order, whose "username" is username: a
// copy with "id", or null.
QCoro::Task<Value> firstUserNamed(korvan::DatabaseClient client, std::string username) {
  korvan::Finder finder;
  finder.filter = korvan::Filter::equals("username", Value(username));
  const std::optional<korvan::RecordSnapshot> found = co_await Db::users.findFirst(client, std::move(finder));
  co_return found ? Db::withId(*found) : Value();
}

QCoro::Task<Value> firstUserNamed(std::string username) { co_return co_await firstUserNamed(*Db::db, std::move(username)); }

}  // namespace

// ---- the owner's password --------------------------------------------------------

bool Auth::ownerOk(std::string_view password) { return ownerPasswordOk(Db::settings, password); }

std::string Auth::ownerNow() { return ownerHashNow(Db::settings); }

bool Auth::ownerPasswordChanged() { return ownerNow() != defaultOwnerHash; }

// ---- e-mail addresses and refresh --------------------------------------------------

std::string Auth::myEmail() {
  if (currentUser.isNull()) return {};
  const Value email = isBuiltInOwner(currentUser) ? Db::settings["ownerEmail"] : currentUser["email"];
  return email.isText() ? std::string(email.asText()) : std::string();
}

QCoro::Task<> Auth::setMyEmail(std::string email) {
  if (currentUser.isNull()) co_return;
  const std::string address = normalized(email);
  if (isBuiltInOwner(currentUser)) {
    co_await Db::saveSettings(ownerEmailPatch(address));
    co_return;
  }
  Value changed = Db::cloneMap(currentUser);
  changed.set("email", address);
  co_await Db::save(Db::users, changed);
  currentUser = changed;
}

QCoro::Task<std::optional<std::string>> Auth::emailFor(std::string userId) {
  const std::string id = normalized(userId);
  if (id == ownerId) co_return nonEmptyText(Db::settings["ownerEmail"]);
  const Value user = co_await firstUserNamed(id);
  if (user.isNull() || isDisabled(user)) co_return std::nullopt;
  co_return nonEmptyText(user["email"]);
}

QCoro::Task<> Auth::refresh() {
  const Value id = currentUser["id"];
  if (!id.isInt() || isBuiltInOwner(currentUser)) co_return;
  Value stored = co_await Db::get(Db::users, id.asInt());
  if (!stored.isNull()) currentUser = std::move(stored);
}

// ---- users and passwords ------------------------------------------------------------

QCoro::Task<std::optional<std::string>> Auth::saveUser(Value& user, std::string password) {
  const std::string username = normalized(user["username"].textOr(""));
  if (username.empty()) co_return "Enter a username";
  if (isReservedName(username)) co_return "This name cannot be used";
  const Value id = user["id"];
  if (!id.isNull() && !id.isInt()) throw korvan::argumentError("\"id\" is not a whole number");
  // Worked out here: with this conditional inside the co_await below, g++ 12
  // builds a coroutine that never resumes.
  const std::optional<std::int64_t> key = id.isInt() ? std::optional(id.asInt()) : std::nullopt;

  // Check and write in one transaction: transactions run one at a time, so a
  // second save of the same new user finds the first one's record.
  const auto checkAndWrite = [&](Transaction& txn) -> QCoro::Task<std::optional<std::string>> {
    const Value existing = co_await firstUserNamed(txn, username);
    if (!existing.isNull() && !existing["id"].sameAs(id)) co_return "This username already exists";
    user.set("username", username);
    if (!password.empty()) setPassword(user, password);
    if (!user["hash"].isText()) co_return "Enter a password";
    co_await Db::put(txn, Db::users, key, Db::clean(user));
    co_return std::nullopt;
  };
  const std::optional<std::string> refused = co_await Db::db->transaction(checkAndWrite);
  if (refused) co_return refused;

  if (id.isInt() && id.sameAs(currentUser["id"])) currentUser = overlaid(currentUser, user);
  co_return std::nullopt;
}

QCoro::Task<std::optional<std::string>> Auth::resetPassword(std::string userId, std::string newPassword) {
  if (characterCount(newPassword) < minPasswordLength) co_return tooShort;
  const std::string id = normalized(userId);
  if (id == ownerId) {
    co_await Db::saveSettings(newOwnerPassword(newPassword));
  } else {
    Value user = co_await firstUserNamed(id);
    if (user.isNull()) co_return "User not found";
    setPassword(user, newPassword);
    co_await Db::save(Db::users, user);
  }
  co_await deleteMeta(loginFails);
  co_return std::nullopt;
}

QCoro::Task<std::optional<std::string>> Auth::changeOwnerPassword(std::string current, std::string newPassword) {
  if (!isSuper()) co_return "Only the owner can do this";
  if (!ownerOk(current)) co_return "Current password is wrong";
  if (characterCount(newPassword) < minPasswordLength) co_return tooShort;
  if (!defaultOwnerSalt.empty() && sameHash(defaultOwnerHash, hash(newPassword, defaultOwnerSalt))) {
    co_return "Choose a different password";
  }
  co_await Db::saveSettings(newOwnerPassword(newPassword));
  co_await deleteMeta(biometricLogin);
  co_return std::nullopt;
}

// ---- login, lock-out and unlock -------------------------------------------------------

QCoro::Task<> Auth::failed() {
  // Read, then write, outside a transaction: the screens never run two logins at once.
  const Value previous = co_await readMeta(loginFails);
  co_await writeMeta(loginFails, failedRecord(previous, Clock::now()));
}

QCoro::Task<std::optional<std::string>> Auth::lockedMsg() {
  const Value fails = co_await readMeta(loginFails);
  co_return lockedMessage(fails, Clock::now());
}

QCoro::Task<std::optional<std::string>> Auth::login(std::string userId, std::string password) {
  if (std::optional<std::string> locked = co_await lockedMsg()) co_return locked;
  const std::string id = normalized(userId);
  Value user;
  if (id == ownerId) {
    if (!ownerOk(password)) {
      co_await failed();
      co_return wrongPassword;
    }
    user = ownerRecord();
  } else {
    user = co_await firstUserNamed(id);
    if (user.isNull()) co_return "User not found";
    if (isDisabled(user)) co_return "This user is disabled";
    if (!userPasswordOk(user, password)) {
      co_await failed();
      co_return wrongPassword;
    }
  }
  co_await deleteMeta(loginFails);
  currentUser = user;
  // Bin entries name who deleted what.
  Db::userName = &Auth::name;
  co_return std::nullopt;
}

QCoro::Task<std::optional<std::string>> Auth::unlock(std::string password) {
  if (currentUser.isNull()) co_return "Please log in again";
  if (std::optional<std::string> locked = co_await lockedMsg()) co_return locked;
  const bool owner = isBuiltInOwner(currentUser);
  if (!owner && isDisabled(currentUser)) co_return "This user is disabled";
  // The user as last read in (login or refresh), not read again here.
  if (!(owner ? ownerOk(password) : userPasswordOk(currentUser, password))) {
    co_await failed();
    co_return wrongPassword;
  }
  co_await deleteMeta(loginFails);
  co_return std::nullopt;
}
