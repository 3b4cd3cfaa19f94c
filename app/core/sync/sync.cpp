// The sync runs: status, timers, the exchanges of one run and the requests.
#include "core/sync/sync.h"

#include <QTimer>
#include <QUrl>

#include "core/auth/auth.h"
#include "core/data/db.h"
#include "core/platform/clock.h"
#include "core/platform/detached.h"
#include "core/platform/http_client.h"
#include "core/platform/site.h"
#include "korvan/finder.h"

using korvan::List;
using korvan::Map;
using korvan::Value;

std::optional<QDateTime> Sync::lastSync;

namespace {

constexpr auto kPeriod = std::chrono::seconds(10);
constexpr auto kKickDelay = std::chrono::milliseconds(400);
// A request may outlast several ticks of kPeriod; those ticks find `busy` set and merely ask for
// one more run.
constexpr auto kPostTimeout = std::chrono::seconds(40);
constexpr auto kStatusTimeout = std::chrono::seconds(20);
// Goes to a caller of run() that asked for errors; the status itself shows just "offline" in that
// case.
const char* const kUnreachable = "Could not reach the sync server. Check the internet connection.";

// Plain flags are enough on the one event loop, where run() can give way only at a co_await.
// `busy` marks a run that is suspended somewhere; `runAgain` folds any number of requests made
// meanwhile into one further run.
bool busy = false;
bool runAgain = false;
std::shared_ptr<CredentialStore> credentialStore;

QTimer& syncTimer() {
  static QTimer* timer = [] {
    auto* made = new QTimer;  // lives for the whole run of the program
    made->setInterval(kPeriod);
    QObject::connect(made, &QTimer::timeout, [] { runDetached(Sync::run(), "sync run"); });
    return made;
  }();
  return *timer;
}

// Starting a running single-shot timer begins its interval again, so a burst of kicks gives one
// run: kicks at 0, 100 and 300 ms lead to a run at 700 ms.
QTimer& kickTimer() {
  static QTimer* timer = [] {
    auto* made = new QTimer;
    made->setSingleShot(true);
    made->setInterval(kKickDelay);
    QObject::connect(made, &QTimer::timeout, [] { runDetached(Sync::run(), "sync run"); });
    return made;
  }();
  return *timer;
}

std::string text(const QString& value) { return value.toStdString(); }

// The first page of the outbox in key order.
QCoro::Task<Sync::Page> outboxPage() {
  korvan::Finder finder;
  finder.limit = Sync::pageSize;
  co_return co_await Db::outbox.find(*Db::db, finder);
}

// Built outside the coroutines: GCC 12 cannot take braced maps of literals there.
Value keyBody(const QString& password) { return Map{{"key", password.toStdString()}}; }

// Built anew for each exchange, because _apply() moves "since" forward and the next request must
// ask from the new position.
Value syncBody(List ops) {
  return Map{{"device", Db::device()}, {"since", Db::syncConfig["since"].intOr(0)}, {"ops", Value(std::move(ops))}};
}

struct Outcome {
  bool changed = false;
  int malformed = 0;
  bool complete = true;  // false: the cap stopped the run with work left
};

// Sends the outbox page by page until a page is not full and the server has nothing more. With 250
// queued operations, all acknowledged, the pages hold 100, 100 and 50; with exactly 200 a third,
// empty page ends the loop. An empty outbox still makes one exchange, which is how remote changes
// arrive.
QCoro::Task<Outcome> exchanges() {
  Outcome outcome;
  // The number is kept, not just on(), because a device connected anew meanwhile is on as well.
  const std::int64_t device = Db::device();
  for (int exchange = 0; exchange < Sync::maxExchanges; ++exchange) {
    Sync::Page page = co_await outboxPage();
    // Counted here because the page is moved into _apply() before the count is needed.
    const std::size_t sent = page.size();
    List ops;
    for (const korvan::RecordSnapshot& record : page) ops.push_back(Db::deep(record.value));
    const Value reply = co_await Sync::_post(QString::fromLatin1("sync"), syncBody(std::move(ops)));
    // Turned off (or connected anew) while the request was out: the reply
    // belongs to a connection that is gone and must not bring it back.
    if (Db::device() != device) co_return outcome;
    const Sync::Applied applied = co_await Sync::_apply(reply, std::move(page));
    outcome.changed = outcome.changed || applied.changed;
    outcome.malformed += applied.malformed;
    const bool another = reply["more"].boolOr(false) || sent == static_cast<std::size_t>(Sync::pageSize);
    if (!another) co_return outcome;
  }
  outcome.complete = false;
  co_return outcome;
}

QString statusAfter(const Outcome& outcome) {
  if (outcome.malformed > 0) {
    return QStringLiteral("error:%1 change(s) from the other devices could not be read and were left out")
        .arg(outcome.malformed);
  }
  return QStringLiteral("ok");
}

// Applied changes bypass the normal writes, so the settings and Auth are read again. Both come
// before the bump, so that code reacting to the tick finds them renewed.
QCoro::Task<> afterChanges() {
  co_await Db::loadSettings();
  co_await Auth::refresh();
  Db::tick().bump();
}

QUrl address(const QString& base, const QString& path) { return QUrl(base + QLatin1Char('/') + path); }

}  // namespace

// The same value again emits nothing, so runs that end alike do not wake the observers every ten
// seconds.
void SyncStatus::set(const QString& value) {
  if (value == value_) return;
  value_ = value;
  emit changed();
}

SyncStatus& Sync::status() {
  static SyncStatus* status = new SyncStatus;  // observed for the whole run
  return *status;
}

QString Sync::statusText(const QString& status) {
  if (status == QLatin1String("ok")) return QStringLiteral("Sync is on. All devices are up to date.");
  if (status == QLatin1String("offline")) {
    return QStringLiteral("No internet. Changes are saved here and will sync later.");
  }
  // mid(6) drops the six characters of "error:".
  if (status.startsWith(QLatin1String("error:"))) return QStringLiteral("Sync problem: ") + status.mid(6);
  return QStringLiteral("Sync is off");
}

// Created at the first use, so a test that sets its own store beforehand never opens the system's
// one. The reference must not be kept across setCredentials(), which may destroy the store behind
// it.
CredentialStore& Sync::credentials() {
  if (!credentialStore) credentialStore = makeSystemCredentialStore();
  return *credentialStore;
}

void Sync::setCredentials(std::shared_ptr<CredentialStore> store) { credentialStore = std::move(store); }

bool Sync::on() { return Db::device() != 0; }

void Sync::kick() { kickTimer().start(); }

// The password moves first, so the first run can already find it in the credential store. The
// timer also ticks while sync is off; run() then returns at once.
QCoro::Task<> Sync::start() {
  co_await _moveKeyToCredentialStore();
  Db::onQueue = [] { kick(); };
  if (!syncTimer().isActive()) syncTimer().start();
  if (on()) runDetached(run(), "sync run");
}

// One complete run. Failures become a status text and are thrown on only when rethrowErrors is
// set, as join() does; the timers leave it unset, since nobody there waits for the outcome.
QCoro::Task<> Sync::run(bool rethrowErrors) {
  if (!on()) co_return;
  if (busy) {
    runAgain = true;
    co_return;
  }
  busy = true;
  std::optional<SyncError> failure;
  // A device turned off during the run stays "off".
  const auto report = [](const QString& value) {
    if (on()) status().set(value);
  };
  try {
    const Outcome outcome = co_await exchanges();
    if (!on()) {
      // Turned off meanwhile: nothing to report.
    } else if (outcome.complete) {
      lastSync = Clock::now();
      report(statusAfter(outcome));
    } else {
      // This goes through kick() below, so the next run starts after kKickDelay.
      runAgain = true;  // more is waiting: the next run follows at once
    }
    if (outcome.changed) co_await afterChanges();
  } catch (const SyncError& error) {
    report(QLatin1String("error:") + QString::fromStdString(error.what()));
    failure = error;
  } catch (const SyncUnreachable&) {
    report(QString::fromLatin1("offline"));
    failure = SyncError(kUnreachable);
  } catch (const std::exception& error) {
    // The disk or a transaction here, never the internet.
    const std::string message = std::string("the changes could not be saved on this device (") + error.what() + ")";
    report(QLatin1String("error:") + QString::fromStdString(message));
    failure = SyncError(message);
  }
  // Cleared before the throw below; a failure thrown from inside the handlers would leave `busy`
  // set and block later runs.
  busy = false;
  if (runAgain) {
    runAgain = false;
    kick();
  }
  if (failure && rethrowErrors) throw *failure;
}

QCoro::Task<std::int64_t> Sync::pendingCount() { co_return co_await Db::outbox.count(*Db::db); }

// The password is looked for in the argument, then in the configuration, then in the credential
// store. setup() and join() pass it along because it is not stored yet at that point. Returns the
// reply only when its "ok" is true; a lost connection throws SyncUnreachable, other refusals throw
// SyncError.
QCoro::Task<Value> Sync::_post(QString path, Value body, std::optional<QString> url, std::optional<QString> key) {
  if (!key && Db::syncConfig["key"].isText()) {
    // Not yet moved into the credential store (it refused at start).
    key = QString::fromStdString(std::string(Db::syncConfig["key"].asText()));
  }
  if (!key) {
    const CredentialStore::Read stored = co_await credentials().read();
    if (stored.error) throw SyncError(text(*stored.error));
    if (!stored.secret) throw SyncError("The sync password is missing on this device. Turn sync off and connect again.");
    key = stored.secret;
  }
  const QString base = url ? *url : QString::fromStdString(Db::syncConfig["url"].textOr(text(site::apiBase())));
  http::Options options;
  options.timeout = kPostTimeout;
  options.headers.append({QByteArrayLiteral("Authorization"), QByteArrayLiteral("Bearer ") + key->toUtf8()});
  const http::Reply reply = co_await http::postJson(address(base, path), std::move(body), options);
  if (reply.failure == http::Failure::NotAllowed) {
    throw SyncError("The sync address must start with https://");
  }
  if (reply.failure == http::Failure::NoInternet || reply.failure == http::Failure::TimedOut) {
    throw SyncUnreachable(text(reply.errorText()));
  }
  // Checked before "ok", but the HTTP status is not: an error reply with a JSON map goes on, so
  // the server's own message reaches the user.
  if (!reply.json.isMap()) {
    throw SyncError("The sync server sent an unexpected reply (" + std::to_string(reply.status) + ")");
  }
  if (reply.json["ok"].boolOr(false)) co_return reply.json;
  const Value error = reply.json["error"];
  throw SyncError(error.isNull() ? std::string("Sync failed") : (error.isText() ? std::string(error.asText()) : error.toString()));
}

// Needs no password. A reply that is not a map counts as not set up; only a request that failed to
// get through throws.
QCoro::Task<bool> Sync::isSetup() {
  http::Options options;
  options.timeout = kStatusTimeout;
  const http::Reply reply = co_await http::getJson(QUrl(site::apiBase() + QLatin1String("/status")), options);
  if (reply.failure == http::Failure::NoInternet || reply.failure == http::Failure::TimedOut ||
      reply.failure == http::Failure::NotAllowed) {
    throw SyncUnreachable(text(reply.errorText()));
  }
  co_return reply.json.isMap() && reply.json["setup"].boolOr(false);
}

QCoro::Task<> Sync::setup(QString password) {
  co_await _post(QString::fromLatin1("setup"), keyBody(password), site::apiBase(), password);
}

void Sync::resetForTests() {
  busy = false;
  runAgain = false;
  lastSync.reset();
  kickTimer().stop();
  syncTimer().stop();
  status().set(QStringLiteral("off"));
}
