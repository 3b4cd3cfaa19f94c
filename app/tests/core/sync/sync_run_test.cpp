/*
 * Drives whole sync runs and joins against an HTTP server on loopback and checks what was sent,
 * what was stored and which status the user sees. Each test points Db::syncConfig or the site root
 * at its server, queues operations and lets Sync::run exchange pages until the replies say it is
 * done or an error ends it. The password comes from an in-memory store that can be made to fail.
 * Db and Sync are static, so the fixture resets Sync before and after each test.
 */
#include "core/platform/detached.h"
#include "core/platform/site.h"
#include "core/sync/sync.h"
#include "support/db_fixture.h"
#include "support/loopback_server.h"

namespace {

using korvan::Map;
using korvan::Transaction;
using korvan::Value;
using Request = LoopbackServer::Request;

// The outbox in key order (its keys have gaps once some are acknowledged).
korvan::List pendingOps() {
  korvan::List ops;
  for (const korvan::RecordSnapshot& record : DbFixture::run(Db::outbox.find(*Db::db))) ops.push_back(record.value);
  return ops;
}

// A device connected to a fake service on loopback, its password in memory.
class SyncRun : public DbFixture {
 protected:
  // The password store is in place before Sync is reset, so every test begins with a readable
  // password and no state from the test before it.
  void SetUp() override {
    DbFixture::SetUp();
    credentials = std::make_shared<MemoryCredentialStore>();
    credentials->secret = QStringLiteral("shop-password");
    Sync::setCredentials(credentials);
    Sync::resetForTests();
  }
  void TearDown() override {
    Sync::resetForTests();
    // Sync outlives the fixture, so the fixture's password store is taken out again.
    Sync::setCredentials(nullptr);
    DbFixture::TearDown();
  }

  // Sets the configuration in memory only; nothing is written to meta. The password is not part of
  // it and comes from the credential store.
  void connectTo(const QString& url, std::int64_t since = 0) {
    Db::syncConfig = Map{{"url", url.toStdString()}, {"device", 1}, {"since", since}};
  }
  // Queues put operations without storing any product, all in one transaction. The tests can thus
  // choose the exact outbox size, while the products store stays as it was.
  static void queue(int count) {
    const Value record = Map{{"name", "P"}};
    inTxn([count, &record](Transaction& txn) -> QCoro::Task<> {
      for (int i = 1; i <= count; ++i) co_await Db::enqueue(txn, Db::putOp("products", i, record));
    });
  }
  static std::size_t opsIn(const Request& request) {
    return korvan::parseJson(request.body.toStdString())["ops"].asList().size();
  }

  std::shared_ptr<MemoryCredentialStore> credentials;
};

// Acknowledges every page, with "more" false.
LoopbackServer::Response acknowledging(const Request& request, std::int64_t seq) {
  const Value ops = korvan::parseJson(request.body.toStdString())["ops"];
  // Operations are in ascending order, so the "n" of the last one acknowledges the whole page. An
  // empty page has no last operation and answers 0.
  const std::int64_t n = ops.size() == 0 ? 0 : ops.at(ops.size() - 1)["n"].intOr(0);
  return jsonResponse(200, QByteArray("{\"ok\":true,\"acked\":") + QByteArray::number(n) + ",\"changes\":[],\"seq\":" +
                               QByteArray::number(seq) + ",\"more\":false}");
}

// A full page of 100 may have more behind it, so another request follows; a shorter one ends the
// run. With 250 queued the pages are 100, 100 and 50. With exactly 100 a second, empty request is
// needed to find the end. With nothing queued one request still goes out, to fetch the others'
// changes.
TEST_F(SyncRun, AFullPageAsksAgainAndAShortOneEnds) {
  struct Case {
    int queued;
    std::vector<std::size_t> pages;
  };
  for (const Case& test : {Case{99, {99}}, Case{100, {100, 0}}, Case{250, {100, 100, 50}}, Case{0, {0}}}) {
    SCOPED_TRACE(test.queued);
    // A new server for each case, so its list of requests starts empty and holds only this case's
    // pages.
    LoopbackServer server([](const Request& request) { return acknowledging(request, 7); });
    connectTo(server.root() + "/api");
    queue(test.queued);
    run(Sync::run(true));
    std::vector<std::size_t> pages;
    for (const Request& request : server.requests()) pages.push_back(opsIn(request));
    EXPECT_EQ(pages, test.pages);
    EXPECT_TRUE(pendingOps().empty());
    EXPECT_EQ(Sync::status().value(), "ok");
    EXPECT_EQ(Sync::statusText(), "Sync is on. All devices are up to date.");
    EXPECT_TRUE(Sync::lastSync.has_value());
    const Request& first = server.requests().front();
    // The run adds "/sync" to the configured address, which itself ends in "/api".
    EXPECT_EQ(first.target, "/api/sync");
    EXPECT_EQ(first.header("Authorization"), "Bearer shop-password");
    EXPECT_EQ(first.header("Content-Type"), "application/json");
    EXPECT_EQ(Db::syncConfig["since"].intOr(-1), 7);
    // Keeps operations of a case whose expectations failed from being counted in the next one.
    inTxn([](Transaction& txn) -> QCoro::Task<> { co_await Db::outbox.del(txn); });
  }
}

// Nothing is queued, so each page is empty and only "more" can keep the run going.
TEST_F(SyncRun, MoreTrueAsksAgainEvenForAShortPage) {
  int calls = 0;
  LoopbackServer server([&calls](const Request&) {
    ++calls;
    // Calls 1 and 2 ask for another round and the third ends it, hence three calls and the "seq"
    // of the last reply.
    return jsonResponse(200, calls < 3 ? R"({"ok":true,"seq":1,"more":true})" : R"({"ok":true,"seq":2,"more":false})");
  });
  connectTo(server.root() + "/api");
  run(Sync::run(true));
  EXPECT_EQ(calls, 3);
  EXPECT_EQ(Db::syncConfig["since"].intOr(0), 2);
}

// The server asks for more every time and acknowledges nothing, so only Sync::maxExchanges ends
// the run. Work is left over, which is why neither the status nor lastSync may claim success.
TEST_F(SyncRun, TheCapOfExchangesLeavesTheStatusNotOk) {
  LoopbackServer server([](const Request&) { return jsonResponse(200, R"({"ok":true,"more":true})"); });
  connectTo(server.root() + "/api");
  queue(3);
  // Set to something other than "ok" first, so the check below proves that the run did not set it.
  Sync::status().set("offline");
  run(Sync::run(true));
  EXPECT_EQ(server.requests().size(), static_cast<qsizetype>(Sync::maxExchanges));
  EXPECT_NE(Sync::status().value(), "ok");
  EXPECT_EQ(pendingOps().size(), 3u) << "nothing was acknowledged";
  EXPECT_FALSE(Sync::lastSync.has_value());
}

// Progress is kept page by page. The first exchange succeeds and stays in effect; the second fails
// and must leave its own operations and "since" untouched.
TEST_F(SyncRun, AFailedExchangeKeepsTheOutboxAndSince) {
  struct Case {
    const char* name;
    int status;
    QByteArray body;
    // The status carries the same words as the exception, with "error:" in front.
    const char* wantStatus;
    const char* wantThrown;
  };
  const std::vector<Case> cases = {
      {"a refusal", 403, R"({"ok":false,"error":"Wrong sync password"})", "error:Wrong sync password",
       "Wrong sync password"},
      {"a refusal without words", 400, R"({"ok":false})", "error:Sync failed", "Sync failed"},
      {"no JSON map", 502, "<html>bad gateway</html>", "error:The sync server sent an unexpected reply (502)",
       "The sync server sent an unexpected reply (502)"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    // Counts across both runs of a case: the first run makes calls 1 and 2, and the later run gets
    // the failing reply straight away.
    int calls = 0;
    LoopbackServer server([&](const Request& request) {
      // The first page is acknowledged; the second exchange fails.
      if (++calls == 1) return acknowledging(request, 5);
      LoopbackServer::Response response = jsonResponse(test.status, test.body);
      return response;
    });
    // Starts at 3, so the 5 expected below can only come from the first, successful reply.
    connectTo(server.root() + "/api", 3);
    queue(150);
    try {
      // With true the run passes its error on to the caller; the next line is reached only if
      // nothing was thrown.
      run(Sync::run(true));
      ADD_FAILURE() << "no error";
    } catch (const SyncError& error) {
      EXPECT_EQ(std::string(error.what()), test.wantThrown);
    }
    EXPECT_EQ(Sync::status().value(), test.wantStatus);
    // 150 queued less the acknowledged page of 100 leaves 50.
    EXPECT_EQ(pendingOps().size(), 50u) << "the first page is gone, the failed one stays";
    EXPECT_EQ(Db::syncConfig["since"].intOr(0), 5);
    // Without rethrowErrors the run ends normally.
    run(Sync::run());
    inTxn([](Transaction& txn) -> QCoro::Task<> { co_await Db::outbox.del(txn); });
  }
}

TEST_F(SyncRun, NoServerIsOfflineAndALockedCredentialStoreIsNot) {
  // Nothing is expected to listen on this port, so the connection fails at once without leaving
  // the machine.
  connectTo("http://127.0.0.1:1/api");
  queue(2);
  try {
    run(Sync::run(true));
    ADD_FAILURE() << "no error";
  } catch (const SyncError& error) {
    EXPECT_EQ(std::string(error.what()), "Could not reach the sync server. Check the internet connection.");
  }
  EXPECT_EQ(Sync::status().value(), "offline");
  EXPECT_EQ(Sync::statusText(), "No internet. Changes are saved here and will sync later.");
  EXPECT_EQ(pendingOps().size(), 2u);

  // A password that cannot be read is a problem of this device, so it must show as an error and
  // not as "offline", which promises that waiting will help.
  credentials->broken = true;
  run(Sync::run());
  EXPECT_TRUE(Sync::status().value().startsWith("error:The system's password store")) << Sync::status().value().toStdString();
}

TEST_F(SyncRun, PlainHttpOffThisMachineIsRefusedBeforeSending) {
  // The other tests use plain http on loopback and get through; the refusal depends on the host
  // being another machine.
  connectTo("http://shop.example/api");
  run(Sync::run());
  EXPECT_EQ(Sync::status().value(), "error:The sync address must start with https://");
}

TEST_F(SyncRun, MalformedChangesShowAsAProblemWhileTheRestApplies) {
  LoopbackServer server([](const Request&) {
    // The id "x" is no number, so that change is left out, while product 4 in the same reply is
    // stored.
    return jsonResponse(200, R"({"ok":true,"changes":[{"s":"products","id":"x","d":{}},
      {"s":"products","id":4,"d":{"name":"Shirt"}}],"seq":9})");
  });
  connectTo(server.root() + "/api");
  const qint64 tickBefore = Db::tick().value();
  run(Sync::run());
  EXPECT_EQ(json(stored(Db::products, Value(4))), R"({"name":"Shirt"})");
  // The mark moves on to 9 even though one change of this reply could not be read.
  EXPECT_EQ(Db::syncConfig["since"].intOr(0), 9);
  EXPECT_EQ(Sync::statusText(),
            "Sync problem: 1 change(s) from the other devices could not be read and were left out");
  // One step for the whole run, because a record changed.
  EXPECT_EQ(Db::tick().value(), tickBefore + 1);
  // The same reply again changes nothing, so the tick stays.
  run(Sync::run());
  EXPECT_EQ(Db::tick().value(), tickBefore + 1);
}

TEST_F(SyncRun, NotConnectedRunsReturnAtOnce) {
  LoopbackServer server([](const Request&) { return jsonResponse(200, R"({"ok":true})"); });
  // No connectTo before this. Being switched off is no error, so even a run that passes errors on
  // returns normally and sends nothing.
  run(Sync::run(true));
  EXPECT_TRUE(server.requests().empty());
  EXPECT_EQ(Sync::status().value(), "off");
  EXPECT_EQ(Sync::statusText(), "Sync is off");
}

// A join that fails after "connect" changes nothing here: no configuration,
// the outbox and counters as they were, no password left in the store.
TEST_F(SyncRun, AJoinThatCannotFinishLeavesNothingBehind) {
  struct Case {
    const char* name;
    // Makes the credential store fail, so the password cannot be kept.
    bool lockedStore;
    // Makes the database write hook throw, so the transaction cannot be completed.
    bool failingWrite;
    // Only a part of the message; it is searched for within what().
    const char* wantError;
  };
  const std::vector<Case> cases = {
      {"a locked credential store", true, false, "The system's password store"},
      {"a failed transaction", false, true, "disk full"},
  };
  // The same reply serves every request of the join. With "hasData" false this device has nothing
  // to replace, so the failure comes from the arranged cause.
  LoopbackServer server([](const Request&) { return jsonResponse(200, R"({"ok":true,"device":2,"hasData":false})"); });
  // join is given only a password and finds the service through the site root, not through
  // Db::syncConfig.
  ASSERT_TRUE(site::setRootForTests(server.root()));
  Db::syncConfig = Value();
  // One record made before the join. It must survive, and it must not be left queued for upload by
  // a join that failed.
  run(Db::save(Db::products, Map{{"name", "Kept"}}));
  // Both counters as one text, so a number used up by the failed join would show in either of
  // them.
  const std::string countersBefore = json(counter("id")) + json(counter("op"));
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    // The fixture put a password there. It is cleared so that one found afterwards must come from
    // the join.
    credentials->secret.reset();
    credentials->broken = test.lockedStore;
    if (test.failingWrite) Db::onWrite = [] { throw std::runtime_error("disk full"); };
    try {
      run(Sync::join(QStringLiteral("shop-password"), []() -> QCoro::Task<bool> { co_return true; }));
      ADD_FAILURE() << "joined";
    } catch (const std::exception& error) {
      EXPECT_NE(std::string(error.what()).find(test.wantError), std::string::npos) << error.what();
    }
    // The hook is static and would make later writes throw as well, so it goes before the checks
    // and the next case.
    Db::onWrite = nullptr;
    credentials->broken = false;
    // Holds for both cases: whichever step fails, the password must not remain without a
    // configuration that uses it.
    EXPECT_FALSE(credentials->secret.has_value());
    EXPECT_FALSE(Sync::on());
    EXPECT_TRUE(Db::syncConfig.isNull());
    EXPECT_TRUE(stored(Db::meta, Value("sync")).isNull());
    EXPECT_TRUE(pendingOps().empty());
    EXPECT_EQ(json(counter("id")) + json(counter("op")), countersBefore);
    EXPECT_EQ(run(Db::products.count(*Db::db)), 1);
  }
  site::setRootForTests(QString());
}

TEST_F(SyncRun, TurningSyncOffDuringAnExchangeDropsItsReply) {
  LoopbackServer server([](const Request&) {
    // Started from inside the handler, so the run is already waiting for its reply when sync is
    // turned off.
    runDetached(Sync::disconnect(), "turning sync off");
    // The reply comes once the device is off.
    LoopbackServer::Response response;
    // The empty first chunk and the pause delay the body by 150 ms, which gives the disconnect
    // time to finish before the change and its "seq" arrive.
    response.chunks = {QByteArray(), R"({"ok":true,"changes":[{"s":"products","id":4,"d":{"name":"Late"}}],"seq":9})"};
    response.pause = std::chrono::milliseconds(150);
    return response;
  });
  connectTo(server.root() + "/api");
  queue(2);
  // Set beforehand, so the "off" expected below must come from turning sync off.
  Sync::status().set("ok");
  run(Sync::run());
  EXPECT_EQ(server.requests().size(), 1);
  EXPECT_EQ(Sync::status().value(), "off");
  EXPECT_FALSE(Sync::on());
  EXPECT_TRUE(stored(Db::meta, Value("sync")).isNull()) << "the configuration is not written back";
  EXPECT_TRUE(stored(Db::products, Value(4)).isNull());
  // The reply acknowledges nothing, so the two queued operations were removed by turning sync off.
  EXPECT_TRUE(pendingOps().empty());
}

TEST_F(SyncRun, StatusSentences) {
  EXPECT_EQ(Sync::statusText("error:Disk full"), "Sync problem: Disk full");
  // A status that is not recognised reads as sync being off.
  EXPECT_EQ(Sync::statusText("whatever"), "Sync is off");
}

}  // namespace

namespace {

// Starts from a configuration record in meta that still holds the password under "key", and checks
// when it moves to the credential store.
class SyncKeyInMeta : public SyncRun {
 protected:
  void storeOldConfig() {
    inTxn([](Transaction& txn) -> QCoro::Task<> {
      co_await Db::meta.record(Value("sync")).put(txn, korvan::parseJson(R"({"url":"https://x.example/api","key":"old-password","device":3,"since":8})"));
    });
    // The record was written past Db::syncConfig; opening the database again brings the stored
    // configuration into memory.
    reopen();
  }
};

TEST_F(SyncKeyInMeta, MovesIntoTheCredentialStoreAtStart) {
  credentials->secret.reset();
  storeOldConfig();
  // The key must arrive in the credential store and disappear from both copies of the
  // configuration, while the other members and their order stay.
  run(Sync::_moveKeyToCredentialStore());
  EXPECT_EQ(credentials->secret.value_or(""), "old-password");
  EXPECT_EQ(json(stored(Db::meta, Value("sync"))), R"({"url":"https://x.example/api","device":3,"since":8})");
  EXPECT_EQ(json(Db::syncConfig), R"({"url":"https://x.example/api","device":3,"since":8})");
}

TEST_F(SyncKeyInMeta, StaysAndIsUsedWhileTheStoreIsLocked) {
  credentials->secret.reset();
  // While the store refuses the password, taking the key out of meta would lose it, so it stays
  // there and is used for the requests.
  credentials->broken = true;
  storeOldConfig();
  run(Sync::_moveKeyToCredentialStore());
  EXPECT_EQ(stored(Db::meta, Value("sync"))["key"].textOr(""), "old-password");
  LoopbackServer server([](const Request&) { return jsonResponse(200, R"({"ok":true})"); });
  // The stored address points elsewhere. Only "url" is replaced, so the key that is tested stays
  // in the configuration.
  Db::syncConfig.set("url", (server.root() + "/api").toStdString());
  run(Sync::run(true));
  ASSERT_EQ(server.requests().size(), 1);
  EXPECT_EQ(server.requests().front().header("Authorization"), "Bearer old-password");
}

}  // namespace
