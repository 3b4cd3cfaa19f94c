/*
 * Runs the update checks from two timers, a repeating one and a single-shot one for the first
 * check. Both start the same check, which fetches the version document, turns it into an offer
 * only for a newer build, and shows it unless that build was put off. The static flags carry what
 * is showing and what was put off from one check to the next.
 */
#include "core/update/updater.h"

#include <QDateTime>
#include <QTimer>
#include <memory>

#include "core/platform/detached.h"
#include "core/platform/http_client.h"
#include "core/platform/site.h"
#include "core/update/this_build.h"

using korvan::Value;

namespace {

// The periodic timer and the one-shot first check, owned here for the run.
struct Timers {
  std::unique_ptr<QTimer> periodic;
  std::unique_ptr<QTimer> first;
};

Timers& timers() {
  static Timers owned;
  return owned;
}

std::unique_ptr<QTimer> timerFor(QObject* context, std::chrono::milliseconds interval, bool singleShot,
                                 std::function<void()> fire) {
  auto timer = std::make_unique<QTimer>();
  timer->setSingleShot(singleShot);
  // With context as the receiver, Qt drops the connection when the screen is destroyed.
  QObject::connect(timer.get(), &QTimer::timeout, context, std::move(fire));
  timer->start(interval);
  return timer;
}

}  // namespace

void Updater::watch(QObject* context) {
  const QPointer<QObject> screen(context);
  const auto fire = [screen] { runDetached(check(screen), "update check"); };
  // Assigning destroys the timers of an earlier call, which stops them.
  timers().periodic = timerFor(context, period, false, fire);
  timers().first = timerFor(context, firstDelay, true, fire);
}

void Updater::reset() {
  timers() = Timers{};
  showing_ = false;
  dismissedKey_.reset();
}

QCoro::Task<std::optional<Value>> Updater::latest() {
  http::Options options;
  options.timeout = std::chrono::seconds(15);
  // The changing time makes each address unique, so a cached answer is not reused.
  const QUrl url(site::root() + QStringLiteral("/version.json?t=") +
                 QString::number(QDateTime::currentMSecsSinceEpoch()));
  const http::Reply reply = co_await http::getJson(url, options);
  if (!reply.ok() || !reply.json.isMap()) co_return std::nullopt;
  const Value build = reply.json["build"];
  // A build of 42.0 counts as 42; one that is no number becomes 0, which is never newer.
  const std::int64_t number = build.isInt() ? build.asInt() : (build.isNumber() ? static_cast<std::int64_t>(build.toDouble()) : 0);
  if (number <= thisBuild::kNumber || !reply.json["macSha256"].isText()) co_return std::nullopt;
  Value offer = reply.json.writable();
  offer.set("key", Value("desktop " + std::to_string(number)));
  co_return offer;
}

QCoro::Task<> Updater::check(QPointer<QObject> context) {
  if (showing_ || !context || !showOffer) co_return;
  const std::optional<Value> offer = co_await latest();
  // Asked again because the screen may have closed, or another check may have opened an offer,
  // during the request.
  if (!offer || !context || showing_) co_return;
  const std::string key((*offer)["key"].asText());
  if (dismissedKey_ == key) co_return;
  showing_ = true;
  bool later = false;
  try {
    later = co_await showOffer(context.data(), *offer);
  } catch (...) {
    // Left set, the flag would block the checks that follow.
    showing_ = false;
    throw;
  }
  if (later) dismissedKey_ = key;
  showing_ = false;
}
