#include "main_window.h"

#include <QGuiApplication>
#include <QQuickItem>
#include <QResizeEvent>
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
  view_->installEventFilter(this);
  setCentralWidget(view_);
  setGeometry(frame);  // the view must not resize the window
  winId();             // the native window exists from here on, for the services
  registry_ = std::make_unique<bridge::PluginRegistry>(messenger_, textures_);
  registry_->setView(windowHandle());
  RegisterGeneratedPlugins(*registry_);
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == view_ && event->type() == QEvent::Resize) {
    view_->quickWindow()->contentItem()->setSize(static_cast<QResizeEvent*>(event)->size());
  }
  return QMainWindow::eventFilter(watched, event);
}

// The services go before the view and the messenger they answer through.
MainWindow::~MainWindow() { registry_.reset(); }
