#pragma once

// Drives App's real root window the way a person would: App is started
// through its entry point into a window of the test's own, and controls are
// found by their object names, clicked and typed into.

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bridge/app_entry.h"
#include "bridge/messenger.h"
#include "bridge/texture_registry.h"

extern "C" int zarnikAppStart(ZarnikHost* host);

namespace gui {

// A private HOME for the whole test program, set before Qt reads the
// standard folders; the application data folder lies under it.
inline QString useTemporaryHome() {
  static QTemporaryDir home;
  qputenv("HOME", home.path().toLocal8Bit());
  qunsetenv("XDG_DATA_HOME");
  qunsetenv("XDG_CONFIG_HOME");
  return home.path();
}

// Runs the event loop until done() holds or timeoutMs pass; whether it held.
inline bool waitFor(const std::function<bool()>& done, int timeoutMs = 5000) {
  QElapsedTimer timer;
  timer.start();
  while (!done()) {
    if (timer.elapsed() > timeoutMs) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QTest::qWait(5);
  }
  return true;
}

inline void collect(QQuickItem* under, const QString& name, std::vector<QQuickItem*>& found) {
  if (!under) return;
  if (under->objectName() == name) found.push_back(under);
  for (QQuickItem* child : under->childItems()) collect(child, name, found);
}

// Every item under root with the object name, visible or not.
inline std::vector<QQuickItem*> all(QQuickItem* root, const QString& name) {
  std::vector<QQuickItem*> found;
  collect(root, name, found);
  return found;
}

inline bool shownInScene(QQuickItem* item) {
  for (QQuickItem* at = item; at; at = at->parentItem()) {
    if (!at->isVisible() || at->opacity() <= 0) return false;
  }
  return true;
}

// The items with the name that a person can see.
inline std::vector<QQuickItem*> shown(QQuickItem* root, const QString& name) {
  std::vector<QQuickItem*> visible;
  for (QQuickItem* item : all(root, name)) {
    if (shownInScene(item)) visible.push_back(item);
  }
  return visible;
}

// The one visible item with the name, or null.
inline QQuickItem* find(QQuickItem* root, const QString& name) {
  const std::vector<QQuickItem*> visible = shown(root, name);
  return visible.size() == 1 ? visible.front() : nullptr;
}

// App started in a window of its own, as the host starts it.
class AppWindow {
 public:
  AppWindow() {
    // Screens change at once: tests wait for screens, not for page animations.
    if (!qEnvironmentVariableIsSet("ZARNIK_PAGE_TRANSITION_MS")) qputenv("ZARNIK_PAGE_TRANSITION_MS", "0");
    view_.setResizeMode(QQuickView::SizeRootObjectToView);
    view_.resize(1280, 800);
    host_ = {kAppEntryVersion, &messenger_, &textures_, view_.engine(), view_.contentItem()};
  }

  // Starts App; false when its entry point refused.
  bool start() {
    view_.show();
    if (zarnikAppStart(&host_) != 0) return false;
    return QTest::qWaitForWindowExposed(&view_);
  }

  QQuickView& window() { return view_; }
  QQuickItem* root() { return view_.contentItem(); }
  // The host's side of the channels: tests answer the host's services here,
  // or serve a real host service on them.
  bridge::Messenger& messenger() { return messenger_; }
  bridge::TextureRegistry& textures() { return textures_; }
  QQuickItem* find(const QString& name) { return gui::find(root(), name); }
  std::vector<QQuickItem*> shown(const QString& name) { return gui::shown(root(), name); }
  // Waits until exactly one item with the name is visible.
  QQuickItem* waitForShown(const QString& name, int timeoutMs = 5000) {
    waitFor([&] { return find(name) != nullptr; }, timeoutMs);
    return find(name);
  }

  // The navigator's screens: its depth, and the screen on top.
  QQuickItem* navigator() { return gui::find(root(), QStringLiteral("navigator")); }
  int depth() { return navigator() ? navigator()->property("depth").toInt() : -1; }
  QQuickItem* topScreen() {
    return navigator() ? navigator()->property("currentItem").value<QQuickItem*>() : nullptr;
  }
  // No page is entering or leaving.
  bool settled() { return navigator() && !navigator()->property("busy").toBool(); }

  void click(QQuickItem* item) {
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(&view_, Qt::LeftButton, Qt::NoModifier, centre.toPoint());
  }
  // Types into the editor of a Field (found by the Field's name), after focusing it.
  void type(QQuickItem* field, const QString& text) {
    QQuickItem* editor = field->property("editor").value<QQuickItem*>();
    editor->forceActiveFocus();
    // Qt's key codes of printable ASCII are the upper-case characters themselves.
    for (const QChar c : text) {
      QTest::sendKeyEvent(QTest::Click, &view_, Qt::Key(c.toUpper().unicode()), QString(c), Qt::NoModifier);
    }
  }
  void clear(QQuickItem* field) {
    field->property("editor").value<QQuickItem*>()->setProperty("text", QString());
  }
  void pressEnter() { QTest::keyClick(&view_, Qt::Key_Return); }
  QString text(QQuickItem* item) { return item ? item->property("text").toString() : QString(); }

  // A picture of the window, saved under the folder named by the environment
  // variable ZARNIK_SCREENSHOTS; false when it could not be written.
  // A toast left from earlier (the start-up's note on the data folder) would
  // cover what the picture is of: the picture waits for it to go.
  bool saveScreenshot(const QString& name) {
    const QString folder = qEnvironmentVariable("ZARNIK_SCREENSHOTS");
    if (folder.isEmpty() || !QDir().mkpath(folder)) return false;
    waitFor([this] { return shown(QStringLiteral("toast")).empty(); }, 8000);
    return view_.grabWindow().save(QDir(folder).filePath(name + QStringLiteral(".png")));
  }

 private:
  bridge::Messenger messenger_;
  bridge::TextureRegistry textures_;
  QQuickView view_;
  ZarnikHost host_{};
};

}  // namespace gui
