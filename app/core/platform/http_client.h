#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>
#include <chrono>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

#include "korvan/value.h"

// The one HTTP client of App, for the maker's web service: e-mail codes, sync,
// backup and the update. Runs on the event loop; every outcome is a value,
// nothing is thrown for a failed exchange.
namespace http {

enum class Failure {
  None,        // a reply with a status of 200 to 299
  NotAllowed,  // not https, and not plain http to this machine; nothing was sent
  NoInternet,  // no exchange: no connection, host not found, TLS refused, connection dropped
  TimedOut,    // the total time-out passed before the reply was complete
  Status,      // a reply with another status; its body is kept
  BadJson,     // a JSON call got a 2xx reply whose body is not JSON
  SinkFailed,  // a download's sink refused a chunk (for example a full disk)
};

struct Options {
  // The whole exchange, from sending to the last byte; none: wait for ever.
  std::optional<std::chrono::milliseconds> timeout = std::chrono::seconds(30);
  // The longest wait for the next bytes: a stalled exchange fails as timed
  // out, a slow but moving one never does. None: no limit.
  std::optional<std::chrono::milliseconds> idleTimeout;
  // When false a redirect is returned as it is (Failure::Status with its 3xx).
  // Followed redirects obey the same https rule as the first address.
  bool followRedirects = true;
  QList<QPair<QByteArray, QByteArray>> headers;
};

struct Reply {
  Failure failure = Failure::None;
  int status = 0;          // the HTTP status, 0 when there was no exchange
  QByteArray body;         // empty for a successful download (it went to the sink)
  QUrl url;                // the address that answered, after redirects
  QByteArray location;     // the Location header of a redirect not followed
  QString detail;          // the network layer's own words for NoInternet
  korvan::Value json;      // JSON calls: the body read as JSON, null when it is not JSON

  bool ok() const { return failure == Failure::None; }
  // A text for a person: what went wrong, with the status and the start of the body.
  QString errorText() const;
};

QCoro::Task<Reply> get(QUrl url, Options options = {});
QCoro::Task<Reply> post(QUrl url, QByteArray body, QByteArray contentType, Options options = {});

// The body goes out as JSON by korvan's writer ("Content-Type: application/json");
// the reply's body is read as JSON whatever its status, so a refusal's JSON is
// at hand in `json` beside Failure::Status.
QCoro::Task<Reply> getJson(QUrl url, Options options = {});
QCoro::Task<Reply> postJson(QUrl url, korvan::Value body, Options options = {});

// Bytes received so far and the total, which is unknown (nullopt) when the
// server does not say.
using Progress = std::function<void(qint64 received, std::optional<qint64> total)>;
// Takes each chunk of a successful reply as it arrives; false stops the download.
using Sink = std::function<bool(QByteArrayView chunk)>;

// A streamed GET: the body of a 2xx reply goes to the sink chunk by chunk,
// never held whole; the body of any other status is kept in the reply.
QCoro::Task<Reply> download(QUrl url, Sink sink, Progress progress = {}, Options options = {});

}  // namespace http
