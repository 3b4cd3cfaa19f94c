// ShopSettings: defaults, overlay of the stored record, the one-time migration
// and the readers. Loading and saving, which need the database, are in db.cpp.
#include <QString>

#include "core/data/db.h"
#include "core/data/numbers.h"

using korvan::Map;
using korvan::Value;

namespace {

// The shop's identity is a build setting, one set per shop.
#ifndef ZARNIK_SHOP_NAME
#define ZARNIK_SHOP_NAME "ZARNIK Collection"
#endif
#ifndef ZARNIK_SHOP_LEGAL_NAME
#define ZARNIK_SHOP_LEGAL_NAME ""
#endif
#ifndef ZARNIK_SHOP_ADDRESS
#define ZARNIK_SHOP_ADDRESS ""
#endif
#ifndef ZARNIK_SHOP_CITY
#define ZARNIK_SHOP_CITY ""
#endif
#ifndef ZARNIK_SHOP_PINCODE
#define ZARNIK_SHOP_PINCODE ""
#endif
#ifndef ZARNIK_SHOP_GSTIN
#define ZARNIK_SHOP_GSTIN ""
#endif

// The types a setting may have. fits tests a value against one, and kindName puts it into words
// for the message.
enum class Kind { Text, TextOrNull, Bool, Number };

struct KnownKey {
  std::string_view key;
  Kind kind;
};

// Every key of the settings with its type, the defaults' keys first.
constexpr KnownKey knownKeys[] = {
    {"shopName", Kind::Text},       {"legalName", Kind::Text},         {"address", Kind::Text},
    {"city", Kind::Text},           {"pincode", Kind::Text},           {"phone", Kind::Text},
    {"gstin", Kind::Text},          {"state", Kind::Text},             {"logo", Kind::TextOrNull},
    {"invoicePrefix", Kind::Text},  {"pricesIncludeGst", Kind::Bool},  {"gstLow", Kind::Number},
    {"gstHigh", Kind::Number},      {"gstThreshold", Kind::Number},    {"defaultHsn", Kind::Text},
    {"billFormat", Kind::Text},     {"billFooter", Kind::Text},        {"lowStock", Kind::Number},
    {"autoLock", Kind::Number},     {"storeOn", Kind::Bool},           {"labelFormat", Kind::Text},
    {"labelWidth", Kind::Number},   {"labelHeight", Kind::Number},     {"sheetUrl", Kind::Text},
    {"sheetSecret", Kind::Text},    {"lastBackup", Kind::TextOrNull},  {"ownerHash", Kind::Text},
    {"ownerSalt", Kind::Text},      {"ownerEmail", Kind::Text},        {"gstFilled", Kind::Bool},
};

// Numbers go through finiteNumber, so 5 and 5.0 both fit, while NaN, an infinity and the text "5"
// do not.
bool fits(Kind kind, const Value& value) {
  switch (kind) {
    case Kind::Text: return value.isText();
    case Kind::TextOrNull: return value.isText() || value.isNull();
    case Kind::Bool: return value.isBool();
    case Kind::Number: return finiteNumber(value).has_value();
  }
  // Reached only by a value outside the enumeration. With no default in the switch, the compiler
  // can warn when a new Kind is left out.
  return false;
}

// The words complete the sentence built in checkSettingTypes, as in: the setting "gstLow" is not a
// number.
std::string_view kindName(Kind kind) {
  switch (kind) {
    case Kind::Text: return "a text";
    case Kind::TextOrNull: return "a text";
    case Kind::Bool: return "yes or no";
    case Kind::Number: return "a number";
  }
  return "";
}

// Blank: its text form, with absent and null as the empty text, is empty after trimming.
bool blank(const Value& value) {
  if (value.isNull()) return true;
  // A number or a truth value has a text form that is not empty, so it counts as filled in.
  if (!value.isText()) return false;
  return QString::fromUtf8(value.asText().data(), static_cast<qsizetype>(value.asText().size())).trimmed().isEmpty();
}

// Only the stored value is trimmed, and case counts; text must be passed without outer spaces, or
// it can never match.
bool trimmedEquals(const Value& value, std::string_view text) {
  if (!value.isText()) return false;
  const QString trimmed =
      QString::fromUtf8(value.asText().data(), static_cast<qsizetype>(value.asText().size())).trimmed();
  return trimmed == QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

// "gstFilled" must have no default here: migrationPatch reads it through the overlay, so a default
// of true would make every old record look migrated.
Value Db::defaultSettings() {
  return Map{
      {"shopName", ZARNIK_SHOP_NAME},
      {"legalName", ZARNIK_SHOP_LEGAL_NAME},
      {"address", ZARNIK_SHOP_ADDRESS},
      {"city", ZARNIK_SHOP_CITY},
      {"pincode", ZARNIK_SHOP_PINCODE},
      {"phone", ""},
      {"gstin", ZARNIK_SHOP_GSTIN},
      {"state", "Gujarat - 24"},
      {"logo", nullptr},
      {"invoicePrefix", "INV-"},
      {"pricesIncludeGst", true},
      {"gstLow", 5},
      {"gstHigh", 18},
      {"gstThreshold", 2500},
      {"defaultHsn", "6109"},
      {"billFormat", "a4"},
      {"billFooter", "Thank you! Visit again."},
      {"lowStock", 2},
      {"autoLock", 5},
      {"storeOn", false},
      {"labelFormat", "roll"},
      {"labelWidth", 50},
      {"labelHeight", 25},
      {"sheetUrl", ""},
      {"sheetSecret", ""},
      {"lastBackup", nullptr},
  };
}

// A stored {"gstLow": 12} gives 12 for that key and leaves "gstHigh" at 18. A stored null replaces
// the default as well, and the readers below then return their fallback. Values are copied deeply,
// so changing the result leaves the stored record alone.
Value Db::overlaySettings(const Value& stored) {
  Value settings = defaultSettings();
  if (!stored.isMap()) return settings;
  for (const auto& entry : stored.asMap()) settings.set(entry.name(), deep(entry.value));
  return settings;
}

// The patch holds only the keys to change, so the caller has to merge it into the stored record
// and not save it in its place.
std::optional<Value> Db::migrationPatch(const Value& stored) {
  if (stored.isNull()) return std::nullopt;
  // Only a real true counts as done; false, a missing key or another type lets the migration run.
  if (overlaySettings(stored)["gstFilled"].sameAs(Value(true))) return std::nullopt;
  const Value defaults = defaultSettings();
  Value patch = Map{};
  // A record with its own "gstin" keeps its whole identity, even where other fields are blank.
  // With a blank one, each further field is filled only if it is blank too: a record with a
  // "state" but no "legalName" keeps the first and gets the default for the second.
  if (blank(stored["gstin"])) {
    patch.set("gstin", defaults["gstin"]);
    if (blank(stored["state"])) patch.set("state", defaults["state"]);
    if (blank(stored["legalName"])) patch.set("legalName", defaults["legalName"]);
    const Value address = stored["address"];
    // The placeholder text counts as not filled in, like a blank address.
    if (blank(address) || trimmedEquals(address, "Write the shop address here")) {
      patch.set("address", defaults["address"]);
    }
    const Value shopName = stored["shopName"];
    // This name is also the fallback of the build setting, so a shop still carrying it takes the
    // name its build was given.
    if (blank(shopName) || trimmedEquals(shopName, "ZARNIK Collection")) patch.set("shopName", defaults["shopName"]);
  }
  // Set outside the branch above, so a record that needed no filling is marked too and the next
  // call returns none.
  patch.set("gstFilled", true);
  return patch;
}

// A stored 0 is a number and is returned as 0; a text such as "18" gives the fallback.
double Db::settingNumber(const Value& settings, std::string_view key, double fallback) {
  return finiteNumber(settings[key]).value_or(fallback);
}

std::string Db::settingText(const Value& settings, std::string_view key, std::string_view fallback) {
  return settings[key].textOr(fallback);
}

bool Db::settingBool(const Value& settings, std::string_view key, bool fallback) {
  return settings[key].boolOr(fallback);
}

std::optional<std::string> Db::checkSettingTypes(const Value& settings) {
  if (!settings.isMap()) return "the settings are not a map";
  // The loop runs over the known keys and not over the map, so unknown keys pass untested, and of
  // several misfits the one earliest in the table is reported.
  for (const KnownKey& known : knownKeys) {
    const Value* value = settings.asMap().find(known.key);
    // Null stands for "not set" and reads as the default.
    if (value == nullptr || value->isNull() || fits(known.kind, *value)) continue;
    return "the setting \"" + std::string(known.key) + "\" is not " + std::string(kindName(known.kind));
  }
  return std::nullopt;
}
