/*
 * Binds each native service to a registrar fetched under that service's own key, and hands the
 * system dialogs and the desktop opener to the two services that take them from outside.
 */
#include "register_plugins.h"

#include "bridge/channels.h"
#include "services/biometric.h"
#include "services/file_dialogs.h"
#include "services/printing.h"
#include "services/scanner.h"

void RegisterGeneratedPlugins(bridge::PluginRegistry& registry) {
  using namespace bridge::channels;
  FileDialogsService::registerWith(registry.registrarFor(QString::fromLatin1(kFileDialogsKey)), systemDialogs());
  registerBiometricService(registry.registrarFor(QString::fromLatin1(kBiometricKey)));
  ScannerService::registerWith(registry.registrarFor(QString::fromLatin1(kScannerKey)));
  PrintingService::registerWith(registry.registrarFor(QString::fromLatin1(kPrintingKey)), systemOpener());
}
