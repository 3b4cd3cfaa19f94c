/*
 * Runs HTTP exchanges on the event loop and describes each outcome in a Reply. The public calls
 * fill a Call and go through exchange, which checks the address, starts the request, waits for its
 * end and lets settle name the failure. Signal handlers note in a shared Watch why they aborted,
 * since the network reply alone does not tell a time-out from a refused redirect or a failed sink.
 * A download feeds its sink as data arrives, other calls read the body at the end, and JSON calls
 * add withJson on top.
 */
#include "core/platform/http_client.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <exception>
#include <memory>
#include <qcoro/qcoronetworkreply.h>
#include <string>

#include "core/platform/site.h"
#include "korvan/json.h"

namespace http {
namespace {

// Applied to the first address and to every redirect that is followed. Plain http passes only for
// a loopback host; an address without a host, such as a relative one, fails.
bool allowed(const QUrl& url) {
  if (!url.isValid() || url.host().isEmpty()) return false;
  if (url.scheme() == QLatin1String("https")) return true;
  return url.scheme() == QLatin1String("http") && site::isLoopback(url);
}

// The coroutine can resume inside a signal of the object it is about to release; deleting later
// lets that signal finish first.
struct LaterDeleter {
  void operator()(QObject* object) const { object->deleteLater(); }
};
using ReplyPtr = std::unique_ptr<QNetworkReply, LaterDeleter>;
// One manager per exchange: its network thread ends with the exchange, on the
// running event loop, instead of at program exit with work still queued in
// it. The calls are few (codes, sync pages, update checks), so no connection
// is worth keeping between them.
using ManagerPtr = std::unique_ptr<QNetworkAccessManager, LaterDeleter>;

struct Call {
  QByteArray verb;  // "GET" or "POST"
  QByteArray body;
  Sink sink;        // set for a download
  Progress progress;
};

bool isSuccess(int status) { return status >= 200 && status < 300; }

// Without an HTTP answer the attribute is missing and converts to 0, which settle and withJson
// take as "no exchange".
int statusOf(const QNetworkReply& reply) {
  return reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
}

QNetworkRequest makeRequest(const QUrl& url, const Options& options) {
  QNetworkRequest request(url);
  // With UserVerifiedRedirectPolicy a redirect waits until the handler in watchReply emits
  // redirectAllowed.
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                       options.followRedirects ? QNetworkRequest::UserVerifiedRedirectPolicy
                                               : QNetworkRequest::ManualRedirectPolicy);
  request.setMaximumRedirectsAllowed(10);
  // Qt's own time-out counts only silence; ours below is the whole exchange's.
  request.setTransferTimeout(0);
  // A later entry replaces an earlier one of the same name, so the Content-Type that post appends
  // wins over one in the caller's options.
  for (const auto& [name, value] : options.headers) request.setRawHeader(name, value);
  return request;
}

// What happened on the way, seen by the signal handlers. Lives in the
// coroutine frame; the handlers' context object dies before it.
struct Watch {
  bool timedOut = false;
  bool sinkFailed = false;
  std::optional<QUrl> refusedRedirect;
  QByteArray body;
  qint64 received = 0;  // bytes handed to a download's sink
};

std::optional<qint64> announcedLength(const QNetworkReply& reply) {
  bool known = false;
  const qint64 length = reply.header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
  // A missing or unreadable length becomes none, so an unknown total is not shown as 0.
  return known && length >= 0 ? std::optional<qint64>(length) : std::nullopt;
}

// Hands what has arrived to the sink (a download's 2xx body) or keeps it.
void drain(QNetworkReply& reply, Watch& watch, const Call& call) {
  if (!reply.isOpen()) return;  // aborted
  const QByteArray chunk = reply.readAll();
  if (chunk.isEmpty()) return;
  // The status decides for each chunk: a 404 page of a download is kept for the error text and
  // does not reach the sink.
  if (!call.sink || !isSuccess(statusOf(reply))) {
    watch.body += chunk;
    return;
  }
  if (!call.sink(chunk)) {
    // Set before abort, which may emit finished at once; settle needs the flag to tell this from a
    // broken connection.
    watch.sinkFailed = true;
    reply.abort();
    return;
  }
  watch.received += chunk.size();
  if (call.progress) call.progress(watch.received, announcedLength(reply));
}

// The handlers hold references to watch and call, so both must outlive context, whose end
// disconnects them.
void watchReply(QNetworkReply& reply, QObject& context, Watch& watch, const Call& call) {
  QObject::connect(&reply, &QNetworkReply::redirected, &context, [&reply, &watch](const QUrl& next) {
    if (allowed(next)) {
      watch.body.clear();  // the redirect's own body is not the answer
      emit reply.redirectAllowed();
    } else {
      watch.refusedRedirect = next;
      reply.abort();
    }
  });
  // Without a sink nothing is read on the way; the body waits in the reply for the last drain in
  // exchange.
  if (call.sink) {
    QObject::connect(&reply, &QIODevice::readyRead, &context, [&reply, &watch, &call] { drain(reply, watch, call); });
  }
}

ReplyPtr start(QNetworkAccessManager& manager, const QNetworkRequest& request, const Call& call) {
  if (call.verb == "POST") return ReplyPtr(manager.post(request, call.body));
  return ReplyPtr(manager.get(request));
}

// The order of the tests matters, because an abort also leaves an error on the reply. If the
// deadline passes halfway through a 200 body, status is 200 and error is set, yet timedOut is
// tested first and gives TimedOut.
void settle(Reply& result, QNetworkReply& reply, const Watch& watch) {
  result.url = reply.url();
  result.status = statusOf(reply);
  result.body = watch.body;
  if (watch.timedOut) {
    result.failure = Failure::TimedOut;
  } else if (watch.refusedRedirect) {
    result.failure = Failure::NotAllowed;
    // The address that was refused, so that errorText names it and not the one that redirected
    // there.
    result.url = *watch.refusedRedirect;
  } else if (watch.sinkFailed) {
    result.failure = Failure::SinkFailed;
  } else if (result.status == 0) {
    result.failure = Failure::NoInternet;
    result.detail = reply.errorString();
  } else if (!isSuccess(result.status)) {
    result.failure = Failure::Status;
    result.location = reply.rawHeader("Location");
  } else if (reply.error() != QNetworkReply::NoError) {
    // A 2xx whose connection broke before the end: the body is not whole.
    result.failure = Failure::NoInternet;
    result.detail = reply.errorString();
  }
}

// The parameters are taken by value because the coroutine frame must keep them across the wait; a
// reference could dangle.
QCoro::Task<Reply> exchange(QUrl url, Call call, Options options) {
  Reply result;
  result.url = url;
  if (!allowed(url)) {
    result.failure = Failure::NotAllowed;
    co_return result;
  }
  const ManagerPtr network(new QNetworkAccessManager);
  const ReplyPtr reply = start(*network, makeRequest(url, options), call);
  Watch watch;
  QObject context;  // declared after reply and watch: its connections go first
  watchReply(*reply, context, watch, call);
  QTimer deadline;
  // Started once and not restarted, unlike the idle timer below, so it limits the whole exchange.
  if (options.timeout) {
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &context, [&watched = *reply, &watch] {
      watch.timedOut = true;
      watched.abort();
    });
    deadline.start(*options.timeout);
  }
  QTimer idle;
  if (options.idleTimeout) {
    idle.setSingleShot(true);
    QObject::connect(&idle, &QTimer::timeout, &context, [&watched = *reply, &watch] {
      watch.timedOut = true;
      watched.abort();
    });
    // Each progress signal starts the wait anew: with a limit of 20 seconds, data every 15 seconds
    // never trips it. Upload progress counts too, so sending a large body is not taken for a
    // stall.
    const auto restart = [&idle, wait = *options.idleTimeout] { idle.start(wait); };
    QObject::connect(reply.get(), &QNetworkReply::downloadProgress, &context, restart);
    QObject::connect(reply.get(), &QNetworkReply::uploadProgress, &context, restart);
    restart();
  }
  co_await qCoro(reply.get()).waitForFinished();
  deadline.stop();
  idle.stop();
  // Collects the whole body of a call without a sink, or the tail of a download. It must come
  // before settle, since the sink can still fail here.
  drain(*reply, watch, call);
  settle(result, *reply, watch);
  co_return result;
}

QCoro::Task<Reply> withJson(QCoro::Task<Reply> call) {
  Reply result = co_await std::move(call);
  if (result.status == 0) co_return result;
  bool parsed = false;
  try {
    result.json = korvan::parseJson(std::string_view(result.body.constData(), std::size_t(result.body.size())));
    parsed = true;
  } catch (const std::exception&) {
    result.json = korvan::Value();
  }
  // Only a successful reply can become BadJson. A 500 with an HTML page keeps Failure::Status and
  // gets a null json.
  if (result.failure == Failure::None && !parsed) result.failure = Failure::BadJson;
  co_return result;
}

Options withHeader(Options options, QByteArray name, QByteArray value) {
  options.headers.append({std::move(name), std::move(value)});
  return options;
}

// The limit counts bytes before decoding: a body of 250 bytes is cut to its first 200 and gets
// "…". Line breaks and runs of blanks become single spaces.
QString bodyStart(const QByteArray& body) {
  constexpr int kShown = 200;
  const QString text = QString::fromUtf8(body.left(kShown)).simplified();
  return body.size() > kShown ? text + QStringLiteral("…") : text;
}

}  // namespace

QString Reply::errorText() const {
  switch (failure) {
    case Failure::None:
      return {};
    case Failure::NotAllowed:
      return QStringLiteral("Only secure (https) addresses may be used: %1").arg(url.toString());
    case Failure::NoInternet:
      return QStringLiteral("No internet connection (%1)").arg(detail);
    case Failure::TimedOut:
      return QStringLiteral("The server did not answer in time");
    case Failure::Status:
      // The body is put in last, so a "%1" inside it is not taken for a placeholder.
      return body.isEmpty() ? QStringLiteral("The server answered with status %1").arg(status)
                            : QStringLiteral("The server answered with status %1: %2").arg(status).arg(bodyStart(body));
    case Failure::BadJson:
      return QStringLiteral("The server's answer is not JSON (status %1)").arg(status);
    case Failure::SinkFailed:
      return QStringLiteral("The download could not be stored");
  }
  return {};
}

QCoro::Task<Reply> get(QUrl url, Options options) {
  return exchange(std::move(url), Call{"GET", {}, {}, {}}, std::move(options));
}

QCoro::Task<Reply> post(QUrl url, QByteArray body, QByteArray contentType, Options options) {
  return exchange(std::move(url), Call{"POST", std::move(body), {}, {}},
                  withHeader(std::move(options), "Content-Type", std::move(contentType)));
}

QCoro::Task<Reply> getJson(QUrl url, Options options) { return withJson(get(std::move(url), std::move(options))); }

QCoro::Task<Reply> postJson(QUrl url, korvan::Value body, Options options) {
  QByteArray text = QByteArray::fromStdString(korvan::toJson(body));
  return withJson(post(std::move(url), std::move(text), "application/json", std::move(options)));
}

// With an empty sink this acts like get: the body stays in the reply and progress is not called.
QCoro::Task<Reply> download(QUrl url, Sink sink, Progress progress, Options options) {
  return exchange(std::move(url), Call{"GET", {}, std::move(sink), std::move(progress)}, std::move(options));
}

}  // namespace http
