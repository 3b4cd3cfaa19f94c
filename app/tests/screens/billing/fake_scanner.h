/*
 * Plays the host's side of the camera scanner, so that a scanning screen can be tested without a
 * camera. One request handler answers the screen's calls and records them in public fields, while
 * a stream handler keeps the sink that the screen's listening supplies. A test normally lets the
 * screen start and listen first, then calls publishFrame() for a picture and detect() for codes.
 * The current texture id links the calls: start sets it, publishFrame() draws into it, and stop
 * removes it.
 */
#pragma once

#include <QCborArray>
#include <QCborMap>
#include <QImage>
#include <QString>
#include <optional>

#include "bridge/channels.h"
#include "bridge/messenger.h"
#include "bridge/texture_registry.h"

// A camera scanner on the real channels of a messenger, as the host serves
// them: "start" answers a texture of the registry (or the error the test
// sets), "torch" switches, "stop" is counted; detections are sent by the test.
struct FakeScanner {
  // Held by reference, so both must outlive the scanner.
  bridge::Messenger& messenger;
  bridge::TextureRegistry& textures;
  std::optional<QString> startError;  // "no_camera", "camera_error"
  // 0 means that no camera is running; stop uses this to remove a texture only once.
  std::int64_t texture = 0;
  bool torch = false;
  int starts = 0;
  int stops = 0;
  QCborMap lastStartArguments;
  // Present only while somebody listens to the event channel.
  std::optional<bridge::EventSink> sink;

  FakeScanner(bridge::Messenger& m, bridge::TextureRegistry& t) : messenger(m), textures(t) {
    messenger.setRequestHandler(QString::fromLatin1(bridge::channels::kScanner),
                                [this](const bridge::Call& call, bridge::Responder responder) {
                                  if (call.method == QStringLiteral("start")) {
                                    ++starts;
                                    lastStartArguments = call.arguments.toMap();
                                    // A refused start is still counted and its arguments are kept,
                                    // but it creates no texture.
                                    if (startError) {
                                      responder.fail(*startError, QStringLiteral("No camera is connected"));
                                      return;
                                    }
                                    texture = textures.create();
                                    QCborMap reply;
                                    reply.insert(QStringLiteral("texture"), qint64(texture));
                                    reply.insert(QStringLiteral("width"), 640);
                                    reply.insert(QStringLiteral("height"), 480);
                                    responder.succeed(reply);
                                  } else if (call.method == QStringLiteral("torch")) {
                                    torch = !torch;
                                    responder.succeed(torch);
                                  } else if (call.method == QStringLiteral("stop")) {
                                    ++stops;
                                    if (texture) textures.remove(texture);
                                    texture = 0;
                                    responder.succeed();
                                  } else {
                                    responder.fail(QStringLiteral("not_implemented"), call.method);
                                  }
                                });
    messenger.setStreamHandler(QString::fromLatin1(bridge::channels::kScannerEvents),
                               {[this](const QCborValue&, bridge::EventSink events) { sink.emplace(std::move(events)); },
                                [this] { sink.reset(); }});
  }
  ~FakeScanner() {
    messenger.setRequestHandler(QString::fromLatin1(bridge::channels::kScanner), {});
  }

  // Clears the error, the torch and the counters. The texture and the listener stay, so a camera
  // that is running goes on.
  void reset() {
    startError.reset();
    torch = false;
    starts = stops = 0;
  }
  // One detection report with these codes (an empty text: a code without one).
  void detect(const QStringList& texts) {
    QCborArray codes;
    for (const QString& text : texts) {
      QCborMap code;
      // The key is left out instead of being sent empty, so the receiver must cope with a code
      // that has no "text". For {"A", ""} it gets two codes, the second an empty map.
      if (!text.isEmpty()) code.insert(QStringLiteral("text"), text);
      codes.append(code);
    }
    QCborMap event;
    event.insert(QStringLiteral("codes"), codes);
    // Without a listener the report is dropped silently; a test should wait for the screen to
    // listen first.
    if (sink) sink->send(event);
  }
  // Fills a frame of the size that start announced, 640 by 480, with one colour. It belongs
  // between a start and a stop, while the texture id is set.
  void publishFrame(const QColor& colour) {
    QImage frame(640, 480, QImage::Format_RGB32);
    frame.fill(colour);
    textures.publish(texture, frame);
  }
};
