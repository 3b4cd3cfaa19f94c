#include "services/biometric.h"

#include <QCborArray>

#include "bridge/channels.h"

void registerBiometricService(bridge::Registrar& registrar) {
  registrar.messenger().setRequestHandler(
      QString::fromLatin1(bridge::channels::kBiometric), [](const bridge::Call& call, bridge::Responder responder) {
        if (call.method == QStringLiteral("isDeviceSupported") || call.method == QStringLiteral("canCheckBiometrics")) {
          responder.succeed(false);
        } else if (call.method == QStringLiteral("getAvailableBiometrics")) {
          responder.succeed(QCborArray{});
        } else if (call.method == QStringLiteral("authenticate")) {
          responder.fail(QStringLiteral("NotAvailable"),
                         QStringLiteral("Biometric authentication is not available on this computer"));
        } else {
          responder.fail(QStringLiteral("not_implemented"), QStringLiteral("Unknown request ") + call.method);
        }
      });
}
