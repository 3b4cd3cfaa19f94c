#pragma once

#include <QDateTime>
#include <QGuiApplication>
#include <QObject>
#include <QPointer>
#include <QWindow>
#include <QtQml/qqmlregistration.h>
#include <optional>

class QQuickItem;

// The state of the root screen: it follows the main window for the whole run
// and asks for the lock screen when the program comes back after the minutes
// of the setting "autoLock" away.
//
// On the desktop the program is away ("paused or hidden") while its main
// window is minimised or hidden, or the whole application is hidden; it
// resumes when the window shows again. Losing the keyboard focus to another
// window changes nothing.
class ShopAppState : public QObject {
  Q_OBJECT
  QML_ELEMENT
  // The root item; the state follows the window it is shown in (for the
  // host's view, the main window that shows the view).
  Q_PROPERTY(QQuickItem* root READ root WRITE setRoot NOTIFY rootChanged)
  // The main window the state follows, or null.
  Q_PROPERTY(QWindow* watchedWindow READ watchedWindow NOTIFY watchedWindowChanged)

 public:
  using QObject::QObject;

  static constexpr const char* title = "ZARNIK Collection";

  QQuickItem* root() const { return root_; }
  void setRoot(QQuickItem* root);

  // The life-cycle changes, as the window reports them.
  void paused();
  void resumed();

  QWindow* watchedWindow() const { return window_; }

 signals:
  void rootChanged();
  void watchedWindowChanged();
  // Push the lock screen over whatever screen is on top.
  void lockRequested();

 private:
  void watchWindow();
  void update();
  bool away() const;

  QPointer<QQuickItem> root_;
  QPointer<QWindow> window_;
  QMetaObject::Connection visibilityWatch_;
  QMetaObject::Connection rootWindowWatch_;
  QMetaObject::Connection applicationWatch_;
  bool wasAway_ = false;
  std::optional<QDateTime> awaySince_;
};
