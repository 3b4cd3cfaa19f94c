/*
 * Drives a running service over HTTP and checks the rules of its sync protocol: device numbers,
 * passwords, pages of operations and the changes handed back. A typical test sets the shop up,
 * connects one or more devices, sends pages whose operations carry a rising "n" per device, and
 * compares the service's "acked" and "seq" with what was sent. What was really stored is then read
 * back, often through a newly connected device. Setup must come before connecting, and the tests
 * of wrong passwords also move the service's clock, because a refused key makes the client wait.
 */
#include <set>

#include "service_fixture.h"

namespace service::testing {
namespace {

using SyncTest = ServiceTest;

// Three numbers are taken before the restart, so a counter kept only in memory would hand out 1
// again instead of 4. The fallback passed to boolOr is the opposite of the expected value, so a
// reply without "setup" fails instead of passing by accident.
TEST_F(SyncTest, SetupThenDeviceNumbersAreNeverHandedOutTwiceAlsoAfterARestart) {
  EXPECT_FALSE(http->get("/api/status").json["setup"].boolOr(true));
  setUpShop();
  EXPECT_TRUE(http->get("/api/status").json["setup"].boolOr(false));

  EXPECT_EQ(connectDevice(), 1);
  EXPECT_EQ(connectDevice(), 2);
  EXPECT_EQ(connectDevice(), 3);
  restart();
  EXPECT_TRUE(http->get("/api/status").json["setup"].boolOr(false));
  EXPECT_EQ(connectDevice(), 4) << "the password and the numbers survive a restart";
}

// Returns the whole reply rather than just the number connectDevice gives, because "hasData" has
// to be read as well.
Reply connectReply(Http& http) { return http.post("/api/connect", korvan::Map{{"name", "macOS"}}, kPassword); }

// Connecting alone must not turn "hasData" on; an accepted page with records does. Of the devices
// that were told false, one may fill the empty shop, and any other that then sends records gets
// 409.
TEST_F(SyncTest, HasDataIsTrueExactlyWhenTheJournalHoldsRecords) {
  setUpShop();
  const korvan::List upload = {putOp("products", 1, korvan::Map{{"name", "Kurta"}}, 1),
                               putOp("settings", 0, korvan::Map{{"shopName", "Asha"}}, 2)};

  const Reply fresh = connectReply(*http);
  EXPECT_FALSE(fresh.json["hasData"].boolOr(true)) << "fresh service";
  // Its reply was lost: the device asks again and gets a new number, still to upload.
  const Reply retried = connectReply(*http);
  EXPECT_FALSE(retried.json["hasData"].boolOr(true)) << "a lost first reply retried";
  // A device that joined and left before uploading leaves no data behind.
  const Reply third = connectReply(*http);
  EXPECT_FALSE(third.json["hasData"].boolOr(true)) << "connect without data";

  // Three devices were told to upload at once; the first to send a page does.
  const Reply first = sync(retried.json["device"].intOr(0), 0, upload);
  ASSERT_TRUE(first.ok()) << first.body.toStdString();
  // Operation 3 continues the two already acknowledged, so the device that made the first upload
  // is not stopped by the data it stored itself.
  EXPECT_TRUE(sync(retried.json["device"].intOr(0), 0, {putOp("sales", 5, korvan::Map{{"no", 5}}, 3)}).ok())
      << "the first device goes on syncing";
  // "n" 1 is the right next number for this device, since each device counts its own operations.
  // The 409 therefore comes from the late first upload and not from a gap in the numbers.
  const Reply late = sync(third.json["device"].intOr(0), 0, {putOp("products", 1, korvan::Map{{"name", "Other"}}, 1)});
  EXPECT_EQ(late.status, 409) << "two first devices at once: the second may not upload over the first";
  EXPECT_EQ(late.error(),
            "Another device uploaded the shop's data first. Disconnect this device from sync and connect it again "
            "to take the shop's data.");
  EXPECT_EQ(sync(fresh.json["device"].intOr(0), 0, {}).status, 200) << "an empty page is no upload";

  const Reply joined = connectReply(*http);
  EXPECT_TRUE(joined.json["hasData"].boolOr(false)) << "connect after a device synced records";
  // Three records are expected: product 1, settings 0 and sale 5. Product 1 still being "Kurta"
  // shows that the refused page did not overwrite it.
  const korvan::List changes = allChanges(joined.json["device"].intOr(0));
  ASSERT_EQ(changes.size(), 3u);
  EXPECT_EQ(changes[0]["d"]["name"].textOr(""), "Kurta") << "the late device changed nothing";
  EXPECT_TRUE(sync(joined.json["device"].intOr(0), 0, {putOp("products", 1, korvan::Map{{"name", "Kurta 2"}}, 1)}).ok())
      << "a device told hasData true syncs as usual";
}

// Setup can be repeated with the password already in force, but it can't replace that password.
TEST_F(SyncTest, SetupKeepsTheFirstPassword) {
  setUpShop();
  EXPECT_TRUE(http->post("/api/setup", korvan::Map{{"key", kPassword.toStdString()}}, kPassword).ok())
      << "the same password again is a harmless retry";

  const QByteArray other = QByteArrayLiteral("another-password");
  const Reply takeover = http->post("/api/setup", korvan::Map{{"key", other.toStdString()}}, other);
  EXPECT_FALSE(takeover.ok());
  EXPECT_EQ(takeover.status, 401);
  // A wrong key makes even the right password wait, so without this step the connect below could
  // be answered with 429.
  advanceClock(2);
  EXPECT_EQ(connectDevice(), 1) << "the first password still works";

  // The body and the bearer carry the same five-character key, and the complaint is about its
  // length although the shop is already set up.
  const Reply shortKey = http->post("/api/setup", korvan::Map{{"key", "short"}}, QByteArrayLiteral("short"));
  EXPECT_EQ(shortKey.error(), "The sync password must be at least 8 characters");
}

// Follows one client through a missing key, a wrong key, the pause after it and the longer pause
// after a second wrong key. The order and the clock steps matter, because each answer depends on
// the refusals before it.
TEST_F(SyncTest, WrongBearersAreRefusedAndSlowedDown) {
  setUpShop();
  const std::int64_t device = connectDevice();

  const Reply missing = http->post("/api/sync", korvan::Map{{"device", device}, {"since", 0}, {"ops", korvan::List{}}});
  EXPECT_EQ(missing.status, 401);
  EXPECT_EQ(missing.error(), "The sync password is missing.");

  // The same page goes out first with a wrong key and then with the right one during the pause.
  // Its operation has "n" 1, so an "acked" of 0 at the end proves that neither attempt was
  // applied.
  const korvan::Value page = korvan::Map{
      {"device", device}, {"since", 0}, {"ops", korvan::List{putOp("products", 7, korvan::Map{{"name", "Kurta"}}, 1)}}};
  const Reply wrong = http->post("/api/sync", page, QByteArrayLiteral("guessed-password"));
  EXPECT_EQ(wrong.status, 401);
  EXPECT_EQ(wrong.error(), "Wrong sync password.");

  const Reply paused = http->post("/api/sync", page, kPassword);
  EXPECT_EQ(paused.status, 429) << "right after a wrong key even the right one waits";
  EXPECT_FALSE(paused.ok());

  // Behind the TLS proxy, clients are told apart by the address the proxy forwards.
  Http guesser(service->baseUrl());
  guesser.setHeader("X-Forwarded-For", "203.0.113.9");
  Http shop(service->baseUrl());
  shop.setHeader("X-Forwarded-For", "198.51.100.4");
  // The answer is 401 and not 429 although the client above is still paused, so the pause is kept
  // per forwarded address. The shop's own address then gets through while this one waits.
  EXPECT_EQ(guesser.post("/api/connect", korvan::Map{{"name", "macOS"}}, QByteArrayLiteral("guess-number-3")).status, 401);
  EXPECT_EQ(guesser.post("/api/connect", korvan::Map{{"name", "macOS"}}, kPassword).status, 429);
  EXPECT_TRUE(shop.post("/api/sync", korvan::Map{{"device", device}, {"since", 0}, {"ops", korvan::List{}}}, kPassword).ok())
      << "a guesser elsewhere does not lock the shop out";

  // Two units are enough to end the first pause: the next wrong key is judged again and gets 401
  // instead of 429.
  advanceClock(2);
  EXPECT_EQ(http->post("/api/connect", korvan::Map{{"name", "macOS"}}, QByteArrayLiteral("guessed-again")).status, 401);
  advanceClock(1);
  EXPECT_EQ(http->post("/api/connect", korvan::Map{{"name", "macOS"}}, kPassword).status, 429)
      << "the second wrong key in a row doubles the pause";

  // Now three units have passed since the second wrong key. One was too few, three are enough.
  advanceClock(2);
  const Reply accepted = sync(device, 0, {});
  ASSERT_TRUE(accepted.ok()) << accepted.body.toStdString();
  EXPECT_EQ(accepted.json["changes"].size(), 0u) << "the refused page changed nothing";
  EXPECT_EQ(accepted.json["acked"].intOr(-1), 0);
}

// A device that misses a reply sends the same page again, so operations up to "acked" must be
// skipped by their number. Stock shows a mistake at once, because a change of -1 applied twice
// gives a different quantity.
TEST_F(SyncTest, AResentPageIsAppliedOnce) {
  setUpShop();
  const std::int64_t device = connectDevice();
  const korvan::List page = {putOp("variants", 11, korvan::Map{{"size", "M"}, {"qty", 5}}, 1), qtyOp(11, -1, 2),
                             putOp("products", 3, korvan::Map{{"name", "Kurta"}}, 3)};

  for (int attempt = 0; attempt < 3; ++attempt) {  // the reply was lost twice
    const Reply reply = sync(device, 0, page);
    ASSERT_TRUE(reply.ok()) << reply.body.toStdString();
    EXPECT_EQ(reply.json["acked"].intOr(0), 3);
  }
  // A page that overlaps the acknowledged part: only "n" 4 is new.
  const korvan::List overlapping = {qtyOp(11, -1, 2), qtyOp(11, -1, 3), qtyOp(11, 10, 4)};
  // Operation 3 was a product put before and is a stock change here; it is skipped all the same,
  // because the number decides and not the content. Stock goes 5 - 1 = 4, then 4 + 10 = 14.
  // Applying "n" 3 as well would give 13.
  EXPECT_EQ(sync(device, 0, overlapping).json["acked"].intOr(0), 4);
  crashAndRestart();
  EXPECT_EQ(sync(device, 0, overlapping).json["acked"].intOr(0), 4) << "also after a crash";

  const std::int64_t other = connectDevice();
  const korvan::List changes = allChanges(other);
  // The variant comes second although it was put first, because operation 4 changed it after the
  // product was stored.
  ASSERT_EQ(changes.size(), 2u);
  EXPECT_EQ(korvan::toJson(changes[1]), R"({"s":"variants","id":11,"d":{"size":"M","qty":14}})");
}

// Key order and the written form of numbers must survive storage: 5.0 may not come back as 5, nor
// may the keys of "z" be sorted. Comparing the JSON text catches this where comparing values might
// not.
TEST_F(SyncTest, RecordsComeBackAsTheTextTheyArrivedIn) {
  setUpShop();
  const std::int64_t device = connectDevice();
  const std::string product = R"({"name":"Saree","rate":5.0,"count":5,"tags":["silk",1.5,2.25],"z":{"b":1,"a":2}})";
  const std::string settings = R"({"shopName":"Asha Textiles","gst":5,"lockMinutes":2.0,"storeOn":true})";
  // The stock change rewrites one field inside a stored record: 3.0 + 2 must become 5.0, still in
  // decimal form and still ahead of "b".
  ASSERT_TRUE(sync(device, 0, {putOp("products", 1, parse(product), 1), putOp("settings", 0, parse(settings), 2),
                               putOp("variants", 2, parse(R"({"qty":3.0,"b":1})"), 3), qtyOp(2, 2, 4)})
                  .ok());

  const korvan::List changes = allChanges(connectDevice());
  ASSERT_EQ(changes.size(), 3u);
  EXPECT_EQ(korvan::toJson(changes[0]["d"]), product);
  EXPECT_EQ(korvan::toJson(changes[1]), R"({"s":"settings","id":0,"d":)" + settings + "}");
  EXPECT_EQ(korvan::toJson(changes[2]["d"]), R"({"qty":5.0,"b":1})") << "the stock merged, in its place";
}

// Quantities travel as differences, so sales made on two devices at once add up. The quantity
// inside a put counts only when the variant does not exist at that moment.
TEST_F(SyncTest, StockMergesPutsAndChangesFromTwoDevices) {
  setUpShop();
  const std::int64_t shop = connectDevice();
  ASSERT_TRUE(sync(shop, 0, {putOp("variants", 1000000001, korvan::Map{{"price", 499}, {"qty", 10}}, 1)}).ok());
  const std::int64_t till = connectDevice();
  const Reply seen = sync(till, 0, {});
  ASSERT_EQ(seen.json["changes"].size(), 1u);
  const std::int64_t since = seen.json["seq"].intOr(0);

  // Both sell at once; the till also edits the price, its put carrying its own view of the stock.
  ASSERT_TRUE(sync(shop, 0, {qtyOp(1000000001, -2, 2)}).ok());
  // Stock is 10 - 2 = 8 after the shop's sale and 8 - 1 = 7 after the till's. The put then brings
  // the new price, but its quantity of 9, which is 10 - 1 as the till saw it, must not replace the
  // 7.
  const Reply tillReply =
      sync(till, since, {qtyOp(1000000001, -1, 1), putOp("variants", 1000000001, korvan::Map{{"price", 449}, {"qty", 9}}, 2)});
  ASSERT_TRUE(tillReply.ok());
  ASSERT_EQ(tillReply.json["changes"].size(), 1u);
  EXPECT_EQ(korvan::toJson(tillReply.json["changes"].at(0)["d"]), R"({"price":449,"qty":7})");

  // A variant deleted and put again (restored from the bin) starts from the stock it brings.
  ASSERT_TRUE(sync(shop, 0, {delOp("variants", 1000000001, 3), qtyOp(1000000001, -5, 4),
                             putOp("variants", 1000000001, korvan::Map{{"price", 449}, {"qty", 6}}, 5)})
                  .ok());
  // The change of -5 falls between the deletion and the new put, so it has no record to act on.
  // The stock is the 6 that the put brings, not 1.
  const korvan::List changes = allChanges(till, tillReply.json["seq"].intOr(0));
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_EQ(korvan::toJson(changes[0]["d"]), R"({"price":449,"qty":6})");
}

// A reader follows "seq" from page to page until "more" is false and must meet each record exactly
// once, deleted ones included.
TEST_F(SyncTest, ChangesComeInPagesWithRisingSeqAndMore) {
  setUpShop();
  const std::int64_t device = connectDevice();
  constexpr int kRecords = 450;
  // The inner loop advances n, so this one has no step of its own. It sends four pages of 100 and
  // one of 50.
  for (int n = 1; n <= kRecords;) {
    korvan::List page;
    for (int i = 0; i < 100 && n <= kRecords; ++i, ++n) page.push_back(putOp("sales", n, korvan::Map{{"no", n}}, n));
    ASSERT_TRUE(sync(device, 0, std::move(page)).ok());
  }
  // Deleting sale 7 replaces its earlier state instead of adding an entry, so the reader still
  // gets 450 ids, in pages of 200, 200 and 50.
  ASSERT_TRUE(sync(device, 0, {delOp("sales", 7, kRecords + 1)}).ok());

  const std::int64_t other = connectDevice();
  std::int64_t since = 0;
  std::vector<std::size_t> pageSizes;
  std::vector<bool> more;
  std::set<std::int64_t> ids;
  bool sawDeletion = false;
  // The limit of ten pages ends the test even if "more" never turned false; three are expected.
  for (int page = 0; page < 10; ++page) {
    const Reply reply = sync(other, since, {});
    ASSERT_TRUE(reply.ok());
    EXPECT_GT(reply.json["seq"].intOr(0), since);
    since = reply.json["seq"].intOr(0);
    pageSizes.push_back(reply.json["changes"].size());
    more.push_back(reply.json["more"].boolOr(false));
    for (const korvan::Value& change : reply.json["changes"].asList()) {
      EXPECT_TRUE(ids.insert(change["id"].intOr(0)).second) << "each record once, in its latest state";
      // A deletion arrives as the id with "del" set and no record under "d".
      if (change["id"].intOr(0) == 7) sawDeletion = change["del"].boolOr(false) && change["d"].isNull();
    }
    if (!more.back()) break;
  }
  EXPECT_EQ(pageSizes, (std::vector<std::size_t>{200, 200, 50}));
  EXPECT_EQ(more, (std::vector<bool>{true, true, false}));
  EXPECT_EQ(ids.size(), static_cast<std::size_t>(kRecords));
  EXPECT_TRUE(sawDeletion);

  // With nothing new, "seq" stays at the value sent, so a device can keep using it as its next
  // "since".
  const Reply idle = sync(other, since, {});
  EXPECT_EQ(idle.json["changes"].size(), 0u);
  EXPECT_EQ(idle.json["seq"].intOr(0), since);
  EXPECT_FALSE(idle.json["more"].boolOr(true));
}

// One bad operation refuses the whole page with 400, even when a valid one stands before it.
TEST_F(SyncTest, MalformedPagesAreRefusedAndChangeNothing) {
  setUpShop();
  const std::int64_t device = connectDevice();
  const korvan::Value good = putOp("products", 1, korvan::Map{{"name", "Kurta"}}, 1);
  struct Case {
    const char* what;
    QByteArray body;
  };
  // Puts the valid operation with "n" 1 ahead of the bad one. If the service applied operations
  // while still checking the page, "acked" would be 1 at the end.
  const auto page = [&](const korvan::Value& bad) {
    return QByteArray::fromStdString(
        korvan::toJson(korvan::Map{{"device", device}, {"since", 0}, {"ops", korvan::List{good, bad}}}));
  };
  const std::vector<Case> cases = {
      {"not JSON", QByteArrayLiteral("{\"device\": 1,")},
      {"not an object", QByteArrayLiteral("[1,2]")},
      {"device as text", QByteArrayLiteral(R"({"device":"1","since":0,"ops":[]})")},
      {"ops missing", QByteArrayLiteral(R"({"device":1,"since":0})")},
      {"unknown kind", page(korvan::Map{{"t", "move"}, {"id", 2}, {"n", 2}})},
      {"store meta", page(putOp("meta", 2, korvan::Map{}, 2))},
      {"record not a map", page(korvan::Map{{"t", "put"}, {"s", "products"}, {"id", 2}, {"d", "x"}, {"n", 2}})},
      {"qty without number", page(korvan::Map{{"t", "qty"}, {"id", 2}, {"q", "1"}, {"n", 2}})},
      {"n not rising", page(putOp("products", 2, korvan::Map{}, 1))},
      {"negative id", page(putOp("products", -2, korvan::Map{}, 2))},
      {"settings deleted", page(delOp("settings", 0, 2))},
  };
  for (const Case& c : cases) {
    const Reply reply = http->post("/api/sync", c.body, kPassword);
    EXPECT_EQ(reply.status, 400) << c.what;
    EXPECT_FALSE(reply.ok()) << c.what;
    EXPECT_FALSE(reply.error().empty()) << c.what;
  }
  // The page itself is well formed, so the 403 is about the device number alone.
  const Reply stranger = sync(99, 0, {good});
  EXPECT_EQ(stranger.status, 403) << "a device number never handed out";

  const Reply after = sync(device, 0, {});
  EXPECT_EQ(after.json["acked"].intOr(-1), 0) << "not even the good first operation was applied";
  EXPECT_EQ(after.json["changes"].size(), 0u);
}

// A device's operations must arrive without gaps, because a skipped one would be lost for good
// once a later number was acknowledged. Old numbers at the start of a page are allowed and
// ignored.
TEST_F(SyncTest, APageThatSkipsOperationsIsRefusedWhole) {
  setUpShop();
  const std::int64_t device = connectDevice();
  korvan::List first;
  for (int n = 1; n <= 6; ++n) first.push_back(putOp("sales", n, korvan::Map{{"no", n}}, n));
  ASSERT_EQ(sync(device, 0, first).json["acked"].intOr(0), 6);
  const std::int64_t fresh = connectDevice();

  struct Case {
    const char* what;
    std::int64_t device;
    std::vector<std::int64_t> numbers;
    std::string error;  // empty: accepted
    std::int64_t acked;
  };
  // The cases share the service's state and must stay in this order: the last one moves "acked"
  // from 6 to 7, and those before it rely on 6. For {7, 9} the expected number is 8, since
  // counting goes on inside the page, yet "acked" stays 6 because the good operation 7 is dropped
  // too.
  const std::vector<Case> cases = {
      {"a jump after acked", device, {9}, "\"acked\" is 6, so operation 7 was expected, not 9.", 6},
      {"old ones, then a jump", device, {5, 6, 8}, "\"acked\" is 6, so operation 7 was expected, not 8.", 6},
      {"a gap inside the page", device, {7, 9}, "\"acked\" is 6, so operation 8 was expected, not 9.", 6},
      {"a new device starting at 3", fresh, {3, 4}, "\"acked\" is 0, so operation 1 was expected, not 3.", 0},
      {"only old ones, resent", device, {3, 4}, "", 6},
      {"old ones, then the next", device, {5, 6, 7}, "", 7},
  };
  for (const Case& c : cases) {
    korvan::List page;
    // Ids from 101 up keep these products apart from one another and make an applied operation
    // visible. In {5, 6, 7} only product 107 is stored; 5 and 6 count as already done.
    for (const std::int64_t n : c.numbers) page.push_back(putOp("products", 100 + n, korvan::Map{{"n", n}}, n));
    const Reply reply = sync(c.device, 0, page);
    if (c.error.empty()) {
      EXPECT_TRUE(reply.ok()) << c.what << ": " << reply.body.toStdString();
    } else {
      EXPECT_EQ(reply.status, 409) << c.what;
      EXPECT_EQ(reply.error(), "The page does not continue the device's operations: " + c.error) << c.what;
    }
    // An empty page changes nothing and serves to read the current "acked".
    EXPECT_EQ(sync(c.device, 0, {}).json["acked"].intOr(-1), c.acked) << c.what;
  }
  const korvan::List changes = allChanges(device);
  ASSERT_EQ(changes.size(), 7u) << "the six sales and product 107, nothing of the refused pages";
  EXPECT_EQ(korvan::toJson(changes[6]), R"({"s":"products","id":107,"d":{"n":7}})");
}

// Bounds each quantity and each change to a billion in size, checked over the whole page before
// its first operation takes effect.
TEST_F(SyncTest, StockBeyondAnyRealStockIsRefusedBeforeAnythingIsApplied) {
  setUpShop();
  const std::int64_t device = connectDevice();
  ASSERT_TRUE(sync(device, 0, {putOp("variants", 1, korvan::Map{{"qty", 5}}, 1)}).ok());
  // The JSON is put together as text so that 1e999, which no double can hold, reaches the service
  // as written. Each page starts with a valid change of -1 as operation 2, which must not be
  // applied when operation 3 is refused.
  const auto page = [&](const std::string& op) {
    return QByteArray::fromStdString(R"({"device":)" + std::to_string(device) + R"(,"since":0,"ops":[)" +
                                     R"({"t":"qty","id":1,"q":-1,"n":2},)" + op + "]}");
  };
  struct Case {
    const char* what;
    std::string op;
    int status;
  };
  // The accepted case comes last because it uses up operations 2 and 3, which the refused pages
  // leave free.
  const std::vector<Case> cases = {
      {"put with qty 1e308", R"({"t":"put","s":"variants","id":2,"d":{"qty":1e308},"n":3})", 400},
      {"change of +1e308", R"({"t":"qty","id":1,"q":1e308,"n":3})", 400},
      {"change of -1e10", R"({"t":"qty","id":1,"q":-1e10,"n":3})", 400},
      {"change past a double", R"({"t":"qty","id":1,"q":1e999,"n":3})", 400},
      {"put with qty just past a billion", R"({"t":"put","s":"variants","id":2,"d":{"qty":1000000001},"n":3})", 400},
      {"change of a billion", R"({"t":"qty","id":1,"q":1000000000,"n":3})", 200},
  };
  for (const Case& c : cases) {
    const Reply reply = http->post("/api/sync", page(c.op), kPassword);
    EXPECT_EQ(reply.status, c.status) << c.what << ": " << reply.body.toStdString();
    if (c.status != 200) {
      EXPECT_EQ(sync(device, 0, {}).json["acked"].intOr(-1), 1) << c.what << ": not even the first change applied";
    }
  }
  const korvan::List changes = allChanges(device);
  ASSERT_EQ(changes.size(), 1u);
  // 5 - 1 + 1000000000 = 1000000004, so the limit holds for a single operation and not for the
  // merged stock.
  EXPECT_EQ(korvan::toJson(changes[0]["d"]), R"({"qty":1000000004})");
  EXPECT_TRUE(sync(device, 0, {qtyOp(1, -4, 4)}).ok()) << "later pages are still acknowledged";
}

}  // namespace
}  // namespace service::testing
