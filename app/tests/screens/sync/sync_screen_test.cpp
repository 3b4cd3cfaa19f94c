// The sync screen, driven by object name through App's real root window
// (offscreen) on the shop database of App's own start-up, against the real
// zarnik-service on loopback. A relay in front of the service keeps every
// request the screen makes, so a test can tell that none was sent.

#include <gtest/gtest.h>

#include <QQuickItem>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QUrl>
#include <memory>

#include "core/auth/auth.h"
#include "core/data/db.h"
#include "core/platform/site.h"
#include "core/shell/ui.h"
#include "core/sync/sync.h"
#include "korvan/json.h"
#include "korvan/testing/run_task.h"
#include "screens/sync/sync_screen.h"
#include "service_harness.h"
#include "support/gui_app_main.h"
#include "support/gui_screens.h"
#include "support/loopback_server.h"

// Failure messages show texts as texts.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace {

using korvan::Map;
using korvan::Value;
using korvan::testing::run;
using Request = LoopbackServer::Request;

// Null until main passes it to gui::runAppTests. The fixture dereferences it while a test object
// is being built, so no test may be constructed before that.
gui::AppWindow* app = nullptr;
// The clock main gives the app. It stands still, so the "Last synced" text can be compared whole.
const QDateTime fakeNow(QDate(2026, 3, 5), QTime(10, 0));
const QString syncPage = QStringLiteral("screens/sync/SyncScreen.qml");
const QString kPassword = QStringLiteral("shop-sync-pass");
const QString tooShort = QStringLiteral("The sync password must be at least 8 characters");

// The real service behind a relay that keeps what was asked. A sync exchange
// can be made to fail (a gateway error) to show what a failed page leaves.
class RelayedService {
 public:
  // The relay's handler captures this object, so it must stay where it was built; the fixture
  // holds it by pointer and makes a new one for each test.
  RelayedService()
      : service_(folder_.filePath(QStringLiteral("service")), QStringList{QStringLiteral("--test")}),
        relay_([this](const Request& request) { return forward(request); }) {}
  // The destructor's body runs before the members go, so the service process has been stopped
  // before the temporary folder it keeps its data in is removed.
  ~RelayedService() { service_.stop(); }

  QString root() const { return relay_.root(); }
  const QList<Request>& requests() const { return relay_.requests(); }
  // "GET /api/status" and the like, in order.
  QStringList asked() const {
    // Method and target only. A test that compares this list checks the order of the requests and
    // also that there were no others.
    QStringList lines;
    for (const Request& request : relay_.requests()) lines << QString::fromLatin1(request.method + ' ' + request.target);
    return lines;
  }
  // Goes straight to the service, past the relay, so the check itself doesn't turn up in
  // requests(). A reply without "setup" counts as not set up.
  bool shopIsSetUp() { return direct().get(QStringLiteral("/api/status")).json["setup"].boolOr(false); }
  service::testing::Http direct() { return service::testing::Http(service_.baseUrl()); }

  // The sync exchange with this number (1 for the first) answers 502.
  int failingSync = 0;

 private:
  LoopbackServer::Response forward(const Request& request) {
    // The && counts sync exchanges only; status, setup and connect leave the number alone. The
    // first exchange makes it 1, so a failingSync of 0 never matches. The chosen exchange never
    // reaches the service, which therefore knows nothing of the changes in it.
    if (request.target.endsWith("/sync") && ++syncs_ == failingSync) {
      return jsonResponse(502, "<html>bad gateway</html>");
    }
    return passOn(request);
  }

  // The request as it came, to the service, waited for without running the
  // event loop (the relay answers from inside the loop's socket handler).
  LoopbackServer::Response passOn(const Request& request) {
    const QUrl base(service_.baseUrl());
    QTcpSocket socket;
    socket.connectToHost(base.host(), static_cast<quint16>(base.port()));
    // A status of the relay's own, so a service that can't be reached shows up in a test as (599)
    // and not as an answer of the service.
    if (!socket.waitForConnected(kWaitMs)) return jsonResponse(599, "no service");
    QByteArray head = request.method + ' ' + request.target + " HTTP/1.1\r\nHost: " + base.host().toLatin1() + "\r\n";
    for (const auto& [name, value] : request.headers) {
      // Host was written above with the service's own name, and Connection is replaced by "close"
      // below. The other headers go on as they came, Authorization among them, since the service
      // checks the password there.
      if (name.compare("Host", Qt::CaseInsensitive) != 0 && name.compare("Connection", Qt::CaseInsensitive) != 0) {
        head += name + ": " + value + "\r\n";
      }
    }
    socket.write(head + "Connection: close\r\n\r\n" + request.body);
    QByteArray received;
    // Ends when the reply is complete, when the service closes the connection, or when no byte
    // comes for kWaitMs. The last two cover a reply that gives no length.
    while (socket.state() == QAbstractSocket::ConnectedState && !complete(received)) {
      if (!socket.waitForReadyRead(kWaitMs)) break;
      received += socket.readAll();
    }
    // Bytes that came together with the close are still in the socket's buffer when the loop ends
    // on the changed state.
    received += socket.readAll();
    const qsizetype headEnd = received.indexOf("\r\n\r\n");
    // In "HTTP/1.1 200 OK" the status is the three characters from index 9. An empty reply gives
    // 0.
    const int status = received.mid(9, 3).toInt();
    return jsonResponse(status, headEnd < 0 ? QByteArray() : received.mid(headEnd + 4));
  }
  // True once the head and the whole announced body are here. With the blank line at 100 and a
  // length of 20, that is at 100 + 4 + 20 = 124 bytes. Without a length it stays false, and the
  // caller reads until the close.
  static bool complete(const QByteArray& received) {
    const qsizetype headEnd = received.indexOf("\r\n\r\n");
    if (headEnd < 0) return false;
    // Lower case because header names may come in either case. The positions still fit the
    // original bytes, and a match after the head belongs to the body and doesn't count.
    const qsizetype at = received.toLower().indexOf("content-length:");
    if (at < 0 || at > headEnd) return false;
    const qsizetype lineEnd = received.indexOf("\r\n", at);
    // 15 is the length of "content-length:", so what is left of "Content-Length: 20" is " 20",
    // trimmed before it is read as a number.
    const qsizetype length = received.mid(at + 15, lineEnd - at - 15).trimmed().toLongLong();
    return received.size() >= headEnd + 4 + length;
  }
  // The limit for a single wait, not for the whole exchange.
  static constexpr int kWaitMs = 20000;

  // The order of these members matters: the service is started in the folder, and the relay
  // forwards to the service. They are destroyed the other way round, so the relay stops taking
  // requests first.
  QTemporaryDir folder_;
  service::testing::ServiceProcess service_;
  LoopbackServer relay_;
  // Counts from the start of the test, so exchanges made by direct calls such as Sync::join are in
  // it too.
  int syncs_ = 0;
};

// Empties every store except "users", each in its own transaction. run() waits for the
// transaction, so the lambda and the store it refers to outlive the coroutine that uses them.
void clearShop() {
  for (const auto& [name, store] : Db::allStores()) {
    if (name == "users") continue;
    run(Db::db->transaction([&store](korvan::Transaction& txn) -> QCoro::Task<> { co_await store.del(txn); }));
  }
}

// The app and its database are shared by all the tests, while the service is new for each one.
// SetUp therefore has to undo whatever the test before left on the device.
class SyncScreen : public ::testing::Test {
 protected:
  void SetUp() override {
    service = std::make_unique<RelayedService>();
    ASSERT_TRUE(site::setRootForTests(service->root()));
    if (Sync::on()) run(Sync::disconnect());
    Sync::resetForTests();
    // Runs only when a test asks: no timer and no kick between its steps.
    Db::onQueue = nullptr;
    credentials->secret.reset();
    clearShop();
    // Stored settings, as a shop that has been set up has them (a shop
    // without any would send its first settings twice).
    run(Db::saveSettings(Map{{"shopName", "Sync test shop"}}));
    run(Db::loadSettings());
    // Logged in as the owner, who may start the shop's sync. The login screen's test clears this
    // again to get the page that can only join.
    Auth::currentUser = Auth::ownerRecord();
  }
  // The page is left first, so it isn't showing while sync is reset under it. Disconnecting comes
  // while the service still runs, and the service goes last, once the app's root no longer points
  // at its relay.
  void TearDown() override {
    screens.backToLogin();
    if (Sync::on()) run(Sync::disconnect());
    Sync::resetForTests();
    site::setRootForTests(QString());
    service.reset();
  }

  // ASSERT_ in a helper returns from the helper only. The test goes on after a failure here, so
  // what follows must cope with a missing screen.
  void open() { ASSERT_NE(screens.open(syncPage, QStringLiteral("syncScreen")), nullptr); }
  // Looked up anew each time, because every opening makes a new screen. Null while no sync screen
  // is there, which idle() allows for.
  SyncScreenState* screenState() {
    QQuickItem* screen = app->find(QStringLiteral("syncScreen"));
    return screen ? screen->property("screenState").value<SyncScreenState*>() : nullptr;
  }
  QString shown(const char* name) { return app->text(app->find(QString::fromLatin1(name))); }
  // Waits for an action to end, up to 15 seconds. A screen that isn't there or hasn't loaded
  // counts as not idle, so this can't pass before the page is ready.
  bool idle() {
    return gui::waitFor([&] { return screenState() && !screenState()->busy() && screenState()->loaded(); }, 15000);
  }
  void typePassword(const QString& text) {
    QQuickItem* field = app->waitForShown(QStringLiteral("syncPassword"));
    ASSERT_NE(field, nullptr);
    // The field may still hold the text of an attempt that was refused, and typing would add to
    // it.
    app->clear(field);
    app->type(field, text);
  }
  void connectWith(const QString& text) {
    typePassword(text);
    gui::tap(*app, QStringLiteral("connectDevice"));
  }
  // Saves records while connected, each one waiting in the outbox.
  static void saveProducts(int count) {
    for (int i = 1; i <= count; ++i) run(Db::save(Db::products, Map{{"name", "Kurta " + std::to_string(i)}}));
  }
  static std::int64_t count(const korvan::StoreRef& store) { return run(store.count(*Db::db)); }

  std::unique_ptr<RelayedService> service;
  // Made together with the test object, before SetUp runs.
  gui::ScreenDriver screens{*app};

 public:
  // Shared with Sync, which gets the same object from main, so a test sees here exactly what was
  // kept as the password. Static because it has to exist before the first test object does.
  static std::shared_ptr<MemoryCredentialStore> credentials;
};

std::shared_ptr<MemoryCredentialStore> SyncScreen::credentials = std::make_shared<MemoryCredentialStore>();

TEST_F(SyncScreen, APasswordUnderEightCharactersIsRefusedBeforeAnyRequest) {
  open();
  EXPECT_EQ(shown("connectHeading"), "Connect this device");
  // Seven characters, seven with blanks around them (13 typed), none, and eight blanks. The second
  // and the last are long enough as typed and too short once trimmed.
  for (const char* typed : {"1234567", "   1234567   ", "", "        "}) {
    SCOPED_TRACE(typed);
    connectWith(QString::fromLatin1(typed));
    EXPECT_TRUE(screens.toastShows(tooShort));
    EXPECT_TRUE(idle());
  }
  // A request that should not come can't be waited for, so a stray one gets a moment to arrive.
  QTest::qWait(200);
  EXPECT_TRUE(service->requests().isEmpty()) << service->asked().join(", ").toStdString();
  EXPECT_FALSE(Sync::on());
}

TEST_F(SyncScreen, NoToStartingSyncSendsNothingMoreAndLeavesTheDeviceUnconnected) {
  open();
  // Eight once trimmed: accepted, and the blanks are not part of it.
  connectWith(QStringLiteral("  12345678  "));
  const std::optional<gui::Question> question = screens.question();
  ASSERT_TRUE(question);
  EXPECT_EQ(question->title, "Start sync for this shop?");
  EXPECT_EQ(question->message,
            "Sync is not set up yet. This creates it with the password you typed. Keep the password safe: every other "
            "phone and computer needs it to connect.");
  // The page stays busy for as long as the question is open, so no second attempt can be started
  // behind it.
  EXPECT_TRUE(screenState()->busy()) << "busy while asking";
  screens.answer(false);
  EXPECT_TRUE(idle());
  QTest::qWait(300);
  // Asking for the status is what leads to the question, so that one request is expected. Setup
  // would come only after a yes.
  EXPECT_EQ(service->asked(), QStringList{"GET /api/status"});
  EXPECT_FALSE(service->shopIsSetUp());
  EXPECT_FALSE(Sync::on());
  EXPECT_FALSE(credentials->secret.has_value());
  EXPECT_NE(app->find(QStringLiteral("connectDevice")), nullptr) << "still the connect view";
}

TEST_F(SyncScreen, TheFirstDeviceStartsTheShopsSyncAndTurnsItOffAgain) {
  // Saved before there is any sync, to show at the end that connecting and turning off both leave
  // it in place.
  run(Db::save(Db::suppliers, Map{{"name", "Here before sync"}}));
  open();
  EXPECT_EQ(shown("connectHint"),
            "First device: choose a new password (8 characters or more). Other devices: type the same password.");
  connectWith(QStringLiteral(" ") + kPassword + QStringLiteral(" "));
  ASSERT_TRUE(screens.question());
  screens.answer(true);
  EXPECT_TRUE(screens.toastShows(QStringLiteral("This device is connected")));
  ASSERT_TRUE(idle());
  // The status came before the question, the other three after the yes: the shop is set up, this
  // device gets its number, and the first exchange runs.
  EXPECT_EQ(service->asked(),
            (QStringList{"GET /api/status", "POST /api/setup", "POST /api/connect", "POST /api/sync"}));
  EXPECT_EQ(service->requests().at(1).header("Authorization"), "Bearer " + kPassword.toUtf8()) << "trimmed";
  EXPECT_EQ(credentials->secret.value_or(QString()), kPassword);

  // The connected view, and the password field emptied.
  ASSERT_NE(app->waitForShown(QStringLiteral("statusCard")), nullptr);
  EXPECT_EQ(app->find(QStringLiteral("syncPassword")), nullptr);
  EXPECT_EQ(screenState()->password(), QString());
  EXPECT_EQ(shown("statusTitle"), "Sync is on. All devices are up to date.");
  EXPECT_EQ(shown("statusDetails"), "Device number 1\nLast synced " + dateText(fakeNow.toString(Qt::ISODate)));
  EXPECT_EQ(app->find(QStringLiteral("statusIcon"))->property("name").toString(), "cloud_done");
  EXPECT_EQ(app->text(app->find(QStringLiteral("syncNow"))), "Sync now");

  // Nothing waiting: only the first sentence; "No" keeps sync on.
  gui::tap(*app, QStringLiteral("turnOff"));
  std::optional<gui::Question> question = screens.question();
  ASSERT_TRUE(question);
  EXPECT_EQ(question->title, "Turn off sync on this device?");
  EXPECT_EQ(question->message, "The data stays on this device, but it will stop updating from other devices.");
  screens.answer(false);
  // Time for a disconnect started in spite of the "No" to show itself.
  QTest::qWait(100);
  EXPECT_TRUE(Sync::on());

  // Changes waiting: the question counts them, even before the card shows them.
  saveProducts(3);
  gui::tap(*app, QStringLiteral("turnOff"));
  question = screens.question();
  ASSERT_TRUE(question);
  EXPECT_EQ(question->message,
            "The data stays on this device, but it will stop updating from other devices. 3 changes not sent yet will "
            "not reach the other devices.");
  screens.answer(true);
  ASSERT_NE(app->waitForShown(QStringLiteral("connectDevice")), nullptr);
  EXPECT_FALSE(Sync::on());
  EXPECT_EQ(Sync::status().value(), "off");
  // The three unsent changes are dropped from the outbox, as the question warned, while the
  // products themselves stay.
  EXPECT_EQ(count(Db::outbox), 0);
  EXPECT_FALSE(credentials->secret.has_value());
  EXPECT_EQ(count(Db::products), 3) << "the data stays";
  EXPECT_EQ(count(Db::suppliers), 1);
}

TEST_F(SyncScreen, ThePendingCountFallsAsPagesAreAcknowledged) {
  run(Sync::setup(kPassword));
  // Connects without the page. The callback stands in for the question about replacing this
  // device's data and answers yes.
  ASSERT_TRUE(run(Sync::join(kPassword, []() -> QCoro::Task<bool> { co_return true; })));
  // More than two pages of changes: two pages take 200 of them and leave 50, so the count can be
  // seen between pages.
  saveProducts(250);
  open();
  ASSERT_TRUE(idle());
  EXPECT_EQ(shown("statusDetails"), "Device number 1\nLast synced " + dateText(fakeNow.toString(Qt::ISODate)) +
                                        "\n250 changes waiting to be sent");

  // Two pages go through, the third fails: the count follows the new status.
  service->failingSync = 3 + 1;  // after join's own exchange
  gui::tap(*app, QStringLiteral("syncNow"));
  EXPECT_TRUE(gui::waitFor([&] { return shown("statusDetails").endsWith("\n50 changes waiting to be sent"); }, 15000))
      << shown("statusDetails").toStdString();
  EXPECT_EQ(shown("statusTitle"), "Sync problem: The sync server sent an unexpected reply (502)");
  EXPECT_EQ(app->find(QStringLiteral("statusIcon"))->property("name").toString(), "cloud_off");
  EXPECT_TRUE(idle());
  // The problem is told by the card alone.
  EXPECT_TRUE(screens.toasts().isEmpty()) << "Sync now shows no toast: " << screens.toasts().join(", ").toStdString();

  // A run from elsewhere (the timer's): the rest goes, the line goes.
  run(Sync::run());
  EXPECT_TRUE(gui::waitFor([&] { return !shown("statusDetails").contains("waiting"); }))
      << shown("statusDetails").toStdString();
  EXPECT_EQ(shown("statusTitle"), "Sync is on. All devices are up to date.");
  EXPECT_EQ(count(Db::outbox), 0);
}

TEST_F(SyncScreen, TheLoginScreenOffersOnlyJoiningAndHidesItsBlockOnceConnected) {
  // With nobody logged in, the page may join a shop's sync but not start it.
  Auth::currentUser = Value();
  screens.backToLogin();
  gui::tap(*app, QStringLiteral("connectToShop"));
  ASSERT_NE(app->waitForShown(QStringLiteral("syncScreen")), nullptr);
  EXPECT_TRUE(shown("connectHint").startsWith("Type the shop's sync password"));

  // The shop has no sync yet: nothing is asked and nothing is started.
  connectWith(kPassword);
  EXPECT_TRUE(screens.toastShows(QStringLiteral(
      "Sync is not set up for this shop yet. The owner or an admin starts it after logging in on the first device.")));
  ASSERT_TRUE(idle());
  // The "yes" button would be there if a question had been asked.
  EXPECT_FALSE(app->find(QStringLiteral("yes")));
  EXPECT_EQ(service->asked(), QStringList{"GET /api/status"});
  EXPECT_FALSE(service->shopIsSetUp());

  // Once the first device has started it, this one joins.
  ASSERT_TRUE(service->direct().post(QStringLiteral("/api/setup"), Map{{"key", kPassword.toStdString()}},
                                     kPassword.toUtf8()).ok());
  connectWith(kPassword);
  EXPECT_TRUE(screens.toastShows(QStringLiteral("This device is connected")));
  EXPECT_TRUE(Sync::on());
  gui::tap(*app, QStringLiteral("backButton"));
  ASSERT_TRUE(gui::waitFor([] { return app->settled() && app->find(QStringLiteral("loginScreen")); }));
  EXPECT_EQ(app->find(QStringLiteral("connectToShop")), nullptr) << "a connected device is no new device";
}

TEST_F(SyncScreen, NoToReplacingKeepsThisDevicesDataAndLeavesItUnconnected) {
  // Another device has put the shop's data on the service.
  service::testing::Http other = service->direct();
  ASSERT_TRUE(other.post(QStringLiteral("/api/setup"), Map{{"key", kPassword.toStdString()}}, kPassword.toUtf8()).ok());
  // The reply carries the number given to the other device, which its sync request below has to
  // name.
  const service::testing::Reply joined = other.post(QStringLiteral("/api/connect"), Map{{"name", "macOS"}}, kPassword.toUtf8());
  ASSERT_TRUE(joined.ok());
  // A product under an id the test looks up later. Finding it on this device shows that the shop's
  // data came over.
  const Value op = Map{{"t", "put"}, {"s", "products"}, {"id", 1000001}, {"d", Map{{"name", "Shop kurta"}}}, {"n", 1}};
  ASSERT_TRUE(other.post(QStringLiteral("/api/sync"),
                         Map{{"device", joined.json["device"]}, {"since", 0}, {"ops", korvan::List{op}}},
                         kPassword.toUtf8()).ok());
  // The local product that a yes removes and a no must keep.
  run(Db::save(Db::products, Map{{"name", "Only here"}}));

  open();
  connectWith(kPassword);
  const std::optional<gui::Question> question = screens.question();
  ASSERT_TRUE(question);
  EXPECT_EQ(question->title, "Replace the data on this device?");
  EXPECT_EQ(question->message,
            "The shop already has synced data. The data saved on this device will be removed and replaced with the "
            "shop data.");
  screens.answer(false);
  ASSERT_TRUE(idle());
  EXPECT_FALSE(Sync::on());
  EXPECT_FALSE(credentials->secret.has_value());
  // Still the device's own product: after the "No", nothing has been taken from the service.
  EXPECT_EQ(count(Db::products), 1);
  EXPECT_FALSE(screens.toasts().contains(QStringLiteral("This device is connected")));

  connectWith(kPassword);
  ASSERT_TRUE(screens.question());
  screens.answer(true);
  EXPECT_TRUE(screens.toastShows(QStringLiteral("This device is connected")));
  EXPECT_EQ(run(Db::get(Db::products, 1000001))["name"].textOr(""), "Shop kurta");
  // One product, not two: the shop's data took the place of the local record and was not added to
  // it.
  EXPECT_EQ(count(Db::products), 1) << "this device's own product was replaced";
}

TEST_F(SyncScreen, TheHomeMenuOpensIt) {
  ASSERT_NE(screens.open(QStringLiteral("screens/home/HomeScreen.qml"), QStringLiteral("homeScreen"),
                         {{QStringLiteral("title"), QStringLiteral("Shop")}}),
            nullptr);
  gui::tap(*app, QStringLiteral("menuButton"));
  QQuickItem* entry = nullptr;
  ASSERT_TRUE(gui::waitFor([&] {
    // Menu entries share one object name, so the right one is found by its text. The menu may
    // still be filling, hence the search is repeated until it turns up.
    for (QQuickItem* item : app->shown(QStringLiteral("menuEntry"))) {
      if (app->text(item) == QLatin1String("Sync")) entry = item;
    }
    return entry != nullptr;
  }));
  QTest::qWait(300);  // the menu has finished opening
  app->click(entry);
  EXPECT_NE(app->waitForShown(QStringLiteral("syncScreen")), nullptr);
}

// Pictures for a person to look at; taken only when ZARNIK_SCREENSHOTS names
// a folder (the Xvfb run of this program).
TEST_F(SyncScreen, Screenshots) {
  if (qEnvironmentVariableIsEmpty("ZARNIK_SCREENSHOTS")) GTEST_SKIP() << "no folder for screenshots";
  open();
  typePassword(kPassword);
  ASSERT_TRUE(screens.noToastShowing());
  QTest::qWait(300);
  EXPECT_TRUE(app->saveScreenshot(QStringLiteral("sync-not-connected")));

  run(Sync::setup(kPassword));
  ASSERT_TRUE(run(Sync::join(kPassword, []() -> QCoro::Task<bool> { co_return true; })));
  saveProducts(12);
  // Saving doesn't update the card by itself while onQueue is null, so the page is told to read
  // the count again.
  screenState()->refresh();
  ASSERT_TRUE(gui::waitFor([&] { return shown("statusDetails").contains("12 changes"); }));
  ASSERT_TRUE(screens.noToastShowing());
  QTest::qWait(300);
  EXPECT_TRUE(app->saveScreenshot(QStringLiteral("sync-connected")));

  // Set by hand, so the offline look needs no broken connection.
  Sync::status().set(QStringLiteral("offline"));
  ASSERT_TRUE(gui::waitFor([&] { return shown("statusTitle").startsWith("No internet"); }));
  ASSERT_TRUE(screens.noToastShowing());
  QTest::qWait(300);
  EXPECT_TRUE(app->saveScreenshot(QStringLiteral("sync-offline")));
}

}  // namespace

int main(int argc, char** argv) {
  // Must come before the app starts, so that Sync uses the memory store from the beginning.
  Sync::setCredentials(SyncScreen::credentials);
  return gui::runAppTests(argc, argv, app, [] { return fakeNow; });
}
