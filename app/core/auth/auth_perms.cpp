// Roles, permission keys and user IDs: what the current user may do and see.

#include <QString>

#include "core/auth/auth.h"

namespace {

// The comparison is exact, including case. A role that is missing or not a text equals no role, so
// such a record gains nothing from it.
bool roleIs(const korvan::Value& user, std::string_view role) {
  const korvan::Value value = user["role"];
  return value.isText() && value.asText() == role;
}

}  // namespace

korvan::Value Auth::currentUser;

// The id -1 is what auth.cpp tests to send the owner's e-mail and password work to the settings
// instead of the users store. The role "super" is what makes isSuper true.
korvan::Value Auth::ownerRecord() {
  return korvan::Map{{"id", -1}, {"username", ownerId}, {"name", "Pellam"}, {"role", "super"}};
}

// The keys are also the names inside a stored user's "perms", so renaming one here takes that
// permission away from users who already have it. Labels can change freely.
const std::vector<Auth::Permission>& Auth::permissions() {
  static const std::vector<Permission> table = {
      {"sale", "Create sale bills"},
      {"sale_edit", "Delete sale bills"},
      {"purchase", "Purchase (goods from supplier)"},
      {"expense", "Expenses"},
      {"general", "General purchase"},
      {"stock", "View stock"},
      {"stock_edit", "Add / edit products and stock"},
      {"labels", "Print barcode labels"},
      {"suppliers", "Suppliers"},
      {"reports", "Reports and dashboard totals"},
      {"settings", "Shop settings"},
      {"backup", "Backup (Google Sheet)"},
      {"users", "Manage staff users"},
  };
  return table;
}

korvan::Value Auth::newUserPerms() { return korvan::Map{{"sale", true}, {"stock", true}}; }

bool Auth::isSuper() { return roleIs(currentUser, "super"); }

bool Auth::isAdmin() { return isSuper() || roleIs(currentUser, "admin"); }

bool Auth::can(std::string_view key) {
  if (isAdmin()) return true;
  // Only the truth value true grants: a text "true" from a damaged record does not.
  const korvan::Value granted = currentUser["perms"][key];
  return granted.isBool() && granted.asBool();
}

bool Auth::canManage(const korvan::Value& user) {
  if (isSuper()) return true;
  // Users may open their own record whatever their role. The null test keeps a new user without an
  // "id" from counting as the current user's own record.
  if (currentUser.isMap() && user["id"].sameAs(currentUser["id"]) && !user["id"].isNull()) return true;
  if (roleIs(user, "super")) return false;
  // From here on only staff records can be opened. An admin who opens another admin's record, or
  // one without a known role, ends at the false below.
  if (roleIs(user, "staff")) return isAdmin() || can("users");
  return false;
}

std::string Auth::name() {
  const korvan::Value shown = currentUser["name"];
  if (shown.isText()) return std::string(shown.asText());
  const korvan::Value username = currentUser["username"];
  if (username.isText()) return std::string(username.asText());
  return {};
}

std::string Auth::normalized(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).trimmed().toLower().toStdString();
}

// Works only while ownerId itself is trimmed and lower-case: " PELLAM " becomes "pellam" and is
// then compared with it as it stands.
bool Auth::isReservedName(std::string_view text) { return normalized(text) == ownerId; }
