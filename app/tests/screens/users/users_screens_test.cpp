// The users list and the user editor, driven through App's real root window
// (offscreen) on the shop database of a private HOME that App's start-up opens.

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QPointer>
#include <algorithm>

#include "core/auth/auth.h"
#include "core/data/db.h"
#include "core/platform/detached.h"
#include "core/shell/ui.h"
#include "korvan/json.h"
#include "korvan/testing/run_task.h"
#include "korvan/value.h"
#include "support/gui_driver.h"

namespace {

using korvan::List;
using korvan::Map;
using korvan::Value;

// Points at the window in main's frame, which lives until all the tests have run.
gui::AppWindow* app = nullptr;

// Pictures wait for a toast left from earlier (the first screen's folder copy) to go.
bool noToast() {
  // False if a toast is still showing after six seconds. The picture is then not taken, since the
  // callers join the two with &&.
  return gui::waitFor([] { return app->shown(QStringLiteral("toast")).empty(); }, 6000);
}

template <typename T>
T run(QCoro::Task<T> task) {
  return korvan::testing::run(std::move(task));
}

// The page name is taken by value: the coroutine runs detached and may go on after openUsers has
// returned.
QCoro::Task<> openPage(QString page) { co_await push(nullptr, std::move(page)); }

// A users record as the editor makes it, saved; gives it with its "id".
Value addUser(std::string_view username, std::string_view role, Value perms = Auth::newUserPerms(), bool active = true,
              std::string_view name = "Name") {
  Value user = Map{{"role", role}, {"active", active}, {"perms", std::move(perms)}, {"name", name}, {"username", username}};
  // saveUser gives nothing on success and a message when it refuses, so a refused user fails the
  // test under its name.
  EXPECT_EQ(run(Auth::saveUser(user, "password-1")), std::nullopt) << username;
  // Compared in normalized form, because that is how the name is stored: "Amit" is saved as
  // "amit".
  for (const Value& saved : run(Db::all(Db::users)))
    if (saved["username"].textOr("") == Auth::normalized(username)) return saved;
  return Value();
}

List users() { return run(Db::all(Db::users)); }

// One App and one database serve all the tests, so each starts by removing the users and going
// back to the login screen.
class UsersScreens : public ::testing::Test {
 protected:
  void SetUp() override {
    // Deleted users go to the recycle bin, so the bin isn't empty when a test begins.
    for (const Value& user : users()) run(Db::deleteRecord(Db::users, user["id"].asInt()));
    Auth::currentUser = Auth::ownerRecord();
    QMetaObject::invokeMethod(app->find(QStringLiteral("rootWindow")), "showFirstScreen");
    // Exactly one login screen, and no movement left: pages of the test before are gone by then.
    ASSERT_TRUE(gui::waitFor([] { return app->settled() && app->shown(QStringLiteral("loginScreen")).size() == 1; }));
  }

  void openUsers(Value asUser) {
    // Set before the page opens, since the rows and what may be done with them depend on who is
    // logged in.
    Auth::currentUser = std::move(asUser);
    runDetached(openPage(QStringLiteral("screens/users/UsersScreen.qml")), "users screen");
    ASSERT_NE(shown(QStringLiteral("usersScreen")), nullptr);
    // A page that is showing may still be reading its users. Waiting for "loaded" keeps a test
    // from taking an unfilled list for an empty one.
    ASSERT_TRUE(gui::waitFor([] { return app->find(QStringLiteral("usersScreen"))->property("screenState").value<QObject*>()->property("loaded").toBool(); }));
  }
  // The result of the wait is not used: after a timeout the lookup simply finds nothing and gives
  // null. If several items share the name, the first is given.
  QQuickItem* shown(const QString& name) {
    gui::waitFor([&] { return !app->shown(name).empty() && app->settled(); });
    const auto items = app->shown(name);
    return items.empty() ? nullptr : items.front();
  }
  // Looks once after a short pause and doesn't wait for an item to go. Call it when the page has
  // already settled, or something on its way out counts as present.
  bool absent(const QString& name) {
    QTest::qWait(50);
    return app->shown(name).empty();
  }
  // The shown rows' titles, top to bottom, with their subtitles and end icons.
  std::vector<std::string> rowTexts() {
    std::vector<std::string> texts;
    for (QQuickItem* row : app->shown(QStringLiteral("userRow"))) {
      // One line for each row, such as "Zara (zara) | Staff | person | edit". A single comparison
      // then checks order, texts and icons together.
      texts.push_back((row->property("title").toString() + " | " + row->property("subtitle").toString() + " | " +
                       row->property("iconName").toString() + (row->property("inactive").toBool() ? " grey" : "") +
                       " | " + row->property("trailing").toString())
                          .toStdString());
    }
    return texts;
  }
  // The title has to match in full. Null when no such row is showing, which tests also use to
  // check that a user isn't listed.
  QQuickItem* rowTitled(const QString& title) {
    for (QQuickItem* row : app->shown(QStringLiteral("userRow")))
      if (row->property("title").toString() == title) return row;
    return nullptr;
  }
  // Scrolls the page's list until the item is inside the window, as a person would.
  static void scrollIntoView(QQuickItem* item) {
    // Climbs to the nearest scrolling parent and stops there. An item outside any list is left
    // where it is.
    for (QQuickItem* at = item->parentItem(); at; at = at->parentItem()) {
      if (!at->inherits("QQuickFlickable")) continue;
      // Measured inside the scrolled content, so it doesn't depend on how far the list is scrolled
      // already.
      const qreal top = item->mapToItem(at->property("contentItem").value<QQuickItem*>(), QPointF(0, 0)).y();
      // Never below 0: content shorter than the view would give a negative limit, and clamp needs
      // its bounds in order.
      const qreal most = std::max(0.0, at->property("contentHeight").toReal() - at->height());
      // Aims to put the item's top at half height. At 900, in a view 600 high with 1000 of
      // content, that would be 600, held back to the limit of 400.
      at->setProperty("contentY", std::clamp(top - at->height() / 2, 0.0, most));
      QTest::qWait(20);
      return;
    }
  }
  void click(const QString& name) {
    QQuickItem* item = shown(name);
    ASSERT_NE(item, nullptr) << name.toStdString();
    scrollIntoView(item);
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    // A click outside the window would hit nothing, and the test would fail later for no visible
    // reason. This stops at the item that couldn't be reached.
    ASSERT_TRUE(QRectF(0, 0, app->window().width(), app->window().height()).contains(centre)) << name.toStdString();
    app->click(item);
  }
  void typeInto(const QString& name, const QString& text) {
    QQuickItem* field = shown(name);
    ASSERT_NE(field, nullptr) << name.toStdString();
    app->clear(field);
    app->type(field, text);
  }
  bool toastShows(const QString& text) {
    return gui::waitFor([&] { return app->text(app->find(QStringLiteral("toast"))) == text; });
  }
  bool editorOpen() { return gui::waitFor([] { return !app->shown(QStringLiteral("userEditScreen")).empty() && app->settled(); }); }
  // The list stays alive beneath the editor, so finding it isn't enough: it has to be the top
  // screen again.
  bool backAtList() {
    return gui::waitFor([] { return app->settled() && app->topScreen() == app->find(QStringLiteral("usersScreen")); });
  }
};

TEST_F(UsersScreens, TheOwnerSeesTheOwnersRowAndTheEmptyText) {
  openUsers(Auth::ownerRecord());
  QQuickItem* owner = shown(QStringLiteral("ownerRow"));
  ASSERT_NE(owner, nullptr);
  EXPECT_EQ(owner->property("title").toString(), QStringLiteral("pellam"));
  EXPECT_EQ(owner->property("subtitle").toString(), QStringLiteral("Owner - full access"));
  QQuickItem* empty = shown(QStringLiteral("usersEmpty"));
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->property("message").toString(), QStringLiteral("No users yet. Press + to add one."));
  // The owner's row has an object name of its own and isn't among the user rows.
  EXPECT_TRUE(rowTexts().empty());
}

TEST_F(UsersScreens, RowsGoByUserIdWithRoleDisabledAndWhetherTheyCanBeChanged) {
  // Saved out of order, and one with a capital letter, so neither the order of saving nor the case
  // can produce the expected amit, bala, meena, zara.
  addUser("zara", "staff", Auth::newUserPerms(), true, "Zara");
  addUser("Amit", "admin", Auth::newUserPerms(), true, "Amit S");
  addUser("bala", "staff", Auth::newUserPerms(), false, "");
  Value me = addUser("meena", "admin", Auth::newUserPerms(), true, "Meena");
  openUsers(me);
  EXPECT_TRUE(absent(QStringLiteral("ownerRow"))) << "only the owner sees the owner's row";
  EXPECT_TRUE(absent(QStringLiteral("usersEmpty")));
  // Amit has the lock because an admin can't change another admin, while Meena, an admin too, may
  // edit her own row. Bala has no name, which leaves the blank before the bracket.
  const std::vector<std::string> expected = {
      "Amit S (amit) | Admin - full access | admin | lock",
      " (bala) | Staff  •  DISABLED | person grey | edit",
      "Meena (meena) | Admin - full access | admin | edit",
      "Zara (zara) | Staff | person | edit",
  };
  EXPECT_EQ(rowTexts(), expected);

  // An admin tapping another admin: the toast, no editor.
  app->click(rowTitled(QStringLiteral("Amit S (amit)")));
  EXPECT_TRUE(toastShows(QStringLiteral("Only the owner can change an admin")));
  EXPECT_TRUE(absent(QStringLiteral("userEditScreen")));
}

TEST_F(UsersScreens, AStaffUserEditingItselfGetsNoSwitchNoRoleAndFixedPermissions) {
  Value perms = Map{{"sale", true}, {"users", true}};
  Value me = addUser("ravi", "staff", perms, true, "Ravi");
  openUsers(me);
  app->click(rowTitled(QStringLiteral("Ravi (ravi)")));
  ASSERT_TRUE(editorOpen());
  EXPECT_EQ(app->text(app->find(QStringLiteral("pageTitle"))), QStringLiteral("Edit user"));
  EXPECT_TRUE(absent(QStringLiteral("activeSwitch")));
  EXPECT_TRUE(absent(QStringLiteral("roleChoice")));
  EXPECT_TRUE(absent(QStringLiteral("deleteUserButton")));
  QQuickItem* sale = shown(QStringLiteral("perm_sale"));
  ASSERT_NE(sale, nullptr);
  EXPECT_TRUE(sale->property("checked").toBool());
  EXPECT_FALSE(sale->property("enabled").toBool());
  // "stock" isn't in this user's permissions at all, and a missing one shows as off.
  EXPECT_FALSE(shown(QStringLiteral("perm_stock"))->property("checked").toBool());
  EXPECT_EQ(shown(QStringLiteral("userPassword"))->property("label").toString(),
            QStringLiteral("New password (blank = keep old)"));
}

TEST_F(UsersScreens, StaffThenAdminThenStaffKeepsTheChosenPermissions) {
  openUsers(Auth::ownerRecord());
  click(QStringLiteral("newUserButton"));
  ASSERT_TRUE(editorOpen());
  EXPECT_EQ(app->text(app->find(QStringLiteral("pageTitle"))), QStringLiteral("New user"));
  EXPECT_EQ(shown(QStringLiteral("userPassword"))->property("label").toString(), QStringLiteral("Password"));
  EXPECT_TRUE(shown(QStringLiteral("perm_sale"))->property("checked").toBool());
  // A new user starts with sale and stock on. These two clicks turn reports on and sale off, so
  // all three differ from a plain reset if the choice is lost.
  click(QStringLiteral("perm_reports"));
  click(QStringLiteral("perm_sale"));
  click(QStringLiteral("roleAdmin"));
  EXPECT_NE(shown(QStringLiteral("adminInfo")), nullptr);
  EXPECT_TRUE(absent(QStringLiteral("permsHeading")));
  EXPECT_TRUE(absent(QStringLiteral("perm_reports")));
  click(QStringLiteral("roleStaff"));
  // Being admin hid the switches without forgetting them.
  ASSERT_NE(shown(QStringLiteral("perm_reports")), nullptr);
  EXPECT_TRUE(shown(QStringLiteral("perm_reports"))->property("checked").toBool());
  EXPECT_FALSE(shown(QStringLiteral("perm_sale"))->property("checked").toBool());
  EXPECT_TRUE(shown(QStringLiteral("perm_stock"))->property("checked").toBool());

  // The blanks here and the capital in the login are cleaned when saving, as the checks below
  // show.
  typeInto(QStringLiteral("userName"), QStringLiteral("  Kiran  "));
  typeInto(QStringLiteral("userLogin"), QStringLiteral("Kiran"));
  typeInto(QStringLiteral("userPassword"), QStringLiteral("kiran-pass"));
  click(QStringLiteral("saveUserButton"));
  ASSERT_TRUE(backAtList());
  const List saved = users();
  ASSERT_EQ(saved.size(), 1u);
  EXPECT_EQ(saved[0]["name"].textOr(""), "Kiran");
  EXPECT_EQ(saved[0]["username"].textOr(""), "kiran");
  EXPECT_EQ(saved[0]["role"].textOr(""), "staff");
  // Compared as text, so this also shows that no other permission was stored.
  EXPECT_EQ(korvan::toJson(saved[0]["perms"]), R"({"sale":false,"stock":true,"reports":true})");
  EXPECT_TRUE(gui::waitFor([this] { return rowTitled(QStringLiteral("Kiran (kiran)")) != nullptr; }))
      << "the list loads again when the editor closes";
}

TEST_F(UsersScreens, WithoutAPasswordTheEditorStaysWithWhatWasTyped) {
  openUsers(Auth::ownerRecord());
  click(QStringLiteral("newUserButton"));
  ASSERT_TRUE(editorOpen());
  typeInto(QStringLiteral("userName"), QStringLiteral("Asha"));
  typeInto(QStringLiteral("userLogin"), QStringLiteral(" Asha "));
  click(QStringLiteral("saveUserButton"));
  EXPECT_TRUE(toastShows(QStringLiteral("Enter a password")));
  EXPECT_NE(shown(QStringLiteral("userEditScreen")), nullptr);
  EXPECT_EQ(app->text(shown(QStringLiteral("userName"))), QStringLiteral("Asha"));
  // The login still has its blanks: a refused save leaves the field as typed.
  EXPECT_EQ(app->text(shown(QStringLiteral("userLogin"))), QStringLiteral(" Asha "));
  EXPECT_TRUE(users().empty());
}

TEST_F(UsersScreens, SaveTwiceQuicklyMakesOneUser) {
  openUsers(Auth::ownerRecord());
  click(QStringLiteral("newUserButton"));
  ASSERT_TRUE(editorOpen());
  typeInto(QStringLiteral("userName"), QStringLiteral("Asha"));
  typeInto(QStringLiteral("userLogin"), QStringLiteral("asha"));
  typeInto(QStringLiteral("userPassword"), QStringLiteral("asha-pass"));
  QQuickItem* save = shown(QStringLiteral("saveUserButton"));
  // Becomes null if the editor is destroyed, so the check below fails cleanly instead of reading a
  // dead object.
  QPointer<QObject> editor = app->find(QStringLiteral("userEditScreen"))->property("screenState").value<QObject*>();
  app->click(save);
  // The first save is still running: the second is ignored, not queued.
  ASSERT_TRUE(editor && editor->property("busy").toBool());
  // Calls save directly, past the button, so the screen's own guard is tested even if the button
  // can't be clicked while busy.
  QMetaObject::invokeMethod(editor, "save");
  app->click(save);
  ASSERT_TRUE(backAtList());
  // A second save that had been queued would get time to make its user.
  QTest::qWait(200);
  EXPECT_EQ(users().size(), 1u);
}

TEST_F(UsersScreens, DeleteAsksThenMovesTheUserToTheRecycleBin) {
  addUser("gita", "staff", Auth::newUserPerms(), true, "Gita");
  openUsers(Auth::ownerRecord());
  // Earlier deletions are in the bin already, so the test compares with this number and not with
  // 1.
  const std::size_t binBefore = run(Db::all(Db::trash)).size();
  app->click(rowTitled(QStringLiteral("Gita (gita)")));
  ASSERT_TRUE(editorOpen());
  click(QStringLiteral("deleteUserButton"));
  // Nothing is deleted until this button of the question is pressed.
  QQuickItem* yes = shown(QStringLiteral("yes"));
  ASSERT_NE(yes, nullptr);
  app->click(yes);
  ASSERT_TRUE(backAtList());
  EXPECT_TRUE(users().empty());
  EXPECT_EQ(run(Db::all(Db::trash)).size(), binBefore + 1);
  EXPECT_TRUE(gui::waitFor([this] { return rowTexts().empty(); }));
}

TEST_F(UsersScreens, AUserDeletedElsewhereBeforeTheTapIsNotOpened) {
  const Value gita = addUser("gita", "staff", Auth::newUserPerms(), true, "Gita");
  openUsers(Auth::ownerRecord());
  run(Db::deleteRecord(Db::users, gita["id"].asInt()));  // no tick yet: the row still shows
  app->click(rowTitled(QStringLiteral("Gita (gita)")));
  EXPECT_TRUE(toastShows(QStringLiteral("This user no longer exists")));
  // The tap reads the user again before opening the editor, so the outdated row ends in a toast
  // and the list stays on top.
  EXPECT_TRUE(backAtList());
}

TEST_F(UsersScreens, TheListFollowsChangesFromOtherDevices) {
  openUsers(Auth::ownerRecord());
  // Saved straight to the database, as sync would do it, and without telling the page.
  run(Db::save(Db::users, Map{{"username", "remote"}, {"name", "From Sync"}, {"role", "staff"}}));
  QTest::qWait(100);
  EXPECT_EQ(rowTitled(QStringLiteral("From Sync (remote)")), nullptr) << "nothing reloads before the tick";
  // The tick is what makes an open list read its users again.
  Db::tick().bump();
  EXPECT_TRUE(gui::waitFor([this] { return rowTitled(QStringLiteral("From Sync (remote)")) != nullptr; }));
  EXPECT_TRUE(absent(QStringLiteral("usersEmpty")));
}

TEST_F(UsersScreens, Screenshots) {
  if (qEnvironmentVariableIsEmpty("ZARNIK_SCREENSHOTS")) GTEST_SKIP() << "no folder for screenshots";
  addUser("amit", "admin", Auth::newUserPerms(), true, "Amit Shah");
  addUser("bala", "staff", Auth::newUserPerms(), false, "Bala");
  addUser("zara", "staff", Map{{"sale", true}, {"stock", true}, {"reports", true}}, true, "Zara");
  openUsers(Auth::ownerRecord());
  QTest::qWait(400);
  EXPECT_TRUE(noToast() && app->saveScreenshot(QStringLiteral("users")));
  app->click(rowTitled(QStringLiteral("Zara (zara)")));
  ASSERT_TRUE(editorOpen());
  QTest::qWait(400);
  EXPECT_TRUE(noToast() && app->saveScreenshot(QStringLiteral("user_edit")));
}

}  // namespace

int main(int argc, char** argv) {
  // Before anything of App runs: its start-up opens the shop database under HOME, and the tests
  // delete every user in it.
  gui::useTemporaryHome();
  QGuiApplication application(argc, argv);
  QGuiApplication::setApplicationName(QStringLiteral("ZARNIK"));
  ::testing::InitGoogleTest(&argc, argv);
  gui::AppWindow window;
  app = &window;
  // The tests go back to the login screen before each run, so without it none of them could start.
  if (!window.start() || !window.waitForShown(QStringLiteral("loginScreen"))) {
    std::fprintf(stderr, "App did not reach its login screen\n");
    return 1;
  }
  return RUN_ALL_TESTS();
}
