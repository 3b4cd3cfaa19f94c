// The database, its stores, reads, ids, counters and the sync journal, and the
// loading and saving of the settings.
#include <limits>

#include "core/data/db.h"

#include <QFile>
#include <QQmlEngine>

#include "core/data/db_open_io.h"
#include "korvan/errors.h"

using korvan::List;
using korvan::Map;
using korvan::StoreRef;
using korvan::Transaction;
using korvan::Value;

std::shared_ptr<korvan::Database> Db::db;
std::optional<QByteArray> Db::assetLogo;
Value Db::syncConfig;
Value Db::settings = Db::defaultSettings();
std::function<void()> Db::onWrite;
std::function<void()> Db::onQueue;

const StoreRef Db::users = korvan::intMapStore("users");
const StoreRef Db::products = korvan::intMapStore("products");
const StoreRef Db::variants = korvan::intMapStore("variants");
const StoreRef Db::suppliers = korvan::intMapStore("suppliers");
const StoreRef Db::sales = korvan::intMapStore("sales");
const StoreRef Db::purchases = korvan::intMapStore("purchases");
const StoreRef Db::expenses = korvan::intMapStore("expenses");
const StoreRef Db::general = korvan::intMapStore("general_purchases");
const StoreRef Db::trash = korvan::intMapStore("trash");
const StoreRef Db::orders = korvan::intMapStore("orders");
const StoreRef Db::outbox = korvan::intMapStore("outbox");
const StoreRef Db::meta = StoreRef("meta", korvan::KeyType::Text);

namespace {

constexpr std::string_view counterPrefix = "counter_";

// The high-water mark of the keys that a store handed out on an unconnected
// device: a counter, so it travels with backups and is never wound back.
std::string keyMarkName(std::string_view store) { return "key_" + std::string(store); }

korvan::RecordRef counterRecord(std::string_view name) {
  return Db::meta.record(Value(std::string(counterPrefix) + std::string(name)));
}

// A counter's stored value (absent = 0). A value that is no whole number
// would hand out numbers already used, so it stops the transaction.
std::int64_t counterValue(const Value& stored, std::string_view name) {
  if (stored.isNull()) return 0;
  if (stored.isInt()) return stored.asInt();
  throw korvan::stateError("the counter \"" + std::string(name) + "\" is not a whole number");
}

QCoro::Task<std::int64_t> readCounter(Transaction& txn, std::string_view name) {
  co_return counterValue(co_await counterRecord(name).get(txn), name);
}

QCoro::Task<> writeCounter(Transaction& txn, std::string_view name, std::int64_t value) {
  co_await counterRecord(name).put(txn, Value(value));
}

void call(const std::function<void()>& hook) {
  if (hook) hook();
}

}  // namespace

DbTick& Db::tick() {
  static DbTick counter{DbTick::Token{}};
  return counter;
}

DbTick* DbTick::create(QQmlEngine*, QJSEngine*) {
  QQmlEngine::setObjectOwnership(&Db::tick(), QQmlEngine::CppOwnership);
  return &Db::tick();
}

QCoro::Task<> Db::init() {
  QFile logo(QStringLiteral(":/assets/logo.png"));
  if (logo.open(QIODevice::ReadOnly)) {
    QByteArray bytes = logo.readAll();
    if (!bytes.isEmpty()) assetLogo = std::move(bytes);
  }
  co_await init(co_await openAppDb());
}

QCoro::Task<> Db::init(std::shared_ptr<korvan::Database> database) {
  db = std::move(database);
  const Value sync = co_await meta.record(Value("sync")).get(*db);
  syncConfig = sync.isMap() ? cloneMap(sync) : Value();
  co_await loadSettings();
}

std::vector<std::pair<std::string, StoreRef>> Db::allStores() {
  return {{"users", users},         {"products", products},   {"variants", variants},
          {"suppliers", suppliers}, {"sales", sales},         {"purchases", purchases},
          {"expenses", expenses},   {"general_purchases", general}, {"trash", trash},
          {"orders", orders}};
}

std::string Db::nameOf(const StoreRef& store) {
  if (!isDataStore(store.name())) throw korvan::argumentError("not a data store: " + store.name());
  return store.name();
}

QCoro::Task<Value> Db::get(StoreRef store, std::int64_t id) {
  const Value value = co_await store.record(Value(id)).get(*db);
  co_return value.isNull() ? Value() : withId(Value(id), value);
}

QCoro::Task<std::int64_t> Db::nextCounter(Transaction& txn, std::string name) {
  const std::int64_t current = co_await readCounter(txn, name);
  if (current == std::numeric_limits<std::int64_t>::max()) {
    throw DbError("The counter \"" + name + "\" has reached its limit");
  }
  const std::int64_t next = current + 1;
  co_await writeCounter(txn, name, next);
  co_return next;
}

namespace {

// A new key on an unconnected device: the engine's next key, unless that was
// handed out before (its deletion line is gone after compaction and a restart
// forgot it); then the key after the store's mark, which is above every key
// the store holds, since the engine's next key is above those.
QCoro::Task<std::int64_t> addUnconnected(Transaction& txn, const StoreRef& store, const Value& map) {
  const std::string mark = keyMarkName(store.name());
  std::int64_t key = (co_await store.add(txn, map)).asInt();
  const std::int64_t highest = co_await readCounter(txn, mark);
  if (key <= highest) {
    co_await store.record(Value(key)).del(txn);
    key = highest + 1;
    co_await store.record(Value(key)).put(txn, map);
  }
  co_await writeCounter(txn, mark, key);
  co_return key;
}

// A new id on a connected device; an id that exists in the store already
// (written by another way) is skipped, never overwritten.
QCoro::Task<std::int64_t> newSyncedId(Transaction& txn, const StoreRef& store) {
  for (;;) {
    const std::int64_t id = Db::syncedId(Db::device(), co_await Db::nextCounter(txn, "id"));
    if ((co_await store.record(Value(id)).get(txn)).isNull()) co_return id;
  }
}

}  // namespace

QCoro::Task<std::int64_t> Db::put(Transaction& txn, StoreRef store, std::optional<std::int64_t> id, Value map) {
  const std::string name = nameOf(store);
  const Value record = clean(map);
  if (!id && device() == 0) {
    const std::int64_t key = co_await addUnconnected(txn, store, record);
    call(onWrite);
    co_return key;
  }
  if (!id) id = co_await newSyncedId(txn, store);
  co_await store.record(Value(*id)).put(txn, record);
  co_await enqueue(txn, putOp(name, *id, record));
  co_return *id;
}

QCoro::Task<> Db::del(Transaction& txn, StoreRef store, std::int64_t id) {
  const std::string name = nameOf(store);
  co_await store.record(Value(id)).del(txn);
  co_await enqueue(txn, delOp(name, id));
}

QCoro::Task<> Db::remove(Transaction& txn, StoreRef store, std::int64_t id) {
  std::vector<std::pair<StoreRef, std::int64_t>> refs;
  refs.emplace_back(store, id);
  co_await toBin(txn, std::move(refs));
  co_await del(txn, store, id);
}

QCoro::Task<> Db::enqueue(Transaction& txn, Value op) {
  call(onWrite);
  if (device() == 0) co_return;
  const std::int64_t n = co_await nextCounter(txn, "op");
  co_await outbox.add(txn, numberedOp(op, n));
  call(onQueue);
}

QCoro::Task<> Db::loadSettings() {
  const Value stored = co_await meta.record(Value("settings")).get(*db);
  settings = overlaySettings(stored);
  if (const std::optional<Value> patch = migrationPatch(stored)) co_await saveSettings(*patch);
}

QCoro::Task<> Db::saveSettings(Value patch) {
  Value merged = deep(settings);
  if (patch.isMap()) {
    for (const auto& entry : patch.asMap()) merged.set(entry.name(), deep(entry.value));
  }
  try {
    co_await db->transaction([&merged](Transaction& txn) -> QCoro::Task<> {
      co_await meta.record(Value("settings")).put(txn, merged);
      co_await enqueue(txn, putOp("settings", 0, merged));
    });
  } catch (const korvan::WriteError&) {
    // The commit stands in memory and reaches the file with the next write,
    // so the settings in memory follow it.
    settings = merged;
    throw;
  }
  settings = std::move(merged);
}

std::optional<QByteArray> Db::logoBytes() {
  const Value logo = settings["logo"];
  if (logo.isText() && !logo.asText().empty()) {
    const QByteArray text(logo.asText().data(), static_cast<qsizetype>(logo.asText().size()));
    const auto decoded = QByteArray::fromBase64Encoding(text, QByteArray::AbortOnBase64DecodingErrors);
    if (decoded) return *decoded;
  }
  if (logo.isNull()) return assetLogo;
  return std::nullopt;
}
