// The check of a BackupDocument, made in full before an import changes anything.
#include <cmath>
#include <limits>
#include <unordered_set>

#include "core/data/db.h"

using korvan::Value;

namespace {

// Decides whether a document may replace the shop's data, and answers with a sentence naming the
// first problem found, or with nothing. checkBackup leads: the app mark and version first, then
// each data store, the counters and the settings, each step running only if the earlier ones
// passed. It only reads the document, so importAll calls it ahead of its transaction and then
// relies on the shapes checked here, such as whole-number ids and counter values.
constexpr std::string_view counterPrefix = "counter_";

// Walks lists and maps to any depth and stops at the first NaN or infinity, which JSON cannot
// write as a number. Texts, integers and nulls pass.
bool allFinite(const Value& value) {
  if (value.isDouble()) return std::isfinite(value.asDouble());
  if (value.isList()) {
    for (const Value& element : value.asList()) {
      if (!allFinite(element)) return false;
    }
  }
  if (value.isMap()) {
    for (const auto& entry : value.asMap()) {
      if (!allFinite(entry.value)) return false;
    }
  }
  return true;
}

std::string quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

// The next key or counter after this one must still fit.
constexpr std::int64_t kLargestUsable = std::numeric_limits<std::int64_t>::max() - 1;

// A store that is absent or null passes; importAll then clears that store and puts nothing back,
// just as for an empty list.
std::optional<std::string> storeProblem(std::string_view name, const Value& records) {
  if (records.isNull()) return std::nullopt;
  if (!records.isList()) return quoted(name) + " is not a list of records";
  std::size_t position = 0;
  std::unordered_set<std::int64_t> ids;
  for (const Value& record : records.asList()) {
    ++position;
    const std::string which = "record " + std::to_string(position) + " of " + quoted(name);
    if (!record.isMap()) return which + " is not a record";
    if (!record["id"].isInt()) return which + " has no whole-number id";
    const std::int64_t id = record["id"].asInt();
    // The id 9223372036854775806 still passes; 9223372036854775807 does not, since one more would
    // overflow.
    if (id > kLargestUsable) return which + " has an id too large to go on from";
    // Two records under one id: one of them would be lost without a word.
    if (!ids.insert(id).second) return which + " repeats the id " + std::to_string(id);
    if (!allFinite(record)) return which + " holds a number that is not finite";
  }
  return std::nullopt;
}

std::optional<std::string> countersProblem(const Value& counters) {
  if (counters.isNull()) return std::nullopt;
  if (!counters.isMap()) return std::string("\"counters\" is not a map");
  for (const auto& entry : counters.asMap()) {
    // Only counters: another meta record ("sync", "settings", "vault",
    // "loginFails", "bio") must never be written through this door.
    if (!entry.name().starts_with(counterPrefix)) return quoted(entry.name()) + " in \"counters\" is not a counter";
    if (!entry.value.isInt()) return "the counter " + quoted(entry.name()) + " is not a whole number";
    if (entry.value.asInt() > kLargestUsable) return "the counter " + quoted(entry.name()) + " is too large to go on from";
  }
  return std::nullopt;
}

std::optional<std::string> settingsProblem(const Value& settings) {
  if (settings.isNull()) return std::nullopt;
  if (!settings.isMap()) return std::string("\"settings\" is not a map");
  if (!allFinite(settings)) return std::string("\"settings\" hold a number that is not finite");
  return Db::checkSettingTypes(settings);
}

}  // namespace

// The map test comes first, and checkBackup relies on it when it calls asMap() on the document.
bool Db::isBackupOfThisApp(const Value& document) {
  return document.isMap() && document["app"].isText() && document["app"].asText() == backupApp;
}

std::optional<std::string> Db::checkBackup(const Value& document) {
  if (!isBackupOfThisApp(document)) return "This is not a backup file of this app";
  const Value* version = document.asMap().find("version");
  // A document with no version passes here. A version that is present must be a number equal to
  // backupVersion; compared as doubles, an integer and a double of the same value both match.
  if (version != nullptr && !(version->isNumber() && version->toDouble() == backupVersion)) {
    return "This backup was made by another version of the app and cannot be restored";
  }
  std::optional<std::string> problem;
  for (const std::string_view name : dataStoreNames()) {
    if ((problem = storeProblem(name, document[name]))) break;
  }
  if (!problem) problem = countersProblem(document["counters"]);
  if (!problem) problem = settingsProblem(document["settings"]);
  if (problem) return "This backup file is damaged and was not restored: " + *problem;
  return std::nullopt;
}
