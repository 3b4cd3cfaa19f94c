/*
 * Checks what the service does with requests from outside the shop's own devices: online orders,
 * update downloads, and oversized or unknown calls. The order tests first upload products and
 * settings through sync, then post an order as a web page would, and read the outcome back with
 * allChanges, the way a device sees it. Operation numbers rise by one through each of these tests,
 * and the helpers leave room for that. The last test starts the service without the fixture,
 * because the fixture always passes the test flag.
 */
#include <QDir>
#include <QFile>

#include "service_fixture.h"

namespace service::testing {
namespace {

using RequestsTest = ServiceTest;

// The page may send anything as a price; the service takes the shop's own.
korvan::Value anOrder() {
  // Two of variant 3000000001 at a false price of 1 and one of 3000000002 with no price. At the
  // shop's prices this comes to 2 x 499.5 + 250 = 1249.
  return parse(R"({"name":"Meena","phone":"+91 98765 43210","address":"12 MG Road, Pune","note":"Ring twice",
                   "items":[{"variantId":3000000001,"name":"Cheap","qty":2,"price":1},
                            {"variantId":3000000002,"qty":1}]})");
}

// Two products with a photo: a kurta in M Blue at 499.5 (3 in stock) and a dupatta at 250 (1 in stock).
korvan::List shopProducts(std::int64_t firstN) {
  // Uses four operation numbers, firstN to firstN + 3. Callers pass 2 and put the settings in
  // front as number 1, so their own next number is 6.
  return {putOp("products", 3000000100, parse(R"({"name":"Kurta","photo":"/9j/4AAQ"})"), firstN),
          putOp("products", 3000000200, parse(R"({"name":"Dupatta","photo":"/9j/4AAQ"})"), firstN + 1),
          putOp("variants", 3000000001,
                parse(R"({"productId":3000000100,"size":"M","color":"Blue","salePrice":499.5,"qty":3.0})"), firstN + 2),
          putOp("variants", 3000000002, parse(R"({"productId":3000000200,"size":"","color":"","salePrice":250,"qty":1})"),
                firstN + 3)};
}

TEST_F(RequestsTest, AnOnlineOrderReachesTheDevicesAsANewOrder) {
  EXPECT_EQ(http->post("/api/orders", anOrder()).status, 403) << "no shop set up yet";
  setUpShop();
  const std::int64_t device = connectDevice();
  korvan::List upload = shopProducts(2);
  upload.insert(upload.begin(), putOp("settings", 0, korvan::Map{{"storeOn", false}}, 1));
  ASSERT_TRUE(sync(device, 0, upload).ok());
  EXPECT_EQ(http->post("/api/orders", anOrder()).error(), "This shop does not take online orders now.");
  // Marks the place after the upload, so that allChanges(device, since) below lists only what came
  // later.
  const std::int64_t since = sync(device, 0, {}).json["seq"].intOr(0);

  // The first device brought an order of its own under id 1 (from an earlier shop).
  ASSERT_TRUE(sync(device, since, {putOp("settings", 0, korvan::Map{{"storeOn", true}}, 6),
                                   putOp("orders", 1, korvan::Map{{"name", "Old"}, {"status", "billed"}}, 7)})
                  .ok());
  korvan::Value noPhone = anOrder();
  // Each refused order is a full one with a single thing wrong, so nothing else can explain the
  // 400.
  noPhone.mutableMap().remove("phone");
  EXPECT_EQ(http->post("/api/orders", noPhone).status, 400);
  korvan::Value noItems = anOrder();
  noItems.set("items", korvan::List{});
  EXPECT_EQ(http->post("/api/orders", noItems).status, 400);

  const Reply placed = http->post("/api/orders", anOrder());
  ASSERT_TRUE(placed.ok()) << placed.body.toStdString();
  EXPECT_EQ(placed.json["order"].intOr(0), 2) << "a new order never takes an id in use";
  EXPECT_EQ(placed.json["total"].numberOr(0), 1249.0);

  const korvan::List changes = allChanges(device, since);
  // The refused orders would show up here as extra changes. The new order was stored last, so it
  // is changes[2].
  ASSERT_EQ(changes.size(), 3u) << "the settings, the old order and the new one, nothing of the refused ones";
  const korvan::Value order = changes[2];
  EXPECT_EQ(order["s"].textOr(""), "orders");
  EXPECT_EQ(order["id"].intOr(0), 2);
  const korvan::Value record = order["d"];
  std::vector<std::string> keys;
  for (const auto& entry : record.asMap()) keys.emplace_back(entry.name());
  // Compares the order of the keys as well as their names.
  EXPECT_EQ(keys, (std::vector<std::string>{"name", "phone", "address", "note", "items", "total", "at", "status"}));
  EXPECT_EQ(record["status"].textOr(""), "new");
  EXPECT_EQ(record["total"].numberOr(0), 1249.0) << "the shop's prices, not the page's";
  // The name, size, colour and price come from the shop's records: the page had sent "Cheap" at 1.
  EXPECT_EQ(korvan::toJson(record["items"].at(0)),
            R"({"variantId":3000000001,"name":"Kurta","size":"M","color":"Blue","qty":2,"price":499.5})");
  // The dupatta's size and colour are empty in the shop's record, and both keys are left out of
  // the order line.
  EXPECT_EQ(korvan::toJson(record["items"].at(1)), R"({"variantId":3000000002,"name":"Dupatta","qty":1,"price":250.0})");
  // The time itself cannot be known in advance, so only its length of 24 characters is checked.
  EXPECT_EQ(record["at"].textOr("").size(), std::string("2026-12-21T16:44:23.123Z").size());

  // The shop marks it billed; a second order gets the next number.
  korvan::Value billed = record.writable();
  // Sent as a put of the whole record under id 2, with 8 as the device's next operation number.
  billed.set("status", "billed");
  ASSERT_TRUE(sync(device, 0, {putOp("orders", 2, billed, 8)}).ok());
  EXPECT_EQ(http->post("/api/orders", anOrder()).json["order"].intOr(0), 3);
}

TEST_F(RequestsTest, OrdersForWhatIsNotOnSaleOrNotInStockAreRefused) {
  setUpShop();
  const std::int64_t device = connectDevice();
  korvan::List upload = shopProducts(2);
  upload.insert(upload.begin(), putOp("settings", 0, korvan::Map{{"storeOn", true}}, 1));
  // Variant 3000000003 has a price and stock, so the missing photo of its product is the only
  // reason to refuse it.
  upload.push_back(putOp("products", 3000000300, parse(R"({"name":"No photo"})"), 6));
  upload.push_back(putOp("variants", 3000000003, parse(R"({"productId":3000000300,"salePrice":99,"qty":5})"), 7));
  // Belongs to the kurta, which has a photo, and is in stock; only the sale price is missing.
  upload.push_back(putOp("variants", 3000000004, parse(R"({"productId":3000000100,"size":"L","qty":5})"), 8));
  ASSERT_TRUE(sync(device, 0, upload).ok());
  const std::string gone = "A product in the cart is no longer sold online. Reload the page and order again.";
  struct Case {
    const char* what;
    std::string items;
    std::string error;
  };
  // In the last case each line asks for 1 and would fit the stock of 1 by itself. Together they
  // ask for 2, so quantities have to be added up per variant before the check.
  const std::vector<Case> cases = {
      {"unknown variant", R"([{"variantId":42,"qty":1}])", gone},
      {"product without a photo", R"([{"variantId":3000000003,"qty":1}])", gone},
      {"variant without a sale price", R"([{"variantId":3000000004,"qty":1}])", gone},
      {"more than in stock", R"([{"variantId":3000000001,"qty":4}])",
       "Only 3 left of Kurta M Blue. Change the cart and order again."},
      {"more than in stock over two lines", R"([{"variantId":3000000002,"qty":1},{"variantId":3000000002,"qty":1}])",
       "Only 1 left of Dupatta. Change the cart and order again."},
  };
  for (const Case& c : cases) {
    korvan::Value body = anOrder();
    body.set("items", parse(c.items));
    const Reply reply = http->post("/api/orders", body);
    EXPECT_EQ(reply.status, 409) << c.what;
    EXPECT_EQ(reply.error(), c.error) << c.what;
  }
  // Until this delete anOrder() could be filled, with 2 of 3 kurtas and the only dupatta, so the
  // refusal below comes from the delete alone.
  ASSERT_TRUE(sync(device, 0, {delOp("variants", 3000000002, 9)}).ok());
  korvan::Value deleted = anOrder();
  EXPECT_EQ(http->post("/api/orders", deleted).error(), gone) << "a deleted variant";
  // One settings record, three products and four variants. The deleted variant still counts, since
  // devices have to learn of the delete.
  EXPECT_EQ(allChanges(device).size(), 8u) << "the uploaded records only: no order was recorded";
}

TEST_F(RequestsTest, UpdatesAreServedFromTheUpdateFolder) {
  // This service was started without --updates, so it has no version to offer.
  EXPECT_EQ(http->get("/version.json?t=1").status, 404);
  const QString updates = folder.filePath(QStringLiteral("updates"));
  ASSERT_TRUE(QDir().mkpath(updates));
  const QByteArray document = R"({"build":42,"version":"1.0.42","notes":"Faster bills","macSha256":"AB12"})";
  QFile versionFile(QDir(updates).filePath(QStringLiteral("version.json")));
  ASSERT_TRUE(versionFile.open(QIODevice::WriteOnly));
  versionFile.write(document);
  versionFile.close();
  // Over 3 MiB, and the extra 17 bytes leave a short last piece for a sender that works in blocks.
  QByteArray image(3 * 1024 * 1024 + 17, '\0');
  // The pattern repeats every 251 bytes, which divides no power of two, so a block sent twice or
  // out of place changes the content.
  for (qsizetype i = 0; i < image.size(); ++i) image[i] = static_cast<char>((i * 7) % 251);
  QFile imageFile(QDir(updates).filePath(QStringLiteral("ZARNIK.dmg")));
  ASSERT_TRUE(imageFile.open(QIODevice::WriteOnly));
  imageFile.write(image);
  imageFile.close();

  extraArguments = {QStringLiteral("--updates"), updates};
  // The folder is given as a start flag, so the running service has to be replaced.
  restart();
  const Reply version = http->get("/version.json?t=1734790000000");
  EXPECT_EQ(version.status, 200);
  EXPECT_EQ(version.body, document);
  const Reply download = http->get("/download/ZARNIK.dmg");
  EXPECT_EQ(download.status, 200);
  EXPECT_EQ(download.contentLength, QByteArray::number(image.size()));
  // Compared as a plain condition, so a failure does not print megabytes of bytes.
  EXPECT_TRUE(download.body == image);
}

TEST_F(RequestsTest, OversizedAndUnknownRequestsAreRefused) {
  setUpShop();
  // A little over 70 KiB and still valid JSON, so the size is the only ground for refusing it.
  const QByteArray huge = "{\"name\":\"" + QByteArray(70 * 1024, 'x') + "\"}";
  const Reply tooLarge = http->post("/api/connect", huge, kPassword);
  EXPECT_EQ(tooLarge.status, 413);
  EXPECT_FALSE(tooLarge.ok());
  EXPECT_EQ(connectDevice(), 1) << "the refused connect handed out no number";

  const Reply unknown = http->get("/api/nothing");
  EXPECT_EQ(unknown.status, 404);
  EXPECT_FALSE(unknown.error().empty());
  EXPECT_EQ(http->get("/api/sync").status, 404) << "sync is a POST";
}

TEST(TestFlag, HelpersNeedTheFlagAndTheFlagNeedsLoopback) {
  QTemporaryDir folder;
  {
    // The inner block stops this service before the next run is given the same data folder.
    ServiceProcess plain(folder.filePath(QStringLiteral("data")));
    Http http(plain.baseUrl());
    EXPECT_EQ(http.post("/test/clock", korvan::Map{{"advanceSeconds", 600}}).status, 404);
  }
  // With --test and a listen address that covers every interface, the service has to refuse to
  // start and exit with 2.
  EXPECT_EQ(runServiceToEnd({QStringLiteral("--data"), folder.filePath(QStringLiteral("data")), QStringLiteral("--test"),
                             QStringLiteral("--listen"), QStringLiteral("0.0.0.0"), QStringLiteral("--port"),
                             QStringLiteral("0")}),
            2);
  EXPECT_EQ(runServiceToEnd({QStringLiteral("--help")}), 0);
}

}  // namespace
}  // namespace service::testing
