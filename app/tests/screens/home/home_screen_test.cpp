// The home screen's catalogue, product sheet and cart, driven through App's
// real root window offscreen, on the shop database App's own start-up opens
// in a private HOME.

#include <gtest/gtest.h>

#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QSignalSpy>
#include <optional>
#include <cstdio>

#include "core/auth/auth.h"
#include "core/cart/cart.h"
#include "core/data/db.h"
#include "core/data/db_tick.h"
#include "core/platform/clock.h"
#include "core/platform/detached.h"
#include "core/platform/photo.h"
#include "core/shell/shell.h"
#include "core/shell/ui.h"
#include "core/sync/sync.h"
#include "core/update/updater.h"
#include "korvan/testing/run_task.h"
#include "korvan/value.h"
#include "screens/components/line_icon.h"
#include "screens/home/home_menu.h"
#include "screens/home/home_screen.h"
#include "support/gui_driver.h"
#include "support/gui_start.h"
#include "support/ui_hooks.h"
#include "support/shop_records.h"

namespace {

using korvan::List;
using korvan::Map;
using korvan::Value;

// Plays a shop user on the home screen: openHome logs a user in and pushes a fresh screen, then
// the tests click items found by object name. They check the texts on display, the screen's state
// object, the cart and the database against each other. The fixture resets the catalogue, orders,
// cart and window size before each test. Settings, the sync status and configuration, and the logo
// are shared by the whole program and are not reset there, so a test that changes them for others
// puts them back itself. main sets the window pointer before any test runs.
gui::AppWindow* app = nullptr;
// Filled by the recorder that main installs once the app has started, and emptied before each
// test.
QStringList toasts;

std::int64_t product(const char* name, const char* brand, const char* category) {
  return store(Db::products, Map{{"name", name}, {"brand", brand}, {"category", category}, {"photo", ""}});
}

// The quantity is a real number, because goods such as cloth can be stocked in fractions; the
// first variant below has 1.5.
std::int64_t variant(std::int64_t productId, const char* size, const char* color, const char* barcode, double price,
                     double qty) {
  return store(Db::variants, Map{{"productId", productId}, {"size", size}, {"color", color}, {"barcode", barcode},
                                 {"salePrice", price}, {"qty", qty}});
}

// Has no "perms" map at all: the role alone opens every feature. The staff users below get what
// their map names.
const Value kOwner = Map{{"id", -1}, {"username", "pellam"}, {"name", "Pellam"}, {"role", "super"}};
const Value kStockOnly = Map{{"id", 8}, {"username", "mani"}, {"name", "Mani"}, {"role", "staff"},
                             {"perms", Map{{"stock", true}}}};
const Value kNothing = Map{{"id", 9}, {"username", "devi"}, {"name", "Devi"}, {"role", "staff"}, {"perms", Map{}}};

// A staff user held in memory alone, for tests that need certain switches but no stored account.
Value staff(Map perms) {
  return Map{{"id", 11}, {"username", "kavi"}, {"name", "kavi"}, {"role", "staff"}, {"perms", std::move(perms)}};
}

// Lets the window lay out and draw what changed, so clicks land where a person sees things.
void settle() { gui::waitFor([] { return false; }, 150); }

// Also false while a page transition is running, so a caller that polls this does not click on a
// moving screen.
bool onHome() {
  return app->settled() && app->topScreen() && app->topScreen()->objectName() == QLatin1String("homeScreen");
}

// Null when another screen is on top or when the state object has a different type. The pointer
// belongs to the screen, so it is fetched again after the screen has been replaced.
HomeScreenState* homeState() {
  return onHome() ? qobject_cast<HomeScreenState*>(app->topScreen()->property("screenState").value<QObject*>())
                  : nullptr;
}

// A home screen for the user, over whatever is open, once it has loaded.
HomeScreenState* openHome(const Value& user) {
  // An open home screen was built for the previous user, so it is left first and one built for the
  // new user takes its place.
  if (HomeScreenState* open = homeState()) {
    QMetaObject::invokeMethod(open, "back");
    gui::waitFor([] { return !onHome(); });
  }
  // Set before the push, so the new screen finds this user from its first moment.
  Auth::currentUser = user;
  // The coroutine can outlive the temporary lambda that created it, and captures would die with
  // that lambda; it therefore captures nothing.
  runDetached([]() -> QCoro::Task<> { co_await push(nullptr, QStringLiteral("screens/home/HomeScreen.qml")); }(),
              "test push");
  gui::waitFor([] { return homeState() && homeState()->loaded(); });
  settle();
  return homeState();
}

// Lists only items that are visible, in the order the window reports them, so comparisons with it
// check the sequence too.
QStringList shownTexts(const char* name) {
  QStringList texts;
  for (QQuickItem* item : app->shown(QString::fromLatin1(name))) texts.append(app->text(item));
  return texts;
}

class Home : public ::testing::Test {
 protected:
  // Gives the tests two products that can be sold: a kurta with 1.5 + 1 = 2.5 in stock at two
  // prices, and a saree with 0 + 5 at one price, whose category has spaces around it. The third
  // product has no variants and must stay out of the catalogue. The window's size is set again
  // because one test changes it.
  void SetUp() override {
    clearStore(Db::variants);
    clearStore(Db::products);
    clearStore(Db::orders);
    Cart::clear();
    toasts.clear();
    app->window().resize(1000, 800);
    kurta = product("Cotton kurta", "Weave", "Kurtas");
    kurtaM = variant(kurta, "M", "Blue", "KuRtA-01", 599, 1.5);
    kurtaL = variant(kurta, "L", "", "KURTA-02", 499, 1);
    saree = product("silk saree", "", " Sarees ");
    sareeFree = variant(saree, "", "", "SAR-9", 1200, 0);
    variant(saree, "", "Red", "SAR-10", 1200, 5);
    product("A product without variants", "", "");
  }

  // The first card's product sheet, once it shows.
  void openCard(int card) {
    // A sheet from an earlier step may still be closing; a click made now would hit it instead of
    // the card.
    ASSERT_TRUE(gui::waitFor([] { return !app->waitForShown(QStringLiteral("sheetName"), 50); }));
    settle();
    const std::vector<QQuickItem*> cards = app->shown(QStringLiteral("productCard"));
    // Stops here when the card does not exist, since the next line indexes the list without a
    // check.
    ASSERT_GT(int(cards.size()), card);
    app->click(cards[std::size_t(card)]);
    ASSERT_TRUE(gui::waitFor([] { return app->waitForShown(QStringLiteral("sheetName"), 100) != nullptr; }));
    settle();
  }

  // Keys of the seeded records, filled in by SetUp before each test.
  std::int64_t kurta = 0, kurtaM = 0, kurtaL = 0, saree = 0, sareeFree = 0;
};

TEST_F(Home, CardsShowStockAndPricesAndProductsWithoutVariantsHaveNone) {
  // Equal to the kurta's whole stock of 2.5, to test the border: that counts as low, while the
  // saree's 5 does not.
  wait(Db::saveSettings(Value(Map{{"lowStock", 2.5}})));
  HomeScreenState* home = openHome(kOwner);
  ASSERT_TRUE(home);
  // Put back for later tests, as SetUp leaves settings alone. The cards keep the marks they got
  // when the screen loaded.
  wait(Db::saveSettings(Value(Map{{"lowStock", 0}})));
  // At most the setting is low.
  ASSERT_EQ(home->cards()->count(), 2);
  EXPECT_TRUE(home->cards()->rows()[0]["low"].toBool());
  EXPECT_FALSE(home->cards()->rows()[1]["low"].toBool());
  EXPECT_EQ(shownTexts("cardName"), (QStringList{"Cotton kurta", "silk saree"}));
  // Each card adds up its product's variants: 1.5 + 1 and 0 + 5.
  EXPECT_EQ(shownTexts("cardStock"), (QStringList{"2.5 in stock", "5 in stock"}));
  // "from" appears when the variants' prices differ, with the lowest of 599 and 499; both sarees
  // cost 1200, so theirs stands alone.
  EXPECT_EQ(shownTexts("cardPrice"), (QStringList{"from " + money(499), money(1200)}));
  // The product without variants is not counted either.
  EXPECT_EQ(app->text(app->find(QStringLiteral("homeCount"))), QStringLiteral("2 items"));
  EXPECT_EQ(app->text(app->find(QStringLiteral("homeSection"))), QStringLiteral("All products"));
  // Trimmed categories, "All" first.
  EXPECT_EQ(shownTexts("categoryChip"), (QStringList{"All", "Kurtas", "Sarees"}));
}

TEST_F(Home, SearchFindsWholeBarcodesInAnyCapitalsAndTextAnywhere) {
  HomeScreenState* home = openHome(kOwner);
  ASSERT_TRUE(home);
  QQuickItem* search = app->find(QStringLiteral("homeSearch"));
  // A barcode matches as a whole or not at all, while names, brands and categories match on a
  // part.
  const struct {
    const char* typed;
    QStringList names;
  } cases[] = {
      {"kurta-02", {"Cotton kurta"}},   // a barcode in other capitals
      {"sar-1", {}},                    // part of a barcode
      {"weave", {"Cotton kurta"}},      // the brand
      {"  SAREES ", {"silk saree"}},    // the category, trimmed
  };
  // The search field is emptied each time, and the result is polled for, since the grid follows
  // the typing with a delay.
  for (const auto& c : cases) {
    app->clear(search);
    app->type(search, QString::fromLatin1(c.typed));
    EXPECT_TRUE(gui::waitFor([&] { return shownTexts("cardName") == c.names; }, 2000)) << c.typed;
  }
  EXPECT_EQ(app->text(app->find(QStringLiteral("homeSection"))), QStringLiteral("Search results"));
  app->clear(search);
  app->type(search, QStringLiteral("sar-1"));  // the grid's cards change while typing
  ASSERT_TRUE(gui::waitFor([] { return app->waitForShown(QStringLiteral("homeEmpty"), 100) != nullptr; }));
  EXPECT_EQ(app->text(app->find(QStringLiteral("homeEmpty"))), QStringLiteral("Nothing matches this search."));
  // The banner makes way while a search is on and returns once the search is cleared.
  EXPECT_FALSE(app->waitForShown(QStringLiteral("homeBanner"), 100));
  app->click(app->find(QStringLiteral("homeSearchClear")));
  EXPECT_TRUE(gui::waitFor([] { return shownTexts("cardName").size() == 2; }));
  EXPECT_TRUE(app->waitForShown(QStringLiteral("homeBanner")));
}

TEST_F(Home, ACategoryChipFiltersAndAReloadWithoutItFallsBackToAll) {
  HomeScreenState* home = openHome(kOwner);
  ASSERT_TRUE(home);
  for (QQuickItem* chip : app->shown(QStringLiteral("categoryChip")))
    if (app->text(chip) == QLatin1String("Sarees")) app->click(chip);
  ASSERT_TRUE(gui::waitFor([] { return shownTexts("cardName") == QStringList{"silk saree"}; }))
      << shownTexts("cardName").join(",").toStdString() << " " << home->category().toStdString() << " "
      << app->shown(QStringLiteral("categoryChip")).size();
  EXPECT_EQ(app->text(app->find(QStringLiteral("homeSection"))), QStringLiteral("Sarees"));
  // The record replaces the stored one completely, so the brand goes as well. The variants are
  // untouched, which keeps the saree in the catalogue.
  const Value uncategorised = Map{{"name", "silk saree"}, {"category", std::string()}};
  wait(Db::db->transaction([id = saree, uncategorised](korvan::Transaction& txn) -> QCoro::Task<int> {
    co_await Db::put(txn, Db::products, id, uncategorised);
    co_return 0;
  }));
  Db::tick().bump();  // remote changes arrived
  // The chosen category no longer exists after the reload. Keeping the filter would leave an empty
  // grid, so both products show again.
  EXPECT_TRUE(gui::waitFor([] { return shownTexts("cardName").size() == 2; }));
  // An empty category is how the state says "All".
  EXPECT_EQ(home->category(), QString());
  EXPECT_EQ(shownTexts("categoryChip"), (QStringList{"All", "Kurtas"}));
}

TEST_F(Home, TheSheetPicksTheFirstVariantInStockAndAddsToOneLinePerVariant) {
  HomeScreenState* home = openHome(kOwner);
  ASSERT_TRUE(home);
  openCard(1);  // the saree: its first variant is out of stock
  // A variant with neither size nor colour is called "Standard"; otherwise the chip shows what
  // there is.
  EXPECT_EQ(shownTexts("variantChip"), (QStringList{"Standard  (0)", "Red  (5)"}));
  // Index 1 is the red one: the choice skips the variant with no stock, although it comes first.
  EXPECT_EQ(home->sheetVariant(), 1);
  EXPECT_EQ(app->text(app->find(QStringLiteral("sheetStock"))), QStringLiteral("5 in stock"));
  app->click(app->shown(QStringLiteral("variantChip")).front());
  EXPECT_TRUE(gui::waitFor([] { return app->text(app->find(QStringLiteral("sheetStock"))) == "Out of stock"; }));
  app->click(app->find(QStringLiteral("sheetAddToCart")));  // out of stock does not stop a sale
  ASSERT_TRUE(gui::waitFor([] { return toasts.contains(QStringLiteral("Added to the cart")); }));

  openCard(0);  // the kurta: 1.5 shows as 1 in its chip
  EXPECT_EQ(shownTexts("variantChip"), (QStringList{"M · Blue  (1)", "L  (1)"}))
      << home->sheetChips().join(",").toStdString();
  app->click(app->find(QStringLiteral("sheetMore")));
  // The sheet starts at a quantity of 1, so one press on "more" makes it 2.
  EXPECT_TRUE(gui::waitFor([] { return app->text(app->find(QStringLiteral("sheetQuantity"))) == "2"; }));
  app->click(app->find(QStringLiteral("sheetAddToCart")));
  // Adding closes the sheet; the next one is opened only after that.
  ASSERT_TRUE(gui::waitFor([] { return !app->waitForShown(QStringLiteral("sheetName"), 50); }));
  openCard(0);
  app->click(app->find(QStringLiteral("sheetMore")));
  app->click(app->find(QStringLiteral("sheetMore")));
  // A reopened sheet starts at 1 again and does not remember the 2 added before, so two presses
  // make 3.
  EXPECT_TRUE(gui::waitFor([] { return app->text(app->find(QStringLiteral("sheetQuantity"))) == "3"; }));
  EXPECT_TRUE(app->find(QStringLiteral("sheetLess"))->isEnabled());
  app->click(app->find(QStringLiteral("sheetAddToCart")));
  // 1 saree, then 2 and 3 kurtas.
  ASSERT_TRUE(gui::waitFor([] { return Cart::total() == 6; }));

  // The two additions of the same kurta share a line, 2 + 3 = 5, instead of making a third one.
  ASSERT_EQ(Cart::lines().size(), 2u);
  EXPECT_EQ(Cart::lines()[0].variant["id"].asInt(), sareeFree);
  EXPECT_EQ(Cart::lines()[0].quantity, 1);
  EXPECT_EQ(Cart::lines()[1].variant["id"].asInt(), kurtaM);
  EXPECT_EQ(Cart::lines()[1].quantity, 5);
  // The cart's line carries its product along inside the variant, so the cart can show a name by
  // itself.
  EXPECT_EQ(Cart::lines()[1].variant["product"]["name"].asText(), "Cotton kurta");
  // The badge is a container; its text sits in the first child.
  EXPECT_EQ(app->text(app->find(QStringLiteral("cartBadge"))->childItems().front()), QStringLiteral("6"));

  // Topping up the first line keeps it first.
  openCard(1);
  app->click(app->shown(QStringLiteral("variantChip")).front());
  EXPECT_TRUE(gui::waitFor([] { return app->text(app->find(QStringLiteral("sheetStock"))) == "Out of stock"; }));
  app->click(app->find(QStringLiteral("sheetAddToCart")));
  ASSERT_TRUE(gui::waitFor([] { return Cart::total() == 7; }));
  ASSERT_EQ(Cart::lines().size(), 2u);
  EXPECT_EQ(Cart::lines()[0].variant["id"].asInt(), sareeFree);
  // 1 + 1, in the line the first addition made.
  EXPECT_EQ(Cart::lines()[0].quantity, 2);
  EXPECT_EQ(Cart::lines()[1].variant["id"].asInt(), kurtaM);
}

TEST_F(Home, AReloadLeavesAnOpenSheetAsItIs) {
  HomeScreenState* home = openHome(kOwner);
  ASSERT_TRUE(home);
  openCard(0);
  app->click(app->find(QStringLiteral("sheetMore")));
  ASSERT_TRUE(gui::waitFor([] { return app->text(app->find(QStringLiteral("sheetQuantity"))) == "2"; }));
  // A change made on another device arrives while the sheet is open.
  const Value renamed = Map{{"name", "Silk saree, red"}, {"category", "Sarees"}};
  // The record is captured by reference, which works because wait returns only once the
  // transaction has ended.
  wait(Db::db->transaction([id = saree, &renamed](korvan::Transaction& txn) -> QCoro::Task<int> {
    co_await Db::put(txn, Db::products, id, renamed);
    co_return 0;
  }));
  Db::tick().bump();
  // The renamed saree in the grid proves that the reload took place; without this the checks on
  // the open sheet could pass too early.
  ASSERT_TRUE(gui::waitFor([] { return shownTexts("cardName").contains(QStringLiteral("Silk saree, red")); }));
  EXPECT_TRUE(home->sheetOpen());
  EXPECT_EQ(app->text(app->find(QStringLiteral("sheetName"))), QStringLiteral("Cotton kurta"));
  EXPECT_EQ(app->text(app->find(QStringLiteral("sheetQuantity"))), QStringLiteral("2"));
  app->click(app->find(QStringLiteral("sheetAddToCart")));
  ASSERT_TRUE(gui::waitFor([] { return Cart::total() == 2; }));
  // The variant chosen before the reload is the one that reaches the cart.
  EXPECT_EQ(Cart::lines()[0].variant["id"].asInt(), kurtaM);
}

TEST_F(Home, AShopWithoutProductsSaysWhereToAddThemAndTheTitleFollowsTheSetting) {
  clearStore(Db::variants);
  clearStore(Db::products);
  wait(Db::saveSettings(Value(Map{{"shopName", "Meena Sarees"}})));
  // The owner can reach Stock and is sent there. The seller may only sell, so the text does not
  // point to a menu entry that user lacks.
  const struct {
    const char* who;
    Value user;
    const char* text;
  } cases[] = {
      {"owner", kOwner, "No products yet. Open Stock from the menu and add your first product."},
      {"seller", staff(Map{{"sale", true}}), "No products yet."},
  };
  for (const auto& c : cases) {
    // The screen is opened anew for each user, because the text depends on who is logged in.
    openHome(c.user);
    EXPECT_TRUE(gui::waitFor([&] { return app->text(app->find(QStringLiteral("homeEmpty"))) == c.text; })) << c.who;
    EXPECT_EQ(app->text(app->find(QStringLiteral("homeTitle"))), QStringLiteral("Meena Sarees")) << c.who;
  }
  wait(Db::saveSettings(Value(Map{{"shopName", "Meena Silks"}})));
  Db::tick().bump();  // the setting arrived by sync
  EXPECT_TRUE(gui::waitFor([] { return app->text(app->find(QStringLiteral("homeTitle"))) == "Meena Silks"; }));
}

TEST_F(Home, AnEmptyCartSaysSo) {
  openHome(kOwner);
  app->click(app->find(QStringLiteral("cartButton")));
  EXPECT_TRUE(gui::waitFor([] { return toasts.contains(QStringLiteral("The cart is empty. Tap a product to add it.")); }));
  EXPECT_FALSE(app->waitForShown(QStringLiteral("cartBadge"), 100));
}

TEST_F(Home, StockWithoutSaleShowsNoQuantityButtonsCartOrNewBill) {
  // A waiting order would show its banner to a user who may sell; for this one neither the banner
  // nor the count may appear.
  store(Db::orders, Map{{"status", "new"}});
  HomeScreenState* home = openHome(kStockOnly);
  ASSERT_TRUE(home);
  EXPECT_EQ(shownTexts("cardName").size(), 2);
  EXPECT_FALSE(app->waitForShown(QStringLiteral("ordersBanner"), 100));
  EXPECT_EQ(app->text(app->find(QStringLiteral("homeBannerLine"))), QStringLiteral("Everything in the shop, with stock"));
  EXPECT_FALSE(app->waitForShown(QStringLiteral("homeNewBill"), 100));
  EXPECT_FALSE(app->waitForShown(QStringLiteral("cartButton"), 100));
  EXPECT_EQ(home->newOrders(), 0);
  openCard(0);
  // Waiting for the price first makes sure the sheet is drawn, so that the absences checked next
  // mean something.
  EXPECT_TRUE(app->waitForShown(QStringLiteral("sheetPrice")));
  EXPECT_FALSE(app->waitForShown(QStringLiteral("sheetQuantity"), 100));
  EXPECT_FALSE(app->waitForShown(QStringLiteral("sheetAddToCart"), 100));
  EXPECT_FALSE(app->waitForShown(QStringLiteral("sheetBillNow"), 100));
  // Closes the sheet by hand, as this user has no button here that would do it by adding to the
  // cart.
  home->closeSheet();
}

TEST_F(Home, AUserWithoutFeaturesGetsOneText) {
  openHome(kNothing);
  EXPECT_TRUE(app->waitForShown(QStringLiteral("homeNoAccess")));
  EXPECT_EQ(app->text(app->find(QStringLiteral("homeNoAccess"))),
            QStringLiteral("You do not have access to any feature yet. Please ask the admin."));
  EXPECT_FALSE(app->waitForShown(QStringLiteral("productCard"), 100));
  EXPECT_FALSE(app->waitForShown(QStringLiteral("homeSearch"), 100));
}

TEST_F(Home, GridColumnsFollowTheWindowWidth) {
  for (const auto& [width, columns] : {std::pair{1200, 5}, {600, 3}, {300, 2}}) {
    EXPECT_EQ(gridColumns(width), columns);
  }
  // A width below zero, as a window may report before it is laid out, still gives the minimum of
  // two columns.
  EXPECT_EQ(gridColumns(-10), 2);
  EXPECT_EQ(gridColumns(950), 5);
  openHome(kOwner);
  for (const auto& [width, columns] : {std::pair{1200, 5}, {600, 3}, {300, 2}}) {
    app->window().resize(width, 800);
    // The column count is copied under a plain name for the lambda, as a structured binding cannot
    // be captured directly in every C++ standard.
    EXPECT_TRUE(gui::waitFor([c = columns] {
      return app->find(QStringLiteral("productGrid"))->property("columns").toInt() == c;
    }))
        << width;
  }
}

// A user as the user editor saves it, read back from the store.
Value savedUser(const char* username, const char* role, Value perms) {
  // Goes through the same saving as a real account, so the menu is tested with permissions in
  // their stored form and not with the map written here.
  Value user = Map{{"role", role}, {"active", true}, {"perms", std::move(perms)}, {"name", username}, {"username", username}};
  EXPECT_EQ(wait(Auth::saveUser(user, std::string("pass-") + username)), std::nullopt) << username;
  // The record read back is returned, as it holds what saving added or changed. If it is missing,
  // the test is marked as failed and a null user goes to the caller.
  for (const Value& stored : wait(Db::all(Db::users)))
    if (stored["username"].textOr("") == username) return stored;
  ADD_FAILURE() << username << " was not stored";
  return Value();
}

TEST_F(Home, TheMenuAndBottomBarShowWhatTheUserMayUse) {
  // Removes accounts of earlier runs, so the usernames saved below are free.
  clearStore(Db::users);
  const QStringList all = {"New Bill", "Sale Bills", "Online Orders", "Purchase", "Expense", "General Purchase",
                           "Stock", "Suppliers", "Reports", "Users", "Settings", "Backup", "Sync", "Recycle Bin"};
  // Built from the app's own list of permissions, so a newly added switch is included without a
  // change here.
  Map everySwitch;
  for (const Auth::Permission& permission : Auth::permissions()) everySwitch.append(permission.key, true);
  // Sync and Recycle Bin have no switch: staff with every permission still lack them, while the
  // owner and an admin with the default permissions see all fourteen entries.
  const struct {
    const char* who;
    Value user;
    QStringList menu;
  } cases[] = {
      {"owner", kOwner, all},
      {"admin", savedUser("adi", "admin", Auth::newUserPerms()), all},
      {"only sale", savedUser("sahil", "staff", Map{{"sale", true}}), {"New Bill", "Sale Bills", "Online Orders"}},
      {"stock and reports", savedUser("ravi", "staff", Map{{"stock", true}, {"reports", true}}), {"Stock", "Reports"}},
      {"only stock", savedUser("mani", "staff", Map{{"stock", true}}), {"Stock"}},
      {"back office", savedUser("bina", "staff", Map{{"purchase", true}, {"expense", true}, {"backup", true}}),
       {"Purchase", "Expense", "Backup"}},
      {"every switch", savedUser("eva", "staff", Value(everySwitch)),
       {"New Bill", "Sale Bills", "Online Orders", "Purchase", "Expense", "General Purchase", "Stock", "Suppliers",
        "Reports", "Users", "Settings", "Backup"}},
      {"nothing", savedUser("devi", "staff", Map{}), {}},
  };
  for (const auto& c : cases) {
    openHome(c.user);
    const QStringList& menu = c.menu;
    app->click(app->find(QStringLiteral("menuButton")));
    // The drawer builds its entries as it opens, so the list is polled for and compared in order.
    EXPECT_TRUE(gui::waitFor([&] { return shownTexts("menuEntry") == menu; }, 2000))
        << c.who << ": " << shownTexts("menuEntry").join(",").toStdString();
    EXPECT_TRUE(app->waitForShown(QStringLiteral("logoutButton"))) << c.who;
    QTest::keyClick(&app->window(), Qt::Key_Escape);
    // Derives the expected bottom bar from the menu. Four labels can go in it, with "Home" in
    // front, and a bar with a single target is left out: stock and reports give Home, Stock,
    // Reports, while stock alone gives none.
    QStringList bar;
    for (const QString& label : menu)
      if (QStringList{"New Bill", "Sale Bills", "Stock", "Reports"}.contains(label)) bar.append(label);
    if (bar.size() >= 2) bar.prepend(QStringLiteral("Home"));
    else bar.clear();
    EXPECT_EQ(shownTexts("bottomBarEntry"), bar) << c.who;
    // The drawer must be gone before the next user's screen is opened, or it would cover the menu
    // button.
    gui::waitFor([] { return !app->waitForShown(QStringLiteral("logoutButton"), 50); });
  }
}

TEST_F(Home, WithoutSaleAndStockTheBodyPointsToTheMenuWhenItHasEntries) {
  // Backup is enough for a menu entry but opens no catalogue, so the body has a hint to give. A
  // user without any feature gets the other text.
  openHome(staff(Map{{"backup", true}}));
  EXPECT_EQ(app->text(app->find(QStringLiteral("homeNoAccess"))),
            QStringLiteral("Open the menu (top left) to use your features."));
}

TEST_F(Home, NewOrdersShowABannerAndABadge) {
  store(Db::orders, Map{{"status", "new"}});
  // An order already billed must not count as new.
  store(Db::orders, Map{{"status", "billed"}});
  openHome(kOwner);
  EXPECT_TRUE(gui::waitFor([] { return app->waitForShown(QStringLiteral("ordersBanner"), 50) != nullptr; }));
  EXPECT_EQ(homeState()->newOrders(), 1);
  // Opens the drawer, reads the badge and closes the drawer again, so the banner beneath can be
  // checked between two calls.
  const auto menuBadge = [] {
    app->click(app->find(QStringLiteral("menuButton")));
    gui::waitFor([] { return app->waitForShown(QStringLiteral("ordersBadge"), 50) != nullptr; });
    const QString badge = app->text(app->find(QStringLiteral("ordersBadge")));
    QTest::keyClick(&app->window(), Qt::Key_Escape);
    gui::waitFor([] { return !app->waitForShown(QStringLiteral("logoutButton"), 50); });
    return badge;
  };
  EXPECT_EQ(app->text(app->find(QStringLiteral("ordersBannerText"))), QStringLiteral("1 new online order  →"));
  EXPECT_EQ(menuBadge(), QStringLiteral("1 new"));
  store(Db::orders, Map{{"status", "new"}});
  store(Db::orders, Map{{"status", "new"}});
  Db::tick().bump();
  // One order from the start and two added, with the billed one still left out.
  EXPECT_TRUE(gui::waitFor([] { return homeState()->newOrders() == 3; }));
  EXPECT_EQ(app->text(app->find(QStringLiteral("ordersBannerText"))), QStringLiteral("3 new online orders  →"));
  EXPECT_EQ(menuBadge(), QStringLiteral("3 new"));
}

TEST_F(Home, LogoutLeadsToTheLoginScreenAndKeepsTheCart) {
  openHome(kOwner);
  // The cart is filled directly, since only its survival past the logout matters here.
  Cart::add(wait(Db::variantsWithProduct()).front(), 2);
  app->click(app->find(QStringLiteral("menuButton")));
  ASSERT_TRUE(app->waitForShown(QStringLiteral("logoutButton")));
  settle();
  app->click(app->find(QStringLiteral("logoutButton")));
  EXPECT_TRUE(app->waitForShown(QStringLiteral("loginScreen")));
  // The login is the only screen left, so going back cannot return to the previous user's home.
  EXPECT_TRUE(gui::waitFor([] { return app->depth() == 1; }));
  EXPECT_EQ(Cart::total(), 2);
  EXPECT_TRUE(Auth::currentUser.isNull());
}

// The catalogue's cards once they show the texts given.
bool cardsShow(const char* name, const QStringList& texts) {
  return gui::waitFor([&] { return app->settled() && onHome() && shownTexts(name) == texts; }, 5000);
}

// Collects titles line by line, looking inside each line, so they come out in the bill's order.
QStringList billLines() {
  QStringList titles;
  for (QQuickItem* line : app->shown(QStringLiteral("saleLine"))) {
    for (QQuickItem* title : gui::shown(line, QStringLiteral("lineTitle"))) titles.append(app->text(title));
  }
  return titles;
}

// Waits for the number of lines as well as for the screen, because the screen is there before the
// cart's contents are filled in.
bool onNewBill(int lines) {
  return gui::waitFor(
      [&] { return app->settled() && app->find(QStringLiteral("newSaleScreen")) && billLines().size() == lines; },
      5000);
}

void backFromTop() {
  const int depth = app->depth();
  // Calls the state object's own "back", the same on every screen, so no button has to be found.
  QMetaObject::invokeMethod(app->topScreen()->property("screenState").value<QObject*>(), "back");
  gui::waitFor([&] { return app->depth() < depth && app->settled(); });
}

TEST_F(Home, BillNowBillsTheWholeCartWhichOnlyASavedBillEmpties) {
  HomeScreenState* home = openHome(kOwner);
  ASSERT_TRUE(home);
  const int homeDepth = app->depth();
  openCard(0);  // the kurta's M first, twice
  app->click(app->find(QStringLiteral("sheetMore")));
  ASSERT_TRUE(gui::waitFor([] { return app->text(app->find(QStringLiteral("sheetQuantity"))) == "2"; }));
  app->click(app->find(QStringLiteral("sheetAddToCart")));
  // Bill Now first adds the chosen variant to the cart, here the red saree that is in stock, and
  // then bills everything in it.
  openCard(1);  // then the saree's red one, by Bill Now
  app->click(app->find(QStringLiteral("sheetBillNow")));
  ASSERT_TRUE(onNewBill(2)) << billLines().join(",").toStdString();
  // A title is the name, two spaces, the size, a space and the colour. The saree has no size,
  // which leaves three spaces in a row.
  EXPECT_EQ(billLines(), (QStringList{"Cotton kurta  M Blue", "silk saree   Red"}));
  // The bill lies directly on top of home, so a single step back returns there.
  EXPECT_EQ(app->depth(), homeDepth + 1);

  // Leaving without saving keeps the cart as it was.
  backFromTop();
  ASSERT_TRUE(onHome());
  ASSERT_EQ(Cart::lines().size(), 2u);
  // Two kurtas and one saree, exactly as before the bill was opened.
  EXPECT_EQ(Cart::total(), 3);
  EXPECT_EQ(Cart::lines()[0].variant["id"].asInt(), kurtaM);

  // From the cart button: saving empties the cart and home shows the lowered stock.
  ASSERT_TRUE(gui::waitFor([] { return app->find(QStringLiteral("cartButton")) != nullptr; }));
  settle();
  app->click(app->find(QStringLiteral("cartButton")));
  settle();
  ASSERT_TRUE(onNewBill(2)) << billLines().join(",").toStdString() << " depth " << app->depth() << " toasts " << toasts.join("/").toStdString();
  QQuickItem* save = app->find(QStringLiteral("saveBill"));
  // The button is disabled until the bill is ready to be saved, and a click before that would be
  // lost.
  ASSERT_TRUE(gui::waitFor([&] { return save->isEnabled(); }));
  app->click(save);
  ASSERT_TRUE(gui::waitFor([] { return app->settled() && app->find(QStringLiteral("saleViewScreen")); }, 20000));
  EXPECT_EQ(Cart::total(), 0);
  EXPECT_TRUE(Cart::lines().empty());
  EXPECT_EQ(wait(Db::all(Db::sales)).size(), 1u);
  backFromTop();
  // 2.5 - 2 and 5 - 1: the screen under the bill has read the new stock by itself, without the
  // test moving the change counter.
  EXPECT_TRUE(cardsShow("cardStock", {"0.5 in stock", "4 in stock"})) << shownTexts("cardStock").join(",").toStdString();
  EXPECT_FALSE(app->waitForShown(QStringLiteral("cartBadge"), 100));
}

TEST_F(Home, OneTapOpensOneScreen) {
  HomeScreenState* home = openHome(kOwner);
  ASSERT_TRUE(home);
  const int homeDepth = app->depth();
  // Three requests follow each other with no event loop in between, like a hurried double tap; the
  // first one must block the others until its screen is open.
  home->newBill();
  home->newBill();
  home->openEntry(QStringLiteral("Sale Bills"));
  // The cart is empty, so the bill opens without lines.
  ASSERT_TRUE(onNewBill(0));
  EXPECT_EQ(app->depth(), homeDepth + 1);
  backFromTop();
  EXPECT_TRUE(gui::waitFor([] { return onHome(); }));
}

TEST_F(Home, TheCloudShowsOnlyOnAConnectedDeviceAndFollowsTheSyncStatus) {
  Sync::resetForTests();  // no sync runs of its own while the status is set by hand
  openHome(kOwner);
  EXPECT_FALSE(app->waitForShown(QStringLiteral("syncCloud"), 100)) << "not connected";
  Sync::status().set(QStringLiteral("ok"));
  EXPECT_FALSE(app->waitForShown(QStringLiteral("syncCloud"), 100)) << "not connected, whatever the status";

  // Having a sync configuration is what makes the device count as connected. Home is opened again
  // afterwards, so that it starts out with it.
  Db::syncConfig = Map{{"device", 3}};
  Sync::status().set(QStringLiteral("off"));
  openHome(kOwner);
  // Everything but "ok" gets the crossed-out cloud; a failure carries its message after "error:".
  const struct {
    const char* status;
    const char* icon;
  } cases[] = {{"ok", "cloud_done"}, {"offline", "cloud_off"}, {"error:Sync failed", "cloud_off"}, {"off", "cloud_off"}};
  for (const auto& c : cases) {
    Sync::status().set(QString::fromLatin1(c.status));
    QQuickItem* cloud = app->waitForShown(QStringLiteral("syncCloud"));
    ASSERT_TRUE(cloud) << c.status;
    EXPECT_TRUE(gui::waitFor([&] { return cloud->property("iconName").toString() == QLatin1String(c.icon); }))
        << c.status;
    EXPECT_EQ(homeState()->syncText(), Sync::statusText(QString::fromLatin1(c.status))) << c.status;
  }
  // The status set last in the loop was "off".
  EXPECT_EQ(homeState()->syncText(), QStringLiteral("Sync is off"));
  // Disconnects the device again, because the tests that follow write records and would otherwise
  // start sync runs.
  Db::syncConfig = Value();
  Sync::status().set(QStringLiteral("off"));
}

TEST_F(Home, TheSheetsPhotoOpensFullSizeOnlyWhenThereIsOne) {
  QFile shipped(QStringLiteral(":/assets/icon.png"));
  ASSERT_TRUE(shipped.open(QIODevice::ReadOnly));
  const QString photo = shrinkPhoto(shipped.readAll());
  // Repeats all the fields, since the write replaces the record and would otherwise drop the brand
  // and the category.
  const Value withPhoto =
      Map{{"name", "Cotton kurta"}, {"brand", "Weave"}, {"category", "Kurtas"}, {"photo", photo.toStdString()}};
  wait(Db::db->transaction([this, &withPhoto](korvan::Transaction& txn) -> QCoro::Task<int> {
    co_await Db::put(txn, Db::products, kurta, withPhoto);
    co_return 0;
  }));
  openHome(kOwner);
  // Created before the first click, as a spy records only what is emitted during its lifetime.
  QSignalSpy requested(&Shell::instance(), &Shell::photoRequested);
  openCard(1);  // the saree has none
  app->click(app->find(QStringLiteral("sheetPhoto")));
  settle();
  EXPECT_EQ(requested.count(), 0);
  homeState()->closeSheet();
  openCard(0);
  app->click(app->find(QStringLiteral("sheetPhoto")));
  ASSERT_TRUE(gui::waitFor([&] { return requested.count() == 1; }));
  // The signal carries the stored photo text itself, unchanged.
  EXPECT_EQ(requested.at(0).at(0).toString(), photo);
  QTest::keyClick(&app->window(), Qt::Key_Escape);
  settle();
  homeState()->closeSheet();
}

TEST_F(Home, TheBannerShowsTheShippedPictureOnlyWithTheLogo) {
  QImage shipped;
  ASSERT_TRUE(shipped.load(QStringLiteral(":/assets/icon.png")));
  EXPECT_EQ(shipped.width(), shipped.height());
  // Kept to be put back at the end, for the logo is shared by all tests.
  const std::optional<QByteArray> logo = Db::assetLogo;
  for (const bool withLogo : {false, true}) {
    // These bytes are no image, and they need not be: their presence alone decides, and the
    // picture drawn is the shipped icon.
    Db::assetLogo = withLogo ? std::optional<QByteArray>("a logo") : std::nullopt;
    openHome(kOwner);
    // A picture that should appear gets up to two seconds; one that should not is given a short
    // moment only.
    QQuickItem* picture = app->waitForShown(QStringLiteral("homeBannerPicture"), withLogo ? 2000 : 100);
    EXPECT_EQ(picture != nullptr, withLogo);
    if (picture) {
      EXPECT_TRUE(gui::waitFor([&] { return picture->property("ready").toBool(); }));
    }
  }
  Db::assetLogo = logo;
}

TEST_F(Home, EveryMenuEntryHasItsIconAndItsScreen) {
  // Icons used outside the menu come first; the loop adds those of the entries, so that one check
  // at the end covers both.
  QStringList names = {"home", "bag", "logout", "cloud_done", "cloud_off", "search", "cart_arrow"};
  for (const MenuEntry& entry : menuEntries()) {
    names.append(entry.icon);
    // The entries name their pages relative to the app's resource folder, so a misspelt or
    // unpackaged page is noticed here instead of at a tap.
    EXPECT_TRUE(QFile::exists(QStringLiteral(":/qt/qml/Zarnik/App/") + entry.page)) << entry.page.toStdString();
  }
  for (const QString& name : names) EXPECT_FALSE(lineIconPath(name).isEmpty()) << name.toStdString();
}

TEST_F(Home, Screenshots) {
  if (qEnvironmentVariableIsEmpty("ZARNIK_SCREENSHOTS")) GTEST_SKIP() << "no folder for screenshots";
  // A connected device, the shipped logo, an order waiting and two in the cart.
  store(Db::orders, Map{{"status", "new"}});
  Cart::add(wait(Db::variantsWithProduct()).front(), 2);
  Sync::resetForTests();
  Db::syncConfig = Map{{"device", 2}};  // after the writes, which would start a sync run
  Sync::status().set(QStringLiteral("ok"));
  // Swaps the logo in and keeps the previous one in one step; it goes back before the last
  // picture.
  const std::optional<QByteArray> logo = std::exchange(Db::assetLogo, QByteArray("a logo"));
  openHome(kOwner);
  // The start-up's message about the data folder has gone.
  gui::waitFor([] { return false; }, 1000);
  gui::waitFor(
      [] {
        // Done as soon as no toast is visible, at the latest after eight seconds, so that none
        // lies over the pictures.
        for (QQuickItem* toast : gui::all(app->root(), QStringLiteral("toast")))
          if (toast->isVisible()) return false;
        return true;
      },
      8000);
  app->window().resize(1000, 760);
  gui::waitFor([] { return false; }, 800);  // the cards' entry
  EXPECT_TRUE(app->saveScreenshot(QStringLiteral("home-grid")));
  openCard(0);
  gui::waitFor([] { return false; }, 400);
  EXPECT_TRUE(app->saveScreenshot(QStringLiteral("home-sheet")));
  homeState()->closeSheet();
  gui::waitFor([] { return !app->waitForShown(QStringLiteral("sheetName"), 50); });
  settle();
  app->click(app->find(QStringLiteral("menuButton")));
  gui::waitFor([] { return false; }, 500);
  EXPECT_TRUE(app->saveScreenshot(QStringLiteral("home-drawer")));
  QTest::keyClick(&app->window(), Qt::Key_Escape);
  // The last picture shows a device that is not connected and has no logo of its own, so
  // everything shared is reset before that screen opens.
  Db::syncConfig = Value();
  Sync::status().set(QStringLiteral("off"));
  Db::assetLogo = logo;
  openHome(kNothing);
  QTest::mouseMove(&app->window(), QPoint(500, 500));  // no tooltip of the last button clicked
  gui::waitFor([] { return false; }, 800);
  EXPECT_TRUE(app->saveScreenshot(QStringLiteral("home-no-features")));
}

}  // namespace

int main(int argc, char** argv) {
  // Comes before the application object and the start-up, so that every path they derive from HOME
  // lies in the temporary folder.
  gui::useTemporaryHome();
  QGuiApplication application(argc, argv);
  QGuiApplication::setApplicationName(QStringLiteral("ZARNIK"));
  ::testing::InitGoogleTest(&argc, argv);
  // Fixed before the app starts, so its start-up sees the same time as the tests.
  Clock::set([] { return QDateTime(QDate(2026, 12, 20), QTime(14, 0)); });
  // The home screen starts the update checks; none of them is due while these tests run.
  Updater::firstDelay = Updater::period = std::chrono::hours(24);
  // Lives until main returns, and with it the pointer the tests use.
  gui::AppWindow window;
  app = &window;
  // When the app does not reach its login, no test could work, so the program ends with an error
  // before running any.
  if (!gui::startToLogin(window)) return 1;
  gui::recordToasts(toasts);
  return RUN_ALL_TESTS();
}
