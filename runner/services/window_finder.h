#pragma once

#include <QApplication>
#include <QWidget>
#include <QWindow>

// The visible top-level widget whose native window is `view`, or null: the
// parent of the host's dialogs, and the test for "window_not_found".
inline QWidget* visibleWidgetShowing(QWindow* view) {
  if (!view) return nullptr;
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (widget->windowHandle() == view && widget->isVisible()) return widget;
  }
  return nullptr;
}
