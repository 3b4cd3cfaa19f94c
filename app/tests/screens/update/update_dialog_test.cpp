/*
 * Drives the update dialog in App's real window, from the offer through two failing downloads to
 * the Later button. The test's own loopback server plays the download server: it first stalls,
 * then sends bytes that don't match the announced digest. The offer runs as a detached coroutine,
 * so the test can click while it waits, and its answer lands in an optional that stays empty until
 * the dialog closes. Both tests shorten the global stall timeout and have to put it back.
 */
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QTest>

#include "core/platform/detached.h"
#include "core/platform/site.h"
#include "core/update/desktop_update_io.h"
#include "core/update/updater.h"
#include "support/gui_driver.h"
#include "support/loopback_server.h"

using korvan::Map;
using korvan::Value;

namespace {

gui::AppWindow* app = nullptr;

// The document is taken by value because the coroutine outlives the call that starts it. The
// target of later must live until the answer is written, so each test waits for it before
// returning.
QCoro::Task<> offer(Value document, std::optional<bool>* later) { *later = co_await Updater::showOffer(nullptr, document); }

class UpdateDialog : public ::testing::Test {
 protected:
  // The image server: it stalls (a download that keeps running) or sends bytes
  // whose digest the offer does not announce.
  bool stall = true;
  // The handler reads stall at each request, so changing the flag between two clicks changes how
  // the next download behaves.
  LoopbackServer server{[this](const LoopbackServer::Request&) {
    LoopbackServer::Response response;
    response.contentType = "application/octet-stream";
    response.chunks = {QByteArray(2000, 'x')};
    response.chunksWithLength = false;
    response.silent = stall;
    return response;
  }};
  // The digest is 64 times "a", which the 2000 bytes of "x" don't have, so a finished download is
  // always refused. The blanks and the line break in the notes show that the dialog trims them.
  const Value document = Map{{"build", 42}, {"version", "1.0.42"}, {"notes", "  Faster bills.\n"},
                             {"macSha256", std::string(64, 'a')}, {"key", "desktop 42"}};

  void SetUp() override { ASSERT_TRUE(site::setRootForTests(server.root())); }
  void TearDown() override { site::setRootForTests({}); }
};

TEST_F(UpdateDialog, ShowsTheOfferDownloadsAndOnlyLaterClosesIt) {
  std::optional<bool> later;
  runDetached(offer(document, &later), "offer");
  QQuickItem* dialog = app->waitForShown(QStringLiteral("updateDialog"));
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(app->text(app->find(QStringLiteral("updateVersion"))), QStringLiteral("Version 1.0.42 (you have 1.0.41)"));
  EXPECT_EQ(app->text(app->find(QStringLiteral("updateNotes"))), QStringLiteral("Faster bills."));
  QTest::keyClick(&app->window(), Qt::Key_Escape);
  QTest::qWait(100);
  EXPECT_NE(app->find(QStringLiteral("updateDialog")), nullptr) << "Escape does not close it";

  // Short enough for the stall to end within the 10 seconds waited below. It is global, so it is
  // set back once the first failure has shown.
  desktopUpdate::stallTimeout = std::chrono::milliseconds(1500);
  app->click(app->find(QStringLiteral("updateNow")));
  ASSERT_TRUE(gui::waitFor([] { return app->find(QStringLiteral("updateProgress")) != nullptr; }));
  EXPECT_EQ(app->text(app->find(QStringLiteral("updateMessage"))), QStringLiteral("Downloading the update…"));
  EXPECT_EQ(app->find(QStringLiteral("updateLater")), nullptr) << "no buttons while it downloads";

  ASSERT_TRUE(gui::waitFor([] { return app->find(QStringLiteral("updateLater")) != nullptr; }, 10000))
      << "a stalled download ends, and the buttons come back";
  EXPECT_TRUE(app->text(app->find(QStringLiteral("updateMessage"))).startsWith(QStringLiteral("Update failed: ")));
  desktopUpdate::stallTimeout = std::chrono::seconds(60);

  // Now the bytes arrive in full, and the failure comes from the digest check instead of the
  // timeout.
  stall = false;
  app->click(app->find(QStringLiteral("updateNow")));
  ASSERT_TRUE(gui::waitFor([] {
    return app->text(app->find(QStringLiteral("updateMessage"))) ==
           QStringLiteral("Update failed: the downloaded file was damaged, please try again");
  }, 10000));

  app->click(app->find(QStringLiteral("updateLater")));
  ASSERT_TRUE(gui::waitFor([&later] { return later.has_value(); }));
  // True is the answer for Later.
  EXPECT_TRUE(*later);
  EXPECT_EQ(app->find(QStringLiteral("updateDialog")), nullptr);
}

TEST_F(UpdateDialog, Screenshots) {
  if (qEnvironmentVariableIsEmpty("ZARNIK_SCREENSHOTS")) GTEST_SKIP() << "no folder for screenshots";
  std::optional<bool> later;
  runDetached(offer(document, &later), "offer");
  ASSERT_NE(app->waitForShown(QStringLiteral("updateDialog")), nullptr);
  QTest::qWait(300);
  EXPECT_TRUE(app->saveScreenshot(QStringLiteral("update-offered")));
  desktopUpdate::stallTimeout = std::chrono::milliseconds(1500);
  app->click(app->find(QStringLiteral("updateNow")));
  ASSERT_TRUE(gui::waitFor([] { return app->find(QStringLiteral("updateProgress")) != nullptr; }));
  QTest::qWait(200);
  EXPECT_TRUE(app->saveScreenshot(QStringLiteral("update-downloading")));
  ASSERT_TRUE(gui::waitFor([] { return app->find(QStringLiteral("updateLater")) != nullptr; }, 10000));
  QTest::qWait(200);
  EXPECT_TRUE(app->saveScreenshot(QStringLiteral("update-failed")));
  desktopUpdate::stallTimeout = std::chrono::seconds(60);
  app->click(app->find(QStringLiteral("updateLater")));
  ASSERT_TRUE(gui::waitFor([&later] { return later.has_value(); }));
}

}  // namespace

int main(int argc, char** argv) {
  // Comes before the application and the window, so App's start-up uses the temporary home.
  gui::useTemporaryHome();
  QGuiApplication application(argc, argv);
  QGuiApplication::setApplicationName(QStringLiteral("ZARNIK"));
  ::testing::InitGoogleTest(&argc, argv);
  gui::AppWindow window;
  app = &window;
  if (!window.start() || !window.waitForShown(QStringLiteral("loginScreen"))) {
    std::fprintf(stderr, "App did not reach the login screen\n");
    return 1;
  }
  // Opens nothing and reports 0, so no test can start a real installer.
  desktopUpdate::opener = [](QString) -> QCoro::Task<int> { co_return 0; };
  return RUN_ALL_TESTS();
}
