// Connecting and disconnecting this device, and the start of sync.
#include <QDebug>

#include "core/data/db.h"
#include "core/platform/site.h"
#include "core/sync/sync.h"

using korvan::Map;
using korvan::Transaction;
using korvan::Value;

namespace {

const Value kSyncRecord = Value("sync");

korvan::RecordRef syncRecord() { return Db::meta.record(kSyncRecord); }

// The configuration without "key".
Value withoutKey(const Value& config) {
  Map kept;
  for (const auto& entry : config.asMap()) {
    if (entry.name() != "key") kept.set(entry.name(), Db::deep(entry.value));
  }
  return Value(std::move(kept));
}

// An older configuration kept the password in the clear: it moves into the
// credential store. While the store cannot take it, the record stays as it
// is, so the device neither loses its password nor stops syncing.
}  // namespace

QCoro::Task<> Sync::_moveKeyToCredentialStore() {
  const Value stored = co_await syncRecord().get(*Db::db);
  if (!stored.isMap() || !stored["key"].isText()) co_return;
  const QString key = QString::fromStdString(std::string(stored["key"].asText()));
  if (const auto error = co_await Sync::credentials().write(key)) {
    qWarning() << "sync: the password stays in the shop's data for now:" << *error;
    co_return;
  }
  const Value rewritten = withoutKey(stored);
  co_await syncRecord().put(*Db::db, rewritten);
  Db::syncConfig = Db::cloneMap(rewritten);
}

namespace {

// Built outside the coroutines: GCC 12 cannot take braced maps of literals there.
Value connectBody() { return Map{{"name", "macOS"}}; }

Value configFor(std::int64_t device) {
  return Map{{"url", site::apiBase().toStdString()}, {"device", device}, {"since", 0}};
}

QCoro::Task<std::int64_t> recordCount() {
  std::int64_t count = 0;
  for (const auto& [name, store] : Db::allStores()) count += co_await store.count(*Db::db);
  co_return count;
}

QCoro::Task<> queueEverything(Transaction& txn) {
  for (const auto& [name, store] : Db::allStores()) {
    for (const korvan::RecordSnapshot& record : co_await store.find(txn)) {
      co_await Db::enqueue(txn, Db::putOp(name, record.key.asInt(), record.value));
    }
  }
  co_await Db::enqueue(txn, Db::putOp("settings", 0, Db::settings));
}

QCoro::Task<> prepare(Transaction& txn, std::int64_t device, bool hasData) {
  co_await Db::outbox.del(txn);
  co_await Db::meta.record(Value("counter_op")).del(txn);
  co_await Db::meta.record(Value("counter_id")).del(txn);
  Db::syncConfig = configFor(device);
  co_await syncRecord().put(txn, Db::syncConfig);
  if (hasData) {
    for (const auto& [name, store] : Db::allStores()) co_await store.del(txn);
  } else {
    co_await queueEverything(txn);
  }
}

}  // namespace

QCoro::Task<bool> Sync::join(QString password, std::function<QCoro::Task<bool>()> confirm) {
  const Value reply = co_await _post(QString::fromLatin1("connect"), connectBody(), site::apiBase(), password);
  const std::int64_t device = reply["device"].intOr(0);
  const bool hasData = reply["hasData"].boolOr(false);
  if (device <= 0) throw SyncError("The sync server gave no device number");
  if (hasData && co_await recordCount() > 0 && !co_await confirm()) co_return false;

  // The store first: when it cannot be used nothing here has changed.
  if (const auto error = co_await credentials().write(password)) throw SyncError(error->toStdString());
  const Value before = Db::syncConfig;
  std::exception_ptr failed;
  try {
    co_await Db::db->transaction([device, hasData](Transaction& txn) { return prepare(txn, device, hasData); });
  } catch (...) {
    failed = std::current_exception();
  }
  if (failed) {
    Db::syncConfig = before;
    co_await credentials().remove();
    std::rethrow_exception(failed);
  }
  co_await run(true);
  Db::tick().bump();
  co_return true;
}

QCoro::Task<> Sync::disconnect() {
  co_await Db::db->transaction([](Transaction& txn) -> QCoro::Task<> {
    co_await Db::outbox.del(txn);
    co_await syncRecord().del(txn);
  });
  Db::syncConfig = Value();
  status().set(QString::fromLatin1("off"));
  if (const auto error = co_await credentials().remove()) qWarning() << "sync: the password could not be removed:" << *error;
}
