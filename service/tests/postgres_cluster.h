#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace service::testing {

// A private PostgreSQL server for tests and the load program: a fresh cluster
// in a temporary folder, reached only through a Unix socket in that folder,
// run as an unprivileged user (nobody when started as root), stopped and
// removed when this goes away.
class PostgresCluster {
 public:
  // Starts it; fails with std::runtime_error naming the step that failed.
  PostgresCluster();
  ~PostgresCluster();
  PostgresCluster(const PostgresCluster&) = delete;
  PostgresCluster& operator=(const PostgresCluster&) = delete;

  // Creates an empty database and returns the service's --database address for it.
  QString createDatabase();
  // Stops and starts the server, as an upgrade would; its clients lose their connections.
  void restart();
  // The text of a plain dump of the database at address (schema and rows).
  QByteArray dump(const QString& address) const;

  // The one cluster of this test program, started on first use and stopped by stopShared.
  static PostgresCluster& shared();
  static void stopShared();

 private:
  QByteArray runTool(const QString& tool, const QStringList& arguments, bool asOwner) const;
  QString databaseOf(const QString& address) const;
  void control(const QString& action);

  QTemporaryDir folder_;
  QString binaries_;
  int databases_ = 0;
};

}  // namespace service::testing
