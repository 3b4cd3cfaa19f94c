#include "main_window.h"

#include <QGuiApplication>
#include <QScreen>

#include "register_plugins.h"

namespace {

// The window's own layout: 1280 x 800, centred on the primary screen.
QRect laidOutFrame() {
  const QSize size(1280, 800);
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen) return QRect(QPoint(0, 0), size);
  QRect frame(QPoint(0, 0), size.boundedTo(screen->availableSize()));
  frame.moveCenter(screen->availableGeometry().center());
  return frame;
}

}  // namespace

MainWindow::MainWindow() : view_(new QQuickWidget(this)) {
  setWindowTitle(QStringLiteral("ZARNIK Collection"));
  setGeometry(laidOutFrame());
  const QRect frame = geometry();
  view_->setResizeMode(QQuickWidget::SizeRootObjectToView);
  setCentralWidget(view_);
  setGeometry(frame);  // the view must not resize the window
  winId();             // the native window exists from here on, for the services
  registry_ = std::make_unique<bridge::PluginRegistry>(messenger_, textures_);
  registry_->setView(windowHandle());
  RegisterGeneratedPlugins(*registry_);
}

// The services go before the view and the messenger they answer through.
MainWindow::~MainWindow() { registry_.reset(); }
