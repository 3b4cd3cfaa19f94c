#pragma once

// The start of a GUI test program's main: App started in the window up to its
// first login screen, and the toasts recorded while they still show.

#include <QStringList>
#include <cstdio>
#include <utility>

#include "core/shell/ui.h"
#include "support/gui_driver.h"

namespace gui {

// False, with the reason on standard error, when App did not reach its login screen.
inline bool startToLogin(AppWindow& window) {
  if (!window.start()) {
    std::fprintf(stderr, "App did not start\n");
    return false;
  }
  if (!window.waitForShown(QStringLiteral("loginScreen"))) {
    std::fprintf(stderr, "no login screen after the start-up\n");
    return false;
  }
  return true;
}

// Every toast asked for from now on goes into `into`, and shows as usual.
inline void recordToasts(QStringList& into) {
  UiHooks hooks = setUiHooks({});
  auto shown = hooks.toast;
  hooks.toast = [&into, shown](QObject* context, const QString& text) {
    into.append(text);
    if (shown) shown(context, text);
  };
  setUiHooks(std::move(hooks));
}

}  // namespace gui
