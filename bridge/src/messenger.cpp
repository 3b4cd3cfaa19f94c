/*
 * Carries requests, replies and events as encoded copies through the messenger's event queue. A
 * request is entered in pending_, dispatched to its handler on a later turn, answered through a
 * Responder, and its callback runs on a further turn if the entry is still there. For a stream,
 * the listener and the service's sinks share one target, whose live flag is checked again just
 * before each delivery.
 */
#include "bridge/messenger.h"

#include <coroutine>
#include <exception>

#include "bridge/codec.h"

namespace bridge {

// Shared by pending_, the queued work and the Responder. done means a reply has been accepted,
// though its callback may still be queued; inHandler and dropped let dispatch settle a request
// whose Responder died during the handler's call.
struct PendingRequest {
  RequestId id = 0;
  QPointer<Messenger> messenger;
  ReplyCallback callback;
  bool done = false;
  bool inHandler = false;
  bool dropped = false;
};

// Sinks may outlive the listener, so they hold this shared state. Once live is false nothing more
// is delivered; listening records that onListen was reached, so onCancel runs only for a stream
// that was started.
struct EventSink::Target {
  QPointer<Messenger> messenger;
  QString stream;
  std::uint64_t serial = 0;
  EventCallback callback;
  bool live = true;
  bool listening = false;
};

struct Messenger::Stream {
  StreamHandler handler;
  std::shared_ptr<EventSink::Target> active;
};

namespace {

// A message crosses as bytes: what arrives is a decoded copy, never the sender's object.
// A value left out (QCborValue's default, "undefined") travels as null.
std::optional<QCborValue> transfer(const QCborValue& value, QString* why) {
  // Has to come before isMessage, which refuses undefined.
  if (value.isUndefined()) return QCborValue(nullptr);
  if (!isMessage(value, why)) return std::nullopt;
  return decodeMessage(encodeMessage(value), why);
}

Reply badMessage(const QString& why) {
  return Reply::failure({QStringLiteral("bad_message"),
                         QStringLiteral("The message cannot be carried: ") + why, {}});
}

// Code and message are plain texts and go as they are; only the result or the details need the
// codec. A value it refuses becomes a bad_message failure, so the requester still gets a reply.
Reply transferReply(const Reply& reply) {
  QString why;
  if (reply.ok()) {
    auto copy = transfer(reply.result(), &why);
    return copy ? Reply::success(*copy) : badMessage(why);
  }
  auto details = transfer(reply.error().details, &why);
  if (!details) return badMessage(why);
  return Reply::failure({reply.error().code, reply.error().message, *details});
}

}  // namespace

Responder::~Responder() {
  if (!pending_) return;
  // When a handler throws, its Responder is destroyed before dispatch's catch runs. Answering here
  // would report no_reply and hide the handler's own error.
  if (pending_->inHandler) {
    // The messenger decides after the handler returns (or throws).
    pending_->dropped = true;
    pending_.reset();
    return;
  }
  answer(Reply::failure({QStringLiteral("no_reply"),
                         QStringLiteral("The service dropped the request without an answer"), {}}));
}

void Responder::succeed(const QCborValue& result) { answer(Reply::success(result)); }

void Responder::fail(const QString& code, const QString& message, const QCborValue& details) {
  answer(Reply::failure({code, message, details}));
}

void Responder::answer(Reply reply) {
  if (!pending_) return;
  // Emptied before delivery, so a second succeed() or fail(), and the destructor, find nothing
  // left to answer.
  const auto pending = std::move(pending_);
  pending_.reset();
  if (pending->messenger) pending->messenger->deliver(pending, std::move(reply));
}

void EventSink::send(const QCborValue& event) const {
  if (!active()) return;
  QString why;
  auto copy = transfer(event, &why);
  const Reply reply = copy ? Reply::success(*copy) : badMessage(why);
  const auto target = target_;
  target->messenger->post([target, reply] {
    // The listener may have left between the post and this turn.
    if (target->live) target->callback(reply);
  });
}

void EventSink::fail(const QString& code, const QString& message, const QCborValue& details) const {
  if (!active()) return;
  const Reply reply = transferReply(Reply::failure({code, message, details}));
  const auto target = target_;
  target->messenger->post([target, reply] {
    if (target->live) target->callback(reply);
  });
}

bool EventSink::active() const { return target_ && target_->live && target_->messenger; }

Subscription::Subscription(Messenger* messenger, QString stream, std::uint64_t serial)
    : messenger_(messenger), stream_(std::move(stream)), serial_(serial) {}

Subscription::~Subscription() {
  if (messenger_) messenger_->unlisten(stream_, serial_);
}

Messenger::Messenger(QObject* parent) : QObject(parent) {}

Messenger::~Messenger() {
  for (const auto& stream : std::as_const(streams_)) {
    if (stream->active) stream->active->live = false;
  }
}

void Messenger::setRequestHandler(const QString& channel, RequestHandler handler) {
  if (handler) {
    handlers_.insert(channel, std::move(handler));
  } else {
    handlers_.remove(channel);
  }
}

bool Messenger::hasRequestHandler(const QString& channel) const { return handlers_.contains(channel); }

// The bad_message case also goes through deliver, which posts, so the caller has the id before
// onReply can run.
RequestId Messenger::send(const QString& channel, const QString& method, const QCborValue& arguments,
                          ReplyCallback onReply) {
  auto pending = std::make_shared<PendingRequest>();
  pending->id = nextId_++;
  pending->messenger = this;
  pending->callback = std::move(onReply);
  pending_.insert(pending->id, pending);

  QString why;
  auto copy = transfer(arguments, &why);
  if (!copy) {
    deliver(pending, badMessage(why));
  } else {
    post([this, channel, call = Call{method, *copy}, pending] { dispatch(channel, call, pending); });
  }
  return pending->id;
}

// Removing the entry is all it takes: dispatch skips a request without one, and a reply already on
// its way finds no callback. A handler that has started is not interrupted.
void Messenger::cancel(RequestId id) { pending_.remove(id); }

void Messenger::dispatch(QString channel, Call call, std::shared_ptr<PendingRequest> pending) {
  if (!pending_.contains(pending->id)) return;  // cancelled before it reached the service
  // A copy, so the handler may replace or remove itself while it runs.
  const auto handler = handlers_.value(channel);
  if (!handler) {
    deliver(pending, Reply::failure({QStringLiteral("channel_not_found"),
                                     QStringLiteral("No service answers on ") + channel, {}}));
    return;
  }
  std::optional<QString> thrown;
  pending->inHandler = true;
  try {
    handler(call, Responder(pending));
  } catch (const std::exception& error) {
    thrown = QString::fromUtf8(error.what());
  } catch (...) {
    thrown = QStringLiteral("unknown failure");
  }
  pending->inHandler = false;
  // A handler that answered and then threw keeps its answer.
  if (pending->done) return;
  // Tested before dropped, since a throw usually sets both. When neither is set, the handler kept
  // the Responder and will answer later.
  if (thrown) {
    deliver(pending, Reply::failure({QStringLiteral("handler_failed"), *thrown, {}}));
  } else if (pending->dropped) {
    deliver(pending, Reply::failure({QStringLiteral("no_reply"),
                                     QStringLiteral("The service dropped the request without an answer"),
                                     {}}));
  }
}

void Messenger::deliver(const std::shared_ptr<PendingRequest>& pending, Reply reply) {
  if (pending->done) return;
  pending->done = true;
  post([this, id = pending->id, reply = transferReply(reply)] {
    // Taken out before the callback runs, so the callback may send or cancel requests without
    // touching this entry.
    const auto entry = pending_.take(id);
    if (entry && entry->callback) entry->callback(reply);  // absent when cancelled
  });
}

namespace {

// Resumes the awaiting coroutine with the request's reply.
struct ReplyAwaiter {
  Messenger* messenger;
  QString channel;
  QString method;
  QCborValue arguments;
  std::optional<Reply> reply;

  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<> handle) {
    // The awaiter lives in the suspended coroutine's frame, so this stays valid until resume().
    // Resuming may end the coroutine and destroy the awaiter, so nothing may follow it here.
    messenger->send(channel, method, arguments, [this, handle](const Reply& answer) {
      reply = answer;
      handle.resume();
    });
  }
  Reply await_resume() { return std::move(*reply); }
};

}  // namespace

QCoro::Task<Reply> Messenger::request(QString channel, QString method, QCborValue arguments) {
  // A named awaiter and result: g++ 12 mishandles temporaries inside co_await.
  ReplyAwaiter awaiter{this, std::move(channel), std::move(method), std::move(arguments), {}};
  Reply reply = co_await awaiter;
  co_return reply;
}

void Messenger::setStreamHandler(const QString& stream, StreamHandler handler) {
  auto& entry = streams_[stream];
  if (!entry) entry = std::make_shared<Stream>();
  entry->handler = std::move(handler);
}

std::unique_ptr<Subscription> Messenger::listen(const QString& stream, const QCborValue& arguments,
                                                EventCallback onEvent) {
  auto& entry = streams_[stream];
  if (!entry) entry = std::make_shared<Stream>();
  // The earlier listener's onCancel runs inside this call, before the new target exists.
  if (entry->active) unlisten(stream, entry->active->serial);

  auto target = std::make_shared<EventSink::Target>();
  target->messenger = this;
  target->stream = stream;
  target->serial = nextSerial_++;
  target->callback = std::move(onEvent);
  entry->active = target;

  QString why;
  auto copy = transfer(arguments, &why);
  post([this, stream, target, copy, why, entry] {
    // A subscription destroyed before this turn never reaches the service, which then gets neither
    // onListen nor onCancel.
    if (!target->live) return;
    if (!copy) {
      target->callback(badMessage(why));
      return;
    }
    if (!entry->handler.onListen) {
      target->callback(Reply::failure({QStringLiteral("channel_not_found"),
                                       QStringLiteral("No service streams on ") + stream, {}}));
      return;
    }
    // Set before the call, so onCancel still runs if onListen itself causes the listener to leave.
    target->listening = true;
    entry->handler.onListen(*copy, EventSink(target));
  });
  return std::unique_ptr<Subscription>(new Subscription(this, stream, target->serial));
}

void Messenger::unlisten(const QString& stream, std::uint64_t serial) {
  const auto entry = streams_.value(stream);
  // The serial guards a replaced listener: if listener 2 took over from 1, destroying subscription
  // 1 finds serial 2 active and leaves it alone.
  if (!entry || !entry->active || entry->active->serial != serial) return;
  const auto target = std::move(entry->active);
  entry->active.reset();
  // Switched off before onCancel, so events the service sends from there are dropped.
  target->live = false;
  if (target->listening && entry->handler.onCancel) entry->handler.onCancel();
}

void Messenger::post(std::function<void()> work) {
  // Queued even on the messenger's own thread, which keeps callbacks out of the sender's call.
  // Work still queued when the messenger is destroyed is discarded.
  QMetaObject::invokeMethod(this, std::move(work), Qt::QueuedConnection);
}

}  // namespace bridge
