// The shop settings screen and its owner password dialog, driven through App's
// real root window (offscreen) on the shop database of a private HOME.

#include <gtest/gtest.h>

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtQuickTest/quicktest.h>
#include <algorithm>
#include <stdexcept>

#include "core/auth/auth.h"
#include "core/data/db.h"
#include "core/platform/detached.h"
#include "core/shell/shell.h"
#include "core/shell/ui.h"
#include "korvan/json.h"
#include "korvan/value.h"
#include "support/fake_dialogs.h"
#include "support/gui_driver.h"
#include "support/shop_records.h"

namespace {

using korvan::Map;
using korvan::Value;

// The password main hashes into Auth's default owner hash, and the one a test must give as the
// current password before it has changed it.
const std::string kFirstPassword = "first-pass";

// Both pointers refer to locals of main and are set before the first test runs. The toast list is
// filled by the connection made in main and emptied in SetUp, so it holds the messages of the
// running test only.
gui::AppWindow* app = nullptr;
FakeDialogs* dialogs = nullptr;
QStringList toasts;

// The name is taken by value because the coroutine stays suspended in push while the page is open,
// long after the caller's string is gone.
QCoro::Task<> openPage(QString page) { co_await push(nullptr, std::move(page)); }

// A PNG of the shop's name, padded with zero bytes to exactly `size` bytes
// (decoders stop at its end, so it still shows).
QByteArray logoFile(qsizetype size) {
  QImage image(300, 120, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  painter.setPen(QColor(0x1b, 0x5e, 0x20));
  painter.setFont(QFont(QStringLiteral("Sans"), 36, QFont::Bold));
  painter.drawText(image.rect(), Qt::AlignCenter, QStringLiteral("MEENA"));
  // Painting has to end before the image is encoded.
  painter.end();
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  // The padding is the difference to the PNG's own length: a 2,000 byte PNG and a size of 6000
  // give 4,000 zero bytes. The size asked for must therefore not be smaller than the PNG.
  bytes.append(size - bytes.size(), '\0');
  return bytes;
}

// All tests share one window and one database, so SetUp brings both back to a known state. The
// helpers wait for the navigator to settle before they look for or touch an item, and those that
// use ASSERT return void, as gtest requires; a failed ASSERT there leaves the helper but not the
// test that called it.
class SettingsScreen : public ::testing::Test {
 protected:
  void SetUp() override {
    Db::syncConfig = Value();
    Auth::currentUser = Auth::ownerRecord();
    // A test that stopped halfway may have left pages open; this returns to the login screen, and
    // the next line waits until it is really there.
    QMetaObject::invokeMethod(app->find(QStringLiteral("rootWindow")), "showFirstScreen");
    ASSERT_TRUE(gui::waitFor([] { return app->settled() && app->shown(QStringLiteral("loginScreen")).size() == 1; }));
    // Every test starts from the shipped settings and the first owner password.
    Value fresh = Db::defaultSettings();
    // These three are set on top of the defaults so that a password or address stored by an
    // earlier test does not reach the next one.
    fresh.set("ownerHash", "");
    fresh.set("ownerSalt", "");
    fresh.set("ownerEmail", "");
    wait(Db::saveSettings(fresh));
    // Emptied after the navigation and the save above, so that a late message from the test before
    // is not counted in this one.
    toasts.clear();
    dialogs->answer.reset();
  }
  void TearDown() override { Db::syncConfig = Value(); }

  // The user is set before the page is pushed, because what the screen shows depends on who is
  // logged in.
  void openSettings(Value asUser = Auth::ownerRecord()) {
    Auth::currentUser = std::move(asUser);
    // Run detached because the coroutine ends only when the page closes; waiting for it here would
    // block the test before it could press anything.
    runDetached(openPage(QStringLiteral("screens/settings/SettingsScreen.qml")), "settings screen");
    ASSERT_NE(shown(QStringLiteral("settingsScreen")), nullptr);
  }
  // Looked up on each call, and null once the screen is gone, so tests should not keep the pointer
  // across a close and reopen.
  static QObject* state() {
    QQuickItem* screen = app->find(QStringLiteral("settingsScreen"));
    return screen ? screen->property("screenState").value<QObject*>() : nullptr;
  }
  // Waits for exactly one visible item of that name. The outcome of the wait is not returned, so
  // callers that need the item assert on the pointer.
  QQuickItem* shown(const QString& name) {
    gui::waitFor([&] { return app->shown(name).size() == 1 && app->settled(); });
    return app->find(name);
  }
  // Absence cannot be polled for, since an item about to appear is also absent at first. The short
  // wait lets pending changes reach the scene, and then one look decides.
  static bool absent(const QString& name) {
    QTest::qWait(30);
    return app->shown(name).empty();
  }
  // Scrolls the settings list until the item is inside the window, as a person would.
  static void scrollIntoView(QQuickItem* item) {
    for (QQuickItem* at = item->parentItem(); at; at = at->parentItem()) {
      if (!at->inherits("QQuickFlickable")) continue;
      const qreal top = item->mapToItem(at->property("contentItem").value<QQuickItem*>(), QPointF(0, 0)).y();
      const qreal most = std::max(0.0, at->property("contentHeight").toReal() - at->height());
      // Puts the item's top in the middle of the view, within the scroll range. With a view 600
      // high and content 1200 high, a top at 900 gives 900 - 300 = 600, just the maximum, while a
      // top at 100 gives -200 and is held at 0.
      at->setProperty("contentY", std::clamp(top - at->height() / 2, 0.0, most));
      // Layout has to be finished before the item's position is read for a click.
      QQuickTest::qWaitForPolish(&app->window());
      QTest::qWait(20);
      return;
    }
  }
  void click(const QString& name) {
    QQuickItem* item = shown(name);
    ASSERT_NE(item, nullptr) << name.toStdString();
    scrollIntoView(item);
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    // A click outside the window would reach nothing and show up later as a puzzling timeout, so
    // the position is checked here, where the item's name can be reported.
    ASSERT_TRUE(QRectF(0, 0, app->window().width(), app->window().height()).contains(centre)) << name.toStdString();
    app->click(item);
  }
  void typeInto(const QString& key, const QString& text) {
    QQuickItem* field = shown(key + QStringLiteral("Field"));
    ASSERT_NE(field, nullptr) << key.toStdString();
    scrollIntoView(field);
    app->clear(field);
    app->type(field, text);
  }
  QString fieldText(const QString& key) { return app->text(shown(key + QStringLiteral("Field"))); }
  // Opens the drop-down and taps the choice with that text.
  void choose(const QString& box, const QString& text) {
    click(box);
    const QVariantList choices = shown(box)->property("model").toList();
    int index = -1;
    // The tap needs the position of the choice and not its text, since the entries are named after
    // the box and their index: the second choice of billFormat is "billFormat_1".
    for (int i = 0; i < choices.size(); ++i) {
      if (choices[i].toMap().value(QStringLiteral("text")).toString() == text) index = i;
    }
    ASSERT_GE(index, 0) << text.toStdString();
    const QString choice = box + QStringLiteral("_") + QString::number(index);
    // The entry is waited for because it may come into being only as the list opens.
    ASSERT_TRUE(gui::waitFor([&] { return app->find(choice) != nullptr; })) << choice.toStdString();
    QTest::qWait(300);  // the list has opened
    app->click(app->find(choice));
    QObject* popup = shown(box)->property("popup").value<QObject*>();
    // An open list could take the next click meant for the screen, so the choice is finished only
    // once the list is hidden.
    ASSERT_TRUE(gui::waitFor([&] { return !popup->property("visible").toBool(); })) << "the list closes";
  }
  QString choiceShown(const QString& box) { return shown(box)->property("currentText").toString(); }
  // Searches everything since SetUp, not just the latest message, so a toast that was quickly
  // replaced by another still counts.
  bool toastAsked(const QString& text) {
    return gui::waitFor([&] { return toasts.contains(text); });
  }
  // "Save", then the list of settings as stored.
  void saveAndWaitForClose() {
    click(QStringLiteral("saveSettings"));
    ASSERT_TRUE(toastAsked(QStringLiteral("Settings saved"))) << toasts.join(QStringLiteral(" | ")).toStdString();
    // When a test saves twice, the message of the first save is still in the list, so it is the
    // vanished screen that shows the later save has finished.
    ASSERT_TRUE(gui::waitFor([] { return app->settled() && app->find(QStringLiteral("settingsScreen")) == nullptr; }));
  }
  // Reads the record from the database itself, while Db::settings is the copy in memory. Tests
  // that compare both notice a save that reached only one of them.
  static Value storedSettings() {
    return wait(Db::meta.record(Value("settings")).get(*Db::db));
  }
  // The outbox may already hold entries from earlier saves, so compare a count taken before with
  // one taken after instead of expecting a fixed number.
  static std::int64_t settingsOps() {
    const korvan::List ops = wait(Db::all(Db::outbox));
    return std::count_if(ops.begin(), ops.end(), [](const Value& op) { return op["s"].textOr("") == "settings"; });
  }
};

TEST_F(SettingsScreen, FieldsShowTheStoredFormAndSaveTrimmedTextsRealsAndAnUpperCaseGstin) {
  // The three values differ in kind: a real, a null and an integer, each of which could be turned
  // into field text differently.
  wait(Db::saveSettings(Map{{"gstHigh", 18.0}, {"phone", nullptr}, {"lowStock", 3}}));
  openSettings();
  EXPECT_EQ(shown(QStringLiteral("pageTitle"))->property("text").toString(), QStringLiteral("Shop Settings"));
  EXPECT_EQ(fieldText(QStringLiteral("gstLow")), QStringLiteral("5"));
  EXPECT_EQ(fieldText(QStringLiteral("gstHigh")), QStringLiteral("18.0")) << "a real keeps its decimal";
  EXPECT_EQ(fieldText(QStringLiteral("phone")), QString()) << "null shows as nothing";
  EXPECT_EQ(fieldText(QStringLiteral("invoicePrefix")), QStringLiteral("INV-"));

  struct Typed {
    const char* key;
    const char* text;
    Value stored;
  };
  // Numeric fields are stored as reals: " 4 " is trimmed to 4.0 and "1e2" is read as 100.0, while
  // "12%" and an empty text are no numbers and give 0.0. The pincode stays text although it is all
  // digits.
  const std::vector<Typed> typed = {
      {"shopName", "  Meena Fashions ", Value("Meena Fashions")},
      {"gstin", "08abcde1234f1z5", Value("08ABCDE1234F1Z5")},
      {"gstLow", "12", Value(12.0)},
      {"gstHigh", "12%", Value(0.0)},
      {"gstThreshold", "", Value(0.0)},
      {"lowStock", " 4 ", Value(4.0)},
      {"labelWidth", "1e2", Value(100.0)},
      {"pincode", "302001", Value("302001")},
  };
  for (const Typed& t : typed) typeInto(QString::fromUtf8(t.key), QString::fromUtf8(t.text));
  choose(QStringLiteral("billFormat"), QStringLiteral("80mm thermal roll"));
  choose(QStringLiteral("labelFormat"), QStringLiteral("A4 sticker sheet (3 x 8)"));
  click(QStringLiteral("pricesIncludeGst"));
  saveAndWaitForClose();

  const Value stored = storedSettings();
  for (const Typed& t : typed) {
    // sameAs is given a Value of the expected kind, so the table states the type to be stored as
    // well as the amount.
    EXPECT_TRUE(stored[t.key].sameAs(t.stored)) << t.key;
    EXPECT_TRUE(Db::settings[t.key].sameAs(t.stored)) << t.key;
  }
  EXPECT_EQ(stored["billFormat"].textOr(""), "80mm");
  EXPECT_EQ(stored["labelFormat"].textOr(""), "a4");
  EXPECT_FALSE(stored["pricesIncludeGst"].boolOr(true));

  openSettings();
  // The typed "12" comes back as "12.0" because it was stored as a real, the same rule that showed
  // 18.0 with its decimal above.
  EXPECT_EQ(fieldText(QStringLiteral("gstLow")), QStringLiteral("12.0"));
  EXPECT_EQ(fieldText(QStringLiteral("gstHigh")), QStringLiteral("0.0"));
  EXPECT_EQ(fieldText(QStringLiteral("gstin")), QStringLiteral("08ABCDE1234F1Z5"));
  EXPECT_EQ(choiceShown(QStringLiteral("billFormat")), QStringLiteral("80mm thermal roll"));
  EXPECT_EQ(choiceShown(QStringLiteral("labelFormat")), QStringLiteral("A4 sticker sheet (3 x 8)"));

  // Leaving without "Save" keeps nothing of what was typed.
  typeInto(QStringLiteral("shopName"), QStringLiteral("Not kept"));
  click(QStringLiteral("backButton"));
  ASSERT_TRUE(gui::waitFor([] { return app->settled() && app->find(QStringLiteral("settingsScreen")) == nullptr; }));
  EXPECT_EQ(Db::settings["shopName"].textOr(""), "Meena Fashions");
}

TEST_F(SettingsScreen, AnUnchangedSaveOnAConnectedDeviceJournalsTheSettingsOnceAndClosesOnce) {
  Db::syncConfig = Map{{"url", "http://127.0.0.1:9/api/"}, {"device", 3}};
  // Taken before the screen opens, so it is the depth to return to; a second close would take away
  // the page below and leave a smaller number.
  const int depthBefore = app->depth();
  openSettings();
  // Counted after SetUp's save and the opening, so the difference at the end comes from the button
  // alone.
  const std::int64_t before = settingsOps();
  QQuickItem* save = shown(QStringLiteral("saveSettings"));
  ASSERT_NE(save, nullptr);
  // Uses app->click on the pointer already found, because the click helper first waits for the
  // navigator to settle and the first save could have closed the screen by then.
  app->click(save);
  app->click(save);  // a second press while the first save runs
  ASSERT_TRUE(toastAsked(QStringLiteral("Settings saved")));
  ASSERT_TRUE(gui::waitFor([&] { return app->settled() && app->depth() == depthBefore; }));
  // Gives a second close, toast or journal entry time to turn up before the counts below are
  // checked.
  QTest::qWait(200);
  EXPECT_EQ(app->depth(), depthBefore) << "the screen closed once, and nothing under it";
  EXPECT_EQ(settingsOps(), before + 1);
  EXPECT_EQ(toasts.count(QStringLiteral("Settings saved")), 1);
}

// A value stored while the screen is open (the backup's time, a setting from
// another device by sync) stays; what was changed here is saved over it.
TEST_F(SettingsScreen, ASaveKeepsWhatWasStoredMeanwhileExceptWhatWasChangedHere) {
  wait(Db::saveSettings(Map{{"lastBackup", "2026-12-01T10:00:00.000Z"}, {"phone", "111"}}));
  openSettings();
  // Stored behind the open screen: lastBackup and upi are not touched in the form and must
  // survive, while phone is edited afterwards, so the typed 333 has to win over both 111 and 222.
  wait(Db::saveSettings(Map{{"lastBackup", "2026-12-20T10:00:00.000Z"}, {"phone", "222"}, {"upi", "meena@bank"}}));
  typeInto(QStringLiteral("phone"), QStringLiteral("333"));
  saveAndWaitForClose();
  const Value stored = storedSettings();
  EXPECT_EQ(stored["lastBackup"].textOr(""), "2026-12-20T10:00:00.000Z");
  EXPECT_EQ(stored["upi"].textOr(""), "meena@bank");
  EXPECT_EQ(stored["phone"].textOr(""), "333");
}

TEST_F(SettingsScreen, TheShopLinkDropsOneApiEndingAndIsCopied) {
  struct Case {
    const char* url;
    const char* link;
  };
  // One "/api" ending is dropped, with or without a slash after it, and "/shop" is added. The last
  // case shows that just one goes: ".../api/api/" becomes ".../api/shop".
  const std::vector<Case> cases = {
      {"https://shop.example.in/api/", "https://shop.example.in/shop"},
      {"https://shop.example.in/api", "https://shop.example.in/shop"},
      {"https://shop.example.in", "https://shop.example.in/shop"},
      {"https://shop.example.in/api/api/", "https://shop.example.in/api/shop"},
  };
  for (const Case& c : cases) {
    Db::syncConfig = Map{{"url", c.url}, {"device", 2}};
    openSettings();
    EXPECT_EQ(app->text(shown(QStringLiteral("shopLink"))), QString::fromUtf8(c.link)) << c.url;
    click(QStringLiteral("backButton"));
    ASSERT_TRUE(gui::waitFor([] { return app->settled() && app->find(QStringLiteral("settingsScreen")) == nullptr; }));
  }
  // The sync config of the last case is still set, which is why the copied link below contains
  // "/api/shop".
  openSettings();
  click(QStringLiteral("copyLink"));
  ASSERT_TRUE(toastAsked(QStringLiteral("Link copied")));
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("https://shop.example.in/api/shop"));
}

TEST_F(SettingsScreen, TheOnlineShopSwitchNeedsSyncToGoOnButCanAlwaysGoOff) {
  struct Case {
    const char* name;
    bool connected;
    bool storeOn;
    bool enabled;
    const char* line;
  };
  const QString needsSync = QStringLiteral("Needs Sync: turn on Sync first (menu > Sync), then switch this on.");
  const QString connectedLine = QStringLiteral(
      "Your products with photo and sale price show on the shop page. Orders come to \"Online Orders\". Payment is "
      "taken on delivery.");
  // The switch is disabled only when it is off and there is no sync. Without sync but already on,
  // it stays enabled so that it can be turned off.
  const std::vector<Case> cases = {
      {"unconnected, off", false, false, false, "needs"},
      {"unconnected, on", false, true, true, "needs"},
      {"connected, off", true, false, true, "connected"},
  };
  for (const Case& c : cases) {
    Db::syncConfig = c.connected ? Value(Map{{"url", "http://127.0.0.1:9/api"}, {"device", 4}}) : Value();
    wait(Db::saveSettings(Map{{"storeOn", c.storeOn}}));
    openSettings();
    // The pointer is kept past the click further down, so that the same switch can be seen to go
    // off and then become disabled while the screen is still open.
    QQuickItem* toggle = shown(QStringLiteral("storeOn"));
    ASSERT_NE(toggle, nullptr);
    EXPECT_EQ(toggle->isEnabled(), c.enabled) << c.name;
    EXPECT_EQ(app->text(shown(QStringLiteral("storeOnLine"))), std::string(c.line) == "needs" ? needsSync : connectedLine)
        << c.name;
    EXPECT_EQ(absent(QStringLiteral("shopLinkRow")), !c.connected) << c.name;
    // Two of the three cases end here; only the one that is on without sync goes on to use the
    // switch.
    if (c.connected || !c.storeOn) {
      click(QStringLiteral("backButton"));
      ASSERT_TRUE(gui::waitFor([] { return app->settled() && app->find(QStringLiteral("settingsScreen")) == nullptr; }));
      continue;
    }
    // On without sync: it can be switched off, and then not on again.
    click(QStringLiteral("storeOn"));
    ASSERT_TRUE(gui::waitFor([&] { return !toggle->property("checked").toBool(); }));
    EXPECT_FALSE(toggle->isEnabled());
    saveAndWaitForClose();
    EXPECT_FALSE(Db::settings["storeOn"].boolOr(true));
  }
}

TEST_F(SettingsScreen, ALogoUpTo400KbIsTakenAsItIsAndTheButtonsChooseTheShippedOneOrNone) {
  // The logo shipped with the program, whatever this build carries.
  const std::optional<QByteArray> buildsLogo = Db::assetLogo;
  // Replaced by a known picture so the test gives the same result whether or not the build carries
  // a logo.
  Db::assetLogo = logoFile(6000);
  // The guard also runs when an ASSERT leaves the test early. It holds a reference to buildsLogo,
  // which is declared first and so outlives it.
  const auto restore = qScopeGuard([&buildsLogo] { Db::assetLogo = buildsLogo; });
  QTemporaryDir folder;
  // 400 KB is counted as 400 * 1024 = 409600 bytes, the largest size taken; the other file is one
  // byte over it.
  const QByteArray fits = logoFile(409600);
  const QByteArray tooBig = logoFile(409601);
  for (const auto& [name, bytes] : {std::pair{"fits.png", fits}, std::pair{"big.png", tooBig}}) {
    QFile file(folder.filePath(QString::fromUtf8(name)));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
  }
  openSettings();
  EXPECT_TRUE(absent(QStringLiteral("shippedLogo"))) << "the shipped logo is the one in use";
  ASSERT_NE(shown(QStringLiteral("removeLogo")), nullptr);
  const QString shipped = state()->property("logo").toString();
  // The screen state holds the logo as base64 text, so the comparisons below are between texts and
  // not pictures.
  EXPECT_EQ(shipped, QString::fromLatin1(Db::assetLogo->toBase64()));

  dialogs->answer = folder.filePath(QStringLiteral("big.png"));
  click(QStringLiteral("chooseLogo"));
  ASSERT_TRUE(toastAsked(QStringLiteral("Keep the logo under 400 KB")));
  EXPECT_EQ(dialogs->lastMethod, QStringLiteral("open"));
  EXPECT_EQ(dialogs->lastArguments.value(QStringLiteral("kind")).toString(), QStringLiteral("image"));
  EXPECT_EQ(dialogs->lastArguments.value(QStringLiteral("quality")).toInteger(), 60);
  EXPECT_EQ(state()->property("logo").toString(), shipped) << "a refused file changes nothing";

  dialogs->answer.reset();  // cancelled: nothing
  // A cancelled dialog leaves nothing to see, so the test waits for one more request and for the
  // state to be idle before it checks that the logo is unchanged.
  const int asked = dialogs->requests;
  click(QStringLiteral("logoBox"));  // the box does what "Choose new logo" does
  ASSERT_TRUE(gui::waitFor([&] { return dialogs->requests == asked + 1 && !state()->property("busy").toBool(); }));
  EXPECT_EQ(state()->property("logo").toString(), shipped);

  dialogs->answer = folder.filePath(QStringLiteral("fits.png"));
  click(QStringLiteral("logoBox"));
  ASSERT_TRUE(gui::waitFor([&] { return state()->property("logo").toString() != shipped; }));
  ASSERT_NE(shown(QStringLiteral("shippedLogo")), nullptr);
  EXPECT_EQ(Db::logoBytes(), Db::assetLogo) << "nothing is stored before Save";
  saveAndWaitForClose();
  EXPECT_EQ(Db::logoBytes(), std::optional<QByteArray>(fits)) << "the file's own bytes, not re-encoded";

  openSettings();
  click(QStringLiteral("removeLogo"));
  EXPECT_TRUE(absent(QStringLiteral("removeLogo")));
  EXPECT_EQ(state()->property("logo").toString(), QString());
  saveAndWaitForClose();
  // The dash is what textOr gives when there is no text, so this check tells a logo removed on
  // purpose from a null, which stands for the shipped logo at the end of this test.
  EXPECT_EQ(Db::settings["logo"].textOr("-"), "");
  EXPECT_EQ(Db::logoBytes(), std::nullopt) << "bills print no logo";

  openSettings();
  EXPECT_TRUE(absent(QStringLiteral("removeLogo")));
  click(QStringLiteral("shippedLogo"));
  EXPECT_TRUE(absent(QStringLiteral("shippedLogo")));
  saveAndWaitForClose();
  EXPECT_TRUE(Db::settings["logo"].isNull());
  EXPECT_EQ(Db::logoBytes(), Db::assetLogo) << "bills print the shipped logo";
}

TEST_F(SettingsScreen, TheLockDropDownShowsFiveMinutesForOtherValuesAndWritesOnlyWhenChosen) {
  struct Case {
    Value stored;
    const char* shown;
  };
  // 10 is not among the choices, and "15" is a text and not a number, so both show as 5 minutes.
  // The real 30.0 still finds its choice.
  const std::vector<Case> cases = {
      {Value(10), "5 minutes"}, {Value(0), "Never lock"}, {Value(1), "1 minute"},
      {Value(30.0), "30 minutes"}, {Value("15"), "5 minutes"},
  };
  for (const Case& c : cases) {
    wait(Db::saveSettings(Map{{"autoLock", c.stored}}));
    openSettings();
    EXPECT_EQ(choiceShown(QStringLiteral("autoLock")), QString::fromUtf8(c.shown)) << korvan::toJson(c.stored);
    saveAndWaitForClose();
    EXPECT_TRUE(Db::settings["autoLock"].sameAs(c.stored)) << "untouched, it stays " << korvan::toJson(c.stored);
  }
  wait(Db::saveSettings(Map{{"autoLock", 10}}));
  openSettings();
  choose(QStringLiteral("autoLock"), QStringLiteral("15 minutes"));
  saveAndWaitForClose();
  // Once a choice is made, the number behind it is written, here 15 in place of 10.
  EXPECT_TRUE(Db::settings["autoLock"].sameAs(Value(15)));
}

TEST_F(SettingsScreen, TheSummaryAndTheOwnerLineShowOnlyForThoseAllowed) {
  struct Case {
    const char* name;
    Value user;
    bool summary;
    bool ownerLine;
  };
  // Owner and admin see the summary without any listed permission, while staff need "reports" for
  // it. The password line is for the owner alone; even the admin does not get it.
  const std::vector<Case> cases = {
      {"owner", Auth::ownerRecord(), true, true},
      {"admin", Map{{"id", 7}, {"username", "amit"}, {"role", "admin"}}, true, false},
      {"staff with settings", Map{{"id", 8}, {"username", "zara"}, {"role", "staff"}, {"perms", Map{{"settings", true}}}},
       false, false},
      {"staff with reports",
       Map{{"id", 9}, {"username", "bala"}, {"role", "staff"}, {"perms", Map{{"settings", true}, {"reports", true}}}},
       true, false},
  };
  for (const Case& c : cases) {
    openSettings(c.user);
    // An item shown to every user is awaited first, so that the absence checks do not pass merely
    // because the screen is still opening.
    ASSERT_NE(shown(QStringLiteral("recoveryEmail")), nullptr) << c.name;
    EXPECT_EQ(!absent(QStringLiteral("shopSummary")), c.summary) << c.name;
    EXPECT_EQ(!absent(QStringLiteral("ownerPassword")), c.ownerLine) << c.name;
    click(QStringLiteral("backButton"));
    ASSERT_TRUE(gui::waitFor([] { return app->settled() && app->find(QStringLiteral("settingsScreen")) == nullptr; }));
  }
}

TEST_F(SettingsScreen, AChangedOwnerPasswordOrEmailIsNotPutBackByALaterSave) {
  // The owner has a password and an address of their own when the screen opens.
  ASSERT_EQ(wait(Auth::changeOwnerPassword(kFirstPassword, "owner-pass-1")), std::nullopt);
  // Saved before the screen opens, so the form starts with an address and a password hash that
  // both become outdated while it is open.
  wait(Db::saveSettings(Map{{"ownerEmail", "old@meena.in"}}));
  openSettings();
  EXPECT_EQ(app->text(shown(QStringLiteral("ownerPasswordLine"))), QStringLiteral("You are using your own password."));
  EXPECT_EQ(app->text(shown(QStringLiteral("recoveryEmailLine"))), QStringLiteral("old@meena.in"));

  click(QStringLiteral("ownerPassword"));
  ASSERT_NE(shown(QStringLiteral("ownerPasswordDialog")), nullptr);
  struct Attempt {
    const char* current;
    const char* first;
    const char* again;
    const char* error;
  };
  // The first attempt has the right current password but two different new ones; the second has
  // matching new ones but a wrong current password. Each thus meets just one of the two errors.
  const std::vector<Attempt> refused = {
      {"owner-pass-1", "owner-pass-2", "owner-pass-3", "The two new passwords are not the same"},
      {"wrong-pass", "owner-pass-2", "owner-pass-2", "Current password is wrong"},
  };
  const auto fill = [this](const Attempt& a) {
    for (const auto& [name, text] : {std::pair{"currentPassword", a.current}, std::pair{"newPassword", a.first},
                                     std::pair{"newPasswordAgain", a.again}}) {
      QQuickItem* field = shown(QString::fromUtf8(name));
      ASSERT_NE(field, nullptr) << name;
      app->clear(field);
      app->type(field, QString::fromUtf8(text));
    }
  };
  for (const Attempt& a : refused) {
    fill(a);
    click(QStringLiteral("changeOwnerPassword"));
    // Polled because the check of the password runs after the click has returned, and the error of
    // the previous attempt may still be showing.
    ASSERT_TRUE(gui::waitFor([&] { return app->text(app->find(QStringLiteral("ownerPasswordError"))) == a.error; }))
        << a.error;
  }
  // Copied into a string of its own, so the comparison does not depend on the settings, which the
  // password change is about to replace.
  const std::string hashBefore(Db::settings["ownerHash"].textOr(""));
  fill({"owner-pass-1", "owner-pass-2", "owner-pass-2", ""});
  click(QStringLiteral("changeOwnerPassword"));
  ASSERT_TRUE(toastAsked(
      QStringLiteral("Owner password changed. Turn fingerprint login on again from the menu if you use it.")));
  EXPECT_TRUE(absent(QStringLiteral("ownerPasswordDialog")));
  const std::string newHash(Db::settings["ownerHash"].textOr(""));
  EXPECT_NE(newHash, hashBefore);

  // The address changes on its own screen meanwhile; a second tap while it
  // opens opens no second one.
  const int depth = app->depth();
  // The two calls follow each other without a return to the event loop, so the second arrives
  // before the first page can be on screen. The depth may grow by one only.
  QMetaObject::invokeMethod(state(), "openEmailSetup");
  QMetaObject::invokeMethod(state(), "openEmailSetup");
  ASSERT_NE(shown(QStringLiteral("emailSetupScreen")), nullptr);
  QTest::qWait(100);
  EXPECT_EQ(app->depth(), depth + 1);
  // Changed through Auth and not in the open email screen, so the line redrawn after going back
  // must have been read again from the stored address.
  wait(Auth::setMyEmail("new@meena.in"));
  click(QStringLiteral("laterButton"));
  ASSERT_NE(shown(QStringLiteral("settingsScreen")), nullptr);
  EXPECT_EQ(app->text(shown(QStringLiteral("recoveryEmailLine"))), QStringLiteral("new@meena.in")) << "redrawn";

  saveAndWaitForClose();
  // The form was opened with the old hash and address. Had the save written its whole opening
  // copy, both would be back to their old values here.
  EXPECT_EQ(Db::settings["ownerHash"].textOr(""), newHash);
  EXPECT_EQ(storedSettings()["ownerHash"].textOr(""), newHash);
  EXPECT_EQ(Db::settings["ownerEmail"].textOr(""), "new@meena.in");
  Auth::currentUser = Value();
  // Login returns nothing when it succeeds, so this shows that the new password still works after
  // the save and not merely that the hash looks the same.
  EXPECT_EQ(wait(Auth::login("pellam", "owner-pass-2")), std::nullopt);
}

TEST_F(SettingsScreen, TheFirstPasswordAndAMissingEmailShowInRedAndCancelChangesNothing) {
  openSettings();
  EXPECT_EQ(app->text(shown(QStringLiteral("ownerPasswordLine"))),
            QStringLiteral("You are still on the first password, which is short and easy to guess. Change it now."));
  // The flags of the screen state are checked together with the texts; the colour itself is not
  // read.
  EXPECT_TRUE(state()->property("ownerOnFirstPassword").toBool());
  EXPECT_EQ(app->text(shown(QStringLiteral("recoveryEmailLine"))),
            QStringLiteral("Not added. Without it a forgotten password cannot be reset."));
  EXPECT_TRUE(state()->property("emailMissing").toBool());

  QMetaObject::invokeMethod(state(), "openOwnerPassword");
  QMetaObject::invokeMethod(state(), "openOwnerPassword");
  ASSERT_NE(shown(QStringLiteral("ownerPasswordDialog")), nullptr);
  QTest::qWait(100);
  EXPECT_EQ(app->shown(QStringLiteral("ownerPasswordDialog")).size(), 1U) << "one dialog for two taps";
  click(QStringLiteral("cancelOwnerPassword"));
  // find is used and not shown, so the dialog must be gone from the scene and not just hidden.
  ASSERT_TRUE(gui::waitFor([] { return app->find(QStringLiteral("ownerPasswordDialog")) == nullptr; }));
  EXPECT_FALSE(Auth::ownerPasswordChanged());
  EXPECT_TRUE(state()->property("ownerOnFirstPassword").toBool());
}

TEST_F(SettingsScreen, AFailedSaveSaysWhyAndKeepsTheScreenWithItsEdits) {
  openSettings();
  typeInto(QStringLiteral("shopName"), QStringLiteral("Meena Fashions"));
  // The hook is kept aside and replaced by one that throws, which makes the save fail with a
  // message the toast can be compared with.
  const std::function<void()> folderCopy = Db::onWrite;
  Db::onWrite = [] { throw std::runtime_error("the disk is full"); };
  // The save itself: the button's tap is what the other cases press, and a
  // tap lost to a loaded machine must not read as a save that said nothing.
  ASSERT_TRUE(QMetaObject::invokeMethod(state(), "save"));
  const bool said = toastAsked(QStringLiteral("Settings not saved: the disk is full"));
  // Put back before the result is asserted, since a failed ASSERT would leave the test and every
  // later save would fail too.
  Db::onWrite = folderCopy;
  ASSERT_TRUE(said) << toasts.join(QStringLiteral(" | ")).toStdString();
  QTest::qWait(100);
  ASSERT_NE(app->find(QStringLiteral("settingsScreen")), nullptr);
  EXPECT_EQ(fieldText(QStringLiteral("shopName")), QStringLiteral("Meena Fashions"));
  // A failed save must leave the copy in memory alone as well, or the program would go on with a
  // name that was never stored.
  EXPECT_NE(Db::settings["shopName"].textOr(""), "Meena Fashions");
  // The same screen saves again without retyping, which shows that the failure left neither a busy
  // state nor lost edits behind.
  saveAndWaitForClose();
  EXPECT_EQ(Db::settings["shopName"].textOr(""), "Meena Fashions");
}

TEST_F(SettingsScreen, Screenshots) {
  if (qEnvironmentVariableIsEmpty("ZARNIK_SCREENSHOTS")) GTEST_SKIP() << "no folder for screenshots";
  Db::syncConfig = Map{{"url", "https://meena.example.in/api/"}, {"device", 2}};
  const std::optional<QByteArray> buildsLogo = Db::assetLogo;
  Db::assetLogo = logoFile(6000);
  const auto restore = qScopeGuard([&buildsLogo] { Db::assetLogo = buildsLogo; });
  wait(Db::saveSettings(Map{{"shopName", "Meena Fashions"},
                            {"legalName", "Meena Fashions Private Limited"},
                            {"address", "12 Johari Bazaar"},
                            {"city", "Jaipur"},
                            {"pincode", "302003"},
                            {"gstin", "08ABCDE1234F1Z5"},
                            {"state", "Rajasthan - 08"}}));
  openSettings();
  QTest::qWait(600);
  // Waits up to six seconds for any toast to go, so that it does not cover part of the first
  // picture.
  gui::waitFor([] { return app->shown(QStringLiteral("toast")).empty(); }, 6000);
  EXPECT_TRUE(app->saveScreenshot(QStringLiteral("settings")));
  scrollIntoView(shown(QStringLiteral("storeOn")));
  QTest::qWait(300);
  EXPECT_TRUE(app->saveScreenshot(QStringLiteral("settings-shop-security")));
  scrollIntoView(shown(QStringLiteral("labelHeightField")));
  QTest::qWait(300);
  EXPECT_TRUE(app->saveScreenshot(QStringLiteral("settings-stock")));
  click(QStringLiteral("ownerPassword"));
  ASSERT_NE(shown(QStringLiteral("ownerPasswordDialog")), nullptr);
  app->type(shown(QStringLiteral("currentPassword")), QStringLiteral("abc"));
  app->type(shown(QStringLiteral("newPassword")), QStringLiteral("abcdef"));
  // Differs from the new password in its last letter on purpose, so that the picture includes the
  // dialog's error line.
  app->type(shown(QStringLiteral("newPasswordAgain")), QStringLiteral("abcdeg"));
  click(QStringLiteral("changeOwnerPassword"));
  QTest::qWait(400);
  EXPECT_TRUE(app->saveScreenshot(QStringLiteral("settings-owner-password")));
  click(QStringLiteral("cancelOwnerPassword"));
}

}  // namespace

int main(int argc, char** argv) {
  // Comes before the application object and the window, so that no path is worked out from the
  // real home folder.
  gui::useTemporaryHome();
  QGuiApplication application(argc, argv);
  QGuiApplication::setApplicationName(QStringLiteral("ZARNIK"));
  ::testing::InitGoogleTest(&argc, argv);
  Auth::defaultOwnerSalt = "test-owner-salt";
  // The hash is made with the salt set on the line above, so the two must stay in this order and
  // change together.
  Auth::defaultOwnerHash = Auth::hash(kFirstPassword, Auth::defaultOwnerSalt);
  gui::AppWindow window;
  app = &window;
  // Built on the window's messenger before the window starts, so App meets the fake dialogs from
  // the beginning. Declared after the window, it is also destroyed before it.
  FakeDialogs fileDialogs(window.messenger());
  dialogs = &fileDialogs;
  // Connected before the start, and for the whole run, so tests see the texts asked for even when
  // the toast itself has already gone.
  QObject::connect(&Shell::instance(), &Shell::toastRequested, [](const QString& text) { toasts << text; });
  if (!window.start() || !window.waitForShown(QStringLiteral("loginScreen"))) {
    std::fprintf(stderr, "App did not reach its login screen\n");
    return 1;
  }
  // The result is kept instead of returned at once because the cleanup below needs the window and
  // the event loop.
  const int failed = RUN_ALL_TESTS();
  // No screen outlives the window: pages still open at its end would keep
  // their textures past the scene graph's.
  QMetaObject::invokeMethod(window.find(QStringLiteral("rootWindow")), "showFirstScreen");
  gui::waitFor([&window] { return window.settled() && window.depth() == 1; });
  // Closed pages may be waiting for deferred deletion; this carries it out now, while the window
  // is still alive.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QTest::qWait(50);
  return failed;
}
