/*
 * Installs a handler that answers biometric requests at once with fixed replies: the two queries
 * succeed with no support and no kinds, while a prompt fails. The handler captures nothing, so it
 * depends on no object's lifetime.
 */
#include "services/biometric.h"

#include <QCborArray>

#include "bridge/channels.h"

void registerBiometricService(bridge::Registrar& registrar) {
  registrar.messenger().setRequestHandler(
      QString::fromLatin1(bridge::channels::kBiometric), [](const bridge::Call& call, bridge::Responder responder) {
        if (call.method == QStringLiteral("supported")) {
          responder.succeed(false);
        } else if (call.method == QStringLiteral("kinds")) {
          responder.succeed(QCborArray{});
        } else if (call.method == QStringLiteral("prompt")) {
          // Uses a code of its own, so App can tell this from an unknown request.
          responder.fail(QStringLiteral("not_available"),
                         QStringLiteral("Biometric authentication is not available on this computer"));
        } else {
          responder.fail(QStringLiteral("not_implemented"), QStringLiteral("Unknown request ") + call.method);
        }
      });
}
