/*
 * Binds the HTTP routes to the shop's journal, email codes, updates and page, and turns failures
 * into JSON refusals. Requests that need the sync password go through afterBearer, which lets the
 * guard judge the key and runs the work only after a good verdict. Handlers that return a response
 * finish at once; those given a responder may wait for a hash or a mail and then answer through
 * Later. Work that runs later must own what it uses, since the request is only read while its
 * handler runs.
 */
#include "http_service.h"

#include <QFile>
#include <QPointer>
#include <QTcpSocket>
#include <QtHttpServer/QHttpServerRequest>
#include <cstdio>
#include <functional>
#include <stdexcept>

#include "body_checks.h"
#include "korvan/json.h"
#include "online_orders.h"
#include "request_error.h"
#include "shop_catalogue.h"
#include "shop_page.h"

namespace service {
namespace {

using Method = QHttpServerRequest::Method;

constexpr std::size_t kSmallBody = 64 * 1024;
constexpr std::size_t kSyncBody = 32 * 1024 * 1024;
constexpr std::size_t kMinPasswordLength = 8;
// Must not exceed the guard's kMaxKeyBytes, or a password could be set up that the guard then
// refuses as a key.
constexpr std::size_t kMaxPasswordLength = 1024;
// Together with the window below: ten code requests per client address in an hour.
constexpr int kCodeMailsPerClient = 10;
constexpr qint64 kCodeWindowMs = 60 * 60 * 1000;

QHttpServerResponse jsonResponse(const korvan::Value& body, Status status = Status::Ok) {
  QHttpServerResponse response(QByteArrayLiteral("application/json"), QByteArray::fromStdString(korvan::toJson(body)),
                               status);
  // Answers may hold shop data or a passing state, so no browser or proxy may keep them.
  response.addHeader(QByteArrayLiteral("Cache-Control"), QByteArrayLiteral("no-store"));
  return response;
}

QHttpServerResponse refusal(Status status, const std::string& message) {
  return jsonResponse(korvan::Map{{"ok", false}, {"error", message}}, status);
}

void logFailure(const char* what, const std::exception& error) {
  std::fprintf(stderr, "zarnik-service: %s: %s\n", what, error.what());
}

// The JSON refusal for the exception being handled; call it only in a catch block.
QHttpServerResponse refusalForCurrentException() {
  // Rethrows the current exception to sort it by type. StorageError has to stand before
  // std::exception, or the general clause would catch it. Only the text of a RequestError is meant
  // for the client; the details of the others go to the log and the client gets a fixed sentence.
  try {
    throw;
  } catch (const RequestError& error) {
    return refusal(error.status(), error.what());
  } catch (const StorageError& error) {
    logFailure("storage", error);
    return refusal(Status::InternalServerError, "The service could not save the change. Try again.");
  } catch (const std::exception& error) {
    logFailure("request", error);
    return refusal(Status::InternalServerError, "The service failed. Try again.");
  } catch (...) {
    return refusal(Status::InternalServerError, "The service failed. Try again.");
  }
}

// Runs one request's work and turns every failure into a JSON refusal, so no
// exception reaches the event loop.
QHttpServerResponse guarded(const std::function<QHttpServerResponse()>& work) {
  try {
    return work();
  } catch (...) {
    return refusalForCurrentException();
  }
}

QByteArray headerOf(const QHttpServerRequest& request, const QByteArray& name) {
  // Header names are compared without regard to case, as HTTP asks; the first match wins and an
  // absent header gives an empty value.
  for (const auto& [key, value] : request.headers())
    if (key.compare(name, Qt::CaseInsensitive) == 0) return value;
  return {};
}

std::string bearerOf(const QHttpServerRequest& request) {
  const QByteArray header = headerOf(request, QByteArrayLiteral("Authorization"));
  static const QByteArray prefix = QByteArrayLiteral("Bearer ");
  // An empty result reaches the guard as a missing key, which it answers with 401.
  if (!header.startsWith(prefix)) return {};
  return header.mid(prefix.size()).toStdString();
}

// The client's address: the peer, or behind a proxy on this machine the
// address that proxy appended to X-Forwarded-For.
QString clientOf(const QHttpServerRequest& request) {
  const QHostAddress peer = request.remoteAddress();
  // The header counts only when the peer is this machine, because any other peer could write what
  // it likes into it and so escape its pauses and limits. Of "a, b" the last entry, b, is used,
  // being the one the local proxy added.
  if (peer.isLoopback()) {
    const QByteArray forwarded = headerOf(request, QByteArrayLiteral("X-Forwarded-For"));
    if (!forwarded.isEmpty()) return QString::fromLatin1(forwarded.split(',').last().trimmed());
  }
  return peer.toString();
}

// The view is good only as long as bytes lives, which is why the handlers keep the body in a local
// before parsing it.
std::string_view viewOf(const QByteArray& bytes) {
  return std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

korvan::Value ok() { return korvan::Map{{"ok", true}}; }

QHttpServerResponse refusalOf(const RequestError& error) { return refusal(error.status(), error.what()); }

// The page and its files load nothing from elsewhere and run no inline script.
void addPageHeaders(QHttpServerResponse& response) {
  response.addHeader(QByteArrayLiteral("Content-Security-Policy"),
                     QByteArrayLiteral("default-src 'none'; img-src 'self'; style-src 'self'; script-src 'self'; "
                                       "connect-src 'self'; form-action 'self'; base-uri 'none'; frame-ancestors 'none'"));
  response.addHeader(QByteArrayLiteral("X-Content-Type-Options"), QByteArrayLiteral("nosniff"));
  response.addHeader(QByteArrayLiteral("Cache-Control"), QByteArrayLiteral("no-cache"));
}

// One of the shop page's own files, compiled into the service.
QHttpServerResponse pageFile(const QString& resource, const char* type) {
  QFile file(resource);
  if (!file.open(QIODevice::ReadOnly)) return refusal(Status::NotFound, "There is no such file.");
  QHttpServerResponse response(QByteArray(type), file.readAll());
  addPageHeaders(response);
  return response;
}

// A request answered after the event loop ran on; the client may have hung up
// meanwhile, its socket then being gone.
class Later {
 public:
  // socket_ is read from responder_, so responder_ must stay declared first. The QPointer turns
  // null by itself when the socket is destroyed.
  explicit Later(QHttpServerResponder&& responder) : responder_(std::move(responder)), socket_(responder_.socket()) {}
  // Gives the responder away, so it may be called once only.
  void answer(const QHttpServerResponse& response) {
    if (socket_) response.write(std::move(responder_));
  }

 private:
  QHttpServerResponder responder_;
  QPointer<QTcpSocket> socket_;
};

}  // namespace

static std::unique_ptr<Storage> openStorage(const ServiceOptions& options) {
  if (options.databaseAddress.isEmpty()) return Storage::openSqlite(options.dataFolder);
  return Storage::openPostgresql(options.databaseAddress);
}

// codeClients_ and guard_ keep a reference to clock_, so moving that one clock shifts their
// windows and pauses together.
HttpService::HttpService(ServiceOptions options, QObject* parent)
    : QObject(parent),
      options_(std::move(options)),
      storage_(openStorage(options_)),
      journal_(*storage_),
      codes_(*storage_, clock_, loadCodeKey(options_.dataFolder)),
      codeClients_(clock_, kCodeMailsPerClient, kCodeWindowMs),
      guard_(clock_),
      mailer_(options_.mailCommand, options_.mailFrom),
      updates_(options_.updateFolder) {
  addRoutes();
  if (options_.testMode) addTestRoutes();
}

HttpService::~HttpService() = default;

// Port 0 in the options lets the system choose, so callers need the returned port; a returned 0
// means that listening failed.
quint16 HttpService::listen() {
  const quint16 port = server_.listen(options_.listenAddress, options_.port);
  if (port == 0)
    throw std::runtime_error("cannot listen on " + options_.listenAddress.toString().toStdString() + ":" +
                             std::to_string(options_.port));
  return port;
}

// None of the lambdas lets an exception out by design: work is wrapped in guarded, here or in the
// method called, or caught in the method before a responder is handed on.
void HttpService::addRoutes() {
  server_.route("/api/status", Method::Get, [this] { return guarded([&] { return status(); }); });
  server_.route("/api/setup", Method::Post, [this](const QHttpServerRequest& request, QHttpServerResponder&& responder) {
    setup(request, std::move(responder));
  });
  server_.route("/api/connect", Method::Post,
                [this](const QHttpServerRequest& request, QHttpServerResponder&& responder) {
                  connectDevice(request, std::move(responder));
                });
  server_.route("/api/sync", Method::Post, [this](const QHttpServerRequest& request, QHttpServerResponder&& responder) {
    sync(request, std::move(responder));
  });
  server_.route("/api/otp/send", Method::Post, [this](const QHttpServerRequest& request, QHttpServerResponder&& responder) {
    sendCode(request, std::move(responder));
  });
  server_.route("/api/otp/check", Method::Post,
                [this](const QHttpServerRequest& request) { return checkCode(request); });
  server_.route("/api/orders", Method::Post, [this](const QHttpServerRequest& request) { return order(request); });
  server_.route("/shop", Method::Get, [this] { return shopPage(); });
  // The argument type makes the route match whole numbers only; other text ends in the missing
  // handler below.
  server_.route("/shop/photo/<arg>", Method::Get, [this](qint64 productId) { return shopPhoto(productId); });
  server_.route("/shop/shop.css", Method::Get, [] { return pageFile(QStringLiteral(":/shop/shop.css"), "text/css; charset=utf-8"); });
  server_.route("/shop/shop.js", Method::Get,
                [] { return pageFile(QStringLiteral(":/shop/shop.js"), "text/javascript; charset=utf-8"); });
  server_.route("/version.json", Method::Get, [this] { return updates_.versionDocument(); });
  server_.route("/download/ZARNIK.dmg", Method::Get,
                [this](QHttpServerResponder&& responder) { updates_.sendDiskImage(std::move(responder)); });
  // Unknown paths get the same JSON shape as other refusals, not the library's own page.
  server_.setMissingHandler([](const QHttpServerRequest&, QHttpServerResponder&& responder) {
    refusal(Status::NotFound, "There is no such request.").write(std::move(responder));
  });
}

// Called by the constructor in test mode only, so otherwise these paths answer 404.
void HttpService::addTestRoutes() {
  server_.route("/test/clock", Method::Post, [this](const QHttpServerRequest& request) {
    return guarded([&] {
      const korvan::Value body = parseBody(viewOf(request.body()), kSmallBody);
      // The minimum of 0 keeps the clock from going backwards. Seconds become milliseconds: 3600
      // moves it by 3600000, and the longest step, a year, fits easily in 64 bits.
      clock_.advance(requireInt(body, "advanceSeconds", 0, 365LL * 24 * 3600) * 1000);
      return jsonResponse(ok());
    });
  });
}

// Needs no password and tells only whether one is set, never the hash.
QHttpServerResponse HttpService::status() {
  return jsonResponse(korvan::Map{{"setup", journal_.passwordHash().has_value()}});
}

void HttpService::afterBearer(const QHttpServerRequest& request, QHttpServerResponder&& responder,
                              std::function<QHttpServerResponse()> work) {
  // Shared because std::function must be copyable, while the responder inside can only be moved.
  auto later = std::make_shared<Later>(std::move(responder));
  std::optional<QString> storedHash;
  try {
    // Read before the check starts. A storage failure is answered here, as there is no return
    // value for guarded to turn into a refusal.
    storedHash = journal_.passwordHash();
  } catch (...) {
    later->answer(refusalForCurrentException());
    return;
  }
  // The address and key are taken from the request now and the callback does not refer to it,
  // since the verdict may come after this method has returned. For the same reason work must not
  // capture the request by reference.
  guard_.check(clientOf(request), bearerOf(request), storedHash,
               [later, work = std::move(work)](std::optional<RequestError> refusal) {
                 later->answer(refusal ? refusalOf(*refusal) : guarded(work));
               });
}

// The first setup stores the hash of the password; later ones only check it. The password has to
// arrive twice, in the body and as the bearer, and both must agree before anything is hashed.
void HttpService::setup(const QHttpServerRequest& request, QHttpServerResponder&& responder) {
  std::string password;
  bool setUpAlready = false;
  try {
    const QByteArray raw = request.body();
    const korvan::Value body = parseBody(viewOf(raw), kSmallBody);
    const korvan::Value key = body["key"];
    if (!key.isText()) throw badRequest("\"key\" must be a text.");
    // Kept exactly as sent, without trimming, because it is compared with the bearer byte for
    // byte.
    password = std::string(key.asText());
    if (password.size() < kMinPasswordLength) throw badRequest("The sync password must be at least 8 characters");
    if (password.size() > kMaxPasswordLength) throw badRequest("The sync password is too long.");
    if (bearerOf(request) != password) throw RequestError(Status::Unauthorized, "The sync password does not match.");
    setUpAlready = journal_.passwordHash().has_value();
  } catch (...) {
    // The responder is moved only after the try block, so it can still be used here.
    refusalForCurrentException().write(std::move(responder));
    return;
  }
  // Set up already: the same password again is a retry and fine; any other is refused.
  if (setUpAlready) return afterBearer(request, std::move(responder), [] { return jsonResponse(ok()); });

  auto later = std::make_shared<Later>(std::move(responder));
  // Hashing ends after this method has returned, so the callback holds its own copy of the
  // password and a share of later.
  guard_.hashNewPassword(password, [this, later, password](std::optional<std::string> hash) {
    later->answer(guarded([&] {
      // Nothing stands for a full queue as well as for a failed hash; both are answered with 503,
      // which invites another try.
      if (!hash) throw BearerGuard::busy();
      // Stored before it is accepted: if setUp throws, the guard does not come to recognise a
      // password that was never saved.
      journal_.setUp(*hash);
      guard_.accept(password);
      return jsonResponse(ok());
    }));
  });
}

void HttpService::connectDevice(const QHttpServerRequest& request, QHttpServerResponder&& responder) {
  // The body is copied out for the work, which runs after the verdict. Its size is tested first,
  // so an oversized request never takes a place in the hash queue, while parsing waits until the
  // key is found right.
  const QByteArray raw = request.body();
  if (static_cast<std::size_t>(raw.size()) > kSmallBody)
    return refusal(Status::PayloadTooLarge, "The request is too large.").write(std::move(responder));
  afterBearer(request, std::move(responder), [this, raw] {
    const korvan::Value body = parseBody(viewOf(raw), kSmallBody);
    const ConnectReply reply = journal_.connect(requireText(body, "name", 100), clock_.nowMs());
    return jsonResponse(korvan::Map{{"ok", true}, {"device", reply.device}, {"hasData", reply.hasData}});
  });
}

// Same path as connectDevice, with the larger body limit. The page is read completely before
// exchange is called, so a malformed one is refused without touching the journal.
void HttpService::sync(const QHttpServerRequest& request, QHttpServerResponder&& responder) {
  const QByteArray raw = request.body();
  if (static_cast<std::size_t>(raw.size()) > kSyncBody)
    return refusal(Status::PayloadTooLarge, "The request is too large.").write(std::move(responder));
  afterBearer(request, std::move(responder), [this, raw] {
    const SyncRequest page = readSyncRequest(parseBody(viewOf(raw), kSyncBody));
    SyncReply reply = journal_.exchange(page);
    korvan::Map body;
    body.append("ok", true);
    body.append("acked", reply.acked);
    // The changes are moved, not copied, as a reply can be large; the other members of reply are
    // still valid afterwards.
    body.append("changes", std::move(reply.changes));
    body.append("seq", reply.seq);
    body.append("more", reply.more);
    return jsonResponse(std::move(body));
  });
}

QHttpServerResponse HttpService::checkCode(const QHttpServerRequest& request) {
  return guarded([&] {
    const QByteArray raw = request.body();
    const korvan::Value body = parseBody(viewOf(raw), kSmallBody);
    // A refusal leaves check as an exception, so the line below is reached only for an accepted
    // code.
    codes_.check(OtpCodes::emailOf(body), OtpCodes::codeOf(body));
    return jsonResponse(ok());
  });
}

void HttpService::sendCode(const QHttpServerRequest& request, QHttpServerResponder&& responder) {
  std::string email;
  try {
    const QByteArray raw = request.body();
    email = OtpCodes::emailOf(parseBody(viewOf(raw), kSmallBody));
    // Tested before the counters, so a server without mail uses up nobody's allowance; a malformed
    // address was refused earlier still.
    if (!mailer_.isConfigured())
      throw RequestError(Status::ServiceUnavailable, "Email codes are not available on this server.");
    // Waiting time is rounded up to whole minutes: 90000 ms gives 149999 / 60000, so 2. A request
    // past the limit stops here and does not reach countMail.
    if (const qint64 waitMs = codeClients_.take(clientOf(request)); waitMs > 0)
      throw RequestError(Status::TooManyRequests, "Too many code requests from here. Try again in " +
                                                      std::to_string((waitMs + 59999) / 60000) + " minutes.");
    codes_.countMail(email);
  } catch (...) {
    refusalForCurrentException().write(std::move(responder));
    return;
  }

  const std::string code = OtpCodes::newCode();
  auto later = std::make_shared<Later>(std::move(responder));
  // Sending ends later, so the callback owns the address and the code. The code is stored only
  // once the mail went out, so a failed mail leaves no new code behind.
  mailer_.sendCode(email, code, [this, later, email, code](bool sent) {
    later->answer(guarded([&] {
      if (!sent) throw RequestError(Status::BadGateway, "The email could not be sent. Try again later.");
      codes_.store(email, code);
      return jsonResponse(ok());
    }));
  });
}

QHttpServerResponse HttpService::order(const QHttpServerRequest& request) {
  return guarded([&] {
    const QByteArray raw = request.body();
    const korvan::Value body = parseBody(viewOf(raw), kSmallBody);
    // The shop takes orders only with a password set up, a settings record present and storeOn
    // true in it; a missing storeOn counts as false.
    const std::optional<korvan::Value> settings = journal_.record("settings", 0);
    if (!journal_.passwordHash() || !settings || !(*settings)["storeOn"].boolOr(false))
      throw RequestError(Status::Forbidden, "This shop does not take online orders now.");
    // Built in full before addRecord, so an order that is refused leaves nothing in the journal.
    // Products are looked up through findOrderable at this moment, not taken from an earlier page
    // view.
    const korvan::Value record =
        orderRecordOf(body, clock_.nowMs(), [this](std::int64_t id) { return findOrderable(journal_, id); });
    const std::int64_t id = journal_.addRecord("orders", record);
    // The total sent back is read from the record just stored, so the client sees the same sum as
    // the shop.
    return jsonResponse(korvan::Map{{"ok", true}, {"order", id}, {"total", record["total"]}});
  });
}

QHttpServerResponse HttpService::shopPage() {
  return guarded([&] {
    // The page is built from the journal on each request, so a change shows at the next load.
    const ShopFront front = readShopFront(journal_, journal_.passwordHash().has_value());
    QHttpServerResponse response(QByteArrayLiteral("text/html; charset=utf-8"), shopPageHtml(front));
    addPageHeaders(response);
    return response;
  });
}

QHttpServerResponse HttpService::shopPhoto(qint64 productId) {
  return guarded([&] {
    const std::optional<QByteArray> photo = productPhoto(journal_, productId);
    if (!photo) return refusal(Status::NotFound, "There is no such photo.");
    QHttpServerResponse response(QByteArrayLiteral("image/jpeg"), *photo);
    // Unlike the JSON answers, photos may be kept by browsers and shared caches for five minutes,
    // so a replaced photo can show its old picture that long.
    response.addHeader(QByteArrayLiteral("Cache-Control"), QByteArrayLiteral("public, max-age=300"));
    response.addHeader(QByteArrayLiteral("X-Content-Type-Options"), QByteArrayLiteral("nosniff"));
    return response;
  });
}

}  // namespace service
