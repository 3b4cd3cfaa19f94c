#pragma once

#include <QByteArray>
#include <QList>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QPair>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <memory>

#include "korvan/value.h"

namespace service::testing {

// The real zarnik-service, started as its own process on a free loopback port
// with the given data folder, and stopped (SIGTERM) when this goes away.
class ServiceProcess {
 public:
  // Starts it and waits until it listens; fails with std::runtime_error
  // carrying what the service printed.
  ServiceProcess(const QString& dataFolder, const QStringList& extraArguments = {});
  ~ServiceProcess();
  ServiceProcess(const ServiceProcess&) = delete;
  ServiceProcess& operator=(const ServiceProcess&) = delete;

  QString baseUrl() const { return baseUrl_; }
  // Stops it (SIGTERM) and returns its exit code: 0 for a clean stop, -1 when it crashed or hung.
  int stop();
  // Kills it at once (SIGKILL), as a power cut would.
  void crash();

 private:
  QProcess process_;
  QString baseUrl_;
};

// Runs the service binary with arguments to its end and returns its exit code.
int runServiceToEnd(const QStringList& arguments);

struct Reply {
  int status = 0;
  QByteArray body;
  korvan::Value json;  // null when the body is not JSON
  QByteArray contentLength;

  bool ok() const { return json["ok"].boolOr(false); }
  std::string error() const { return json["error"].textOr(""); }
};

// A blocking HTTP client for tests, never going through a proxy.
class Http {
 public:
  explicit Http(QString baseUrl);

  // Sends this header with every later request (as a proxy in front would).
  void setHeader(const QByteArray& name, const QByteArray& value) { headers_.append({name, value}); }

  Reply get(const QString& path);
  Reply post(const QString& path, const QByteArray& body, const QByteArray& bearer = {});
  Reply post(const QString& path, const korvan::Value& body, const QByteArray& bearer = {});

 private:
  Reply wait(class QNetworkReply* reply);

  QNetworkRequest request(const QString& path) const;

  QString baseUrl_;
  QList<QPair<QByteArray, QByteArray>> headers_;
  QNetworkAccessManager manager_;
};

}  // namespace service::testing
