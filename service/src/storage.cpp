#include "storage.h"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QVariant>
#include <atomic>

namespace service {
namespace {

constexpr const char* kSchema[] = {
    "CREATE TABLE IF NOT EXISTS counters ("
    " name VARCHAR(40) PRIMARY KEY, value BIGINT NOT NULL)",
    "CREATE TABLE IF NOT EXISTS service_settings ("
    " name VARCHAR(40) PRIMARY KEY, value TEXT NOT NULL)",
    "CREATE TABLE IF NOT EXISTS devices ("
    " device BIGINT PRIMARY KEY, name VARCHAR(100) NOT NULL,"
    " connected_at BIGINT NOT NULL, acked BIGINT NOT NULL)",
    // One row per record of the shop: its latest JSON text (null once deleted),
    // a variant's merged stock as JSON number text, and the journal number of
    // its last change, by which devices fetch what changed since they looked.
    "CREATE TABLE IF NOT EXISTS records ("
    " store VARCHAR(40) NOT NULL, id BIGINT NOT NULL, data TEXT, stock TEXT,"
    " deleted INTEGER NOT NULL, seq BIGINT NOT NULL, PRIMARY KEY (store, id))",
    "CREATE INDEX IF NOT EXISTS records_by_seq ON records (seq)",
    "CREATE TABLE IF NOT EXISTS email_codes ("
    " email VARCHAR(254) PRIMARY KEY, code VARCHAR(6) NOT NULL,"
    " expires_at BIGINT NOT NULL, tries INTEGER NOT NULL)",
};

QString nextConnectionName() {
  static std::atomic<int> count{0};
  return QStringLiteral("zarnik-service-%1").arg(++count);
}

std::string describe(const QSqlError& error) { return error.text().toStdString(); }

void createPrivateFolder(const QString& folder) {
  QDir dir(folder);
  if (!dir.exists() && !QDir().mkpath(folder)) throw StorageError("cannot create the data folder " + folder.toStdString());
  QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

void createPrivateFile(const QString& path) {
  QFile file(path);
  if (!file.exists() && !file.open(QIODevice::WriteOnly)) throw StorageError("cannot create " + path.toStdString());
  file.close();
  QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
}

}  // namespace

std::unique_ptr<Storage> Storage::openSqlite(const QString& folder) {
  createPrivateFolder(folder);
  const QString path = QDir(folder).filePath(QStringLiteral("service.sqlite"));
  createPrivateFile(path);

  const QString name = nextConnectionName();
  {
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    db.setDatabaseName(path);
    if (!db.open()) {
      const std::string why = describe(db.lastError());
      db = QSqlDatabase();
      QSqlDatabase::removeDatabase(name);
      throw StorageError("cannot open " + path.toStdString() + ": " + why);
    }
  }
  std::unique_ptr<Storage> storage(new Storage(name));
  // WAL with full syncing: a commit is on the disk before the reply says ok.
  for (const char* pragma : {"PRAGMA journal_mode=WAL", "PRAGMA synchronous=FULL"}) {
    QSqlQuery query(QSqlDatabase::database(name, false));
    if (!query.exec(QString::fromLatin1(pragma))) throw StorageError("cannot set " + std::string(pragma));
  }
  storage->inTransaction([&] { storage->createSchema(); });
  return storage;
}

Storage::Storage(QString connectionName) : connectionName_(std::move(connectionName)) {}

Storage::~Storage() {
  statements_.clear();
  {
    QSqlDatabase db = QSqlDatabase::database(connectionName_, false);
    db.close();
  }
  QSqlDatabase::removeDatabase(connectionName_);
}

void Storage::createSchema() {
  for (const char* sql : kSchema) {
    QSqlQuery query(QSqlDatabase::database(connectionName_, false));
    if (!query.exec(QString::fromLatin1(sql))) throw StorageError("cannot create the tables: " + describe(query.lastError()));
  }
}

QSqlQuery& Storage::statement(const QString& sql) {
  auto found = statements_.find(sql);
  if (found != statements_.end()) return *found;
  QSqlQuery query(QSqlDatabase::database(connectionName_, false));
  query.setForwardOnly(true);  // results are read once, front to back
  if (!query.prepare(sql)) throw StorageError("cannot prepare a statement: " + describe(query.lastError()));
  return *statements_.insert(sql, std::move(query));
}

void Storage::run(QSqlQuery& query) {
  if (!query.exec()) throw StorageError("a statement failed: " + describe(query.lastError()));
}

void Storage::begin() {
  QSqlDatabase db = QSqlDatabase::database(connectionName_, false);
  if (!db.transaction()) throw StorageError("cannot begin a transaction: " + describe(db.lastError()));
}

void Storage::commit() {
  for (QSqlQuery& query : statements_) query.finish();
  QSqlDatabase db = QSqlDatabase::database(connectionName_, false);
  if (!db.commit()) throw StorageError("the commit failed: " + describe(db.lastError()));
}

void Storage::rollback() noexcept {
  for (QSqlQuery& query : statements_) query.finish();
  QSqlDatabase db = QSqlDatabase::database(connectionName_, false);
  db.rollback();
}

qint64 Storage::counter(const QString& name) {
  QSqlQuery& query = statement(QStringLiteral("SELECT value FROM counters WHERE name = ?"));
  query.bindValue(0, name);
  run(query);
  const qint64 value = query.next() ? query.value(0).toLongLong() : 0;
  query.finish();
  return value;
}

qint64 Storage::nextCounter(const QString& name) {
  QSqlQuery& update = statement(QStringLiteral("UPDATE counters SET value = value + 1 WHERE name = ?"));
  update.bindValue(0, name);
  run(update);
  if (update.numRowsAffected() == 0) {
    QSqlQuery& insert = statement(QStringLiteral("INSERT INTO counters (name, value) VALUES (?, 1)"));
    insert.bindValue(0, name);
    run(insert);
    return 1;
  }
  return counter(name);
}

std::optional<QString> Storage::setting(const QString& name) {
  QSqlQuery& query = statement(QStringLiteral("SELECT value FROM service_settings WHERE name = ?"));
  query.bindValue(0, name);
  run(query);
  std::optional<QString> value;
  if (query.next()) value = query.value(0).toString();
  query.finish();
  return value;
}

void Storage::setSetting(const QString& name, const QString& value) {
  QSqlQuery& update = statement(QStringLiteral("UPDATE service_settings SET value = ? WHERE name = ?"));
  update.bindValue(0, value);
  update.bindValue(1, name);
  run(update);
  if (update.numRowsAffected() > 0) return;
  QSqlQuery& insert = statement(QStringLiteral("INSERT INTO service_settings (name, value) VALUES (?, ?)"));
  insert.bindValue(0, name);
  insert.bindValue(1, value);
  run(insert);
}

}  // namespace service
