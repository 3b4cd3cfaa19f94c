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

  FakeDialogs() {
    Host::attach(&messenger, nullptr);
    messenger.setRequestHandler(QString::fromLatin1(bridge::channels::kFileDialogs),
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
  ~FakeDialogs() { Host::attach(nullptr, nullptr); }
};
