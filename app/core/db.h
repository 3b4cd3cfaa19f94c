#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <QDate>
#include <QDateTime>

#include "korvan/value.h"

// A failure with a message for the person at the counter ("This is not a
// backup file of this app"); the screens show what() as it stands.
class DbError : public std::runtime_error {
 public:
  explicit DbError(const std::string& message) : std::runtime_error(message) {}
};

// The shop's data layer: one module of statics over the embedded database.
// This header holds the forms and shapes that need no database: day keys,
// time stamps, record ids, invoice numbers and barcodes, record copies, the
// sync journal's operations, recycle-bin entries and the checks of a backup.
class Db {
 public:
  Db() = delete;

  // ---- clock and current user ----------------------------------------------

  // The clock every time stamp and the bin's purge read; tests replace it.
  static std::function<QDateTime()> clock;
  // The name of the person using the program for "by" of a bin entry: the
  // user's name, else the user ID, else the empty text. The users module sets it.
  static std::function<std::string()> userName;

  // ---- days and time stamps -------------------------------------------------

  // "YYYY-MM-DD" from the date's own fields, the year padded to 4 digits
  // (year 999 gives "0999-..."), so text order is date order for years 0 to 9999.
  static std::string dayKey(const QDate& date);
  // The day key of the local calendar day of a moment.
  static std::string dayKey(const QDateTime& moment);
  // The day keys [first, afterLast) of the local calendar days from the day of
  // from to the day of to inclusive: the second is the day after to's day by
  // the calendar, so a day of 23 or 25 hours (clock shifts) is still one day.
  static std::pair<std::string, std::string> dayBounds(const QDateTime& from, const QDateTime& to);

  // The one time stamp form ("createdAt", "at", "exportedAt", "lastBackup"):
  // local wall-clock time "YYYY-MM-DDTHH:MM:SS.mmm", always 23 characters and
  // without a zone, so comparing two stamps as texts compares them in time.
  // The one exception is the hour repeated when the local clock goes back
  // (not in India, which keeps one time all year): stamps within it may sort
  // before stamps of the hour before.
  static std::string stamp(const QDateTime& moment);
  static std::string nowStamp() { return stamp(clock()); }
  // A stamp read back, or none when the text is no time (what isReadableStamp says).
  static std::optional<QDateTime> readStamp(std::string_view text);

  // ---- ids, invoice numbers and barcodes ------------------------------------

  // The device number of a sync configuration: its "device" as a number,
  // truncated to an integer; 0 (not connected) when there is no configuration,
  // no "device", or it is no finite number.
  static std::int64_t deviceOf(const korvan::Value& syncConfig);
  static constexpr std::int64_t idsPerDevice = 1'000'000'000;
  // The id of a record made on a connected device: device × 1,000,000,000 +
  // the counter "id". Fails with a range error when the counter has used up
  // the device's billion ids (the next one would belong to another device).
  static std::int64_t syncedId(std::int64_t device, std::int64_t counter);
  // prefix, then "<device>-" for devices 2 and above, then n without leading zeros.
  static std::string invoiceNumber(std::string_view prefix, std::int64_t device, std::int64_t n);
  // "2" + c padded to 7 digits on device 0; "2" + device padded to 2 + c padded
  // to 5 otherwise. Padding never cuts a longer number.
  static std::string barcodeOf(std::int64_t device, std::int64_t c);

  // ---- record copies ---------------------------------------------------------

  // A deep, changeable copy of any value: every map and list at every depth is
  // new, so nothing in it is a read-only view or shared with stored data.
  static korvan::Value deep(const korvan::Value& value);
  // A deep copy of a map value; an empty map when the value is no map.
  static korvan::Value cloneMap(const korvan::Value& value);
  // A deep copy of the record value with "id" = key; a stored "id" is
  // overwritten (the key wins).
  static korvan::Value withId(const korvan::Value& key, const korvan::Value& value);
  // A copy of the map without "id".
  static korvan::Value clean(const korvan::Value& map);

  // ---- the sync journal (OutboxOp) ------------------------------------------

  // {"t": "put", "s", "id", "d"}; the settings are putOp("settings", 0, map).
  static korvan::Value putOp(std::string_view store, std::int64_t id, const korvan::Value& record);
  // {"t": "del", "s", "id"}
  static korvan::Value delOp(std::string_view store, std::int64_t id);
  // {"t": "qty", "id", "q"}: a stock change, always of "variants".
  static korvan::Value qtyOp(std::int64_t variantId, const korvan::Value& delta);
  // A copy of op with "n" = n appended last.
  static korvan::Value numberedOp(const korvan::Value& op, std::int64_t n);

  // ---- recycle bin (BinEntry, BinItem) --------------------------------------

  static constexpr std::int64_t binDays = 30;
  // {"s": store, "id", "d": a deep copy of the record}
  static korvan::Value binItem(std::string_view store, std::int64_t id, const korvan::Value& record);
  // {"kind", "label", "at", "by", "items"}
  static korvan::Value binEntry(std::string_view kind, std::string_view label, std::string_view at,
                                std::string_view by, korvan::List items);
  // The one-line description of an entry from its first record and the number
  // of further items; productName serves the kind "variants" (none: "Product").
  static std::string binLabel(std::string_view kind, const korvan::Value& first, std::int64_t extra,
                              const std::optional<std::string>& productName = std::nullopt);
  // A number without a fraction as a whole number (100.0 gives "100"), any
  // other finite number in its shortest form ("99.5"); else the empty text.
  static std::string numberText(const korvan::Value& value);
  // Whether an entry's "at" says it is due for the purge at cutoff (a stamp):
  // an "at" that is no readable time counts as old, so such an entry cannot
  // stay in the bin for ever.
  static bool binEntryExpired(const korvan::Value& entry, std::string_view cutoff);

  // ---- stores -----------------------------------------------------------------

  // The ten data stores in the order of allStores, exports and imports.
  static const std::vector<std::string_view>& dataStoreNames();
  static bool isDataStore(std::string_view name);

  // ---- settings (ShopSettings) ---------------------------------------------

  // The defaults, in their order; the shop identity comes from the build's
  // configuration (ZARNIK_SHOP_* in app/CMakeLists.txt).
  static korvan::Value defaultSettings();
  // The defaults with every key of the stored record put over them; keys
  // without a default remain. A stored value that is no map changes nothing.
  static korvan::Value overlaySettings(const korvan::Value& stored);
  // The one-time migration of a stored record that lacks "gstFilled": the
  // patch to save, or none when nothing is stored or it has already run.
  static std::optional<korvan::Value> migrationPatch(const korvan::Value& stored);
  // Readers for a settings map: numbers may be integers or reals; a missing
  // key, another type, NaN or an infinity reads as the fallback.
  static double settingNumber(const korvan::Value& settings, std::string_view key, double fallback);
  static std::string settingText(const korvan::Value& settings, std::string_view key, std::string_view fallback);
  static bool settingBool(const korvan::Value& settings, std::string_view key, bool fallback);
  // The first value of a settings map whose type does not fit its key (texts,
  // truth values, finite numbers, text or null for "logo" and "lastBackup"),
  // in words; none when all fit. Keys without a default may hold any value.
  static std::optional<std::string> checkSettingTypes(const korvan::Value& settings);

  // ---- backups ---------------------------------------------------------------

  static constexpr std::string_view backupApp = "tillora";
  static constexpr std::int64_t backupVersion = 1;
  // Checks a whole BackupDocument before anything is changed: the problem in
  // plain words, or none when it may be imported. See db_backup.cpp.
  static std::optional<std::string> checkBackup(const korvan::Value& document);
};
