#pragma once

// Pages of App's real root window as the tests reach them: pushed as another
// screen would push them, the one on top, and the state behind a page.

#include <QQuickItem>
#include <QVariantMap>
#include <qcoro/qcorotask.h>
#include <utility>

#include "core/platform/detached.h"
#include "core/shell/ui.h"
#include "support/gui_driver.h"

namespace gui {

// Pushes page (a path under app/) and goes on at once; the page shows a while later.
inline void pushPage(const QString& page, QVariantMap properties = {}) {
  runDetached(
      [](QString page, QVariantMap properties) -> QCoro::Task<> {
        co_await push(nullptr, std::move(page), std::move(properties));
      }(page, std::move(properties)),
      "test push");
}

// The page of that name is on top and no page is moving.
inline bool onTop(AppWindow& app, const char* screen) {
  return app.settled() && app.topScreen() && app.topScreen()->objectName() == QLatin1String(screen);
}

// The screen state of the page, when it is one of that class.
template <typename State>
State* stateOf(QQuickItem* page) {
  return page ? qobject_cast<State*>(page->property("screenState").value<QObject*>()) : nullptr;
}

}  // namespace gui
