#pragma once

#include <QCborMap>
#include <QCoreApplication>
#include <QString>
#include <optional>

#include "bridge/channels.h"
#include "bridge/messenger.h"
#include "core/platform/host.h"

// A fake file-dialog service on the real channel: it answers what the test
// sets (a path, a cancel or an error) and remembers the last request.
struct FakeDialogs {
  bridge::Messenger messenger;
  std::optional<QString> answer;  // nothing: the user cancels
  std::optional<QString> errorMessage;
  QString lastMethod;
  QCborMap lastArguments;
  int requests = 0;

  // Its own messenger, attached as App's link to the host for its lifetime.
  FakeDialogs() : answering(&messenger) {
    Host::attach(&messenger, nullptr);
    install();
  }
  // Answers on a messenger that is already App's (the real root window's),
  // until it goes.
  explicit FakeDialogs(bridge::Messenger& on) : answering(&on) { install(); }
  ~FakeDialogs() {
    if (answering == &messenger) {
      Host::attach(nullptr, nullptr);
    } else {
      answering->setRequestHandler(QString::fromLatin1(bridge::channels::kFileDialogs), {});
    }
  }
  FakeDialogs(const FakeDialogs&) = delete;
  FakeDialogs& operator=(const FakeDialogs&) = delete;

 private:
  bridge::Messenger* answering;
  void install() {
    answering->setRequestHandler(QString::fromLatin1(bridge::channels::kFileDialogs),
                         [this](const bridge::Call& call, bridge::Responder responder) {
                           ++requests;
                           lastMethod = call.method;
                           lastArguments = call.arguments.toMap();
                           if (errorMessage) {
                             responder.fail(QStringLiteral("window_not_found"), *errorMessage);
                           } else if (!answer) {
                             responder.succeed();
                           } else if (call.method == QStringLiteral("open")) {
                             QCborMap chosen;
                             chosen.insert(QStringLiteral("path"), *answer);
                             chosen.insert(QStringLiteral("name"), QStringLiteral("picked"));
                             responder.succeed(chosen);
                           } else {
                             responder.succeed(*answer);
                           }
                         });
  }
};
