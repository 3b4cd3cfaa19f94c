/*
 * Runs App's window in a temporary home and checks the backup screen: which controls a user gets,
 * restoring from a file, and turning the folder copy on. The tests steer App through openAnswer,
 * which main's handler gives as the reply to the open dialog, and read the result from toasts, the
 * database and the folder. The fixture's show logs a user in and opens the screen, and TearDown
 * goes back from it, because all tests share one window and one database. main lets the start-up's
 * own offer of the folder copy end first, so its toast cannot mix with those of a test.
 */
#include <gtest/gtest.h>

#include <QCborMap>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTest>

#include "bridge/channels.h"
#include "core/auth/auth.h"
#include "core/backup/vault.h"
#include "core/data/db.h"
#include "core/platform/clock.h"
#include "core/platform/detached.h"
#include "core/shell/shell.h"
#include "core/shell/ui.h"
#include "korvan/json.h"
#include "korvan/testing/run_task.h"
#include "screens/backup/folder_prompts.h"
#include "support/gui_driver.h"

namespace {

using korvan::List;
using korvan::Map;
using korvan::Value;

gui::AppWindow* app = nullptr;
// Set first thing in main; folder() builds on it, so that must not be called earlier.
QString home;
// Every toast text since SetUp, or since a test last cleared it, in the order shown.
QStringList toasts;
std::optional<QString> openAnswer;  // the file the open dialog gives; none: cancelled

const Value kOwner = Map{{"username", "owner"}, {"name", "Owner"}, {"role", "super"}};
// May use the backup screen through "perms", but the role is not an admin's, so restoring stays
// closed.
const Value kStaff = Map{{"id", 5}, {"username", "ravi"}, {"name", "Ravi"}, {"role", "staff"},
                         {"perms", Map{{"backup", true}}}};

QCoro::Task<> openBackupScreen() { co_await push(nullptr, QStringLiteral("screens/backup/BackupScreen.qml")); }

// Fills out only when phoneFolderOn has finished, so an empty value means it is still running,
// perhaps waiting at a question. What out points to has to live until then.
QCoro::Task<> turnOnInto(QObject* context, std::optional<bool>* out) { *out = co_await phoneFolderOn(context); }

QString folder() { return home + QStringLiteral("/ZARNIK"); }

// The folder of the path must exist, as QFile does not make it. A file already there is
// overwritten, and the bytes are on disk on return because the QFile closes itself.
void writeFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(bytes);
}

// The smallest backup the tests need: one supplier with the id 77, which they look up afterwards
// to see whether the restore took place.
QByteArray backupWithSupplier(std::string_view name, std::string_view exportedAt = "2026-03-01T09:00:00.000") {
  return QByteArray::fromStdString(korvan::toJson(Value(
      Map{{"app", "tillora"}, {"version", 1}, {"exportedAt", exportedAt},
          {"suppliers", List{Map{{"id", 77}, {"name", name}}}}, {"products", List{}}, {"sales", List{}}})));
}

void emptyTheShop() {
  // One transaction for all stores, so the shop is never left half emptied.
  korvan::testing::run(Db::db->transaction([](korvan::Transaction& txn) -> QCoro::Task<> {
    for (const auto& [name, store] : Db::allStores()) co_await store.del(txn);
  }));
}

class BackupScreen : public ::testing::Test {
 protected:
  void SetUp() override {
    toasts.clear();
    openAnswer.reset();
    // Null stands for a device that is not connected.
    Db::syncConfig = Value();
    QDir(folder()).removeRecursively();
    korvan::testing::run(Vault::turnOff());
  }
  // Goes back through the screen's own state object and waits until the page is gone; otherwise
  // the next show could find the old screen. A skipped test has no screen open, and nothing is
  // done.
  void TearDown() override {
    if (QQuickItem* screen = app->find(QStringLiteral("backupScreen"))) {
      QMetaObject::invokeMethod(screen->property("screenState").value<QObject*>(), "back");
      EXPECT_TRUE(gui::waitFor([] { return !app->find(QStringLiteral("backupScreen")) && app->settled(); }));
    }
  }

  QQuickItem* show(const Value& user) {
    // The user has to be set before the screen opens, since what it offers depends on who is
    // logged in.
    Auth::currentUser = user;
    runDetached(openBackupScreen(), "open the backup screen");
    QQuickItem* screen = app->waitForShown(QStringLiteral("backupScreen"));
    // EXPECT and not ASSERT, because ASSERT cannot be used in a function that returns a value.
    EXPECT_TRUE(gui::waitFor([] { return app->settled(); }));
    return screen;
  }
  static bool shown(const char* name) { return app->find(QString::fromLatin1(name)) != nullptr; }
  static bool waitForToast(const QString& text) {
    // Looks for the exact text anywhere in the list, so a later toast does not hide the one waited
    // for.
    return gui::waitFor([&text] { return toasts.contains(text); }, 10000);
  }
  static void answerYes() {
    QQuickItem* yes = nullptr;
    // The search keeps the button it finds in yes, so the click goes to that same item.
    ASSERT_TRUE(gui::waitFor([&yes] { return (yes = app->find(QStringLiteral("yes"))) != nullptr; }));
    app->click(yes);
  }
};

TEST_F(BackupScreen, StaffSeeNoRestoreButtonsAndTheSheetFieldsReadOnly) {
  korvan::testing::run(Db::saveSettings(Map{{"sheetUrl", "https://script.example/exec"}, {"sheetSecret", "s1"}}));
  korvan::testing::run(Vault::turnOn());
  show(kStaff);
  for (const char* name : {"folderSaveNow", "backUpNow", "saveToFile"}) EXPECT_TRUE(shown(name)) << name;
  // The saving buttons found above show that the screen is complete, so these are left out on
  // purpose.
  for (const char* name : {"folderRestore", "sheetRestore", "restoreFromFile"}) EXPECT_FALSE(shown(name)) << name;
  EXPECT_FALSE(app->find(QStringLiteral("sheetUrl"))->isEnabled());
  EXPECT_FALSE(app->find(QStringLiteral("sheetSecret"))->isEnabled());
}

TEST_F(BackupScreen, AnAdminRestoresFromAFileAfterTheQuestion) {
  const QString file = home + QStringLiteral("/shop_backup.json");
  writeFile(file, backupWithSupplier("Joshi Fabrics"));
  show(kOwner);
  app->clear(app->find(QStringLiteral("sheetUrl")));
  app->type(app->find(QStringLiteral("sheetUrl")), QStringLiteral("  https://script.example/exec  "));
  // Set before the click, because the handler in main reads it when the dialog is asked for.
  openAnswer = file;
  app->click(app->find(QStringLiteral("restoreFromFile")));
  answerYes();
  ASSERT_TRUE(waitForToast(QStringLiteral("Data restored")));
  EXPECT_EQ(korvan::testing::run(Db::get(Db::suppliers, 77))["name"].asText(), "Joshi Fabrics");
  EXPECT_EQ(Db::settingText("sheetUrl", ""), "https://script.example/exec") << "the fields are stored first, trimmed";
  EXPECT_TRUE(gui::waitFor([] { return !app->find(QStringLiteral("backupScreen"))->property("enabled").toBool() ||
                                       !app->find(QStringLiteral("busyBar")); }));
}

// The offer to bring back a copy found in the folder: only with a readable
// copy, an unconnected device and an empty database.
TEST_F(BackupScreen, TurningTheCopyOnOffersTheOldDataOnlyWhenItFits) {
  // copyFound, connected and empty set the scene and yes is the answer given if asked; offered and
  // restored are what must follow.
  struct Case {
    const char* name;
    bool copyFound, connected, empty, yes;
    bool offered, restored;
  };
  const std::vector<Case> cases = {
      {"all fit, yes", true, false, true, true, true, true},
      {"all fit, no", true, false, true, false, true, false},
      {"no copy", false, false, true, true, false, false},
      {"connected", true, true, true, true, false, false},
      {"data here already", true, false, false, true, false, false},
  };
  QQuickItem* screen = show(kOwner);
  for (const Case& c : cases) {
    // The screen stays open for all cases, so everything else is put back here. A supplier 77, a
    // folder or a toast left by the case before would spoil the checks below.
    korvan::testing::run(Vault::turnOff());
    QDir(folder()).removeRecursively();
    emptyTheShop();
    toasts.clear();
    if (c.copyFound) {
      ASSERT_TRUE(QDir().mkpath(folder() + QStringLiteral("/daily")));
      writeFile(folder() + QStringLiteral("/daily/zarnik-2026-03-01.json"), backupWithSupplier("From the folder"));
    }
    Db::syncConfig = c.connected ? Value(Map{{"device", 2}}) : Value();
    // One expense is enough for the database to count as not empty.
    if (!c.empty) korvan::testing::run(Db::save(Db::expenses, Map{{"amount", 5.0}}));

    QObject* state = screen->property("screenState").value<QObject*>();
    std::optional<bool> result;
    runDetached(turnOnInto(state, &result), "folder on");
    if (c.offered) {
      ASSERT_TRUE(gui::waitFor([] { return app->find(QStringLiteral("yes")) != nullptr; })) << c.name;
      // Only an offered case answers. A question that comes when none should stays open, result
      // stays empty, and the wait below fails after 10 s.
      app->click(app->find(c.yes ? QStringLiteral("yes") : QStringLiteral("no")));
    }
    ASSERT_TRUE(gui::waitFor([&result] { return result.has_value(); }, 10000)) << c.name;
    // The copy is on in every case: saying no refuses the old data, not the folder.
    EXPECT_TRUE(*result) << c.name;
    EXPECT_EQ(toasts.contains(QStringLiteral("Data restored from the ZARNIK folder")), c.restored) << c.name;
    // The database was emptied, so supplier 77 can only come from the copy. In the "all fit, no"
    // case it must be missing although the file was there.
    EXPECT_EQ(korvan::testing::run(Db::get(Db::suppliers, 77)).isNull(), !c.restored) << c.name;
    EXPECT_TRUE(toasts.contains(QStringLiteral("Data is now kept in ") + folder())) << c.name;
    EXPECT_TRUE(QFile::exists(folder() + QStringLiteral("/zarnik-data.json"))) << c.name << ": a new copy either way";
  }
}

TEST_F(BackupScreen, AFolderThatCannotBeMadeLeavesTheSwitchOff) {
  // A plain file under the folder's name makes it impossible to create the folder.
  writeFile(folder(), "a file where the folder should be");
  show(kOwner);
  app->click(app->find(QStringLiteral("folderSwitch")));
  ASSERT_TRUE(waitForToast(QStringLiteral("Could not make the folder ") + folder() +
                           QStringLiteral(". You can turn it on later in Backup.")));
  // The click moved the switch, and the failure has to move it back.
  EXPECT_TRUE(gui::waitFor([] { return !app->find(QStringLiteral("folderSwitch"))->property("checked").toBool(); }));
  EXPECT_FALSE(Vault::on());
  // SetUp's removeRecursively deals with folders only, so this file would stay and block the tests
  // that follow.
  QFile::remove(folder());
}

TEST_F(BackupScreen, Screenshots) {
  if (qEnvironmentVariableIsEmpty("ZARNIK_SCREENSHOTS")) GTEST_SKIP() << "no folder for screenshots";
  // Fills the screen with values, so the picture shows it as in use.
  korvan::testing::run(Db::saveSettings(Map{{"sheetUrl", "https://script.example/macros/s/abc/exec"},
                                            {"lastBackup", "2026-03-04T21:15:00.000"}}));
  korvan::testing::run(Vault::turnOn());
  korvan::testing::run(Vault::saveNow());
  show(kOwner);
  app->click(app->find(QStringLiteral("sheetHelp")));
  QTest::qWait(300);
  // The start-up's note on the data folder has gone.
  gui::waitFor([] { return app->shown(QStringLiteral("toast")).empty(); }, 8000);
  EXPECT_TRUE(app->saveScreenshot(QStringLiteral("backup")));
}

}  // namespace

int main(int argc, char** argv) {
  home = gui::useTemporaryHome();
  QGuiApplication application(argc, argv);
  QGuiApplication::setApplicationName(QStringLiteral("ZARNIK"));
  ::testing::InitGoogleTest(&argc, argv);
  // The clock stands still here, as no test needs time to pass.
  Clock::set([] { return QDateTime(QDate(2026, 3, 5), QTime(10, 0)); });
  gui::AppWindow window;
  app = &window;
  window.messenger().setRequestHandler(
      QString::fromLatin1(bridge::channels::kFileDialogs), [](const bridge::Call& call, bridge::Responder responder) {
        // A reply without a value means the dialog was cancelled. Other calls on this channel get
        // the same reply.
        if (call.method != QStringLiteral("open") || !openAnswer) return responder.succeed();
        QCborMap chosen;
        chosen.insert(QStringLiteral("path"), *openAnswer);
        chosen.insert(QStringLiteral("name"), QStringLiteral("shop_backup.json"));
        responder.succeed(chosen);
      });
  // Connected before the start-up, because the wait for the folder offer below counts on catching
  // its toast.
  QObject::connect(&Shell::instance(), &Shell::toastRequested, [](const QString& text) { toasts << text; });
  if (!window.start() || !window.waitForShown(QStringLiteral("loginScreen"))) {
    std::fprintf(stderr, "App did not reach the login screen\n");
    return 1;
  }
  // The first login screen offers the folder copy once; let that end first.
  if (!gui::waitFor([] { return Vault::asked() && !toasts.isEmpty(); }, 30000)) {
    std::fprintf(stderr, "the first login screen did not offer the folder copy\n");
    return 1;
  }
  return RUN_ALL_TESTS();
}
