#pragma once

#include <QObject>

// The program's life-cycle as the root screen sees it: paused when the main
// window is minimised or hidden or the application hidden, resumed when it
// shows again (docs/ARCHITECTURE.md). Core modules listen here without
// knowing about windows.
class AppLifecycle : public QObject {
  Q_OBJECT
 public:
  static AppLifecycle& instance();

 signals:
  void paused();
  void resumed();

 private:
  AppLifecycle() = default;
};
