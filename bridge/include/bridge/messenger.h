#pragma once

#include <QCborValue>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

namespace bridge {

// What a service answers when a request fails.
struct ChannelError {
  QString code;
  QString message;
  QCborValue details;  // null when there are none
};

// The one answer to a request: a result (null for "nothing", e.g. a cancelled
// dialog) or an error.
class Reply {
 public:
  Reply() = default;  // a null result
  static Reply success(QCborValue result) { return Reply(std::move(result), std::nullopt); }
  static Reply failure(ChannelError error) { return Reply({}, std::move(error)); }

  bool ok() const noexcept { return !error_.has_value(); }
  const QCborValue& result() const noexcept { return result_; }
  // The error; an empty one (no code) when the reply is a result.
  const ChannelError& error() const {
    static const ChannelError none{};
    return error_ ? *error_ : none;
  }

 private:
  Reply(QCborValue result, std::optional<ChannelError> error)
      : result_(std::move(result)), error_(std::move(error)) {}
  QCborValue result_;
  std::optional<ChannelError> error_;
};

struct Call {
  QString method;
  QCborValue arguments;
};

class Messenger;
struct PendingRequest;

// The service's side of one request. It answers exactly once: the first
// succeed() or fail() is delivered, later ones are ignored, and a Responder
// dropped without an answer answers the error "no_reply" for its service.
class Responder {
 public:
  Responder(Responder&&) noexcept = default;
  Responder& operator=(Responder&&) = delete;
  Responder(const Responder&) = delete;
  Responder& operator=(const Responder&) = delete;
  ~Responder();

  void succeed(const QCborValue& result = {});
  void fail(const QString& code, const QString& message, const QCborValue& details = {});
  bool answered() const noexcept { return !pending_; }

 private:
  friend class Messenger;
  explicit Responder(std::shared_ptr<PendingRequest> pending) : pending_(std::move(pending)) {}
  void answer(Reply reply);
  std::shared_ptr<PendingRequest> pending_;
};

using RequestHandler = std::function<void(const Call&, Responder)>;
using ReplyCallback = std::function<void(const Reply&)>;
using RequestId = std::uint64_t;

// The sending end of one event stream, held by the service while a listener is
// attached. Sends after the listener left are dropped.
class EventSink {
 public:
  void send(const QCborValue& event) const;
  void fail(const QString& code, const QString& message, const QCborValue& details = {}) const;
  bool active() const;

 private:
  friend class Messenger;
  struct Target;
  explicit EventSink(std::shared_ptr<Target> target) : target_(std::move(target)) {}
  std::shared_ptr<Target> target_;
};

struct StreamHandler {
  std::function<void(const QCborValue& arguments, EventSink sink)> onListen;
  std::function<void()> onCancel;
};

// An event (ok) or a stream error, as the listener sees it.
using EventCallback = std::function<void(const Reply&)>;

// A listener's hold on a stream; destroying it stops the stream (the service's
// onCancel runs) and no event arrives afterwards.
class Subscription {
 public:
  Subscription(const Subscription&) = delete;
  Subscription& operator=(const Subscription&) = delete;
  ~Subscription();

 private:
  friend class Messenger;
  Subscription(Messenger* messenger, QString stream, std::uint64_t serial);
  QPointer<Messenger> messenger_;
  QString stream_;
  std::uint64_t serial_;
};

// Named request channels and event streams between App and the host. Every
// request, reply and event crosses as encoded CBOR and is delivered later on
// the event loop of the messenger's thread, never inside the sender's call.
// A request awaited through request() stays suspended if the messenger is
// destroyed first; the messenger lives for the whole run.
class Messenger : public QObject {
 public:
  explicit Messenger(QObject* parent = nullptr);
  ~Messenger() override;

  // Installs (or, with an empty handler, removes) the one handler of a channel.
  void setRequestHandler(const QString& channel, RequestHandler handler);
  bool hasRequestHandler(const QString& channel) const;

  // Sends a request (arguments left out travel as null); onReply runs once with the reply unless the request is
  // cancelled first. Errors the messenger itself gives: "channel_not_found"
  // (no handler), "bad_message" (a value the codec does not carry),
  // "handler_failed" (the handler threw), "no_reply" (the handler dropped it).
  RequestId send(const QString& channel, const QString& method, const QCborValue& arguments,
                 ReplyCallback onReply);
  // The request's reply, if any, is dropped: no result and no error reach the
  // sender. Unknown or finished ids are ignored.
  void cancel(RequestId id);
  QCoro::Task<Reply> request(QString channel, QString method, QCborValue arguments = {});

  void setStreamHandler(const QString& stream, StreamHandler handler);
  // Attaches the one listener of a stream, replacing an earlier one (whose
  // service side is cancelled first). A stream without a handler yields one
  // "channel_not_found" error.
  std::unique_ptr<Subscription> listen(const QString& stream, const QCborValue& arguments,
                                       EventCallback onEvent);

 private:
  friend class Responder;
  friend class EventSink;
  friend class Subscription;
  struct Stream;

  void deliver(const std::shared_ptr<PendingRequest>& pending, Reply reply);
  void dispatch(QString channel, Call call, std::shared_ptr<PendingRequest> pending);
  void unlisten(const QString& stream, std::uint64_t serial);
  void post(std::function<void()> work);

  QHash<QString, RequestHandler> handlers_;
  QHash<RequestId, std::shared_ptr<PendingRequest>> pending_;
  QHash<QString, std::shared_ptr<Stream>> streams_;
  RequestId nextId_ = 1;
  std::uint64_t nextSerial_ = 1;
};

}  // namespace bridge
