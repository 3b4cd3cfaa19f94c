// The e-mail setup and password reset screens, driven through App's real root
// window (offscreen) against the real zarnik-service on loopback, whose mail
// command keeps the last message; a scripted server where requests are counted.

#include <gtest/gtest.h>

#include <QFile>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <memory>

#include "core/auth/auth.h"
#include "core/data/db.h"
#include "core/platform/site.h"
#include "korvan/value.h"
#include "korvan/testing/run_task.h"
#include "service_harness.h"
#include "support/gui_driver.h"
#include "support/loopback_server.h"

namespace {

using korvan::Map;
using korvan::Value;

// The password of the owner, "pellam". main hashes this same constant into Auth before the window
// starts, so the logins below match it.
const QString ownerPassword = QStringLiteral("first-pass");
// One text for an unknown, a disabled and an addressless user, so the screen does not tell which
// of them it was.
const QString noEmailSaved = QStringLiteral(
    "No email is saved for this user on this device. Ask the owner or an admin to set a new password for you "
    "(menu > Users).");

// One window serves all the tests. It points to a local of main, which outlives RUN_ALL_TESTS, and
// SetUp brings it back to the login screen each time.
gui::AppWindow* app = nullptr;

// Pictures wait for a toast left from earlier (the first screen's folder copy) to go.
bool noToast() {
  // Gives false when a toast is still there after six seconds, and the picture is then not taken.
  return gui::waitFor([] { return app->shown(QStringLiteral("toast")).empty(); }, 6000);
}
// This and the service below are locals of main too, set before the first test runs.
QTemporaryDir* serviceFolder = nullptr;
service::testing::ServiceProcess* theService = nullptr;

// The mail command gets this same path, and each mail overwrites the one before.
QString mailFile() { return serviceFolder->filePath(QStringLiteral("mail.txt")); }

// The last mail: its recipient and code; empty when none went out.
struct Mail {
  QString to;
  QString code;
};
// A newline is put in front of the text so that a "To:" on the very first line matches as well.
// The code is the first run of exactly six digits standing alone anywhere in the message, so no
// header before it may hold such a number. A pattern that does not match gives an empty text.
Mail lastMail() {
  QFile file(mailFile());
  if (!file.open(QIODevice::ReadOnly)) return {};
  const QString text = QString::fromUtf8(file.readAll());
  static const QRegularExpression to(QStringLiteral("\\nTo: ([^\\n]+)\\n"));
  static const QRegularExpression code(QStringLiteral("\\b([0-9]{6})\\b"));
  return {to.match(QLatin1Char('\n') + text).captured(1), code.match(text).captured(1)};
}
// Without this, a test that expects no mail would find the one from an earlier test.
void forgetMail() { QFile::remove(mailFile()); }

// Waits for the save to finish, so the next step of a test works with the stored value.
void saveSetting(std::string_view key, Value value) {
  Map patch;
  patch.set(key, std::move(value));
  korvan::testing::run(Db::saveSettings(Value(std::move(patch))));
}

// The users stay in the database for the tests that follow, since SetUp does not remove them; each
// test therefore takes user names of its own. A null email means that the user has no address.
void addUser(std::string_view username, std::string_view password, Value email, bool active) {
  Value user = Map{{"role", "staff"}, {"active", active}, {"perms", Auth::newUserPerms()}, {"name", "Ravi K"},
                   {"username", username}, {"email", std::move(email)}};
  ASSERT_EQ(korvan::testing::run(Auth::saveUser(user, std::string(password))), std::nullopt);
}

// Finds items by their object names and waits for the screen to settle before it reads or types.
// Window and database are shared by the tests, so what one of them changes has to be undone in
// SetUp.
class EmailScreens : public ::testing::Test {
 protected:
  void SetUp() override {
    Auth::currentUser = Value();
    // With an address left from an earlier test, the owner's login would go straight home and skip
    // the setup screen.
    saveSetting("ownerEmail", Value(""));
    // Wrong passwords tried in one test must not count against the logins of the next.
    korvan::testing::run(Db::meta.record(Value("loginFails")).del(*Db::db));
    ASSERT_TRUE(site::setRootForTests(theService->baseUrl()));
    forgetMail();
    QMetaObject::invokeMethod(app->find(QStringLiteral("rootWindow")), "showFirstScreen");
    // Waits for exactly one visible login screen. With two of them, shown could return a field of
    // the wrong one.
    ASSERT_TRUE(gui::waitFor([] { return app->settled() && app->shown(QStringLiteral("loginScreen")).size() == 1; }));
  }
  // A scripted server is a local of its test, so the root pointing to it must not outlive the
  // test.
  void TearDown() override { site::setRootForTests({}); }

  // Waits until the item is visible and nothing moves any more, then looks it up again. After a
  // timeout it gives null instead of failing, so the caller has to check. With several matches the
  // first is taken.
  QQuickItem* shown(const QString& name) {
    gui::waitFor([&] { return !app->shown(name).empty() && app->settled(); });
    const auto items = app->shown(name);
    return items.empty() ? nullptr : items.front();
  }
  QString textOf(const QString& name) { return app->text(shown(name)); }
  // Waits for the exact text and gives false after a timeout, so the caller decides whether the
  // test may go on.
  bool shows(const QString& name, const QString& text) {
    return gui::waitFor([&] { return app->settled() && textOf(name) == text; });
  }
  // The field is cleared first because screens keep what was typed before, and new text would be
  // added to it. A failed ASSERT leaves only this helper, not the test that called it.
  void typeInto(const QString& name, const QString& text) {
    QQuickItem* field = shown(name);
    ASSERT_NE(field, nullptr) << name.toStdString();
    app->clear(field);
    app->type(field, text);
  }
  void click(const QString& name) {
    QQuickItem* item = shown(name);
    ASSERT_NE(item, nullptr) << name.toStdString();
    app->click(item);
  }
  bool atHome() {
    return gui::waitFor([] { return app->settled() && !app->shown(QStringLiteral("homeScreen")).empty(); });
  }
  bool toastShows(const QString& text) {
    // Uses find and does not wait for a settled window, because a toast goes away by itself and
    // could be missed.
    return gui::waitFor([&] { return app->text(app->find(QStringLiteral("toast"))) == text; });
  }
  // Checks nothing about the outcome, as the callers expect different ones: home, the email setup
  // or an error.
  void logIn(const QString& userId, const QString& password) {
    typeInto(QStringLiteral("userId"), userId);
    typeInto(QStringLiteral("password"), password);
    app->pressEnter();
  }
  // From the login screen with this user ID typed.
  void openReset(const QString& typedUserId) {
    typeInto(QStringLiteral("userId"), typedUserId);
    click(QStringLiteral("forgotPasswordButton"));
    ASSERT_NE(shown(QStringLiteral("forgotPasswordScreen")), nullptr);
    // Some tests press Enter straight after this call, so the new screen must be ready for keys.
    ASSERT_TRUE(gui::waitFor([] { return app->settled(); }));
  }
};

TEST_F(EmailScreens, ALoginWithoutAnAddressAddsOneWithTheMailedCodeThenGoesHome) {
  // The password is right, but an owner without an address has to see the setup screen before
  // home.
  logIn(QStringLiteral("pellam"), ownerPassword);
  ASSERT_TRUE(shows(QStringLiteral("emailHeading"), QStringLiteral("Add your email")));
  EXPECT_TRUE(app->shown(QStringLiteral("homeScreen")).empty());

  // The domain has no dot, so the app refuses the address itself.
  typeInto(QStringLiteral("emailField"), QStringLiteral("asha@example"));
  app->pressEnter();
  EXPECT_TRUE(shows(QStringLiteral("emailError"), QStringLiteral("Enter a correct email address")));
  EXPECT_TRUE(lastMail().to.isEmpty()) << "nothing is asked of the service";

  // The blanks are cut off and the letters made small for the mail, but the field keeps the raw
  // text, as the step back shows.
  typeInto(QStringLiteral("emailField"), QStringLiteral("  Asha@Example.COM "));
  click(QStringLiteral("emailMainButton"));
  ASSERT_TRUE(shows(QStringLiteral("emailExplanation"),
                    QStringLiteral("We sent a 6-digit code to asha@example.com. It works for 10 minutes. Look in Spam too.")));
  EXPECT_EQ(textOf(QStringLiteral("emailHeading")), QStringLiteral("Enter the code"));
  const Mail mail = lastMail();
  EXPECT_EQ(mail.to, QStringLiteral("asha@example.com"));

  // Back to the address, kept as typed; then a code to another one.
  click(QStringLiteral("changeEmailButton"));
  ASSERT_TRUE(shows(QStringLiteral("emailHeading"), QStringLiteral("Add your email")));
  EXPECT_EQ(app->text(shown(QStringLiteral("emailField"))), QStringLiteral("  Asha@Example.COM "));
  EXPECT_EQ(textOf(QStringLiteral("emailError")), QString());
  typeInto(QStringLiteral("emailField"), QStringLiteral("Asha.K@Example.COM"));
  click(QStringLiteral("emailMainButton"));
  ASSERT_TRUE(shows(QStringLiteral("emailHeading"), QStringLiteral("Enter the code")));
  // The second mail has replaced the first in the file, so the code read next belongs to the new
  // address.
  EXPECT_EQ(lastMail().to, QStringLiteral("asha.k@example.com"));
  const QString code = lastMail().code;
  ASSERT_EQ(code.size(), 6);

  // The code field takes six digits and nothing else.
  typeInto(QStringLiteral("codeField"), QStringLiteral("12ab3456789"));
  EXPECT_EQ(app->text(shown(QStringLiteral("codeField"))), QStringLiteral("123456"));
  // The wrong code must really be wrong, so 000001 is used in the one case where the mailed code
  // is 000000.
  typeInto(QStringLiteral("codeField"), code == QStringLiteral("000000") ? QStringLiteral("000001") : QStringLiteral("000000"));
  app->pressEnter();
  EXPECT_TRUE(shows(QStringLiteral("emailError"), QStringLiteral("Wrong code. Check the email and try again.")));
  // The fallback "?" differs from the empty text, so this passes only when the setting still holds
  // what SetUp stored.
  EXPECT_EQ(Db::settingText("ownerEmail", "?"), "") << "nothing is saved before the code is right";

  typeInto(QStringLiteral("codeField"), code);
  click(QStringLiteral("emailMainButton"));
  EXPECT_TRUE(toastShows(QStringLiteral("Email added: asha.k@example.com")));
  EXPECT_TRUE(atHome());
  EXPECT_EQ(Db::settingText("ownerEmail", ""), "asha.k@example.com");
}

TEST_F(EmailScreens, LaterSavesNothingAndStillLeadsHome) {
  logIn(QStringLiteral("pellam"), ownerPassword);
  ASSERT_NE(shown(QStringLiteral("emailSetupScreen")), nullptr);
  // A correct address is typed before Later is pressed, to show that it is neither saved nor
  // mailed.
  typeInto(QStringLiteral("emailField"), QStringLiteral("asha@example.com"));
  click(QStringLiteral("laterButton"));
  EXPECT_TRUE(atHome());
  EXPECT_EQ(Db::settingText("ownerEmail", "?"), "");
  EXPECT_TRUE(lastMail().to.isEmpty());
}

TEST_F(EmailScreens, NoCodeGoesOutForAnUnknownDisabledOrAddresslessUser) {
  addUser("nomail", "nomail-pass", Value(), true);
  // This user has an address, so only the inactive flag can stop the code.
  addUser("gone", "gone-pass", Value("gone@example.com"), false);
  for (const QString& userId : {QStringLiteral("stranger"), QStringLiteral("gone"), QStringLiteral("nomail")}) {
    openReset(userId);
    EXPECT_EQ(app->text(shown(QStringLiteral("resetUserId"))), userId);
    click(QStringLiteral("resetMainButton"));
    EXPECT_TRUE(shows(QStringLiteral("resetError"), noEmailSaved)) << userId.toStdString();
    EXPECT_TRUE(lastMail().to.isEmpty()) << userId.toStdString();
    // Back to the login screen, from which openReset has to start.
    QMetaObject::invokeMethod(app->find(QStringLiteral("rootWindow")), "showFirstScreen");
    ASSERT_TRUE(gui::waitFor([] { return app->settled() && !app->shown(QStringLiteral("loginScreen")).empty(); }));
  }
  // Blanks alone are trimmed to nothing, which gives the message for a missing user ID and not the
  // one for an unknown user.
  openReset(QStringLiteral("   "));
  click(QStringLiteral("resetMainButton"));
  EXPECT_TRUE(shows(QStringLiteral("resetError"), QStringLiteral("Enter your user ID")));
}

TEST_F(EmailScreens, AFullResetWithTheMailedCodeThenALoginWithTheNewPassword) {
  addUser("ravi", "old-password", Value("ravi.kumar@example.com"), true);
  // The blanks are removed and "Ravi" still finds the stored "ravi", so the lookup ignores case.
  openReset(QStringLiteral("  Ravi "));
  EXPECT_EQ(app->text(shown(QStringLiteral("resetUserId"))), QStringLiteral("Ravi")) << "handed over trimmed";
  app->pressEnter();
  // The masked address shows the first letter and the domain. Six stars stand for the nine hidden
  // characters of "ravi.kumar", so the mask does not give away the length.
  ASSERT_TRUE(shows(QStringLiteral("resetExplanation"),
                    QStringLiteral("We sent a 6-digit code to r******@example.com. It works for 10 minutes. Look in Spam too.")));
  const Mail mail = lastMail();
  EXPECT_EQ(mail.to, QStringLiteral("ravi.kumar@example.com"));

  typeInto(QStringLiteral("resetCode"), mail.code);
  // A user ID is trimmed but a password is not; the two logins below prove it from both sides.
  typeInto(QStringLiteral("newPassword"), QStringLiteral(" new pass "));
  typeInto(QStringLiteral("newPasswordAgain"), QStringLiteral(" new pass "));
  click(QStringLiteral("resetMainButton"));
  EXPECT_TRUE(toastShows(QStringLiteral("Password changed. Log in with the new password.")));
  // Waits for the login screen to be on top, as the next login types into its fields.
  ASSERT_TRUE(gui::waitFor([] { return app->settled() && app->topScreen() == app->find(QStringLiteral("loginScreen")); }));

  logIn(QStringLiteral("ravi"), QStringLiteral("new pass"));
  EXPECT_TRUE(gui::waitFor([this] { return textOf(QStringLiteral("loginError")) == QStringLiteral("Wrong password"); }))
      << "the blanks at the ends are part of the password";
  logIn(QStringLiteral("ravi"), QStringLiteral(" new pass "));
  EXPECT_TRUE(atHome()) << "a user with an address goes straight home";
}

// A scripted service, so that requests can be counted.
TEST_F(EmailScreens, AShortOrMismatchedPasswordIsRefusedBeforeAnyRequest) {
  addUser("meena", "old-password", Value("meena@example.com"), true);
  // This server says yes to everything, so a refusal below can come only from the app's own
  // checks.
  LoopbackServer stub([](const LoopbackServer::Request&) { return jsonResponse(200, "{\"ok\":true}"); });
  ASSERT_TRUE(site::setRootForTests(stub.root()));
  openReset(QStringLiteral("meena"));
  click(QStringLiteral("resetMainButton"));
  // The one request is the one that asks for the code. Its body carries the address alone, without
  // the user ID.
  ASSERT_TRUE(gui::waitFor([&] { return stub.requests().size() == 1 && app->settled(); }));
  EXPECT_EQ(stub.requests()[0].body, "{\"email\":\"meena@example.com\"}");

  typeInto(QStringLiteral("resetCode"), QStringLiteral("123456"));
  // Five characters, one short of the minimum. The next pair is long enough and differs only in
  // the case of its last letter, so it reaches the second check.
  typeInto(QStringLiteral("newPassword"), QStringLiteral("five5"));
  typeInto(QStringLiteral("newPasswordAgain"), QStringLiteral("five5"));
  click(QStringLiteral("resetMainButton"));
  EXPECT_TRUE(shows(QStringLiteral("resetError"), QStringLiteral("New password must have at least 6 characters")));
  typeInto(QStringLiteral("newPassword"), QStringLiteral("sixsix"));
  typeInto(QStringLiteral("newPasswordAgain"), QStringLiteral("sixsiX"));
  app->pressEnter();
  EXPECT_TRUE(shows(QStringLiteral("resetError"), QStringLiteral("The two passwords are not the same")));
  // Gives a request sent late the time to arrive; counting at once could miss it.
  QTest::qWait(100);
  EXPECT_EQ(stub.requests().size(), 1) << "no code check was asked";

  // "Send the code again" goes back to the user ID, kept as typed.
  click(QStringLiteral("sendAgainButton"));
  ASSERT_TRUE(shows(QStringLiteral("resetExplanation"),
                    QStringLiteral("Enter your user ID. A code will be sent to the email you added.")));
  EXPECT_EQ(app->text(shown(QStringLiteral("resetUserId"))), QStringLiteral("meena"));
  EXPECT_EQ(textOf(QStringLiteral("resetError")), QString());
}

TEST_F(EmailScreens, Screenshots) {
  // The pictures are made only on demand, so a normal run skips this test.
  if (qEnvironmentVariableIsEmpty("ZARNIK_SCREENSHOTS")) GTEST_SKIP() << "no folder for screenshots";
  addUser("sunita", "old-password", Value("sunita@example.com"), true);
  // No mail is needed here, since the pictures stop at the code step and no code is ever typed.
  LoopbackServer stub([](const LoopbackServer::Request&) { return jsonResponse(200, "{\"ok\":true}"); });
  ASSERT_TRUE(site::setRootForTests(stub.root()));
  logIn(QStringLiteral("pellam"), ownerPassword);
  // An incomplete address on purpose, so that the picture includes the error line.
  typeInto(QStringLiteral("emailField"), QStringLiteral("asha@example"));
  app->pressEnter();
  ASSERT_TRUE(shows(QStringLiteral("emailError"), QStringLiteral("Enter a correct email address")));
  QTest::qWait(300);
  // The && keeps the picture from being taken while a toast still covers the screen.
  EXPECT_TRUE(noToast() && app->saveScreenshot(QStringLiteral("email_setup")));
  typeInto(QStringLiteral("emailField"), QStringLiteral("asha@example.com"));
  app->pressEnter();
  ASSERT_TRUE(shows(QStringLiteral("emailHeading"), QStringLiteral("Enter the code")));
  QTest::qWait(300);
  EXPECT_TRUE(noToast() && app->saveScreenshot(QStringLiteral("email_setup_code")));
  // Later leads home from the code step as well, not only from the address step.
  click(QStringLiteral("laterButton"));
  ASSERT_TRUE(atHome());

  QMetaObject::invokeMethod(app->find(QStringLiteral("rootWindow")), "showFirstScreen");
  ASSERT_TRUE(gui::waitFor([] { return app->settled() && !app->shown(QStringLiteral("loginScreen")).empty(); }));
  openReset(QStringLiteral("sunita"));
  QTest::qWait(300);
  EXPECT_TRUE(noToast() && app->saveScreenshot(QStringLiteral("forgot_password")));
  app->pressEnter();
  ASSERT_TRUE(gui::waitFor([] { return !app->shown(QStringLiteral("resetCode")).empty() && app->settled(); }));
  // Five characters, so that this picture shows an error too.
  typeInto(QStringLiteral("newPassword"), QStringLiteral("short"));
  typeInto(QStringLiteral("newPasswordAgain"), QStringLiteral("short"));
  app->pressEnter();
  ASSERT_TRUE(shows(QStringLiteral("resetError"), QStringLiteral("New password must have at least 6 characters")));
  QTest::qWait(300);
  EXPECT_TRUE(noToast() && app->saveScreenshot(QStringLiteral("forgot_password_code")));
}

}  // namespace

// The order matters: the temporary home comes before the application object, so that the app's
// data stays apart from the user's own, and the owner's hash and the service are ready before the
// window starts. The locals are destroyed in reverse order, the window first and the folder last.
int main(int argc, char** argv) {
  gui::useTemporaryHome();
  QGuiApplication application(argc, argv);
  QGuiApplication::setApplicationName(QStringLiteral("ZARNIK"));
  ::testing::InitGoogleTest(&argc, argv);
  Auth::defaultOwnerSalt = "test-owner-salt";
  Auth::defaultOwnerHash = Auth::hash(ownerPassword.toStdString(), Auth::defaultOwnerSalt);

  QTemporaryDir folder;
  serviceFolder = &folder;
  const QString script = folder.filePath(QStringLiteral("keep_mail.sh"));
  QFile file(script);
  if (!file.open(QIODevice::WriteOnly)) return 1;
  // Writes the mail from standard input to the file named by the first argument.
  file.write("#!/bin/sh\ncat > \"$1\"\n");
  // Closing flushes the script to disk, so the shell reads all of it when the first mail goes out.
  file.close();
  // The script is handed to sh, so it needs no execute permission. The inner quotes keep a
  // temporary path with blanks in one piece.
  service::testing::ServiceProcess running(
      folder.filePath(QStringLiteral("data")),
      {QStringLiteral("--test"), QStringLiteral("--mail-command"), QStringLiteral("sh \"%1\" \"%2\"").arg(script, mailFile())});
  theService = &running;

  gui::AppWindow window;
  app = &window;
  // Every test starts from the login screen, so without it the program ends here instead of
  // letting them all time out.
  if (!window.start() || !window.waitForShown(QStringLiteral("loginScreen"))) {
    std::fprintf(stderr, "App did not reach its login screen\n");
    return 1;
  }
  return RUN_ALL_TESTS();
}
