#pragma once

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <memory>

#include "korvan/json.h"
#include "postgres_cluster.h"
#include "service_harness.h"

namespace service::testing {

inline const QByteArray kPassword = QByteArrayLiteral("shop-password-1");

inline korvan::Value putOp(std::string_view store, std::int64_t id, korvan::Value record, std::int64_t n) {
  return korvan::Map{{"t", "put"}, {"s", store}, {"id", id}, {"d", std::move(record)}, {"n", n}};
}
inline korvan::Value delOp(std::string_view store, std::int64_t id, std::int64_t n) {
  return korvan::Map{{"t", "del"}, {"s", store}, {"id", id}, {"n", n}};
}
inline korvan::Value qtyOp(std::int64_t id, korvan::Value change, std::int64_t n) {
  return korvan::Map{{"t", "qty"}, {"id", id}, {"q", std::move(change)}, {"n", n}};
}
inline korvan::Value parse(std::string_view text) { return korvan::parseJson(text); }

// The suite runs once on SQLite and once on PostgreSQL (ZARNIK_SERVICE_DATABASE=postgresql).
inline bool onPostgresql() { return qgetenv("ZARNIK_SERVICE_DATABASE") == "postgresql"; }

// A fresh service in a temporary data folder, started with the test flag.
class ServiceTest : public ::testing::Test {
 protected:
  void SetUp() override { start(); }
  void TearDown() override { stop(); }

  void stop() {
    http.reset();
    if (service) {
      EXPECT_EQ(service->stop(), 0) << "the service stops cleanly";
    }
    service.reset();
  }

  void start(const QStringList& extra = {}) {
    stop();
    service = std::make_unique<ServiceProcess>(dataFolder(), serviceArguments() + extraArguments + extra);
    http = std::make_unique<Http>(service->baseUrl());
  }

  // The flags every service of this test starts with: the test helpers and,
  // on PostgreSQL, the test's own database (made on first use).
  QStringList serviceArguments() {
    QStringList arguments{QStringLiteral("--test")};
    if (onPostgresql()) {
      if (databaseAddress.isEmpty()) databaseAddress = PostgresCluster::shared().createDatabase();
      arguments << QStringLiteral("--database") << databaseAddress;
    }
    return arguments;
  }

  // Everything the service stored, as bytes: the SQLite files, or a dump of the PostgreSQL database.
  QByteArray storedBytes() const {
    if (onPostgresql()) return PostgresCluster::shared().dump(databaseAddress);
    QByteArray bytes;
    for (const QString& name : {QStringLiteral("service.sqlite"), QStringLiteral("service.sqlite-wal")}) {
      QFile file(QDir(dataFolder()).filePath(name));
      if (file.open(QIODevice::ReadOnly)) bytes += file.readAll();
    }
    return bytes;
  }
  void restart() { start(); }
  void crashAndRestart() {
    http.reset();
    service->crash();
    service.reset();
    start();
  }

  QString dataFolder() const { return folder.filePath(QStringLiteral("data")); }

  void setUpShop() {
    const Reply reply = http->post("/api/setup", korvan::Map{{"key", kPassword.toStdString()}}, kPassword);
    ASSERT_TRUE(reply.ok()) << reply.body.toStdString();
  }

  std::int64_t connectDevice() {
    const Reply reply = http->post("/api/connect", korvan::Map{{"name", "macOS"}}, kPassword);
    EXPECT_TRUE(reply.ok()) << reply.body.toStdString();
    return reply.json["device"].intOr(0);
  }

  Reply sync(std::int64_t device, std::int64_t since, korvan::List ops) {
    return http->post("/api/sync", korvan::Map{{"device", device}, {"since", since}, {"ops", std::move(ops)}},
                      kPassword);
  }

  void advanceClock(std::int64_t seconds) {
    ASSERT_TRUE(http->post("/test/clock", korvan::Map{{"advanceSeconds", seconds}}).ok());
  }

  // The changes a device sees from since on, following "more" to the end.
  korvan::List allChanges(std::int64_t device, std::int64_t since = 0) {
    korvan::List changes;
    for (int page = 0; page < 100; ++page) {
      const Reply reply = sync(device, since, {});
      EXPECT_TRUE(reply.ok()) << reply.body.toStdString();
      for (const korvan::Value& change : reply.json["changes"].asList()) changes.push_back(change);
      since = reply.json["seq"].intOr(0);
      if (!reply.json["more"].boolOr(false)) break;
    }
    return changes;
  }

  QTemporaryDir folder;
  QStringList extraArguments;
  QString databaseAddress;
  std::unique_ptr<ServiceProcess> service;
  std::unique_ptr<Http> http;
};

}  // namespace service::testing
