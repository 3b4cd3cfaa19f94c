#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLibrary>
#include <QQuickItem>
#include <QTimer>
#include <QWindow>

#include "app_loader.h"
#include "main_window.h"

// The host in a real window (under Xvfb): App loads into the view, the window
// keeps its laid-out frame, and closing it ends the program's loop.
namespace {

TEST(Host, LoadsAppShowsItsWindowAndQuitsWhenItCloses) {
  QLibrary library;
  MainWindow window;
  const QRect frame = window.geometry();
  const auto error = loadApp(library, window);
  ASSERT_FALSE(error.has_value()) << qPrintable(*error);
  window.show();

  EXPECT_EQ(window.windowTitle(), QStringLiteral("ZARNIK Collection"));
  EXPECT_EQ(window.geometry().size(), frame.size());
  EXPECT_EQ(frame.size(), QSize(1280, 800));
  QQuickItem* content = window.view().quickWindow()->contentItem();
  const auto roots = content->findChildren<QQuickItem*>(QStringLiteral("rootWindow"));
  ASSERT_EQ(roots.size(), 1);
  EXPECT_NE(roots[0]->findChild<QQuickItem*>(QStringLiteral("navigator")), nullptr);
  // The automatic lock follows the main window itself, whose minimising and
  // hiding are what a person does, not the view's offscreen window.
  const QObject* lockState = roots[0]->findChild<QObject*>(QStringLiteral("shopAppState"));
  ASSERT_NE(lockState, nullptr);
  EXPECT_EQ(lockState->property("watchedWindow").value<QWindow*>(), window.windowHandle());

  bool quitByClosing = false;
  QTimer::singleShot(500, &window, [&] {
    EXPECT_GT(roots[0]->width(), 1000);  // App's root fills the view
    QDir().mkpath(QStringLiteral(ZARNIK_ARTEFACTS));
    EXPECT_TRUE(window.grab().save(QStringLiteral(ZARNIK_ARTEFACTS "/zarnik_window.png")));
    window.close();
  });
  QTimer::singleShot(5000, [&] { QApplication::exit(2); });  // a safety net, not the way out
  const int code = QApplication::exec();
  quitByClosing = code == 0;
  EXPECT_TRUE(quitByClosing);
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setQuitOnLastWindowClosed(true);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
