/*
 * Covers the life of the shop settings: the defaults, the overlay of stored keys on them, the
 * one-time migration of older stored settings, the typed readers and the type check. The expected
 * values for identity fields are taken from defaultSettings() itself, so the migration cases hold
 * whatever those defaults are. The readers fall back quietly on a wrong type, whereas the type
 * check reports it.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "core/data/db.h"
#include "support/show_value.h"

namespace {

using korvan::List;
using korvan::Map;
using korvan::Value;

TEST(SettingsDefaults, KeysValuesAndOrder) {
  const Value defaults = Db::defaultSettings();
  // The order is part of the test, because each key is compared by its position.
  const std::vector<std::string> keys = {
      "shopName",     "legalName",  "address",     "city",          "pincode",          "phone",
      "gstin",        "state",      "logo",        "invoicePrefix", "pricesIncludeGst", "gstLow",
      "gstHigh",      "gstThreshold", "defaultHsn", "billFormat",   "billFooter",       "lowStock",
      "autoLock",     "storeOn",    "labelFormat", "labelWidth",    "labelHeight",      "sheetUrl",
      "sheetSecret",  "lastBackup"};
  // Stops the test on a different size, since the loop below would otherwise ask for entries past
  // the end.
  ASSERT_EQ(defaults.size(), keys.size());
  for (std::size_t i = 0; i < keys.size(); ++i) EXPECT_EQ(defaults.asMap().entryAt(i).name(), keys[i]);
  // The shop name, legal name, address, city, pincode and gstin are left out on purpose of this
  // table: the test fixes only their keys and positions.
  const Map expected = {{"state", "Gujarat - 24"}, {"logo", nullptr},      {"invoicePrefix", "INV-"},
                        {"pricesIncludeGst", true}, {"gstLow", 5},          {"gstHigh", 18},
                        {"gstThreshold", 2500},     {"defaultHsn", "6109"}, {"billFormat", "a4"},
                        {"billFooter", "Thank you! Visit again."},          {"lowStock", 2},
                        {"autoLock", 5},            {"storeOn", false},     {"labelFormat", "roll"},
                        {"labelWidth", 50},         {"labelHeight", 25},    {"sheetUrl", ""},
                        {"sheetSecret", ""},        {"lastBackup", nullptr}, {"phone", ""}};
  for (const auto& entry : expected) {
    EXPECT_TRUE(defaults[entry.name()].sameAs(entry.value)) << entry.name() << " is " << show(defaults[entry.name()]);
  }
  // The migration patch writes this flag, so a settings map that holds it as true has already been
  // migrated. It must not come from the defaults.
  EXPECT_FALSE(defaults.asMap().contains("gstFilled"));
}

TEST(SettingsOverlay, StoredKeysWinAndExtraKeysRemain) {
  const Value stored = Map{{"gstLow", 12.0}, {"ownerEmail", "a@b.in"}, {"shopName", "Mine"}};
  // "gstLow" and "shopName" replace defaults, "ownerEmail" has no default and is kept, and
  // "gstHigh" is not stored and so keeps its default of 18.
  const Value settings = Db::overlaySettings(stored);
  EXPECT_TRUE(settings["gstLow"].sameAs(Value(12.0)));
  EXPECT_EQ(settings["shopName"].asText(), "Mine");
  EXPECT_EQ(settings["ownerEmail"].asText(), "a@b.in");
  EXPECT_TRUE(settings["gstHigh"].sameAs(Value(18)));
  // Order: the defaults' keys first, the extra key after them.
  EXPECT_EQ(settings.asMap().entryAt(settings.size() - 1).name(), "ownerEmail");
  EXPECT_TRUE(Db::overlaySettings(Value()).sameAs(Db::defaultSettings()));
  // A stored value that is not a map counts as nothing stored.
  EXPECT_TRUE(Db::overlaySettings(Value(7)).sameAs(Db::defaultSettings()));
}

TEST(SettingsMigration, Table) {
  const Value defaults = Db::defaultSettings();
  struct Case {
    const char* name;
    Value stored;
    // Holds only the keys to write; an empty optional means nothing needs writing.
    std::optional<Value> patch;
  };
  // A GSTIN that is not blank limits the patch to the flag, even when the address is empty. With a
  // blank one, the identity fields that are missing, blank or still hold an old placeholder get
  // their defaults, and the owner's own entries stay out of the patch: "Kerala - 32" and "Own
  // Name" are not touched. The address placeholder matches despite the spaces around it. Only a
  // flag of true stops the migration.
  const std::vector<Case> cases = {
      {"nothing stored: nothing written", Value(), std::nullopt},
      {"already migrated", Map{{"gstFilled", true}, {"gstin", ""}}, std::nullopt},
      {"a GSTIN: only the flag", Map{{"gstin", "24ABCDE1234F1Z5"}, {"address", ""}},
       Map{{"gstFilled", true}}},
      {"old placeholders are replaced", Map{{"gstin", " "}, {"address", " Write the shop address here "},
                                           {"shopName", "ZARNIK Collection"}, {"state", "Kerala - 32"},
                                           {"legalName", "Own Name"}},
       Map{{"gstin", defaults["gstin"]},
           {"address", defaults["address"]},
           {"shopName", defaults["shopName"]},
           {"gstFilled", true}}},
      {"blank identity is filled", Map{{"gstin", nullptr}, {"shopName", "My Shop"}},
       Map{{"gstin", defaults["gstin"]},
           {"state", defaults["state"]},
           {"legalName", defaults["legalName"]},
           {"address", defaults["address"]},
           {"gstFilled", true}}},
      {"gstFilled false still migrates", Map{{"gstFilled", false}, {"gstin", "X"}}, Map{{"gstFilled", true}}},
  };
  for (const Case& c : cases) {
    const std::optional<Value> patch = Db::migrationPatch(c.stored);
    // Both sides must agree before the comparison below reads them; a mismatch ends the whole
    // test, not just this row.
    ASSERT_EQ(patch.has_value(), c.patch.has_value()) << c.name;
    if (!patch) continue;
    // Compared as sets of keys: the order of a patch does not matter.
    EXPECT_EQ(patch->size(), c.patch->size()) << c.name << ": " << show(*patch);
    // Equal sizes plus a match for each expected key leave no room for an extra key in the patch.
    for (const auto& entry : c.patch->asMap()) {
      EXPECT_TRUE((*patch)[entry.name()].sameAs(entry.value)) << c.name << ": " << entry.name();
    }
  }
}

TEST(SettingsReaders, IntegersAndRealsAlikeAndNeverNaN) {
  const Value settings = Map{{"a", 5},
                             {"b", 5.0},
                             {"c", 0.5},
                             {"d", "5"},
                             {"e", nullptr},
                             {"f", std::numeric_limits<double>::quiet_NaN()},
                             {"g", -std::numeric_limits<double>::infinity()},
                             {"h", true},
                             {"t", "text"}};
  struct Case {
    const char* key;
    double expected;
  };
  // The fallback 7 equals none of the stored numbers, so a 7 shows that the stored value was
  // refused. The text "5" and the value true are not converted to numbers, and NaN and infinity
  // count as missing.
  const std::vector<Case> cases = {{"a", 5}, {"b", 5}, {"c", 0.5}, {"d", 7}, {"e", 7},
                                   {"f", 7}, {"g", 7}, {"h", 7},   {"missing", 7}};
  for (const Case& c : cases) EXPECT_EQ(Db::settingNumber(settings, c.key, 7), c.expected) << c.key;
  EXPECT_EQ(Db::settingText(settings, "t", "x"), "text");
  // A number is not turned into text; the fallback is returned.
  EXPECT_EQ(Db::settingText(settings, "a", "x"), "x");
  EXPECT_TRUE(Db::settingBool(settings, "h", false));
  EXPECT_FALSE(Db::settingBool(settings, "t", false));
}

TEST(SettingsTypes, KnownKeysMustHoldTheirType) {
  struct Case {
    Value settings;
    bool fits;
  };
  // Null passes for a known key, and a key without a default may hold a value of another shape,
  // such as the list under "somethingNew". A known key must hold its own type, so the text "12"
  // fails for "gstLow", as does NaN for "gstHigh".
  const std::vector<Case> cases = {
      {Db::defaultSettings(), true},
      {Map{{"gstLow", 12.0}, {"logo", "aGVsbG8="}, {"lastBackup", nullptr}, {"gstFilled", true}}, true},
      {Map{{"somethingNew", List{1, "x"}}, {"autoLock", nullptr}}, true},
      {Map{{"gstLow", "12"}}, false},
      {Map{{"gstHigh", std::numeric_limits<double>::quiet_NaN()}}, false},
      {Map{{"shopName", 5}}, false},
      {Map{{"storeOn", "yes"}}, false},
      {Map{{"logo", Map{}}}, false},
      {Value(List{}), false},
  };
  // The check returns a problem or nothing, so an empty result means that the settings fit.
  for (const Case& c : cases) EXPECT_EQ(!Db::checkSettingTypes(c.settings).has_value(), c.fits) << show(c.settings);
}

}  // namespace
