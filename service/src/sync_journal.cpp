#include "sync_journal.h"

#include <QSqlQuery>
#include <QVariant>
#include <algorithm>
#include <limits>

#include "korvan/json.h"
#include "request_error.h"

namespace service {
namespace {

constexpr int kChangesPerPage = 200;
// A reply stops growing past this many bytes of record text (photos live in
// product records), still carrying at least one change.
constexpr std::size_t kReplyBytes = 4 * 1024 * 1024;
const QString kPasswordHash = QStringLiteral("sync_password_hash");
const QString kFirstDevice = QStringLiteral("first_device");

QVariant nullableText(const std::optional<std::string>& text) {
  if (!text) return QVariant(QMetaType::fromType<QString>());
  return QString::fromStdString(*text);
}

std::optional<std::string> textOf(const QVariant& value) {
  if (value.isNull()) return std::nullopt;
  return value.toString().toStdString();
}

korvan::Value readNumber(const std::string& text) { return korvan::parseJson(text); }

korvan::Value addNumbers(const korvan::Value& a, const korvan::Value& b) {
  if (a.isInt() && b.isInt()) {
    std::int64_t sum = 0;
    if (!__builtin_add_overflow(a.asInt(), b.asInt(), &sum)) return sum;
  }
  return a.toDouble() + b.toDouble();
}

korvan::Value stockOfNewVariant(const korvan::Value& record) {
  const korvan::Value qty = record["qty"];
  return qty.isNumber() ? qty : korvan::Value(0);
}

}  // namespace

// Reads, too, run in a transaction: one snapshot, and a lost connection is opened again.
std::optional<QString> SyncJournal::passwordHash() {
  return storage_.inReadTransaction([&] { return storage_.setting(kPasswordHash); });
}

void SyncJournal::setUp(const std::string& hash) {
  storage_.inTransaction([&] {
    if (storage_.setting(kPasswordHash))
      throw RequestError(Status::Conflict, "Sync is already set up for this shop. Type the shop's sync password.");
    storage_.setSetting(kPasswordHash, QString::fromStdString(hash));
  });
}

ConnectReply SyncJournal::connect(const std::string& name, qint64 nowMs) {
  return storage_.inTransaction([&] {
    ConnectReply reply;
    reply.hasData = journalHoldsRecords();
    reply.device = storage_.nextCounter(QStringLiteral("device"));
    QSqlQuery& insert = storage_.statement(
        QStringLiteral("INSERT INTO devices (device, name, connected_at, acked) VALUES (?, ?, ?, 0)"));
    insert.bindValue(0, QVariant::fromValue<qint64>(reply.device));
    insert.bindValue(1, QString::fromStdString(name));
    insert.bindValue(2, QVariant::fromValue<qint64>(nowMs));
    storage_.run(insert);
    if (!reply.hasData) {
      QSqlQuery& empty = storage_.statement(QStringLiteral("INSERT INTO empty_joins (device) VALUES (?)"));
      empty.bindValue(0, QVariant::fromValue<qint64>(reply.device));
      storage_.run(empty);
    }
    return reply;
  });
}

bool SyncJournal::journalHoldsRecords() {
  QSqlQuery& query = storage_.statement(QStringLiteral("SELECT 1 FROM records LIMIT 1"));
  storage_.run(query);
  const bool any = query.next();
  query.finish();
  return any;
}

void SyncJournal::settleFirstDevice(std::int64_t device) {
  QSqlQuery& find = storage_.statement(QStringLiteral("SELECT 1 FROM empty_joins WHERE device = ?"));
  find.bindValue(0, QVariant::fromValue<qint64>(device));
  storage_.run(find);
  const bool joinedEmpty = find.next();
  find.finish();
  if (!joinedEmpty) return;
  // Of the devices told the shop has no data, the first to send a page is the
  // shop's first device; the others would put their own records, under the same
  // small ids, over its ones.
  const std::optional<QString> first = storage_.setting(kFirstDevice);
  if (!first) {
    storage_.setSetting(kFirstDevice, QString::number(device));
    return;
  }
  if (first->toLongLong() != device)
    throw RequestError(Status::Conflict,
                       "Another device uploaded the shop's data first. Disconnect this device from sync and connect "
                       "it again to take the shop's data.");
}

SyncReply SyncJournal::exchange(const SyncRequest& request) {
  return storage_.inTransaction([&] {
    QSqlQuery& find = storage_.statement(QStringLiteral("SELECT acked FROM devices WHERE device = ?"));
    find.bindValue(0, QVariant::fromValue<qint64>(request.device));
    storage_.run(find);
    if (!find.next())
      throw RequestError(Status::Forbidden, "This device is not connected to the shop's sync. Connect it again.");
    const std::int64_t ackedBefore = find.value(0).toLongLong();
    find.finish();

    std::int64_t acked = ackedBefore;
    for (const SyncOp& op : request.ops) {
      if (op.n <= ackedBefore) continue;  // sent before and already applied
      // Operations are numbered without gaps; one missing would be lost for good.
      if (op.n != acked + 1)
        throw RequestError(Status::Conflict, "The page does not continue the device's operations: \"acked\" is " +
                                                 std::to_string(ackedBefore) + ", so operation " +
                                                 std::to_string(acked + 1) + " was expected, not " +
                                                 std::to_string(op.n) + ".");
      if (acked == ackedBefore) settleFirstDevice(request.device);
      apply(op);
      acked = op.n;
    }
    if (acked != ackedBefore) {
      QSqlQuery& update = storage_.statement(QStringLiteral("UPDATE devices SET acked = ? WHERE device = ?"));
      update.bindValue(0, QVariant::fromValue<qint64>(acked));
      update.bindValue(1, QVariant::fromValue<qint64>(request.device));
      storage_.run(update);
    }

    SyncReply reply;
    reply.acked = acked;
    readChanges(request.since, reply);
    return reply;
  });
}

std::int64_t SyncJournal::addRecord(const std::string& store, const korvan::Value& record) {
  return storage_.inTransaction([&] {
    // Ids of the service's own records count from 1 like a new shop's, skipping
    // any id a device already used in this store.
    std::int64_t id = 0;
    do {
      id = storage_.nextCounter(QString::fromStdString("id_" + store));
    } while (readRow(store, id));
    writeRow(store, id, Row{korvan::toJson(record), std::nullopt, false});
    return id;
  });
}

std::optional<korvan::Value> SyncJournal::record(const std::string& store, std::int64_t id) {
  const std::optional<Row> row = storage_.inReadTransaction([&] { return readRow(store, id); });
  if (!row || row->deleted || !row->data) return std::nullopt;
  return recordOf(store, *row->data, row->stock);
}

std::vector<std::pair<std::int64_t, korvan::Value>> SyncJournal::liveRecords(const std::string& store) {
  return storage_.inReadTransaction([&] { return readLiveRecords(store); });
}

std::vector<std::pair<std::int64_t, korvan::Value>> SyncJournal::readLiveRecords(const std::string& store) {
  QSqlQuery& query = storage_.statement(
      QStringLiteral("SELECT id, data, stock FROM records WHERE store = ? AND deleted = 0 AND data IS NOT NULL ORDER BY id"));
  query.bindValue(0, QString::fromStdString(store));
  storage_.run(query);
  std::vector<std::pair<std::int64_t, korvan::Value>> records;
  while (query.next())
    records.emplace_back(query.value(0).toLongLong(),
                         recordOf(store, query.value(1).toString().toStdString(), textOf(query.value(2))));
  query.finish();
  return records;
}

korvan::Value SyncJournal::recordOf(const std::string& store, const std::string& data,
                                    const std::optional<std::string>& stock) {
  korvan::Value record = korvan::parseJson(data);
  if (store == "variants" && stock) record.set("qty", readNumber(*stock));
  return record;
}

std::optional<SyncJournal::Row> SyncJournal::readRow(const std::string& store, std::int64_t id) {
  QSqlQuery& query =
      storage_.statement(QStringLiteral("SELECT data, stock, deleted FROM records WHERE store = ? AND id = ?"));
  query.bindValue(0, QString::fromStdString(store));
  query.bindValue(1, QVariant::fromValue<qint64>(id));
  storage_.run(query);
  std::optional<Row> row;
  if (query.next()) row = Row{textOf(query.value(0)), textOf(query.value(1)), query.value(2).toInt() != 0};
  query.finish();
  return row;
}

void SyncJournal::writeRow(const std::string& store, std::int64_t id, const Row& row) {
  // One process serves a shop and runs one transaction at a time, so numbers
  // are taken in commit order and a device reading "seq > since" misses nothing.
  const qint64 seq = storage_.nextCounter(QStringLiteral("seq"));
  QSqlQuery& update = storage_.statement(
      QStringLiteral("UPDATE records SET data = ?, stock = ?, deleted = ?, seq = ? WHERE store = ? AND id = ?"));
  update.bindValue(0, nullableText(row.data));
  update.bindValue(1, nullableText(row.stock));
  update.bindValue(2, row.deleted ? 1 : 0);
  update.bindValue(3, QVariant::fromValue<qint64>(seq));
  update.bindValue(4, QString::fromStdString(store));
  update.bindValue(5, QVariant::fromValue<qint64>(id));
  storage_.run(update);
  if (update.numRowsAffected() > 0) return;
  QSqlQuery& insert = storage_.statement(QStringLiteral(
      "INSERT INTO records (store, id, data, stock, deleted, seq) VALUES (?, ?, ?, ?, ?, ?)"));
  insert.bindValue(0, QString::fromStdString(store));
  insert.bindValue(1, QVariant::fromValue<qint64>(id));
  insert.bindValue(2, nullableText(row.data));
  insert.bindValue(3, nullableText(row.stock));
  insert.bindValue(4, row.deleted ? 1 : 0);
  insert.bindValue(5, QVariant::fromValue<qint64>(seq));
  storage_.run(insert);
}

void SyncJournal::apply(const SyncOp& op) {
  switch (op.kind) {
    case SyncOp::Kind::Put:
      return put(op);
    case SyncOp::Kind::Del:
      return remove(op);
    case SyncOp::Kind::Qty:
      return addStock(op);
  }
}

void SyncJournal::put(const SyncOp& op) {
  const std::optional<Row> old = readRow(op.store, op.id);
  const bool exists = old && !old->deleted && old->data;
  Row row{korvan::toJson(op.record), std::nullopt, false};
  if (op.store == "variants") {
    // Stock travels only as changes: a put of a known variant keeps the
    // stock merged here; a new (or revived) variant starts from its own "qty".
    row.stock = exists && old->stock ? *old->stock : korvan::toJson(stockOfNewVariant(op.record));
  }
  if (exists && old->data == row.data && old->stock == row.stock) return;  // nothing new to hand out
  writeRow(op.store, op.id, row);
}

void SyncJournal::remove(const SyncOp& op) {
  const std::optional<Row> old = readRow(op.store, op.id);
  if (!old || old->deleted) return;
  writeRow(op.store, op.id, Row{std::nullopt, std::nullopt, true});
}

void SyncJournal::addStock(const SyncOp& op) {
  std::optional<Row> row = readRow(op.store, op.id);
  // A change of a variant that is gone here has nothing left to count against.
  if (!row || row->deleted || !row->data) return;
  const korvan::Value stock = row->stock ? readNumber(*row->stock) : korvan::Value(0);
  row->stock = korvan::toJson(addNumbers(stock, op.change));
  writeRow(op.store, op.id, *row);
}

void SyncJournal::readChanges(std::int64_t since, SyncReply& reply) {
  QSqlQuery& query = storage_.statement(QStringLiteral(
      "SELECT store, id, data, stock, deleted, seq FROM records WHERE seq > ? ORDER BY seq LIMIT ?"));
  query.bindValue(0, QVariant::fromValue<qint64>(since));
  query.bindValue(1, kChangesPerPage + 1);
  storage_.run(query);
  std::size_t bytes = 0;
  reply.seq = -1;
  while (query.next()) {
    if (static_cast<int>(reply.changes.size()) == kChangesPerPage || (bytes > kReplyBytes && !reply.changes.empty())) {
      reply.more = true;
      break;
    }
    const QVariant data = query.value(2);
    bytes += static_cast<std::size_t>(data.toString().size());
    reply.changes.push_back(changeOf(query.value(0).toString(), query.value(1).toLongLong(), data, query.value(3),
                                     query.value(4).toInt() != 0));
    reply.seq = query.value(5).toLongLong();
  }
  query.finish();
  // With nothing new, "seq" stays "since"; a device that holds a number above
  // the journal's last one (a service restored from an older copy) is brought back to it.
  if (reply.seq < 0) reply.seq = std::min<std::int64_t>(since, storage_.counter(QStringLiteral("seq")));
}

korvan::Value SyncJournal::changeOf(const QString& store, std::int64_t id, const QVariant& data,
                                    const QVariant& stock, bool deleted) const {
  korvan::Map change;
  change.append("s", store.toStdString());
  change.append("id", id);
  if (deleted || data.isNull()) {
    change.append("del", true);
    return change;
  }
  change.append("d", recordOf(store.toStdString(), data.toString().toStdString(), textOf(stock)));
  return change;
}

}  // namespace service
