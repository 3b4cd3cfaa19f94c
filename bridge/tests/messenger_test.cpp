/*
 * Drives Messenger through its asynchronous paths: requests and their replies, cancelled requests,
 * and event streams. A test installs a handler under a channel name, sends or listens with a
 * Collected callback, and then turns the event loop before looking at what arrived. Handlers
 * either answer at once or park their Responder or EventSink in a test local, which lets the test
 * decide when the service speaks. Expectations placed before a drain check what happens
 * synchronously, those after it what was delivered.
 */
#include <gtest/gtest.h>

#include <QCborMap>
#include <optional>
#include <vector>

#include "bridge/messenger.h"
#include "test_loop.h"

namespace {

using bridge::Call;
using bridge::Messenger;
using bridge::Reply;
using bridge::Responder;

const QString kDialogs = QStringLiteral("test/dialogs");

// A fake save dialog: "save" answers the chosen path, or null when the
// "user" cancels; "broken" fails with details.
void installFakeDialogs(Messenger& messenger, int* calls) {
  messenger.setRequestHandler(kDialogs, [calls](const Call& call, Responder responder) {
    // Counts handler runs, not replies, so a test can tell that a request did not reach the
    // service.
    ++*calls;
    const auto args = call.arguments.toMap();
    if (call.method == QStringLiteral("save")) {
      // A missing "cancel" key reads as false, so a save without arguments takes the path branch.
      if (args.value(QStringLiteral("cancel")).toBool()) {
        responder.succeed();
      } else {
        responder.succeed(QStringLiteral("/tmp/") + args.value(QStringLiteral("name")).toString());
      }
      // Runs after both the cancel and the path answer, so either case also checks that the first
      // answer wins.
      responder.succeed(QStringLiteral("a second answer that must not arrive"));
    } else if (call.method == QStringLiteral("broken")) {
      QCborMap details;
      details.insert(QStringLiteral("hint"), QStringLiteral("try again"));
      responder.fail(QStringLiteral("window_not_found"), QStringLiteral("No window shows the view"), details);
    } else if (call.method == QStringLiteral("throw")) {
      // Leaves the handler with the responder still unanswered; the sender is expected to get the
      // exception's text as an error message.
      throw std::runtime_error("disk on fire");
    }
    // any other method: the responder is dropped unanswered
  });
}

// Stores replies in arrival order. The callback captures this object's address, so it must stay in
// place and alive while a delivery can still come.
struct Collected {
  std::vector<Reply> replies;
  bridge::ReplyCallback callback() {
    return [this](const Reply& reply) { replies.push_back(reply); };
  }
};

QCborMap saveArgs(const QString& name, bool cancel) {
  QCborMap args;
  args.insert(QStringLiteral("name"), name);
  args.insert(QStringLiteral("cancel"), cancel);
  return args;
}

TEST(Messenger, EachRequestGetsExactlyOneReplyAfterTheSenderReturns) {
  Messenger messenger;
  int calls = 0;
  installFakeDialogs(messenger, &calls);
  Collected got;
  messenger.send(kDialogs, QStringLiteral("save"), saveArgs("a.pdf", false), got.callback());
  messenger.send(kDialogs, QStringLiteral("save"), saveArgs("b.pdf", false), got.callback());
  EXPECT_TRUE(got.replies.empty());  // never inside send()
  drainEvents();
  // The handler calls succeed() twice per request, so two requests make four answers, of which two
  // may arrive.
  ASSERT_EQ(got.replies.size(), 2u);
  EXPECT_EQ(calls, 2);
  EXPECT_TRUE(got.replies[0].ok());
  EXPECT_EQ(got.replies[0].result().toString(), QStringLiteral("/tmp/a.pdf"));
  EXPECT_EQ(got.replies[1].result().toString(), QStringLiteral("/tmp/b.pdf"));
}

TEST(Messenger, UserCancelIsANullResultNotAnError) {
  Messenger messenger;
  int calls = 0;
  installFakeDialogs(messenger, &calls);
  Collected got;
  messenger.send(kDialogs, QStringLiteral("save"), saveArgs("a.pdf", true), got.callback());
  drainEvents();
  ASSERT_EQ(got.replies.size(), 1u);
  EXPECT_TRUE(got.replies[0].ok());
  // succeed() without a value must arrive as null with ok() true; that is how a caller tells a
  // cancelled dialog from a failed one.
  EXPECT_TRUE(got.replies[0].result().isNull());
}

TEST(Messenger, ErrorsCarryCodeMessageAndDetails) {
  Messenger messenger;
  int calls = 0;
  installFakeDialogs(messenger, &calls);
  Collected got;
  // The four sends fail in different ways: an explicit fail(), an exception, a responder dropped
  // unanswered, and a channel with no handler.
  messenger.send(kDialogs, QStringLiteral("broken"), {}, got.callback());
  messenger.send(kDialogs, QStringLiteral("throw"), {}, got.callback());
  messenger.send(kDialogs, QStringLiteral("ignored"), {}, got.callback());
  messenger.send(QStringLiteral("test/nobody"), QStringLiteral("save"), {}, got.callback());
  drainEvents();
  ASSERT_EQ(got.replies.size(), 4u);
  for (const auto& reply : got.replies) EXPECT_FALSE(reply.ok());
  // Replies are matched to requests by position, so these checks also rely on failures coming back
  // in sending order.
  EXPECT_EQ(got.replies[0].error().code, QStringLiteral("window_not_found"));
  EXPECT_EQ(got.replies[0].error().message, QStringLiteral("No window shows the view"));
  EXPECT_EQ(got.replies[0].error().details.toMap().value(QStringLiteral("hint")).toString(),
            QStringLiteral("try again"));
  EXPECT_EQ(got.replies[1].error().code, QStringLiteral("handler_failed"));
  EXPECT_EQ(got.replies[1].error().message, QStringLiteral("disk on fire"));
  EXPECT_EQ(got.replies[2].error().code, QStringLiteral("no_reply"));
  EXPECT_EQ(got.replies[3].error().code, QStringLiteral("channel_not_found"));
}

TEST(Messenger, ArgumentsTheCodecCannotCarryFailWithoutReachingTheService) {
  Messenger messenger;
  int calls = 0;
  installFakeDialogs(messenger, &calls);
  Collected got;
  QCborMap args;
  // A tagged date is a valid CBOR value but not a kind that messages carry, even nested inside a
  // map.
  args.insert(QStringLiteral("when"), QCborValue(QCborKnownTags::DateTimeString, QStringLiteral("2026-03-05")));
  messenger.send(kDialogs, QStringLiteral("save"), args, got.callback());
  drainEvents();
  ASSERT_EQ(got.replies.size(), 1u);
  EXPECT_EQ(got.replies[0].error().code, QStringLiteral("bad_message"));
  // Zero runs shows that the arguments are checked before the handler is called, while the sender
  // still gets its error through the callback.
  EXPECT_EQ(calls, 0);
}

TEST(Messenger, CancelGivesNeitherResultNorError) {
  Messenger messenger;
  std::optional<Responder> held;  // the service answers only later, like a dialog
  messenger.setRequestHandler(kDialogs, [&held](const Call&, Responder responder) {
    held.emplace(std::move(responder));
  });
  Collected got;
  const auto early = messenger.send(kDialogs, QStringLiteral("save"), {}, got.callback());
  messenger.cancel(early);  // before the service saw it
  const auto late = messenger.send(kDialogs, QStringLiteral("save"), {}, got.callback());
  drainEvents();
  ASSERT_TRUE(held.has_value());
  // The drain above has already moved the responder into held, so this cancel must suppress an
  // answer that is yet to be given.
  messenger.cancel(late);  // while the service holds it
  held->succeed(QStringLiteral("/tmp/x"));
  // Destroys the responder before the drain, so that the drain covers both the late answer and the
  // responder's end.
  held.reset();
  drainEvents();
  EXPECT_TRUE(got.replies.empty());
}

TEST(Messenger, RepliesAreCopiesOfTheServicesValue) {
  Messenger messenger;
  messenger.setRequestHandler(kDialogs, [](const Call& call, Responder responder) {
    responder.succeed(call.arguments);
  });
  QCborMap args;
  args.insert(QStringLiteral("bytes"), QByteArray(1000, 'x'));
  // waitFor() runs the event loop until the task finishes, so no drainEvents() is needed here.
  const auto reply = QCoro::waitFor(messenger.request(kDialogs, QStringLiteral("echo"), args));
  ASSERT_TRUE(reply.ok());
  EXPECT_EQ(reply.result(), QCborValue(args));
}

TEST(EventStream, ListenerGetsEventsUntilItLetsGo) {
  Messenger messenger;
  const QString stream = QStringLiteral("test/detections");
  std::optional<bridge::EventSink> sink;
  int cancels = 0;
  // The first function runs when a listener arrives and receives the sink; the second runs when
  // that listener goes.
  messenger.setStreamHandler(stream, {[&sink](const QCborValue&, bridge::EventSink events) {
                                        sink.emplace(std::move(events));
                                      },
                                      [&cancels] { ++cancels; }});
  Collected got;
  auto subscription = messenger.listen(stream, {}, got.callback());
  // The stream handler is reached through the loop, so sink is empty until this drain.
  drainEvents();
  ASSERT_TRUE(sink.has_value());
  sink->send(QStringLiteral("2000001"));
  // An error takes the same callback as an ordinary event and keeps its place in the order sent.
  sink->fail(QStringLiteral("camera_lost"), QStringLiteral("The camera went away"));
  drainEvents();
  ASSERT_EQ(got.replies.size(), 2u);
  EXPECT_EQ(got.replies[0].result().toString(), QStringLiteral("2000001"));
  EXPECT_EQ(got.replies[1].error().code, QStringLiteral("camera_lost"));

  sink->send(QStringLiteral("queued before the listener left"));
  // There is no drain before this reset, so the event above is still queued. It must be dropped
  // like the one sent afterwards, which is why the count stays at 2.
  subscription.reset();
  // Checked without a drain: the cancel function has to run inside reset() itself.
  EXPECT_EQ(cancels, 1);
  EXPECT_FALSE(sink->active());
  sink->send(QStringLiteral("after"));
  drainEvents();
  EXPECT_EQ(got.replies.size(), 2u);
}

TEST(EventStream, ASecondListenerReplacesTheFirst) {
  Messenger messenger;
  const QString stream = QStringLiteral("test/detections");
  // Keeps both sinks, so the test can still send through the replaced one.
  std::vector<bridge::EventSink> sinks;
  int cancels = 0;
  messenger.setStreamHandler(stream, {[&sinks](const QCborValue&, bridge::EventSink events) {
                                        sinks.push_back(std::move(events));
                                      },
                                      [&cancels] { ++cancels; }});
  Collected first, second;
  auto one = messenger.listen(stream, {}, first.callback());
  drainEvents();
  auto two = messenger.listen(stream, {}, second.callback());
  drainEvents();
  // Taking over the stream ends the first listener's turn, which accounts for this one cancel.
  EXPECT_EQ(cancels, 1);
  ASSERT_EQ(sinks.size(), 2u);
  // The value 1 goes into the replaced sink and must vanish; 2 goes into the current one and must
  // reach the second callback.
  sinks[0].send(1);
  sinks[1].send(2);
  one.reset();  // the old subscription no longer owns the stream
  drainEvents();
  EXPECT_TRUE(first.replies.empty());
  ASSERT_EQ(second.replies.size(), 1u);
  EXPECT_EQ(second.replies[0].result().toInteger(), 2);
  // Still 1: a second cancel here would mean that dropping the old subscription had ended the new
  // listener's stream.
  EXPECT_EQ(cancels, 1);
}

TEST(EventStream, StreamWithoutServiceSaysSo) {
  Messenger messenger;
  Collected got;
  // listen() itself reports nothing about the absent service; the error comes later through the
  // callback, while the subscription is held.
  auto subscription = messenger.listen(QStringLiteral("test/none"), {}, got.callback());
  drainEvents();
  ASSERT_EQ(got.replies.size(), 1u);
  EXPECT_EQ(got.replies[0].error().code, QStringLiteral("channel_not_found"));
}

}  // namespace
