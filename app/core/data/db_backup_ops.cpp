// Export of all shop data as one BackupDocument, and its import.
#include <algorithm>

#include "core/data/db.h"

using korvan::List;
using korvan::Map;
using korvan::Transaction;
using korvan::Value;

QCoro::Task<> Db::importAll(Value document) {
  // A connected device refuses any backup of this app, sound or damaged.
  if (isBackupOfThisApp(document) && device() != 0) {
    throw DbError("Turn off Sync on this device before restoring a backup");
  }
  if (const std::optional<std::string> problem = checkBackup(document)) throw DbError(*problem);
  co_await db->transaction([&document](Transaction& txn) -> QCoro::Task<> {
    const auto stores = allStores();
    for (const auto& [name, store] : stores) {
      co_await store.del(txn);
      const Value records = document[name];
      if (!records.isList()) continue;
      for (const Value& record : records.asList()) {
        co_await store.record(record["id"]).put(txn, clean(deep(record)));
      }
    }
    const Value counters = document["counters"];
    if (counters.isMap()) {
      for (const auto& entry : counters.asMap()) {
        // Never back: an invoice number already issued must not come again.
        const korvan::RecordRef counter = meta.record(Value(std::string(entry.name())));
        const Value current = co_await counter.get(txn);
        const std::int64_t now = current.isInt() ? current.asInt() : 0;
        co_await counter.put(txn, Value(std::max(now, entry.value.asInt())));
      }
    }
    const Value stored = document["settings"];
    if (stored.isMap()) co_await meta.record(Value("settings")).put(txn, deep(stored));
  });
  co_await loadSettings();
  if (onWrite) onWrite();
}
