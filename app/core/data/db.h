#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <qcoro/qcorotask.h>

#include "core/data/db_tick.h"
#include "korvan/database.h"
#include "korvan/finder.h"
#include "korvan/store_ref.h"
#include "korvan/value.h"

// A failure with a message for the person at the counter ("This is not a
// backup file of this app"); the screens show what() as it stands.
class DbError : public std::runtime_error {
 public:
  explicit DbError(const std::string& message) : std::runtime_error(message) {}
};

// The shop's data layer: one module of statics over the embedded database,
// the one door to the shop's data for every screen and service. Every change of
// shop data is written together with its sync journal entry in one transaction;
// reads hand out deep, changeable copies with the key under "id".
class Db {
 public:
  Db() = delete;

  // ---- the database and its stores -----------------------------------------

  // The open database; set once by init and never closed during a run.
  static std::shared_ptr<korvan::Database> db;
  // The bytes of the logo shipped with the program, or none when unreadable.
  static std::optional<QByteArray> assetLogo;
  // The meta record "sync" as loaded (a map), or null when not connected.
  static korvan::Value syncConfig;

  static const korvan::StoreRef users, products, variants, suppliers, sales, purchases, expenses, general, trash,
      orders, outbox, meta;

  // Opens the shop's database file, then loads the sync configuration and the
  // settings (whose migration may write once). Reads the logo asset
  // ":/assets/logo.png" first; its failure is no failure of the start.
  static QCoro::Task<> init();
  // As init, on a database the caller opened (tests, other folders).
  static QCoro::Task<> init(std::shared_ptr<korvan::Database> database);

  // The ten data stores in order, by name (a new list at each call).
  static std::vector<std::pair<std::string, korvan::StoreRef>> allStores();
  // The name of a data store; fails with an argument error for any other store.
  static std::string nameOf(const korvan::StoreRef& store);
  // This installation's device number; 0 when not connected to sync.
  static std::int64_t device() { return deviceOf(syncConfig); }

  // ---- hooks and the change counter -----------------------------------------

  // Called by every journalled write, connected or not (the folder copy sets it).
  static std::function<void()> onWrite;
  // Called after an operation joined the outbox (sync sets it).
  static std::function<void()> onQueue;
  // Raised by sync after remote changes were applied; screens bind to it.
  static DbTick& tick();

  // ---- reads (committed data, also while a transaction runs) ---------------

  // Every record of the store matching the filter, in the sort orders or
  // else in key order, each a copy with "id".
  static QCoro::Task<korvan::List> all(korvan::StoreRef store, std::optional<korvan::Filter> filter = std::nullopt,
                                       std::vector<korvan::SortOrder> sort = {});
  // As all, but each record a read-only view with "id" whose contents stay
  // shared with the database: for long lists that only show what they read.
  static QCoro::Task<korvan::List> views(korvan::StoreRef store, std::optional<korvan::Filter> filter = std::nullopt,
                                         std::vector<korvan::SortOrder> sort = {});
  // The record under id as a copy with "id", or null when there is none.
  static QCoro::Task<korvan::Value> get(korvan::StoreRef store, std::int64_t id);
  static korvan::Value withId(const korvan::RecordSnapshot& snapshot) { return withId(snapshot.key, snapshot.value); }
  // "date" >= day key of from AND "date" < day key of the day after to.
  static korvan::Filter dateRange(const QDateTime& from, const QDateTime& to);

  // ---- writes inside the caller's transaction ------------------------------

  // Adds 1 to the meta counter "counter_" + name and gives it (absent = 0).
  static QCoro::Task<std::int64_t> nextCounter(korvan::Transaction& txn, std::string name);
  // Writes the record (its "id" removed) under id, or under a new id, and
  // journals a "put"; gives the id. A new id is never one this store handed
  // out before, also after its record was deleted and the file compacted.
  static QCoro::Task<std::int64_t> put(korvan::Transaction& txn, korvan::StoreRef store, std::optional<std::int64_t> id,
                                       korvan::Value map);
  // Deletes the record (nothing happens to the data when it is absent) and journals a "del" in any case.
  static QCoro::Task<> del(korvan::Transaction& txn, korvan::StoreRef store, std::int64_t id);
  // Moves the record to the recycle bin, then deletes it.
  static QCoro::Task<> remove(korvan::Transaction& txn, korvan::StoreRef store, std::int64_t id);
  // Calls the write hook; on a connected device adds op with the next "op"
  // number to the outbox and calls the queue hook.
  static QCoro::Task<> enqueue(korvan::Transaction& txn, korvan::Value op);

  // ---- settings ----------------------------------------------------------------

  // The defaults overlaid by the meta record "settings"; replaced, never edited in place.
  static korvan::Value settings;
  static QCoro::Task<> loadSettings();
  // Merges patch over the settings, stores and journals them in one
  // transaction; the settings in memory change only once that succeeded
  // (or, on a WriteError, once it stands in memory).
  static QCoro::Task<> saveSettings(korvan::Value patch);
  // The logo to print: the decoded "logo", the shipped logo when "logo" is
  // null or absent, none for the empty text or text that is not base64.
  static std::optional<QByteArray> logoBytes();
  // Readers of Db::settings.
  static double settingNumber(std::string_view key, double fallback) { return settingNumber(settings, key, fallback); }
  static std::string settingText(std::string_view key, std::string_view fallback) {
    return settingText(settings, key, fallback);
  }
  static bool settingBool(std::string_view key, bool fallback) { return settingBool(settings, key, fallback); }

  // ---- documents and stock (one transaction each unless txn is given) ------

  // Stores a plain record: a new one without "id" (or null), else replaces
  // that one. Fails before writing when "id" is present but no integer.
  static QCoro::Task<std::int64_t> save(korvan::StoreRef store, korvan::Value map);
  // The undoable deletion of one record (the recycle bin keeps it). The
  // system's name is Db::delete, which C++ reserves.
  static QCoro::Task<> deleteRecord(korvan::StoreRef store, std::int64_t id);
  // Adds delta to the variant's "qty" and journals a "qty"; nothing when the variant is gone.
  static QCoro::Task<> changeStock(korvan::Transaction& txn, std::int64_t variantId, korvan::Value delta);
  static QCoro::Task<std::int64_t> saveVariant(korvan::Transaction& txn, std::optional<std::int64_t> id,
                                               korvan::Value map);
  static QCoro::Task<std::string> newBarcode(korvan::Transaction& txn);
  // Takes the next invoice number, lowers each stocked line's variant, stores
  // the bill; gives the bill with "invoiceNo" and "id", and sets both in sale
  // too, also when the commit stands but fails with a korvan::WriteError.
  static QCoro::Task<korvan::Value> saveSale(korvan::Value& sale);
  // Reads the stored bill inside the transaction and, when it still exists,
  // gives its stock back and moves it to the bin; a second call does nothing.
  static QCoro::Task<> deleteSale(korvan::Value sale);
  static QCoro::Task<> savePurchase(korvan::Value purchase);
  // As deleteSale, for a purchase bill: its stock goes out once.
  static QCoro::Task<> deletePurchase(korvan::Value purchase);
  // The product and its variants go to one bin entry, then are deleted.
  static QCoro::Task<> deleteProduct(std::int64_t id);
  // Every variant whose product exists, as a copy with "product" = that product.
  static QCoro::Task<korvan::List> variantsWithProduct();
  // The first variant in key order whose "barcode" is the trimmed code, or null.
  static QCoro::Task<korvan::Value> variantByBarcode(std::string code);

  // ---- recycle bin ---------------------------------------------------------------

  // One bin entry for the records that exist among refs (the bin itself left
  // out); none when there are none.
  static QCoro::Task<> toBin(korvan::Transaction& txn, std::vector<std::pair<korvan::StoreRef, std::int64_t>> refs);
  // Every entry with "id", newest first by "at".
  static QCoro::Task<korvan::List> binList();
  // Puts the entry's records back; fails with a DbError message and changes nothing.
  static QCoro::Task<> restoreFromBin(std::int64_t id);
  // Deletes one entry, or every entry without id.
  static QCoro::Task<> deleteFromBin(std::optional<std::int64_t> id = std::nullopt);
  // Deletes the entries older than 30 days and those without a readable "at".
  static QCoro::Task<> purgeBin();

  // ---- export and import ----------------------------------------------------

  // All shop data as one BackupDocument, read in one transaction so that it
  // is one consistent snapshot.
  static QCoro::Task<korvan::Value> exportAll();
  // Replaces all shop data by the document's in one transaction, after checking
  // all of it; fails with a DbError message and changes nothing. Counters are
  // never wound back below their current values.
  static QCoro::Task<> importAll(korvan::Value document);

  // ---- current user ----------------------------------------------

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
  // Now (Clock::now, which tests set) as a stamp.
  static std::string nowStamp();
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
  // Whether the document says it is a backup of this app ("app" is backupApp).
  static bool isBackupOfThisApp(const korvan::Value& document);
};
