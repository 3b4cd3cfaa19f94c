#pragma once

// Helpers for tests of screens pushed onto App's real root window: opening a
// page as another screen would, tapping, waiting for dialogs, answering the
// No/Yes question, reading the toast, and going back to the login screen
// between tests. Programs that include it link Qt6::QuickTest.

#include <gtest/gtest.h>

#include <QPointer>
#include <QQuickItem>
#include <QTest>
#include <QtQuickTest/quicktest.h>
#include <optional>
#include <utility>

#include "core/shell/shell.h"
#include "core/shell/ui.h"
#include "support/gui_driver.h"

namespace gui {

// The question the No/Yes dialog asks.
struct Question {
  QString title;
  QString message;
};

// The popup (dialog) that holds item, or null.
inline QObject* popupOf(QObject* item) {
  for (QObject* at = item; at; at = at->parent()) {
    if (at->property("opened").isValid() && at->property("modal").isValid()) return at;
  }
  return nullptr;
}

// Waits until the popup holding the item named `inside` has finished opening:
// taps during its entry transition would land where its controls are going.
inline QObject* waitForPopup(AppWindow& app, const QString& inside) {
  QObject* popup = nullptr;
  waitFor([&] {
    popup = popupOf(app.find(inside));
    return popup && popup->property("opened").toBool();
  });
  return popup;
}

// Waits until a popup has finished closing.
inline bool waitForPopupClosed(QObject* popup) {
  const QPointer<QObject> watched(popup);
  return waitFor([&] { return !watched || !watched->property("visible").toBool(); });
}

// Taps the one visible item of that name once the window has laid out what
// changed (a grid refilled by paging lays out its new cells before a frame).
inline void tap(AppWindow& app, const QString& name) {
  QQuickTest::qWaitForPolish(&app.window());
  QQuickItem* item = app.waitForShown(name);
  ASSERT_NE(item, nullptr) << qPrintable(name);
  app.click(item);
}

class ScreenDriver {
 public:
  // Keeps every toast asked for from now on (the toast on screen may still
  // show one of an earlier test).
  explicit ScreenDriver(AppWindow& app) : app_(app) {
    QObject::connect(&Shell::instance(), &Shell::toastRequested, &toasts_,
                     [this](const QString& text) { toastsAsked_.append(text); });
  }

  // Pushes page (a path under app/) and waits until the item named screen shows.
  QQuickItem* open(const QString& page, const QString& screen, const QVariantMap& properties = {}) {
    pending_.emplace(push(nullptr, page, properties));
    waitFor([&] { return app_.settled() && app_.find(screen) != nullptr; });
    return app_.find(screen);
  }

  // The open question, once one shows; none after the time-out.
  std::optional<Question> question() {
    if (!waitFor([&] { return app_.find(QStringLiteral("yes")) != nullptr; })) return std::nullopt;
    for (QObject* at = app_.find(QStringLiteral("yes")); at; at = at->parent()) {
      const QVariant message = at->property("message");
      if (message.isValid()) return Question{at->property("title").toString(), message.toString()};
    }
    return std::nullopt;
  }
  // Answers the open question with "Yes", or with "No" by pressing Escape.
  void answer(bool yes) {
    QQuickItem* button = app_.find(QStringLiteral("yes"));
    ASSERT_NE(button, nullptr) << "no question open";
    if (yes) {
      app_.click(button);
    } else {
      QTest::keyClick(&app_.window(), Qt::Key_Escape);
    }
    ASSERT_TRUE(waitFor([&] { return app_.find(QStringLiteral("yes")) == nullptr; }));
  }

  // The toasts asked for since this driver was made, in order.
  QStringList toasts() const { return toastsAsked_; }
  // Waits for a toast with that text asked for after the one last waited for
  // (toasts of other parts of App, such as the folder copy's, may come between).
  bool toastShows(const QString& text) {
    qsizetype found = -1;
    if (!waitFor([&] { return (found = toastsAsked_.indexOf(text, seen_)) >= 0; })) return false;
    seen_ = found + 1;
    // It is on the screen, too.
    QQuickItem* shown = gui::all(app_.root(), QStringLiteral("toast")).front();
    return waitFor([&] { return shown->property("showing").toBool() && shown->property("text").toString() == text; });
  }
  // Waits until no toast shows, for pictures without one.
  bool noToastShowing() {
    QQuickItem* shown = gui::all(app_.root(), QStringLiteral("toast")).front();
    return waitFor([&] { return !shown->isVisible(); }, 6000);
  }

  // Every screen and dialog goes; the login screen is the only one.
  void backToLogin() {
    logOutToLogin();
    waitFor([&] { return app_.settled() && app_.depth() == 1 && app_.find(QStringLiteral("loginScreen")); });
    pending_.reset();
  }

 private:
  AppWindow& app_;
  std::optional<QCoro::Task<QVariant>> pending_;
  QObject toasts_;  // the context of the toast connection, which ends with the driver
  QStringList toastsAsked_;
  qsizetype seen_ = 0;
};

}  // namespace gui
