// The login screen, the lock screen and the automatic lock, driven through
// the real controls of App's root window (offscreen), on a shop database in
// a private HOME that App's own start-up opens.

#include <gtest/gtest.h>

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QWindow>

#include "core/auth/auth.h"
#include "core/platform/clock.h"
#include "core/data/db.h"
#include "core/shell/ui.h"
#include "support/gui_driver.h"
#include "support/gui_start.h"
#include "korvan/value.h"
#include "screens/auth/lock_screen.h"
#include "korvan/testing/run_task.h"

namespace {

using korvan::Map;
using korvan::Value;

// ZARNIK_TEST_OWNER_PASSWORD has to expand to a string literal for QStringLiteral to take it. main
// hashes this same text into Auth::defaultOwnerHash, which is why typing it logs the owner in.
const QString ownerPassword = QStringLiteral(ZARNIK_TEST_OWNER_PASSWORD);
// The time Clock gives to App. No test sets it back, so it only moves forward over the whole run,
// and a test may rely on differences but not on the hour.
QDateTime fakeNow = QDateTime(QDate(2026, 3, 5), QTime(10, 0));

// Points to the window that main owns, and is set before the first test runs. All tests share that
// one running App, so whatever a test leaves behind has to be cleared by SetUp.
gui::AppWindow* app = nullptr;

// Moves only the faked clock, so an hour away costs no real time. The waits in the tests still run
// in real time.
void advance(int seconds) { fakeNow = fakeNow.addSecs(seconds); }

// Reads the record from the database at each call, so it can be polled while a login is still
// running. It is null when no wrong password is counted; otherwise "n" holds the count.
Value loginFails() { return korvan::testing::run(Db::meta.record(Value("loginFails")).get(*Db::db)); }

void saveSetting(std::string_view key, Value value) {
  Map patch;
  patch.set(key, std::move(value));
  korvan::testing::run(Db::saveSettings(Value(std::move(patch))));
}
// Minutes, fractions allowed; 0 turns the lock off and a null value brings back the default of 5.
void setAutoLock(Value minutes) { saveSetting("autoLock", std::move(minutes)); }

// Away as the desktop has it: the main window hidden (or minimised), then back.
void hideWindow() {
  // A failed ASSERT leaves only this helper, not the test that called it. The wait makes sure the
  // window is really hidden before the caller moves the clock.
  app->window().hide();
  ASSERT_TRUE(gui::waitFor([] { return !app->window().isVisible(); }));
}
void showWindow() {
  app->window().show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&app->window()));
}

// The helpers look the controls up by object name at each call, because App replaces its screens
// during a test and a kept pointer would belong to the old one.
class LoginScreens : public ::testing::Test {
 protected:
  // Every test starts at a fresh first login screen, nobody logged in, no
  // wrong passwords counted, "autoLock" at its default, no logo.
  void SetUp() override {
    Auth::currentUser = Value();
    // The count lives in the database and would outlast the test: five left over from the lock-out
    // test would make the next login wait.
    korvan::testing::run(Db::meta.record(Value("loginFails")).del(*Db::db));
    setAutoLock(Value());
    // Null means that no logo was ever chosen, which shows the shipped one. That is not the same
    // as a removed logo, which shows the placeholder icon.
    saveSetting("logo", Value());
    // With an address the login goes straight home (without one, the e-mail
    // setup comes first: tested with those screens).
    saveSetting("ownerEmail", Value("owner@example.com"));
    // Comes last, because the new screen reads the settings saved above when it is made.
    showFreshLoginScreen();
  }

  // Tests also call this after changing a setting that a login screen already open would not pick
  // up.
  void showFreshLoginScreen() {
    QQuickItem* shopApp = app->find(QStringLiteral("rootWindow"));
    ASSERT_NE(shopApp, nullptr);
    QMetaObject::invokeMethod(shopApp, "showFirstScreen");
    // Exactly one, and settled: during the change from one page to the next, the old login screen
    // may still be there beside the new one.
    ASSERT_TRUE(gui::waitFor([] { return app->settled() && app->shown(QStringLiteral("loginScreen")).size() == 1; }));
    // A lock screen the last test left counts until its page is destroyed, which
    // a busy machine may put off: none may count when this test starts.
    ASSERT_TRUE(gui::waitFor([] { return !LockScreenState::showing(); }));
    // Fetched again each time, since the item of the screen before goes away with its page.
    login = app->find(QStringLiteral("loginScreen"));
    ASSERT_NE(login, nullptr);
  }

  // Fills in the form without sending it, so the caller chooses between Enter and the button. Both
  // fields are emptied first because a failed login leaves its text in them, and a second try
  // would be typed onto the first.
  void typeLogin(const QString& userId, const QString& password) {
    QQuickItem* userField = app->find(QStringLiteral("userId"));
    QQuickItem* passwordField = app->find(QStringLiteral("password"));
    app->clear(userField);
    app->clear(passwordField);
    app->type(userField, userId);
    app->type(passwordField, password);
  }
  QString errorShown() { return app->text(app->find(QStringLiteral("loginError"))); }
  bool atHome() { return app->settled() && app->find(QStringLiteral("homeScreen")) != nullptr; }

  // Needs a login screen on top. It returns once the home screen is there and settled, so the
  // caller can hide the window or open a question straight away.
  void logInAsOwner() {
    typeLogin(QStringLiteral("pellam"), ownerPassword);
    app->pressEnter();
    ASSERT_TRUE(gui::waitFor([this] { return atHome(); }));
  }
  // Away for the seconds, then back.
  void awayFor(int seconds) {
    // The order matters: the clock has to move while the window is hidden, because the length of
    // the pause decides about the lock. With "autoLock" at 1, awayFor(60) locks and awayFor(59)
    // does not.
    hideWindow();
    advance(seconds);
    showWindow();
    // Lets App handle the events of the return. A test that expects the lock still polls for it,
    // as 50 ms is no promise on a slow machine.
    QTest::qWait(50);
  }
  int lockScreens() { return static_cast<int>(app->shown(QStringLiteral("lockScreen")).size()); }

  QQuickItem* login = nullptr;
};

TEST_F(LoginScreens, TheFirstScreenOffersUserIdAndPasswordWithTheShopsName) {
  // True for the login screen of the start; the one that follows a log out has it false.
  EXPECT_TRUE(login->property("first").toBool());
  EXPECT_EQ(app->text(app->find(QStringLiteral("shopName"))), QString::fromStdString(Db::settingText("shopName", "")));
  QQuickItem* userField = app->find(QStringLiteral("userId"));
  ASSERT_NE(userField, nullptr);
  // Polled, because the focus may arrive only after the screen has settled.
  EXPECT_TRUE(gui::waitFor([&] { return userField->property("editing").toBool(); })) << "User ID has the focus";
  EXPECT_EQ(app->find(QStringLiteral("loginError")), nullptr);
  // No logo chosen yet: the one shipped with the program.
  QQuickItem* logo = app->waitForShown(QStringLiteral("logo"));
  ASSERT_NE(logo, nullptr);
  EXPECT_TRUE(logo->property("hasPicture").toBool());
  EXPECT_EQ(app->find(QStringLiteral("logoPlaceholder")), nullptr);
}

TEST_F(LoginScreens, WithTheLogoRemovedTheShopFrontIconStandsIn) {
  saveSetting("logo", Value(""));
  showFreshLoginScreen();
  EXPECT_NE(app->waitForShown(QStringLiteral("logoPlaceholder")), nullptr);
}

TEST_F(LoginScreens, TheShopsLogoTakesTheIconsPlaceFittedToItsHeight) {
  // Twice as wide as high, so that a logo stretched or squeezed into its place would show in the
  // size check.
  QImage wide(200, 100, QImage::Format_RGB32);
  wide.fill(Qt::darkGreen);
  QByteArray png;
  QBuffer buffer(&png);
  ASSERT_TRUE(buffer.open(QIODevice::WriteOnly) && wide.save(&buffer, "PNG"));
  // The setting holds the PNG file's bytes as base64 text, not a path.
  saveSetting("logo", Value(png.toBase64().toStdString()));
  showFreshLoginScreen();  // one that reads the new logo
  QQuickItem* logo = app->waitForShown(QStringLiteral("logo"));
  ASSERT_NE(logo, nullptr);
  EXPECT_TRUE(logo->property("hasPicture").toBool());
  // The height is fixed at 96 and the width follows the picture's shape: 96 * 200 / 100 = 192.
  EXPECT_EQ(logo->height(), 96);
  EXPECT_EQ(logo->width(), 192);
  EXPECT_EQ(app->find(QStringLiteral("logoPlaceholder")), nullptr);
}

TEST_F(LoginScreens, AWrongPasswordShowsUnderThePasswordField) {
  typeLogin(QStringLiteral("pellam"), QStringLiteral("not it"));
  app->click(app->find(QStringLiteral("loginButton")));
  ASSERT_TRUE(gui::waitFor([this] { return errorShown() == QStringLiteral("Wrong password"); }));
  QQuickItem* error = app->find(QStringLiteral("loginError"));
  QQuickItem* passwordField = app->find(QStringLiteral("password"));
  // Once the column has laid the message out: right under the field.
  EXPECT_TRUE(gui::waitFor([&] {
    // Both edges are taken in scene coordinates, since the two items may have different parents.
    // With the field ending at 300, the message may start from 300 up to just under 316.
    const qreal fieldBottom = passwordField->mapToScene(QPointF(0, passwordField->height())).y();
    const qreal errorTop = error->mapToScene(QPointF(0, 0)).y();
    return errorTop >= fieldBottom && errorTop < fieldBottom + 16;
  }));
  EXPECT_EQ(app->text(app->find(QStringLiteral("password"))), QStringLiteral("not it")) << "the fields keep their text";
  EXPECT_TRUE(Auth::currentUser.isNull());
  EXPECT_TRUE(loginFails()["n"].sameAs(Value(1)));
}

TEST_F(LoginScreens, AfterFiveWrongTriesEvenTheRightPasswordShowsTheLockOut) {
  for (int attempt = 1; attempt <= 5; ++attempt) {
    typeLogin(QStringLiteral("pellam"), QStringLiteral("guess %1").arg(attempt));
    app->pressEnter();
    ASSERT_TRUE(gui::waitFor([this] { return errorShown() == QStringLiteral("Wrong password"); })) << attempt;
    // From the second try on, the message of the try before is still shown and the wait above can
    // pass at once. Only the stored count proves that this try was handled, so the next one cannot
    // overtake it.
    ASSERT_TRUE(gui::waitFor([&] { return loginFails()["n"].sameAs(Value(attempt)); })) << attempt;
  }
  typeLogin(QStringLiteral("pellam"), ownerPassword);
  app->pressEnter();
  ASSERT_TRUE(gui::waitFor([this] { return errorShown().startsWith(QStringLiteral("Too many")); }));
  // The full 30 seconds, because the faked clock has not moved since the fifth wrong try.
  EXPECT_EQ(errorShown(), QStringLiteral("Too many wrong tries. Try again in 30 seconds."));
  EXPECT_TRUE(Auth::currentUser.isNull());
  EXPECT_NE(app->find(QStringLiteral("loginScreen")), nullptr) << "the login screen stays";
  EXPECT_TRUE(loginFails()["n"].sameAs(Value(5))) << "nothing counted during the wait";

  advance(31);
  // Nothing is typed again: the refused login left the user ID and the right password in the
  // fields.
  app->pressEnter();
  EXPECT_TRUE(gui::waitFor([this] { return atHome(); })) << "once the wait is over the right password works";
}

TEST_F(LoginScreens, TheOwnerLogsInWithTheBuildsFirstPassword) {
  // Spaces around the user ID and capital letters must not matter; the password is typed exactly.
  typeLogin(QStringLiteral("  PELLAM "), ownerPassword);
  app->click(app->find(QStringLiteral("loginButton")));
  ASSERT_TRUE(gui::waitFor([this] { return atHome(); }));
  // The owner is known by the id -1.
  EXPECT_TRUE(Auth::currentUser["id"].sameAs(Value(-1)));
  EXPECT_EQ(app->depth(), 1) << "the home screen replaced the login screen";
  EXPECT_EQ(app->find(QStringLiteral("loginScreen")), nullptr);
  EXPECT_EQ(app->text(app->find(QStringLiteral("homeTitle"))), QString::fromStdString(Db::settingText("shopName", "")));
}

TEST_F(LoginScreens, EnterTwiceGivesOneLogin) {
  typeLogin(QStringLiteral("pellam"), ownerPassword);
  app->pressEnter();
  // Sent without waiting for the first, so it comes while that login may still be under way.
  app->pressEnter();
  ASSERT_TRUE(gui::waitFor([this] { return atHome(); }));
  // Gives a second login the time to do its harm before the checks that there was none.
  QTest::qWait(100);
  EXPECT_EQ(app->shown(QStringLiteral("homeScreen")).size(), 1u);
  EXPECT_EQ(app->depth(), 1);
  // A second login would have run with the emptied password and counted it.
  EXPECT_TRUE(loginFails().isNull());
}

TEST_F(LoginScreens, TheAutomaticLockComesAfterTheMinutesAway) {
  // One pause: the setting, whether somebody is logged in, the seconds away, and whether the lock
  // must come.
  struct Case {
    const char* name;
    Value autoLock;
    bool loggedIn;
    int awaySeconds;
    bool locks;
  };
  // The pairs sit on both sides of the limit, which itself counts as reached: 1 minute locks at 60
  // s but not at 59, and the default of 5 minutes at 300 s but not at 299. Half a minute is 30 s,
  // so the setting must not be cut to a whole number.
  const std::vector<Case> cases = {
      {"1 minute, exactly 60 s away", Value(1), true, 60, true},
      {"1 minute, 59 s away", Value(1), true, 59, false},
      {"0 never locks", Value(0), true, 3600, false},
      {"nobody logged in", Value(1), false, 60, false},
      {"a real number of minutes (0.5)", Value(0.5), true, 30, true},
      {"absent: 5 minutes", Value(), true, 299, false},
      {"absent: 5 minutes reached", Value(), true, 300, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // GoogleTest calls SetUp once for the whole test, so each case calls it again to get its own
    // login screen with nobody logged in.
    SetUp();
    if (c.loggedIn) logInAsOwner();
    // Has to follow SetUp, which puts the setting back to its default.
    setAutoLock(c.autoLock);
    awayFor(c.awaySeconds);
    // waitFor tells whether the condition came true in time. A lock that must come gets up to 3 s;
    // one that must not come is watched for 300 ms, and the expected result is then false.
    EXPECT_EQ(gui::waitFor([this] { return lockScreens() == 1 && app->settled(); }, c.locks ? 3000 : 300), c.locks);
    EXPECT_EQ(LockScreenState::showing(), c.locks);
    if (c.locks) {
      EXPECT_EQ(gui::all(app->root(), QStringLiteral("homeScreen")).size(), 1u)
          << "the lock covers the screen that was on top";
      // The home screen and the lock above it.
      EXPECT_EQ(app->depth(), 2);
      app->click(app->find(QStringLiteral("logOutButton")));
      ASSERT_TRUE(gui::waitFor([this] { return app->settled() && lockScreens() == 0; }));
    }
  }
}

TEST_F(LoginScreens, AReturnWithoutAPauseBeforeItLocksNothing) {
  logInAsOwner();
  setAutoLock(Value(1));
  // The clock jumps an hour while the window stays visible. Without a hiding or minimising before
  // it, there is no start to count from.
  advance(3600);
  app->window().showNormal();
  app->window().raise();
  // A fixed wait, because there is no event to poll for when nothing is to happen.
  QTest::qWait(100);
  EXPECT_EQ(lockScreens(), 0);
}

TEST_F(LoginScreens, AMinimisedWindowCountsAsAwayAndLosingTheFocusDoesNot) {
  logInAsOwner();
  setAutoLock(Value(1));

  // Another window takes the focus for an hour: nothing happens.
  QWindow other;
  other.resize(100, 100);
  other.show();
  other.requestActivate();
  // Without this the hour could pass before the focus has moved, and the test would prove nothing.
  ASSERT_TRUE(gui::waitFor([&] { return other.isActive(); }, 1000)) << "the other window has the focus";
  advance(3600);
  app->window().requestActivate();
  ASSERT_TRUE(gui::waitFor([] { return app->window().isActive(); }, 1000)) << "App's window has it back";
  QTest::qWait(100);
  EXPECT_EQ(lockScreens(), 0);
  other.hide();

  app->window().showMinimized();
  ASSERT_TRUE(gui::waitFor([] { return app->window().visibility() == QWindow::Minimized; }));
  advance(60);
  app->window().showNormal();
  EXPECT_TRUE(gui::waitFor([this] { return lockScreens() == 1; }));
}

TEST_F(LoginScreens, NeverTwoLockScreensAndTheFirstPauseCounts) {
  logInAsOwner();
  setAutoLock(Value(1));
  // Hidden, then minimised while away, then back: counted from the hiding.
  hideWindow();
  advance(40);
  app->window().showMinimized();
  // The desktop's state changes arrive as events: each one seen before the clock moves on.
  ASSERT_TRUE(gui::waitFor([] { return app->window().visibility() == QWindow::Minimized; }));
  // 40 s hidden and 20 s minimised make the 60 s that lock. If minimising started the count again,
  // only 20 s would be seen and no lock would come.
  advance(20);
  showWindow();
  app->window().showNormal();
  ASSERT_TRUE(gui::waitFor([this] { return lockScreens() == 1; }));
  ASSERT_TRUE(gui::waitFor([] { return app->settled(); }));

  // Both pauses are long enough to lock, but a lock screen is already up, so neither may put a
  // second one on the stack.
  awayFor(120);
  awayFor(600);
  EXPECT_EQ(lockScreens(), 1);
  EXPECT_EQ(app->depth(), 2);
}

TEST_F(LoginScreens, TheLockScreenOpensOnlyWithTheCurrentUsersPassword) {
  logInAsOwner();
  // Kept to compare at the end: the very same item must come back, not a new home screen.
  QQuickItem* home = app->find(QStringLiteral("homeScreen"));
  setAutoLock(Value(1));
  awayFor(60);
  ASSERT_TRUE(gui::waitFor([this] { return lockScreens() == 1 && app->settled(); }));
  EXPECT_EQ(app->text(app->find(QStringLiteral("loggedInAs"))), QStringLiteral("Logged in as Pellam"));

  QTest::keyClick(&app->window(), Qt::Key_Escape);
  QTest::qWait(50);
  EXPECT_EQ(lockScreens(), 1) << "the back action cannot close it";

  QQuickItem* passwordField = app->find(QStringLiteral("lockPassword"));
  EXPECT_TRUE(gui::waitFor([&] { return passwordField->property("editing").toBool(); })) << "focused at once";
  app->type(passwordField, QStringLiteral("wrong"));
  app->pressEnter();
  ASSERT_TRUE(gui::waitFor([] { return app->text(app->find(QStringLiteral("lockError"))) == QStringLiteral("Wrong password"); }));
  EXPECT_TRUE(loginFails()["n"].sameAs(Value(1))) << "counted with the login screen's wrong passwords";
  EXPECT_EQ(app->text(passwordField), QStringLiteral("wrong")) << "the field keeps its text";

  app->clear(passwordField);
  app->type(passwordField, ownerPassword);
  app->click(app->find(QStringLiteral("openButton")));
  ASSERT_TRUE(gui::waitFor([this] { return lockScreens() == 0 && app->settled(); }));
  EXPECT_FALSE(LockScreenState::showing());
  EXPECT_EQ(app->topScreen(), home) << "the screen under it shows again, unchanged";
  // Opening the lock with the right password clears the count, just as a login does.
  EXPECT_TRUE(loginFails().isNull());
}

TEST_F(LoginScreens, AQuestionOpenWhenTheLockComesStaysUnderItUntouched) {
  logInAsOwner();
  // Empty as long as the question is open, then true for yes and false for no or dismissed.
  std::optional<bool> answer;
  auto asked = confirm(nullptr, QStringLiteral("Delete this bill?"), QStringLiteral("It goes to the recycle bin."))
                   .then([&](bool yes) { answer = yes; });
  QQuickItem* yes = app->waitForShown(QStringLiteral("yes"));
  ASSERT_NE(yes, nullptr);
  // Waits until the button has fully faded in before the lock goes over it.
  ASSERT_TRUE(gui::waitFor([&] { return yes->opacity() == 1; }));
  setAutoLock(Value(1));
  awayFor(60);
  ASSERT_TRUE(gui::waitFor([this] { return lockScreens() == 1 && app->settled(); }));

  // Clicks at the button's place in the window, where the lock screen now lies on top.
  app->click(yes);
  QTest::qWait(100);
  EXPECT_FALSE(answer.has_value()) << "the question cannot be answered through the lock";

  QQuickItem* passwordField = app->find(QStringLiteral("lockPassword"));
  app->type(passwordField, ownerPassword);
  app->pressEnter();
  ASSERT_TRUE(gui::waitFor([this] { return lockScreens() == 0 && app->settled(); }));
  // Opening the lock must not answer the question by itself.
  EXPECT_FALSE(answer.has_value());
  app->click(app->find(QStringLiteral("yes")));
  EXPECT_TRUE(gui::waitFor([&] { return answer == std::optional<bool>(true); })) << "and is still there afterwards";
}

TEST_F(LoginScreens, LoggingOutFromTheLockDismissesOpenQuestions) {
  logInAsOwner();
  std::optional<bool> answer;
  auto asked = confirm(nullptr, QStringLiteral("Delete this bill?"), QStringLiteral("It goes to the recycle bin."))
                   .then([&](bool yes) { answer = yes; });
  ASSERT_NE(app->waitForShown(QStringLiteral("yes")), nullptr);
  setAutoLock(Value(1));
  awayFor(60);
  ASSERT_TRUE(gui::waitFor([this] { return lockScreens() == 1 && app->settled(); }));
  app->click(app->find(QStringLiteral("logOutButton")));
  ASSERT_TRUE(gui::waitFor([] { return app->settled() && app->shown(QStringLiteral("loginScreen")).size() == 1; }));
  // Dismissing counts as a no, so code waiting for the answer goes on without deleting anything.
  EXPECT_TRUE(gui::waitFor([&] { return answer == std::optional<bool>(false); }));
  EXPECT_TRUE(gui::waitFor([] { return app->find(QStringLiteral("yes")) == nullptr; }));
}

TEST_F(LoginScreens, LogOutAndUseAnotherUserLeavesOneLoginScreen) {
  logInAsOwner();
  setAutoLock(Value(1));
  awayFor(60);
  ASSERT_TRUE(gui::waitFor([this] { return lockScreens() == 1 && app->settled(); }));
  app->click(app->find(QStringLiteral("logOutButton")));
  ASSERT_TRUE(gui::waitFor([] { return app->settled() && app->shown(QStringLiteral("loginScreen")).size() == 1; }));
  // The log out clears the whole stack, the home screen under the lock included.
  EXPECT_EQ(app->depth(), 1) << "going back leads nowhere";
  EXPECT_EQ(lockScreens(), 0);
  EXPECT_FALSE(LockScreenState::showing());
  EXPECT_TRUE(Auth::currentUser.isNull());
  EXPECT_FALSE(app->topScreen()->property("first").toBool());
  EXPECT_EQ(app->find(QStringLiteral("homeScreen")), nullptr);

  // Coming back later while nobody is logged in: no lock screen.
  awayFor(600);
  EXPECT_EQ(lockScreens(), 0);
}

// Pictures for a person to look at; taken only when ZARNIK_SCREENSHOTS names
// a folder (the Xvfb run of this program).
TEST_F(LoginScreens, Screenshots) {
  if (qEnvironmentVariableIsEmpty("ZARNIK_SCREENSHOTS")) GTEST_SKIP() << "no folder for screenshots";
  typeLogin(QStringLiteral("pellam"), QStringLiteral("wrong"));
  app->pressEnter();
  ASSERT_TRUE(gui::waitFor([this] { return errorShown() == QStringLiteral("Wrong password"); }));
  QTest::qWait(300);
  EXPECT_TRUE(app->saveScreenshot(QStringLiteral("login")));

  // Takes away the wrong try made for the first picture, so the login below starts with no count.
  korvan::testing::run(Db::meta.record(Value("loginFails")).del(*Db::db));
  logInAsOwner();
  setAutoLock(Value(1));
  awayFor(60);
  ASSERT_TRUE(gui::waitFor([this] { return lockScreens() == 1 && app->settled(); }));
  QTest::qWait(300);
  EXPECT_TRUE(app->saveScreenshot(QStringLiteral("lock")));
}

}  // namespace

int main(int argc, char** argv) {
  // Comes before anything of App runs, so that the start-up opens its database in the temporary
  // home and not in the real one.
  gui::useTemporaryHome();
  QGuiApplication application(argc, argv);
  QGuiApplication::setApplicationName(QStringLiteral("ZARNIK"));
  ::testing::InitGoogleTest(&argc, argv);
  // Set before the start-up, so App never sees the real time. The function reads fakeNow at each
  // call, which is how advance takes effect at once.
  Clock::set([] { return fakeNow; });
  // The owner's first password of this test build.
  Auth::defaultOwnerSalt = "test-owner-salt";
  // Hashed with the salt set just above; the two must belong together or the owner's password
  // would not match.
  Auth::defaultOwnerHash = Auth::hash(ownerPassword.toStdString(), Auth::defaultOwnerSalt);

  gui::AppWindow window;
  app = &window;
  // Ends with an error code instead of running tests that would all fail for want of a login
  // screen.
  if (!gui::startToLogin(window)) return 1;
  return RUN_ALL_TESTS();
}
