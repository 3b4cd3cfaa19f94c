#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLibrary>
#include <QQuickItem>
#include <QTest>
#include <functional>

#include "app_loader.h"
#include "main_window.h"

// The first run as the README gives it: a build configured by
// scripts/first_password with the password in ZARNIK_OWNER_PASSWORD, the
// host's own window loading the built App on a fresh HOME (under Xvfb), and
// the owner typing that password into the login screen reaches the home page
// (after the e-mail setup screen, which a fresh owner sees first).
namespace {

bool waitFor(const std::function<bool()>& done, int timeoutMs = 10000) {
  QElapsedTimer timer;
  timer.start();
  while (!done()) {
    if (timer.elapsed() > timeoutMs) return false;
    QTest::qWait(10);
  }
  return true;
}

bool shown(const QQuickItem* item) {
  for (const QQuickItem* at = item; at; at = at->parentItem()) {
    if (!at->isVisible() || at->opacity() <= 0) return false;
  }
  return true;
}

QQuickItem* shownItem(MainWindow& window, const QString& name) {
  for (QQuickItem* item : window.view().quickWindow()->contentItem()->findChildren<QQuickItem*>(name)) {
    if (shown(item)) return item;
  }
  return nullptr;
}

QString focusedName(MainWindow& window) {
  const QQuickItem* item = window.view().quickWindow()->activeFocusItem();
  return item ? item->objectName() + QStringLiteral(" (") + item->metaObject()->className() + QStringLiteral(")")
              : QStringLiteral("nothing");
}

// Types into the field's editor once it has the keys; the field then holds the text.
::testing::AssertionResult type(MainWindow& window, QQuickItem* field, const QString& text) {
  auto* editor = field->property("editor").value<QQuickItem*>();
  editor->forceActiveFocus();
  if (!waitFor([&] { return editor->hasActiveFocus(); })) {
    return ::testing::AssertionFailure() << "the field never had the keys; they went to "
                                         << qPrintable(focusedName(window));
  }
  for (const QChar c : text) {
    QTest::sendKeyEvent(QTest::Click, &window.view(), Qt::Key(c.toUpper().unicode()), QString(c), Qt::NoModifier);
  }
  if (!waitFor([&] { return field->property("text").toString() == text; })) {
    return ::testing::AssertionFailure() << "the field holds " << field->property("text").toString().size() << " of "
                                         << text.size() << " characters; the keys went to "
                                         << qPrintable(focusedName(window));
  }
  return ::testing::AssertionSuccess();
}

TEST(FirstRun, TheConfiguredFirstPasswordLogsTheOwnerIn) {
  const QString password = qEnvironmentVariable("ZARNIK_OWNER_PASSWORD");
  if (password.isEmpty()) {
    GTEST_SKIP() << "this build's first password was not made from ZARNIK_OWNER_PASSWORD (scripts/test makes one)";
  }
  QLibrary library;
  MainWindow window;
  const auto error = loadApp(library, window);
  ASSERT_FALSE(error.has_value()) << qPrintable(*error);
  window.show();
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  window.view().setFocus();
  // Keys typed while the window is still being given the focus are lost.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  ASSERT_TRUE(waitFor([&] { return window.view().hasFocus(); }));

  ASSERT_TRUE(waitFor([&] { return shownItem(window, QStringLiteral("loginScreen")) != nullptr; }));
  // The login page has slid into place and its first field took the keys.
  QQuickItem* navigator = window.view().quickWindow()->contentItem()->findChild<QQuickItem*>(QStringLiteral("navigator"));
  ASSERT_NE(navigator, nullptr);
  ASSERT_TRUE(waitFor([&] { return !navigator->property("busy").toBool(); }));
  QQuickItem* userId = shownItem(window, QStringLiteral("userId"));
  QQuickItem* passwordField = shownItem(window, QStringLiteral("password"));
  ASSERT_NE(userId, nullptr);
  ASSERT_NE(passwordField, nullptr);
  ASSERT_TRUE(type(window, userId, QStringLiteral("pellam")));
  ASSERT_TRUE(type(window, passwordField, password));
  QTest::keyClick(&window.view(), Qt::Key_Return);

  // A fresh owner has no e-mail address yet: the setup screen comes first, "Later" leaves it.
  ASSERT_TRUE(waitFor([&] { return shownItem(window, QStringLiteral("emailSetupScreen")) != nullptr; }))
      << "login error: " << qPrintable(shownItem(window, QStringLiteral("loginError"))
                                           ? shownItem(window, QStringLiteral("loginError"))->property("text").toString()
                                           : QStringLiteral("none shown"));
  QQuickItem* later = nullptr;
  ASSERT_TRUE(waitFor([&] { return (later = shownItem(window, QStringLiteral("laterButton"))) != nullptr; }));
  QTest::qWait(400);  // the page has slid into place
  const QPointF centre = later->mapToScene(QPointF(later->width() / 2, later->height() / 2));
  QTest::mouseClick(&window.view(), Qt::LeftButton, Qt::NoModifier, centre.toPoint());

  ASSERT_TRUE(waitFor([&] { return shownItem(window, QStringLiteral("homeScreen")) != nullptr; }))
      << "login error: " << qPrintable(shownItem(window, QStringLiteral("loginError"))
                                           ? shownItem(window, QStringLiteral("loginError"))->property("text").toString()
                                           : QStringLiteral("none shown"));
  QTest::qWait(400);  // the page change ends before the picture
  QDir().mkpath(QStringLiteral(ZARNIK_ARTEFACTS));
  EXPECT_TRUE(window.grab().save(QStringLiteral(ZARNIK_ARTEFACTS "/first_login_home.png")));
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("ZARNIK"));
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
