#include "postgres_cluster.h"

#include <pwd.h>
#include <unistd.h>

#include <QDir>
#include <QProcess>
#include <QUrl>
#include <QUrlQuery>
#include <memory>
#include <stdexcept>

namespace service::testing {
namespace {

constexpr int kToolTimeoutMs = 120000;
const QString kRole = QStringLiteral("zarnik");

QString findBinaries() {
  for (const QString& version : {QStringLiteral("15"), QStringLiteral("16"), QStringLiteral("17")}) {
    const QString folder = QStringLiteral("/usr/lib/postgresql/%1/bin").arg(version);
    if (QFile::exists(folder + QStringLiteral("/initdb"))) return folder;
  }
  throw std::runtime_error("no PostgreSQL server found under /usr/lib/postgresql (scripts/setup installs it)");
}

// The server refuses to run as root; a root test hands the cluster to nobody.
bool runsAsRoot() { return ::geteuid() == 0; }

void handToServerUser(const QString& path) {
  if (!runsAsRoot()) return;
  const passwd* user = ::getpwnam("nobody");
  if (user == nullptr || ::chown(path.toLocal8Bit().constData(), user->pw_uid, user->pw_gid) != 0)
    throw std::runtime_error("cannot hand " + path.toStdString() + " to the user nobody");
}

}  // namespace

PostgresCluster::PostgresCluster() : folder_(QDir::tempPath() + QStringLiteral("/zarnik-pg-XXXXXX")), binaries_(findBinaries()) {
  if (!folder_.isValid()) throw std::runtime_error("cannot make a folder for PostgreSQL");
  handToServerUser(folder_.path());
  runTool(QStringLiteral("initdb"),
          {QStringLiteral("-D"), folder_.filePath(QStringLiteral("data")), QStringLiteral("-U"), kRole,
           QStringLiteral("--auth=trust"), QStringLiteral("-E"), QStringLiteral("UTF8"), QStringLiteral("--no-sync")},
          true);
  control(QStringLiteral("start"));
}

void PostgresCluster::control(const QString& action) {
  // No TCP at all: only the socket in the private folder.
  runTool(QStringLiteral("pg_ctl"),
          {QStringLiteral("-D"), folder_.filePath(QStringLiteral("data")), QStringLiteral("-l"),
           folder_.filePath(QStringLiteral("server.log")), QStringLiteral("-w"), QStringLiteral("-m"),
           QStringLiteral("fast"), QStringLiteral("-o"),
           QStringLiteral("-k %1 -c listen_addresses= -c max_connections=60").arg(folder_.path()), action},
          true);
}

void PostgresCluster::restart() { control(QStringLiteral("restart")); }

PostgresCluster::~PostgresCluster() {
  try {
    runTool(QStringLiteral("pg_ctl"),
            {QStringLiteral("-D"), folder_.filePath(QStringLiteral("data")), QStringLiteral("-w"), QStringLiteral("-m"),
             QStringLiteral("fast"), QStringLiteral("stop")},
            true);
  } catch (const std::exception&) {
    // Nothing more to do on the way out; the folder goes with folder_.
  }
}

namespace {
std::unique_ptr<PostgresCluster>& sharedCluster() {
  static std::unique_ptr<PostgresCluster> cluster;
  return cluster;
}
}  // namespace

PostgresCluster& PostgresCluster::shared() {
  if (!sharedCluster()) sharedCluster() = std::make_unique<PostgresCluster>();
  return *sharedCluster();
}

void PostgresCluster::stopShared() { sharedCluster().reset(); }

QByteArray PostgresCluster::runTool(const QString& tool, const QStringList& arguments, bool asOwner) const {
  QProcess process;
  process.setProcessChannelMode(QProcess::MergedChannels);
  process.setWorkingDirectory(folder_.path());
  const QString program = binaries_ + QLatin1Char('/') + tool;
  if (asOwner && runsAsRoot())
    process.start(QStringLiteral("runuser"), QStringList{QStringLiteral("-u"), QStringLiteral("nobody"), QStringLiteral("--"), program} + arguments);
  else
    process.start(program, arguments);
  if (!process.waitForFinished(kToolTimeoutMs) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
    throw std::runtime_error(tool.toStdString() + " failed: " + process.readAll().toStdString());
  return process.readAll();
}

QString PostgresCluster::createDatabase() {
  const QString name = QStringLiteral("shop_%1").arg(++databases_);
  runTool(QStringLiteral("psql"),
          {QStringLiteral("-h"), folder_.path(), QStringLiteral("-U"), kRole, QStringLiteral("-d"),
           QStringLiteral("postgres"), QStringLiteral("-v"), QStringLiteral("ON_ERROR_STOP=1"), QStringLiteral("-c"),
           QStringLiteral("CREATE DATABASE %1").arg(name)},
          false);
  QUrl url;
  url.setScheme(QStringLiteral("postgresql"));
  url.setUserName(kRole);
  url.setHost(QStringLiteral("localhost"));
  url.setPath(QLatin1Char('/') + name);
  QUrlQuery query;
  query.addQueryItem(QStringLiteral("host"), folder_.path());
  url.setQuery(query);
  return url.toString();
}

QString PostgresCluster::databaseOf(const QString& address) const { return QUrl(address).path().mid(1); }

QByteArray PostgresCluster::dump(const QString& address) const {
  return runTool(QStringLiteral("pg_dump"),
                 {QStringLiteral("-h"), folder_.path(), QStringLiteral("-U"), kRole, databaseOf(address)}, false);
}

}  // namespace service::testing
