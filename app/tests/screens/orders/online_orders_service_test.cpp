// An order from the shop page, end to end: the real zarnik-service on
// loopback takes it, sync brings it to App's open online orders screen
// (offscreen, through its real root window), the bill made from it here
// goes back to the service as the order's "billed" status.

#include <gtest/gtest.h>

#include <QQuickItem>
#include <QTemporaryDir>
#include <memory>
#include <string>

#include "core/auth/auth.h"
#include "core/data/db.h"
#include "core/platform/site.h"
#include "core/sync/credential_store.h"
#include "core/sync/sync.h"
#include "korvan/json.h"
#include "korvan/testing/run_task.h"
#include "korvan/value.h"
#include "service_harness.h"
#include "support/gui_app_main.h"
#include "support/gui_screens.h"

namespace {

using korvan::Map;
using korvan::Value;
using korvan::testing::run;

gui::AppWindow* app = nullptr;
const QString kPassword = QStringLiteral("shop-sync-pass");

// The order as the service's journal holds it now, read as another device
// would: every change since the start, the last one of the record winning.
Value orderOnService(service::testing::Http& web, std::int64_t id) {
  const service::testing::Reply reply =
      web.post(QStringLiteral("/api/sync"), Value(Map{{"device", Db::device()}, {"since", 0}, {"ops", korvan::List{}}}),
               kPassword.toUtf8());
  Value found;
  for (const Value& change : reply.json["changes"].asList()) {
    if (change["s"].textOr("") == "orders" && change["id"].intOr(0) == id) found = change["d"];
  }
  return found;
}

class OnlineOrdersService : public ::testing::Test {
 protected:
  void SetUp() override {
    service = std::make_unique<service::testing::ServiceProcess>(folder.filePath(QStringLiteral("service")),
                                                                QStringList{QStringLiteral("--test")});
    ASSERT_TRUE(site::setRootForTests(service->baseUrl()));
    Sync::setCredentials(std::make_shared<MemoryCredentialStore>());
    Auth::currentUser = Auth::ownerRecord();
  }
  void TearDown() override {
    screens.backToLogin();
    run(Sync::disconnect());
    Sync::setCredentials(nullptr);
    site::setRootForTests(QString());
    EXPECT_EQ(service->stop(), 0);
  }

  // Runs sync until done() holds (the program's own timer may be running one).
  bool syncUntil(const std::function<bool()>& done) {
    return gui::waitFor([&] {
      run(Sync::run());
      return done();
    }, 10'000);
  }

  QTemporaryDir folder;
  std::unique_ptr<service::testing::ServiceProcess> service;
  gui::ScreenDriver screens{*app};
};

TEST_F(OnlineOrdersService, AnOrderFromTheShopPageIsBilledHereAndTheServiceLearnsIt) {
  // The shop sells one kurta online and connects this device as its first.
  const std::int64_t product = run(Db::save(Db::products, Map{{"name", "Kurta"}, {"photo", "iVBORw0KGgo="}}));
  const std::int64_t variant =
      run(Db::save(Db::variants, Map{{"productId", product}, {"size", "M"}, {"salePrice", 500}, {"qty", 10}}));
  run(Db::saveSettings(Map{{"storeOn", true}}));
  run(Sync::setup(kPassword));
  ASSERT_TRUE(run(Sync::join(kPassword, []() -> QCoro::Task<bool> { co_return true; })));
  ASSERT_EQ(Db::device(), 1);
  ASSERT_EQ(run(Sync::pendingCount()), 0);

  ASSERT_NE(screens.open(QStringLiteral("screens/orders/OnlineOrdersScreen.qml"), QStringLiteral("onlineOrdersScreen")),
            nullptr);
  ASSERT_TRUE(app->waitForShown(QStringLiteral("noOrders")));

  // A customer orders two on the shop page.
  service::testing::Http web(service->baseUrl());
  const service::testing::Reply ordered = web.post(
      QStringLiteral("/api/orders"),
      korvan::parseJson(R"({"name":"Ravi","phone":"9800000000","address":"MG Road","items":[{"variantId":)" +
                        std::to_string(variant) + R"(,"qty":2}]})"));
  ASSERT_TRUE(ordered.ok()) << ordered.body.toStdString();
  const std::int64_t id = ordered.json["order"].asInt();
  const QString title = QStringLiteral("W-%1  •  Ravi").arg(id);

  // Sync brings it to the open screen.
  ASSERT_TRUE(syncUntil([&] { return app->waitForShown(QStringLiteral("orderTitle"), 50) != nullptr; }));
  EXPECT_EQ(app->text(app->find(QStringLiteral("orderTitle"))), title);
  EXPECT_TRUE(app->text(app->find(QStringLiteral("orderSubtitle"))).endsWith(QStringLiteral("\nNew")));
  EXPECT_EQ(app->text(app->find(QStringLiteral("orderLineAmount"))), QStringLiteral("2 x ₹500.00"));

  gui::tap(*app, QStringLiteral("makeBill"));
  ASSERT_TRUE(gui::waitFor([] { return app->find(QStringLiteral("newSaleScreen")) && app->settled(); }));
  gui::tap(*app, QStringLiteral("saveBill"));
  ASSERT_TRUE(gui::waitFor([] { return app->find(QStringLiteral("saleViewScreen")) && app->settled(); }));
  const std::string invoiceNo = run(Db::all(Db::sales)).front()["invoiceNo"].textOr("");
  ASSERT_FALSE(invoiceNo.empty());

  // The status goes back to the service with the bill and its stock.
  ASSERT_TRUE(syncUntil([&] { return orderOnService(web, id)["status"].textOr("") == "billed"; }));
  const Value billed = orderOnService(web, id);
  EXPECT_EQ(billed["invoiceNo"].textOr(""), invoiceNo);
  EXPECT_EQ(billed["name"].textOr(""), "Ravi");
  EXPECT_EQ(billed["doneBy"].textOr(""), Auth::name());
  EXPECT_EQ(run(Sync::pendingCount()), 0);

  app->click(app->find(QStringLiteral("backButton")));
  ASSERT_TRUE(gui::waitFor([&] { return app->find(QStringLiteral("onlineOrdersScreen")) && app->settled(); }));
  EXPECT_TRUE(gui::waitFor([&] {
    return app->text(app->find(QStringLiteral("orderSubtitle")))
        .endsWith(QStringLiteral("\nBilled ") + QString::fromStdString(invoiceNo) + QStringLiteral(" by ") +
                  QString::fromStdString(Auth::name()));
  }));
}

}  // namespace

int main(int argc, char** argv) {
  return gui::runAppTests(argc, argv, app, [] { return QDateTime(QDate(2026, 3, 15), QTime(14, 0)); });
}
