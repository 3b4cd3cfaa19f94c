#include "screens/shell/shop_app.h"

#include <QQuickItem>
#include <QQuickRenderControl>
#include <QQuickWindow>
#include <algorithm>
#include <cmath>

#include "core/platform/clock.h"
#include "core/auth/session.h"
#include "core/platform/lifecycle.h"
#include "screens/auth/lock_screen.h"

namespace {

// The window a person sees: for a view drawn into a widget (the host's main
// window), the window that shows it; otherwise the item's own window.
QWindow* shownWindow(QQuickWindow* quickWindow) {
  if (!quickWindow) return nullptr;
  if (QWindow* shown = QQuickRenderControl::renderWindowFor(quickWindow)) return shown;
  return quickWindow;
}

}  // namespace

void ShopAppState::setRoot(QQuickItem* root) {
  if (root_ == root) return;
  QObject::disconnect(rootWindowWatch_);
  root_ = root;
  if (root_) rootWindowWatch_ = connect(root_, &QQuickItem::windowChanged, this, [this] { watchWindow(); });
  if (!applicationWatch_) {
    applicationWatch_ = connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this] { update(); });
  }
  watchWindow();
  emit rootChanged();
}

void ShopAppState::watchWindow() {
  QWindow* window = shownWindow(root_ ? root_->window() : nullptr);
  if (window == window_) return;
  QObject::disconnect(visibilityWatch_);
  window_ = window;
  if (window_) {
    window_->setTitle(QString::fromLatin1(title));
    visibilityWatch_ = connect(window_, &QWindow::visibilityChanged, this, [this] { update(); });
  }
  // Whatever the window is doing now is where the program starts from, not a pause.
  wasAway_ = away();
  emit watchedWindowChanged();
}

bool ShopAppState::away() const {
  const Qt::ApplicationState application = QGuiApplication::applicationState();
  if (application == Qt::ApplicationHidden || application == Qt::ApplicationSuspended) return true;
  if (!window_) return false;
  const QWindow::Visibility visibility = window_->visibility();
  return visibility == QWindow::Hidden || visibility == QWindow::Minimized;
}

void ShopAppState::update() {
  const bool nowAway = away();
  if (nowAway == wasAway_) return;
  wasAway_ = nowAway;
  if (nowAway) {
    paused();
  } else {
    resumed();
  }
}

void ShopAppState::paused() {
  // A second pause before the return keeps the first time.
  if (!awaySince_) awaySince_ = Clock::now();
  emit AppLifecycle::instance().paused();
}

void ShopAppState::resumed() {
  emit AppLifecycle::instance().resumed();
  const std::optional<QDateTime> since = std::exchange(awaySince_, std::nullopt);
  const double minutes = Session::autoLockMinutes();
  if (!since || !(minutes > 0) || !Session::loggedIn() || LockScreenState::showing()) return;
  // Whole seconds, so that fractions of a minute work (0.5 gives 30 s); held
  // below what a 64-bit count of milliseconds can take.
  const qint64 limitSeconds = std::llround(std::min(minutes * 60, 1e12));
  if (since->msecsTo(Clock::now()) >= limitSeconds * 1000) emit lockRequested();
}
