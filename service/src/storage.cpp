#include "storage.h"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QRegularExpression>
#include <QThread>
#include <QUrl>
#include <QUrlQuery>
#include <QVariant>
#include <atomic>
#include <random>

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
    // Devices told "hasData" false: the first of them to send a page uploads
    // the shop's data (service setting "first_device"), the others are refused.
    "CREATE TABLE IF NOT EXISTS empty_joins (device BIGINT PRIMARY KEY)",
    // Live e-mail codes, only as a keyed hash; the earlier table kept them in the clear.
    "DROP TABLE IF EXISTS email_codes",
    "CREATE TABLE IF NOT EXISTS pending_codes ("
    " email VARCHAR(254) PRIMARY KEY, code_hash VARCHAR(64) NOT NULL,"
    " expires_at BIGINT NOT NULL, tries INTEGER NOT NULL)",
    // How many codes each address was sent in its current hour.
    "CREATE TABLE IF NOT EXISTS code_requests ("
    " email VARCHAR(254) PRIMARY KEY, window_start BIGINT NOT NULL,"
    " sent INTEGER NOT NULL, last_sent BIGINT NOT NULL)",
};

QString nextConnectionName() {
  static std::atomic<int> count{0};
  return QStringLiteral("zarnik-service-%1").arg(++count);
}

std::string describe(const QSqlError& error) { return error.text().toStdString(); }

// PostgreSQL's codes for a transaction that a concurrent one got in the way of:
// a serialization failure, a deadlock, and a unique key that a concurrent
// transaction inserted first (the retry then finds its row).
bool isRetryable(const QSqlError& error) {
  const QString code = error.nativeErrorCode();
  return code == QLatin1String("40001") || code == QLatin1String("40P01") || code == QLatin1String("23505");
}

// PostgreSQL's connection failures (class 08), the server shutting down
// (57P01 to 57P03), and failures on the client's side, which carry no code.
bool isConnectionLoss(const QSqlError& error) {
  const QString code = error.nativeErrorCode();
  return code.isEmpty() || code.startsWith(QLatin1String("08")) || code.startsWith(QLatin1String("57P0"));
}

StorageError failure(const std::string& what, const QSqlError& error) {
  return StorageError(what + ": " + describe(error), isRetryable(error));
}

// Only libpq parameters of plain names and values pass into the connection
// text, so an address cannot smuggle other settings in.
QString connectOptionsOf(const QUrlQuery& query) {
  static const QRegularExpression name(QStringLiteral("^[a-z_]{1,40}$"));
  static const QRegularExpression value(QStringLiteral("^[A-Za-z0-9_./:@-]{1,200}$"));
  QStringList options;
  for (const auto& [key, text] : query.queryItems(QUrl::FullyDecoded)) {
    if (key == QLatin1String("host")) continue;
    if (!name.match(key).hasMatch() || !value.match(text).hasMatch())
      throw StorageError("the database address has an unusable parameter " + key.toStdString());
    options << key + QLatin1Char('=') + text;
  }
  return options.join(QLatin1Char(';'));
}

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

std::unique_ptr<Storage> Storage::openPostgresql(const QString& address) {
  const QUrl url(address, QUrl::StrictMode);
  if (!url.isValid() || (url.scheme() != QLatin1String("postgresql") && url.scheme() != QLatin1String("postgres")))
    throw StorageError("the database address must look like postgresql://user@host:port/database");
  const QUrlQuery query(url);
  const QString database = url.path().mid(1);
  if (database.isEmpty()) throw StorageError("the database address names no database");

  const QString name = nextConnectionName();
  {
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
    if (!db.isValid()) {
      db = QSqlDatabase();
      QSqlDatabase::removeDatabase(name);
      throw StorageError("Qt SQL's PostgreSQL driver is not installed");
    }
    db.setDatabaseName(database);
    db.setHostName(query.hasQueryItem(QStringLiteral("host")) ? query.queryItemValue(QStringLiteral("host"), QUrl::FullyDecoded)
                                                              : url.host());
    if (url.port() > 0) db.setPort(url.port());
    db.setUserName(url.userName(QUrl::FullyDecoded));
    db.setPassword(url.password(QUrl::FullyDecoded));
    db.setConnectOptions(connectOptionsOf(query));
    if (!db.open()) {
      const std::string why = describe(db.lastError());
      db = QSqlDatabase();
      QSqlDatabase::removeDatabase(name);
      throw StorageError("cannot open the PostgreSQL database " + database.toStdString() + ": " + why);
    }
  }
  std::unique_ptr<Storage> storage(new Storage(name));
  // Each request's reads and writes must act as if the requests ran one after
  // another, as they do on SQLite; SERIALIZABLE gives that to several service
  // processes at once, and a transaction that loses a race is run again.
  storage->sessionSetup_ = [](QSqlDatabase& db) {
    for (const char* sql : {"SET SESSION CHARACTERISTICS AS TRANSACTION ISOLATION LEVEL SERIALIZABLE",
                            "SET client_min_messages = warning"}) {
      QSqlQuery query(db);
      if (!query.exec(QString::fromLatin1(sql))) throw failure("cannot set up the session", query.lastError());
    }
  };
  QSqlDatabase db = QSqlDatabase::database(name, false);
  storage->sessionSetup_(db);
  storage->inTransaction([&] { storage->createSchema(); });
  return storage;
}

void Storage::pauseBeforeRetry(int attempt) {
  // A short random pause, growing with the attempts, lets the winner finish.
  thread_local std::minstd_rand random{std::random_device{}()};
  const int most = std::min(2 << std::min(attempt, 6), 100);
  QThread::msleep(static_cast<unsigned long>(1 + random() % static_cast<unsigned>(most)));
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
    if (!query.exec(QString::fromLatin1(sql))) throw failure("cannot create the tables", query.lastError());
  }
}

QSqlQuery& Storage::statement(const QString& sql) {
  auto found = statements_.find(sql);
  if (found != statements_.end()) return *found;
  QSqlQuery query(QSqlDatabase::database(connectionName_, false));
  query.setForwardOnly(true);  // results are read once, front to back
  if (!query.prepare(sql)) throw failure("cannot prepare a statement", query.lastError());
  return *statements_.insert(sql, std::move(query));
}

void Storage::run(QSqlQuery& query) {
  if (query.exec()) return;
  const QSqlError error = query.lastError();
  if (sessionSetup_ && isConnectionLoss(error)) connectionLost_ = true;
  throw failure("a statement failed", error);
}

void Storage::begin(bool writes) {
  if (connectionLost_) reconnect();
  if (writes && sessionSetup_) lockWriters();
  QSqlDatabase db = QSqlDatabase::database(connectionName_, false);
  if (db.transaction()) return;
  if (!sessionSetup_ || !isConnectionLoss(db.lastError())) {
    const QSqlError error = db.lastError();
    unlockWriters();
    throw failure("cannot begin a transaction", error);
  }
  writersLocked_ = false;  // went with the old connection
  reconnect();
  if (writes) lockWriters();
  if (!db.transaction()) {
    const QSqlError error = db.lastError();
    unlockWriters();
    throw failure("cannot begin a transaction", error);
  }
}

void Storage::reconnect() {
  // The database server restarted or the network dropped: a new connection
  // with its own prepared statements.
  statements_.clear();
  QSqlDatabase db = QSqlDatabase::database(connectionName_, false);
  db.close();
  if (!db.open()) throw failure("cannot reach the database again", db.lastError());
  sessionSetup_(db);
  connectionLost_ = false;
}

void Storage::commit() {
  for (QSqlQuery& query : statements_) query.finish();
  QSqlDatabase db = QSqlDatabase::database(connectionName_, false);
  const bool committed = db.commit();
  const QSqlError error = db.lastError();
  unlockWriters();
  if (!committed) throw failure("the commit failed", error);
}

void Storage::rollback() noexcept {
  for (QSqlQuery& query : statements_) query.finish();
  QSqlDatabase db = QSqlDatabase::database(connectionName_, false);
  db.rollback();
  unlockWriters();
}

// Every write takes the next "seq" from one counter row, so writing
// transactions of several processes could never run side by side anyway;
// queuing them on one lock before their snapshot is taken spares the losers of
// that row endless retries. SERIALIZABLE still guards every transaction.
constexpr qint64 kWritersLock = 7421;

void Storage::lockWriters() {
  QSqlQuery lock(QSqlDatabase::database(connectionName_, false));
  if (!lock.exec(QStringLiteral("SELECT pg_advisory_lock(%1)").arg(kWritersLock))) {
    if (isConnectionLoss(lock.lastError())) connectionLost_ = true;
    throw failure("cannot wait for the other writers", lock.lastError());
  }
  writersLocked_ = true;
}

void Storage::unlockWriters() noexcept {
  if (!writersLocked_) return;
  writersLocked_ = false;
  QSqlQuery unlock(QSqlDatabase::database(connectionName_, false));
  unlock.exec(QStringLiteral("SELECT pg_advisory_unlock(%1)").arg(kWritersLock));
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
