// Two shops' devices in step through the real zarnik-service on loopback.
// Db and Sync are statics of one program, so the test holds each device's
// state (its database file, configuration, settings, password store) and
// swaps it in before acting as that device.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTemporaryDir>

#include "core/data/db.h"
#include "core/platform/clock.h"
#include "core/platform/site.h"
#include "core/sync/sync.h"
#include "korvan/json.h"
#include "korvan/testing/run_task.h"
#include "service_harness.h"

namespace {

using korvan::Map;
using korvan::Transaction;
using korvan::Value;

// One password for the whole shop: it sets up the service, and both devices join with it.
const QString kPassword = QStringLiteral("shop-sync-pass");

// Turns a coroutine into a plain call that returns its result, so the steps of both devices run
// strictly one after another.
template <typename T>
T run(QCoro::Task<T> task) {
  return korvan::testing::run(std::move(task));
}

// What makes one device differ from the other. While a device is in use, the live configuration
// and settings are the Db statics, and the copies here are out of date until leave() refreshes
// them.
struct Device {
  std::shared_ptr<korvan::Database> db;
  Value syncConfig;
  Value settings;
  std::shared_ptr<MemoryCredentialStore> credentials = std::make_shared<MemoryCredentialStore>();
};

// Owns one service process and two devices that share it. Device state moves between the statics
// and the Device objects through use() and leave(), so a test calls use() before it acts as a
// device.
class SyncService : public ::testing::Test {
 protected:
  void SetUp() override {
    Clock::set(nullptr);
    // The hooks are static; they are cleared so that no earlier test can interfere with the writes
    // here.
    Db::onQueue = nullptr;
    Db::onWrite = nullptr;
    service = std::make_unique<service::testing::ServiceProcess>(folder.filePath("service"),
                                                                QStringList{QStringLiteral("--test")});
    // Needs the running service for its address, and must be done before a device joins.
    ASSERT_TRUE(site::setRootForTests(service->baseUrl()));
    a = open("a");
    b = open("b");
    Sync::resetForTests();
  }
  void TearDown() override {
    // Comes first, while the statics still hold the current device's values; the lines after it
    // clear them.
    leave();
    Db::db.reset();
    Db::syncConfig = Value();
    Db::settings = Db::defaultSettings();
    Sync::setCredentials(nullptr);
    Sync::resetForTests();
    site::setRootForTests(QString());
    // The pointer is empty if the set-up failed early. Otherwise a service that does not end with
    // code 0 fails the test too.
    if (service) EXPECT_EQ(service->stop(), 0);
  }

  std::unique_ptr<Device> open(const QString& name) {
    auto device = std::make_unique<Device>();
    device->db = run(korvan::Database::open(folder.filePath(name + ".db").toStdString()));
    run(Db::init(device->db));
    // Db::init leaves the configuration and settings in the statics. They are copied at once,
    // because opening the second device replaces them.
    device->syncConfig = Db::syncConfig;
    device->settings = Db::settings;
    return device;
  }

  // Acts as this device from now on.
  void use(Device& device) {
    // More than a shortcut: loading the device again would overwrite its live configuration and
    // settings with the old copies.
    if (current == &device) return;
    // The previous device's values must be saved before the statics are replaced.
    leave();
    current = &device;
    Db::db = device.db;
    Db::syncConfig = device.syncConfig;
    Db::settings = device.settings;
    Sync::setCredentials(device.credentials);
    // What Sync remembers belongs to the device just left, so the status checked after a switch
    // comes from this device's own runs.
    Sync::resetForTests();
  }
  // Only the two plain values are copied back. The database and the password store are shared
  // pointers to the same objects, so changes to them are already there.
  void leave() {
    if (current == nullptr) return;
    current->syncConfig = Db::syncConfig;
    current->settings = Db::settings;
    current = nullptr;
  }
  static Value get(const korvan::StoreRef& store, std::int64_t id) { return run(Db::get(store, id)); }
  static std::int64_t count(const korvan::StoreRef& store) { return run(store.count(*Db::db)); }
  static std::int64_t pending() { return run(Sync::pendingCount()); }
  static void changeStock(std::int64_t id, std::int64_t delta) {
    run(Db::db->transaction([&](Transaction& txn) -> QCoro::Task<> { co_await Db::changeStock(txn, id, Value(delta)); }));
  }
  // A missing variant or quantity shows as -999, which cannot be taken for a real stock of 0.
  static std::int64_t qty(std::int64_t variant) { return get(Db::variants, variant)["qty"].intOr(-999); }

  // Device A sets up the shop and uploads its product and variant.
  std::int64_t setUpWithA() {
    use(*a);
    // A product with a photo and a price, as the shop page sells it.
    const std::int64_t product = run(Db::save(Db::products, Map{{"name", "Kurta"}, {"photo", "iVBORw0KGgo="}}));
    // The id is kept in the fixture, since the tests follow this variant's stock on both devices.
    variant = run(Db::save(Db::variants, Map{{"productId", product}, {"size", "M"}, {"salePrice", 500}, {"qty", 10}}));
    // The data is saved before the join, so the upload has to take along records that were made
    // while sync was off.
    run(Db::saveSettings(Map{{"storeOn", true}}));
    EXPECT_FALSE(run(Sync::isSetup()));
    // Setting up the service does not connect the device; that takes the join after it.
    run(Sync::setup(kPassword));
    EXPECT_TRUE(run(Sync::isSetup()));
    bool asked = false;
    // The callback is the question whether local data may be replaced. It notes that it was asked,
    // and the first device must get through without it.
    EXPECT_TRUE(run(Sync::join(kPassword, [&asked]() -> QCoro::Task<bool> {
      asked = true;
      co_return true;
    })));
    EXPECT_FALSE(asked) << "the first device has nothing to replace";
    EXPECT_EQ(Db::device(), 1);
    EXPECT_EQ(pending(), 0) << "everything was uploaded";
    EXPECT_EQ(Sync::status().value(), "ok");
    EXPECT_EQ(a->credentials->secret.value_or(""), kPassword);
    return product;
  }

  // Device B, holding one record of its own, joins and replaces its data.
  void joinWithB() {
    use(*b);
    // This record makes the join ask first. Its absence afterwards shows that the data was
    // replaced and not merged.
    run(Db::save(Db::suppliers, Map{{"name", "Only on B"}}));
    bool asked = false;
    EXPECT_TRUE(run(Sync::join(kPassword, [&asked]() -> QCoro::Task<bool> {
      asked = true;
      co_return true;
    })));
    EXPECT_TRUE(asked);
    EXPECT_EQ(Db::device(), 2);
    EXPECT_EQ(count(Db::suppliers), 0);
    EXPECT_EQ(Sync::status().value(), "ok");
  }

  // Declared first and so destroyed last, after the service and the devices whose files are in it.
  QTemporaryDir folder;
  std::unique_ptr<service::testing::ServiceProcess> service;
  std::unique_ptr<Device> a, b;
  // Null while no device is in use, as between set-up and the first use().
  Device* current = nullptr;
  std::int64_t variant = 0;
};

TEST_F(SyncService, TwoDevicesOfOneShopStayInStep) {
  const std::int64_t product = setUpWithA();
  joinWithB();
  EXPECT_EQ(get(Db::products, product)["name"].textOr(""), "Kurta");
  EXPECT_EQ(qty(variant), 10);
  EXPECT_TRUE(Db::settings["storeOn"].boolOr(false)) << "the settings came along";

  // A bill on A reaches B with its stock.
  use(*a);
  // Two pieces are sold, so the stock of 10 must become 8 on B as well.
  Value bill = Map{{"items", korvan::List{Map{{"variantId", variant}, {"qty", 2}, {"price", 500}}}}};
  const std::int64_t billId = run(Db::saveSale(bill))["id"].asInt();
  // A has to send before B asks, or B would find nothing new.
  run(Sync::run(true));
  use(*b);
  run(Sync::run(true));
  // The fallbacks differ on purpose: an invoice number missing on both sides gives "" against "?"
  // and fails.
  EXPECT_EQ(get(Db::sales, billId)["invoiceNo"].textOr(""), bill["invoiceNo"].textOr("?"));
  EXPECT_EQ(qty(variant), 8);

  // Stock changes made on both before either syncs merge to the sum.
  use(*a);
  // Both start from 8. A sends -1 and B sends -3 without knowing of it; as changes are added up
  // and not overwritten, the result is 8 - 1 - 3 = 4.
  changeStock(variant, -1);
  use(*b);
  changeStock(variant, -3);
  use(*a);
  run(Sync::run(true));
  use(*b);
  run(Sync::run(true));
  EXPECT_EQ(qty(variant), 4);
  use(*a);
  // A synced before B sent its change, so it needs another run to get from 7 to 4.
  run(Sync::run(true));
  EXPECT_EQ(qty(variant), 4);

  // B loses its connection; A's change and B's change meet once it is back.
  use(*b);
  // Kept so that the real address can be put back once the connection is to return.
  const Value reachable = Db::syncConfig["url"];
  Db::syncConfig.set("url", "http://127.0.0.1:1/api");
  const std::int64_t supplier = run(Db::save(Db::suppliers, Map{{"name", "Saved offline"}}));
  // Called without true, because the expected connection failure would otherwise be thrown and end
  // the test.
  run(Sync::run());
  EXPECT_EQ(Sync::status().value(), "offline");
  EXPECT_EQ(pending(), 1);
  use(*a);
  run(Db::save(Db::expenses, Map{{"note", "Tea"}, {"amount", 40}}));
  run(Sync::run(true));
  use(*b);
  Db::syncConfig.set("url", reachable);
  // One run does both directions: it fetches A's expense and sends the supplier saved offline.
  run(Sync::run(true));
  EXPECT_EQ(count(Db::expenses), 1);
  EXPECT_EQ(pending(), 0);
  use(*a);
  run(Sync::run(true));
  EXPECT_EQ(get(Db::suppliers, supplier)["name"].textOr(""), "Saved offline");

  // An order from the shop's web page reaches B.
  service::testing::Http web(service->baseUrl());
  // Posted to the service directly, as the shop's web page would do, so neither device has this
  // order in its outbox.
  const service::testing::Reply ordered = web.post(
      "/api/orders", korvan::parseJson(R"({"name":"Ravi","phone":"9800000000","address":"MG Road",
        "items":[{"variantId":)" + std::to_string(variant) + R"(,"name":"Kurta","qty":1,"price":500}]})"));
  ASSERT_TRUE(ordered.ok()) << ordered.body.toStdString();
  use(*b);
  run(Sync::run(true));
  ASSERT_EQ(count(Db::orders), 1);
  // The reply's "order" is the id under which the record reaches the devices.
  EXPECT_EQ(get(Db::orders, ordered.json["order"].asInt())["name"].textOr(""), "Ravi");

  // Disconnecting keeps the data and the counters.
  const Value invoiceCounter = run(Db::meta.record(Value("counter_id")).get(*Db::db));
  run(Sync::disconnect());
  EXPECT_EQ(Db::device(), 0);
  EXPECT_EQ(Sync::status().value(), "off");
  EXPECT_EQ(count(Db::orders), 1);
  // Still 4: the web order for one piece did not change the stock.
  EXPECT_EQ(qty(variant), 4);
  EXPECT_TRUE(run(Db::meta.record(Value("sync")).get(*Db::db)).isNull());
  // Compared as text with the value read before disconnecting, so a counter that was reset or
  // moved would show.
  EXPECT_EQ(korvan::toJson(run(Db::meta.record(Value("counter_id")).get(*Db::db))), korvan::toJson(invoiceCounter));
  EXPECT_FALSE(b->credentials->secret.has_value()) << "the password left the store";
  EXPECT_EQ(pending(), 0);
}

TEST_F(SyncService, ManyBillsFromOneDeviceAllReachTheOther) {
  setUpWithA();
  joinWithB();
  use(*a);
  constexpr int kBills = 300;
  QElapsedTimer clock;
  clock.start();
  for (int i = 0; i < kBills; ++i) {
    // A quantity of 0 leaves the stock alone, so the bills can be as many as needed. Each one
    // still makes two operations, as the output below counts them.
    Value bill = Map{{"items", korvan::List{Map{{"variantId", variant}, {"qty", 0}, {"price", 1}}}}};
    run(Db::saveSale(bill));
  }
  // Marks the end of the local writing, so the rate below covers only the way from A through the
  // service to B.
  const qint64 written = clock.elapsed();
  run(Sync::run(true));
  use(*b);
  run(Sync::run(true));
  const qint64 total = clock.elapsed();
  EXPECT_EQ(count(Db::sales), kBills);
  // At least 1 ms is assumed, to avoid dividing by zero. 300 bills in 1500 ms would give 200 per
  // second. The figure is only recorded; no limit is checked.
  RecordProperty("bills_per_second", static_cast<int>(kBills * 1000.0 / std::max<qint64>(1, total - written)));
  std::printf("%d bills (%d operations) from A to B in %lld ms after writing (%lld ms)\n", kBills, kBills * 2,
              static_cast<long long>(total - written), static_cast<long long>(written));
}

TEST_F(SyncService, AWrongPasswordChangesNothingHere) {
  setUpWithA();
  use(*b);
  run(Db::save(Db::suppliers, Map{{"name", "Mine"}}));
  try {
    // The callback would agree to replace the data, so only the wrong password can stop this join.
    run(Sync::join(QStringLiteral("not-the-password"), []() -> QCoro::Task<bool> { co_return true; }));
    ADD_FAILURE() << "joined with a wrong password";
  } catch (const SyncError&) {
  }
  EXPECT_EQ(Db::device(), 0);
  EXPECT_EQ(count(Db::suppliers), 1);
  EXPECT_FALSE(b->credentials->secret.has_value());
  // The service slows down after a wrong password; its clock moves on.
  ASSERT_TRUE(service::testing::Http(service->baseUrl()).post("/test/clock", korvan::parseJson(R"({"advanceSeconds":5})")).ok());

  // Saying no to replacing the data changes nothing either.
  EXPECT_FALSE(run(Sync::join(kPassword, []() -> QCoro::Task<bool> { co_return false; })));
  // Declining is an answer and not an error: join returns false without throwing, and the device
  // stays unconnected with its own supplier.
  EXPECT_EQ(Db::device(), 0);
  EXPECT_EQ(count(Db::suppliers), 1);
}

}  // namespace
