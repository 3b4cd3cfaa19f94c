/*
 * Builds the window, starts App in it and only then shows it and enters the event loop, so a
 * failed load prints its error and exits with 1 before the window is shown.
 */
#include <QApplication>
#include <QLibrary>
#include <cstdio>

#include "app_loader.h"
#include "main_window.h"

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  QApplication::setApplicationName(QStringLiteral("ZARNIK"));
  QApplication::setApplicationVersion(QStringLiteral("1.0.41"));
  QApplication::setQuitOnLastWindowClosed(true);  // closing the main window quits

  QLibrary appLibrary;
  MainWindow window;
  if (const auto error = loadApp(appLibrary, window)) {
    std::fprintf(stderr, "ZARNIK: %s\n", qPrintable(*error));
    return 1;
  }
  window.show();
  std::fprintf(stderr, "ZARNIK: App loaded from %s\n", qPrintable(appLibrary.fileName()));
  return application.exec();
}
