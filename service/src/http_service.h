#pragma once

#include <QObject>
#include <QtHttpServer/QHttpServer>
#include <functional>
#include <memory>

#include "bearer_guard.h"
#include "client_limits.h"
#include "clock.h"
#include "mailer.h"
#include "options.h"
#include "otp_codes.h"
#include "storage.h"
#include "sync_journal.h"
#include "updates.h"

namespace service {

// The service's HTTP requests, answered on the one event loop (only the slow
// password hash runs on worker threads):
//   GET  /api/status            {"setup"}
//   POST /api/setup             the first sync password (bearer = body "key")
//   POST /api/connect           a new device number and "hasData"
//   POST /api/sync              a device's page of operations, the changes back
//   POST /api/otp/send          mails a one-time code
//   POST /api/otp/check         checks a typed code
//   POST /api/orders            an order from the shop page
//   GET  /shop                  the shop page (its files under /shop/, photos at /shop/photo/ID)
//   GET  /version.json          the published version document
//   GET  /download/ZARNIK.dmg   the published disk image
// A refusal is {"ok": false, "error": text} with a 4xx or 5xx status and changes nothing.
class HttpService : public QObject {
 public:
  // Opens the database in the data folder; fails with StorageError.
  explicit HttpService(ServiceOptions options, QObject* parent = nullptr);
  ~HttpService() override;

  // Starts listening; returns the port taken. Fails with std::runtime_error.
  quint16 listen();

 private:
  void addRoutes();
  void addTestRoutes();
  QHttpServerResponse status();
  void setup(const QHttpServerRequest& request, QHttpServerResponder&& responder);
  void connectDevice(const QHttpServerRequest& request, QHttpServerResponder&& responder);
  void sync(const QHttpServerRequest& request, QHttpServerResponder&& responder);
  QHttpServerResponse checkCode(const QHttpServerRequest& request);
  QHttpServerResponse order(const QHttpServerRequest& request);
  QHttpServerResponse shopPage();
  QHttpServerResponse shopPhoto(qint64 productId);
  void sendCode(const QHttpServerRequest& request, QHttpServerResponder&& responder);
  // Checks the bearer (maybe on a worker thread), then answers with work() or the refusal.
  void afterBearer(const QHttpServerRequest& request, QHttpServerResponder&& responder,
                   std::function<QHttpServerResponse()> work);

  ServiceOptions options_;
  Clock clock_;
  std::unique_ptr<Storage> storage_;
  SyncJournal journal_;
  OtpCodes codes_;
  ClientLimits codeClients_;
  BearerGuard guard_;
  Mailer mailer_;
  Updates updates_;
  QHttpServer server_;
};

}  // namespace service
