/*
 * Loads the App library, looks up its entry symbol and calls it with the window's parts; the first
 * step to fail returns its error text.
 */
#include "app_loader.h"

#include <QQmlEngine>
#include <QQuickItem>

#include "bridge/app_entry.h"
#include "main_window.h"

QString appLibraryPath() { return QStringLiteral(ZARNIK_APP_LIBRARY); }

std::optional<QString> loadApp(QLibrary& library, MainWindow& window) {
  library.setFileName(appLibraryPath());
  if (!library.load()) return QStringLiteral("Cannot load App: ") + library.errorString();
  const auto start = reinterpret_cast<ZarnikAppStart>(library.resolve(kAppEntrySymbol));
  if (!start) return QStringLiteral("App has no entry point: ") + library.errorString();
  ZarnikHost host{kAppEntryVersion, &window.messenger(), &window.textures(), window.view().engine(),
                  window.view().quickWindow()->contentItem()};
  // host is a local, so its address is good only until this function returns; a result other than
  // 0 means failure.
  if (start(&host) != 0) return QStringLiteral("App did not start");
  return std::nullopt;
}
