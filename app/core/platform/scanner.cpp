/*
 * Turns scanner calls into CBOR messages for the host and its replies into plain values. Each
 * request asks Host::messenger() afresh and comes back empty-handed when there is none, so callers
 * need no check of their own. Commands share one channel, while detections arrive on a second one
 * through listen, whose event values firstCode takes apart.
 */
#include "core/platform/scanner.h"

#include <QCborArray>
#include <QCborMap>

#include "bridge/channels.h"
#include "core/platform/host.h"

namespace scanner {

namespace {

QString channel() { return QString::fromLatin1(bridge::channels::kScanner); }

QCborMap startArguments() {
  QCborMap arguments;
  arguments.insert(QStringLiteral("camera"), QStringLiteral("back"));
  arguments.insert(QStringLiteral("formats"), QStringLiteral("all"));
  arguments.insert(QStringLiteral("repeats"), false);
  return arguments;
}

}  // namespace

QCoro::Task<StartResult> start() {
  bridge::Messenger* messenger = Host::messenger();
  if (!messenger) co_return StartResult{std::nullopt, QStringLiteral("no_camera")};
  const bridge::Reply reply = co_await messenger->request(channel(), QStringLiteral("start"), startArguments());
  if (!reply.ok()) co_return StartResult{std::nullopt, reply.error().code};
  const QCborMap answer = reply.result().toMap();
  // A missing or non-integer key reads as 0, so an ok reply without these keys still counts as
  // started, with texture 0 and a 0 x 0 size.
  const std::int64_t texture = answer.value(QStringLiteral("texture")).toInteger();
  const QSize size(int(answer.value(QStringLiteral("width")).toInteger()),
                   int(answer.value(QStringLiteral("height")).toInteger()));
  co_return StartResult{Started{texture, size}, {}};
}

QCoro::Task<std::optional<bool>> toggleTorch() {
  bridge::Messenger* messenger = Host::messenger();
  if (!messenger) co_return std::nullopt;
  const bridge::Reply reply = co_await messenger->request(channel(), QStringLiteral("torch"), QCborMap());
  // An ok reply that holds no bool counts as a refusal too, so a torch state is never made up.
  if (!reply.ok() || !reply.result().isBool()) co_return std::nullopt;
  co_return reply.result().toBool();
}

void stop() {
  if (bridge::Messenger* messenger = Host::messenger()) {
    // The empty callback drops the reply, so stop() needs no coroutine and a failure goes
    // unreported.
    messenger->send(channel(), QStringLiteral("stop"), QCborMap(), [](const bridge::Reply&) {});
  }
}

std::unique_ptr<bridge::Subscription> listen(std::function<void(const QCborValue& event)> onEvent) {
  bridge::Messenger* messenger = Host::messenger();
  if (!messenger) return nullptr;
  return messenger->listen(QString::fromLatin1(bridge::channels::kScannerEvents), QCborValue(),
                           [onEvent = std::move(onEvent)](const bridge::Reply& reply) {
                             // Failed replies are dropped here; onEvent sees only the values of
                             // successful ones.
                             if (reply.ok()) onEvent(reply.result());
                           });
}

std::optional<QString> firstCode(const QCborValue& event) {
  // Qt's conversions give an empty map or array for a value of another type, so a malformed event
  // ends as "no code".
  const QCborArray codes = event.toMap().value(QStringLiteral("codes")).toArray();
  if (codes.isEmpty()) return std::nullopt;
  const QCborValue text = codes.first().toMap().value(QStringLiteral("text"));
  if (!text.isString()) return std::nullopt;
  return text.toString();
}

}  // namespace scanner
