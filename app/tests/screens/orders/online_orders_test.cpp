// The online orders screen, driven by object name through App's real root
// window (offscreen), on the shop database that App's own start-up opens in a
// private HOME. Orders are put into the store as sync puts them: under the
// service's ids, stamped in UTC, followed by a bump of Db::tick.

#include <gtest/gtest.h>

#include <QQuickItem>
#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "core/auth/auth.h"
#include "core/data/db.h"
#include "core/shell/theme.h"
#include "korvan/json.h"
#include "korvan/testing/fault_file_system.h"
#include "korvan/testing/memory_file_system.h"
#include "korvan/testing/run_task.h"
#include "korvan/value.h"
#include "screens/billing/new_sale_screen.h"
#include "screens/orders/online_orders_screen.h"
#include "support/gui_app_main.h"
#include "support/loopback_server.h"
#include "support/gui_screens.h"

namespace {

using korvan::List;
using korvan::Map;
using korvan::Value;
using korvan::testing::run;

// Writes order records straight into the store, then reads the list's texts, taps its controls and
// reads the records back to see what the program did. The OnlineOrders fixture empties the shared
// stores and seeds a few products and variants before each test, and its helpers find cards by
// order number instead of by position. Screen changes follow the taps and the store
// asynchronously, so the tests poll with gui::waitFor before they check. The database behind
// Db::db, Auth::currentUser and this window pointer belong to the whole process, so a test that
// swaps one has to leave it usable for the next.
gui::AppWindow* app = nullptr;
const QDateTime fakeNow(QDate(2026, 3, 15), QTime(14, 0));
// The same moment as fakeNow, in the text form that doneAt is stored in. The tests compare doneAt
// exactly, so the two constants must change together.
const char* const kNow = "2026-03-15T14:00:00.000";
const QString ordersPage = QStringLiteral("screens/orders/OnlineOrdersScreen.qml");

// The name "Pellam", not the username "pellam", is what doneBy and the cards' "by Pellam" are
// checked against.
const Value kOwner = Map{{"id", -1}, {"username", "pellam"}, {"name", "Pellam"}, {"role", "super"}};
// One text serves as both username and name; what sets two staff users apart in these tests is the
// perms map.
Value staff(const char* name, Map perms) {
  return Map{{"id", 7}, {"username", name}, {"name", name}, {"role", "staff"}, {"perms", std::move(perms)}};
}

// Deletes record by record and does not bump the tick itself, so it belongs before a screen is
// opened.
void clear(const korvan::StoreRef& store) {
  for (const Value& record : run(Db::all(store))) run(store.record(record["id"]).del(*Db::db));
}

// Replaces whatever the store holds under this id and leaves the tick alone. Tests use that to
// change an order behind an open list's back.
void putRaw(const korvan::StoreRef& store, std::int64_t id, const Value& record) {
  // The lambda is a coroutine that captures by reference. That holds because run() finishes the
  // transaction inside this statement, while the lambda and the arguments still exist.
  run(Db::db->transaction([&store, id, &record](korvan::Transaction& txn) -> QCoro::Task<> {
    co_await store.record(Value(id)).put(txn, record);
  }));
}

// An order as sync brings it: written under the service's id, then the tick.
void arrive(std::int64_t id, const Value& order) {
  // The write comes before the bump, so that a reload set off by the tick already finds the
  // record.
  putRaw(Db::orders, id, order);
  Db::tick().bump();
}
// Leaves the tick alone, so an open list still shows the card of the deleted order until something
// else makes it reload.
void removeOrder(std::int64_t id) { run(Db::orders.record(Value(id)).del(*Db::db)); }
// Gives a null Value when the order is gone. A found record carries its id, which is why
// whole-record comparisons wrap the expected one in Db::withId.
Value storedOrder(std::int64_t id) { return run(Db::get(Db::orders, id)); }

// An empty size or color leaves the key out of the item instead of storing "". Both pointers are
// dereferenced to test this, so pass "" and not null.
Value line(std::int64_t variantId, const char* name, const char* size, const char* color, std::int64_t qty,
           double price) {
  Map item{{"variantId", variantId}, {"name", name}};
  if (*size) item.set("size", size);
  if (*color) item.set("color", color);
  item.set("qty", qty);
  item.set("price", price);
  return Value(std::move(item));
}

// The total is taken as given and not summed from the items, so the caller keeps them consistent.
// The stamp is UTC text ending in Z.
Value order(const char* name, List items, const char* at, double total) {
  return Map{{"name", name},   {"phone", "98450 12345"}, {"address", "12 MG Road, Bengaluru"},
             {"items", items}, {"total", total},         {"at", at},
             {"status", "new"}};
}

// Works on its own copy, so the order passed in can still serve as the "before" state. The fixed
// doneAt of 11:00 differs from kNow, which keeps a mark made elsewhere distinct from one made by
// the screen under test.
Value handled(Value record, const char* status, const char* by, const char* invoiceNo = nullptr) {
  record.set("status", status);
  record.set("doneAt", "2026-03-15T11:00:00.000");
  record.set("doneBy", by);
  if (invoiceNo) record.set("invoiceNo", invoiceNo);
  return record;
}

// Fixture that gives each test the same small stock and the owner as user. Its lookups walk the
// live item tree on each call and keep no item pointers, because a reload can move or replace
// cards.
class OnlineOrders : public ::testing::Test {
 protected:
  void SetUp() override {
    // Records left by an earlier test would otherwise show as extra cards, sales or stock, since
    // all tests run on the same database.
    for (const korvan::StoreRef& store : {Db::orders, Db::sales, Db::variants, Db::products}) clear(store);
    // Each test's first bill is INV-1.
    run(Db::meta.record(Value("counter_invoice")).del(*Db::db));
    // The text of the empty list depends on this setting, and one test ends with another value
    // than it began with.
    run(Db::saveSettings(Map{{"storeOn", true}}));
    Auth::currentUser = kOwner;
    // Products 1 and 2 exist and 99 does not; variant 31 points at 99 on purpose.
    putRaw(Db::products, 1, Map{{"name", "Cotton kurta"}, {"hsn", "6109"}});
    putRaw(Db::products, 2, Map{{"name", "Linen shirt"}, {"hsn", "6205"}});
    // The price of 599 differs from the 450 that the orders carry for this variant, so a bill
    // shows which of the two it used. The stock of 10 is the start for the check after a sale.
    putRaw(Db::variants, 11, Map{{"productId", 1}, {"size", "M"}, {"color", "Blue"}, {"barcode", "8901011"},
                                 {"salePrice", 599}, {"qty", 10}});
    putRaw(Db::variants, 21, Map{{"productId", 2}, {"size", "L"}, {"barcode", "8902021"}, {"salePrice", 899},
                                 {"qty", 3}});
    // A variant whose product is gone cannot be billed.
    putRaw(Db::variants, 31, Map{{"productId", 99}, {"size", "S"}, {"barcode", "8909031"}, {"qty", 2}});
  }
  // Closes the test's screens, so the next SetUp does not empty the stores under an open list.
  void TearDown() override { screens.backToLogin(); }

  // A failed ASSERT in here returns from open() alone; the test body goes on and its own checks
  // report the rest.
  void open() {
    ASSERT_NE(screens.open(ordersPage, QStringLiteral("onlineOrdersScreen")), nullptr);
    ASSERT_TRUE(gui::waitFor([&] { return state() && state()->loaded(); }));
    settle();
  }
  // Searches the whole tree and not just the top screen, so it also finds the list while a bill
  // screen covers it. With no list or with two of them it gives null instead of picking one.
  OnlineOrdersScreenState* state() {
    const std::vector<QQuickItem*> screens = gui::all(app->root(), QStringLiteral("onlineOrdersScreen"));
    return screens.size() == 1 ? screens.front()->property("screenState").value<OnlineOrdersScreenState*>() : nullptr;
  }
  // Asks for a settled window first, so a screen still sliding in or out does not count as being
  // on top.
  bool onTop(const char* screen) {
    return app->settled() && app->topScreen() && app->topScreen()->objectName() == QLatin1String(screen);
  }
  // Lets the list lay out and draw what changed, so taps land where a person sees things.
  void settle() {
    QQuickTest::qWaitForPolish(&app->window());
    // The condition is never true, so this is a plain pause of 100 ms that keeps events running.
    gui::waitFor([] { return false; }, 100);
  }

  // The cards shown, top to bottom.
  std::vector<QQuickItem*> cards() {
    std::vector<QQuickItem*> shown = app->shown(QStringLiteral("orderCard"));
    // Sorts by position in the window, so that the order checked is the one a person sees,
    // whatever order the items are found in.
    std::sort(shown.begin(), shown.end(), [](QQuickItem* a, QQuickItem* b) {
      return a->mapToScene(QPointF()).y() < b->mapToScene(QPointF()).y();
    });
    return shown;
  }
  QQuickItem* cardOf(std::int64_t id) {
    // The separator is part of the prefix, so a shorter number cannot match a longer one: "W-410
    // •  " is not the start of "W-4103  •  Farah".
    const QString title = QStringLiteral("W-%1  •  ").arg(id);
    for (QQuickItem* card : cards()) {
      if (in(card, "orderTitle") && in(card, "orderTitle")->property("text").toString().startsWith(title)) return card;
    }
    return nullptr;
  }
  // Null means that the card has no such item at present, which is how the tests recognise a
  // folded card or a missing button.
  static QQuickItem* in(QQuickItem* card, const char* name) { return gui::find(card, QString::fromLatin1(name)); }
  // Accepts a null card and answers with an empty text, so a wait can poll for an order whose card
  // is not there yet.
  static QString textIn(QQuickItem* card, const char* name) {
    QQuickItem* item = card ? in(card, name) : nullptr;
    return item ? item->property("text").toString() : QString();
  }
  static QStringList textsIn(QQuickItem* card, const char* name) {
    std::vector<QQuickItem*> items = gui::shown(card, QString::fromLatin1(name));
    std::sort(items.begin(), items.end(), [](QQuickItem* a, QQuickItem* b) {
      return a->mapToScene(QPointF()).y() < b->mapToScene(QPointF()).y();
    });
    QStringList texts;
    for (QQuickItem* item : items) texts.append(item->property("text").toString());
    return texts;
  }
  QStringList titles() {
    QStringList shown;
    for (QQuickItem* card : cards()) shown.append(textIn(card, "orderTitle"));
    return shown;
  }
  QString subtitleOf(std::int64_t id) { return textIn(cardOf(id), "orderSubtitle"); }
  // Polls the card afresh each time, because the subtitle changes only after the store was written
  // and the list reloaded.
  bool subtitleIs(std::int64_t id, const QString& text) {
    return gui::waitFor([&] { return subtitleOf(id) == text; });
  }
  // Taps a control inside the order's card.
  void tapIn(std::int64_t id, const char* name) {
    // Settling comes before the lookup: a card found earlier could move or be replaced by a
    // reload, and the click would miss it.
    settle();
    QQuickItem* card = cardOf(id);
    ASSERT_NE(card, nullptr) << "W-" << id;
    QQuickItem* control = in(card, name);
    ASSERT_NE(control, nullptr) << name << " of W-" << id;
    app->click(control);
  }
  NewSaleScreenState* billScreen() {
    QQuickItem* top = app->topScreen();
    return top && top->objectName() == QLatin1String("newSaleScreen")
               ? top->property("screenState").value<NewSaleScreenState*>()
               : nullptr;
  }
  // The bill screen opened from the order, with its lines added.
  NewSaleScreenState* billOpens(std::size_t lines) {
    // The check for the top screen must stay first, since billScreen() is null until then. The
    // line count is waited for as well, because the screen can be up before its lines are in.
    gui::waitFor([&] { return onTop("newSaleScreen") && billScreen()->saleLines().size() == lines; });
    return onTop("newSaleScreen") ? billScreen() : nullptr;
  }
  // Back from the bill screen (or the bill view it gave way to) to the list.
  void backToList() {
    settle();
    // The same button name serves the bill screen and the saved bill's view, so this works from
    // either.
    app->click(app->find(QStringLiteral("backButton")));
    ASSERT_TRUE(gui::waitFor([&] { return onTop("onlineOrdersScreen"); }));
    settle();
  }
  // Nothing opened: the list is still the top screen a while later.
  bool staysOnList() {
    // Something that must not happen can only be given time to happen, so the whole 300 ms are
    // used. The list sits at depth 2; a bill screen above it would make 3.
    gui::waitFor([] { return false; }, 300);
    return onTop("onlineOrdersScreen") && app->depth() == 2;
  }
  bool picture(const QString& name) {
    // Toasts are dealt with before the window settles, so that the picture is taken of a list at
    // rest.
    screens.noToastShowing();
    settle();
    return app->saveScreenshot(name);
  }

  // Built anew with each test's fixture and dereferences app, so the window has to exist before
  // the first test starts.
  gui::ScreenDriver screens{*app};
};

// The orders of the list's own test: the newest order overall is billed.
void arriveMixedOrders() {
  // Its 10:00 stamp is later than the 08:30 of W-4103, so sorting by time alone would put it on
  // top. It is expected third, after both new orders.
  arrive(4101, handled(order("Asha Rao", {line(21, "Linen shirt", "L", "", 1, 899)}, "2026-03-15T10:00:00.000Z", 899),
                       "billed", "Ravi", "INV-3"));
  // A day older than W-4103 and also new, so this pair shows the newest-first order within the new
  // ones.
  arrive(4102, order("Meera", {line(11, "Cotton kurta", "M", "Blue", 1, 450)}, "2026-03-14T09:15:00.000Z", 450));
  Value noted = order("Farah", {line(11, "Cotton kurta", "M", "Blue", 2, 450), line(40, "Silk saree", "", "", 1, 1200)},
                      "2026-03-15T08:30:00.000Z", 2100);
  // The total of 2,100 is 2 x 450 + 1 x 1,200. Variant 40 is not in the seeded stock, so the
  // card's "Silk saree" line has to come from the order's own texts.
  noted.set("note", "Gift wrap, please");
  arrive(4103, noted);
  // Sent by an older service: no total, no "doneBy".
  Value bare = order("Old customer", {}, "2026-03-13T18:45:00.000Z", 0);
  // Takes the key out altogether, which is not the same as a total of 0; the card is still
  // expected to read ₹0.00.
  bare.mutableMap().remove("total");
  bare.set("status", "cancelled");
  arrive(4104, bare);
}

TEST_F(OnlineOrders, NewOrdersComeFirstNewestFirstEachWithItsTexts) {
  arriveMixedOrders();
  open();
  EXPECT_EQ(app->text(app->find(QStringLiteral("pageTitle"))), QStringLiteral("Online Orders"));
  // New orders by time are 4103 then 4102; the handled ones follow by time as 4101 then 4104.
  EXPECT_EQ(titles(), (QStringList{"W-4103  •  Farah", "W-4102  •  Meera", "W-4101  •  Asha Rao",
                                   "W-4104  •  Old customer"}));
  // The stamps are UTC; the shop reads them in its own time (IST, +5:30).
  EXPECT_EQ(subtitleOf(4103), QStringLiteral("₹2,100.00  •  15 Mar 2026, 02:00 PM\nNew"));
  // 10:00 UTC plus 5:30 is 15:30, shown as 03:30 PM.
  EXPECT_EQ(subtitleOf(4101), QStringLiteral("₹899.00  •  15 Mar 2026, 03:30 PM\nBilled INV-3 by Ravi"));
  // 18:45 UTC on the 13th plus 5:30 passes midnight, so the date moves to the 14th at 12:15 AM.
  // With no doneBy in the record, the text ends after "by ".
  EXPECT_EQ(subtitleOf(4104), QStringLiteral("₹0.00  •  14 Mar 2026, 12:15 AM\nCancelled by "));
  EXPECT_EQ(textIn(cardOf(4103), "orderSubtitle"), subtitleOf(4103));
  EXPECT_EQ(in(cardOf(4103), "orderSubtitle")->property("color").value<QColor>(), buildTheme().secondary)
      << "a new order's subtitle is in the accent colour";
  EXPECT_NE(in(cardOf(4101), "orderSubtitle")->property("color").value<QColor>(), buildTheme().secondary);

  // New orders start unfolded, the others folded.
  EXPECT_EQ(textIn(cardOf(4103), "orderDetails"),
            QStringLiteral("Mobile: 98450 12345\nAddress: 12 MG Road, Bengaluru\nNote: Gift wrap, please"));
  EXPECT_EQ(textIn(cardOf(4102), "orderDetails"), QStringLiteral("Mobile: 98450 12345\nAddress: 12 MG Road, Bengaluru"));
  EXPECT_EQ(in(cardOf(4101), "orderDetails"), nullptr);
  EXPECT_EQ(textsIn(cardOf(4103), "orderLineItem"), (QStringList{"Cotton kurta M Blue", "Silk saree"}));
  EXPECT_EQ(textsIn(cardOf(4103), "orderLineAmount"), (QStringList{"2 x ₹450.00", "1 x ₹1,200.00"}));
  // Two of the four orders are new, so two buttons show; the folded billed and cancelled cards add
  // none.
  EXPECT_EQ(app->shown(QStringLiteral("makeBill")).size(), 2u);
  EXPECT_EQ(app->shown(QStringLiteral("cancelOrder")).size(), 2u);

  // A tap on the head folds a card, another unfolds it; a billed order unfolded offers nothing.
  tapIn(4103, "orderHead");
  EXPECT_TRUE(gui::waitFor([&] { return in(cardOf(4103), "orderDetails") == nullptr; }));
  tapIn(4101, "orderHead");
  ASSERT_TRUE(gui::waitFor([&] { return in(cardOf(4101), "orderDetails") != nullptr; }));
  EXPECT_EQ(textsIn(cardOf(4101), "orderLineItem"), (QStringList{"Linen shirt L"}));
  EXPECT_EQ(in(cardOf(4101), "makeBill"), nullptr);
  EXPECT_EQ(in(cardOf(4101), "cancelOrder"), nullptr);
  // Folding survives a reload that moves the cards.
  arrive(4105, order("Newest", {line(11, "Cotton kurta", "M", "Blue", 1, 450)}, "2026-03-15T12:00:00.000Z", 450));
  // The 12:00 stamp makes W-4105 the newest of the new orders, so it takes the top and pushes the
  // other cards down one place.
  ASSERT_TRUE(gui::waitFor([&] { return titles().size() == 5; }));
  settle();
  // W-4103 is still new and would start unfolded, so finding it folded shows that the tap was
  // remembered for this order, not worked out again from its status or kept by position.
  EXPECT_EQ(in(cardOf(4103), "orderDetails"), nullptr);
  EXPECT_NE(in(cardOf(4101), "orderDetails"), nullptr);
  EXPECT_NE(in(cardOf(4105), "orderDetails"), nullptr);
}

TEST_F(OnlineOrders, OnlyThoseWhoMaySellSeeTheButtons) {
  arriveMixedOrders();
  // Two of the four orders are new, so a user who may sell sees 2 buttons of each kind and one who
  // may not sees 0. The stock keeper has another permission, which must not count for selling.
  const struct {
    const char* who;
    Value user;
    std::size_t buttons;
  } cases[] = {
      {"owner", kOwner, 2},
      {"seller", staff("kavi", Map{{"sale", true}}), 2},
      {"stock keeper", staff("mani", Map{{"stock", true}, {"sale", false}}), 0},
  };
  for (const auto& c : cases) {
    // The user is set before the screen opens, and the screen is closed at the end of each round,
    // so each case starts with a freshly built list.
    Auth::currentUser = c.user;
    open();
    EXPECT_EQ(titles().size(), 4u) << c.who << " sees every order";
    EXPECT_EQ(app->shown(QStringLiteral("makeBill")).size(), c.buttons) << c.who;
    EXPECT_EQ(app->shown(QStringLiteral("cancelOrder")).size(), c.buttons) << c.who;
    if (c.buttons == 0) {
      // Nor does the screen act when asked directly.
      state()->cancel(0);
      // Row 0 is W-4103, a new order that the owner could bill, so its status is not what holds
      // the action back.
      state()->bill(0);
      EXPECT_TRUE(staysOnList()) << c.who;
      // Looked for after the 300 ms of staysOnList(), so a question that is slow to open would be
      // caught too.
      EXPECT_FALSE(app->find(QStringLiteral("yes"))) << c.who;
    }
    screens.backToLogin();
  }
}

TEST_F(OnlineOrders, TheEmptyTextFollowsTheOnlineShopAndOrdersArriveWhileOpen) {
  // The order of the two values matters: the loop ends with the shop off, and the list opened
  // after it relies on that to show the text change when the shop is turned on.
  for (const bool on : {true, false}) {
    run(Db::saveSettings(Map{{"storeOn", on}}));
    open();
    ASSERT_TRUE(app->waitForShown(QStringLiteral("noOrders")));
    EXPECT_EQ(app->find(QStringLiteral("noOrders"))->property("message").toString(),
              on ? QStringLiteral("No online orders yet. They show here when a customer orders from the shop page.")
                 : QStringLiteral("The online shop is off. Turn it on in Settings > Online shop."));
    screens.backToLogin();
  }
  open();
  // Settings and orders that sync brings show without reopening.
  run(Db::saveSettings(Map{{"storeOn", true}}));
  // Stands for what sync does after it has written the settings; the open list is expected to pick
  // up the change from this.
  Db::tick().bump();
  EXPECT_TRUE(gui::waitFor([] {
    QQuickItem* empty = app->find(QStringLiteral("noOrders"));
    return empty && empty->property("message").toString().startsWith(QStringLiteral("No online orders yet."));
  }));
  arrive(4201, order("Meera", {line(11, "Cotton kurta", "M", "Blue", 1, 450)}, "2026-03-15T08:30:00.000Z", 450));
  EXPECT_TRUE(gui::waitFor([&] { return titles() == QStringList{"W-4201  •  Meera"}; }));
  EXPECT_EQ(app->find(QStringLiteral("noOrders")), nullptr);
  // Writes the same id again with a new status, so the existing card must change its text and lose
  // its buttons.
  arrive(4201, handled(storedOrder(4201), "billed", "Ravi", "INV-2-4"));
  EXPECT_TRUE(subtitleIs(4201, QStringLiteral("₹450.00  •  15 Mar 2026, 02:00 PM\nBilled INV-2-4 by Ravi")));
  EXPECT_TRUE(app->shown(QStringLiteral("makeBill")).empty());
}

TEST_F(OnlineOrders, TheBillTakesTheOrderedQuantityAtTodaysPriceAndTheCustomer) {
  Value meera = order("Meera", {line(11, "Cotton kurta", "M", "Blue", 2, 450)}, "2026-03-15T08:30:00.000Z", 900);
  arrive(4301, meera);
  open();
  tapIn(4301, "makeBill");
  NewSaleScreenState* bill = billOpens(1);
  ASSERT_NE(bill, nullptr);
  // The order has one line of 2 at 450 and the variant costs 599 now, so the bill has to combine
  // the order's quantity with the stock's price.
  const Value first = bill->saleLines().front();
  EXPECT_TRUE(first["variantId"].sameAs(Value(11)));
  EXPECT_TRUE(first["qty"].sameAs(Value(2)));
  EXPECT_EQ(first["price"].toDouble(), 599) << "the variant's price now, not the web page's";
  EXPECT_EQ(bill->customerName(), QStringLiteral("Meera"));
  EXPECT_EQ(bill->customerPhone(), QStringLiteral("98450 12345"));
  EXPECT_TRUE(screens.toasts().filter(QStringLiteral("left out")).isEmpty());

  // Back without saving: the order stays new and can be billed again.
  backToList();
  // Compares the whole record as text, so a stray doneBy or a changed field would show up as well
  // as a changed status.
  EXPECT_EQ(korvan::toJson(storedOrder(4301)), korvan::toJson(Db::withId(Value(4301), meera)));
  EXPECT_EQ(subtitleOf(4301), QStringLiteral("₹900.00  •  15 Mar 2026, 02:00 PM\nNew"));
  EXPECT_TRUE(run(Db::all(Db::sales)).empty());
  // A second bill also shows that going back has released the order; a list that still held it in
  // hand would ignore this tap.
  tapIn(4301, "makeBill");
  EXPECT_NE(billOpens(1), nullptr);
}

TEST_F(OnlineOrders, SavingTheBillMarksTheOrderBilledByTheUser) {
  const Value meera = order("Meera", {line(11, "Cotton kurta", "M", "Blue", 2, 450)}, "2026-03-15T08:30:00.000Z", 900);
  arrive(4301, meera);
  open();
  tapIn(4301, "makeBill");
  ASSERT_NE(billOpens(1), nullptr);
  gui::tap(*app, QStringLiteral("saveBill"));
  ASSERT_TRUE(gui::waitFor([&] { return onTop("saleViewScreen"); }));
  // Waited for apart from the bill's view, because the order's mark is a write of its own and may
  // land after the view is up.
  ASSERT_TRUE(gui::waitFor([] { return storedOrder(4301)["status"].textOr("") == "billed"; }));

  const Value marked = storedOrder(4301);
  // The number is INV-1 because SetUp removed the invoice counter.
  EXPECT_EQ(marked["invoiceNo"].textOr(""), "INV-1");
  EXPECT_EQ(marked["doneAt"].textOr(""), kNow);
  EXPECT_EQ(marked["doneBy"].textOr(""), "Pellam");
  // Marking must add to the customer's order and not rebuild it, so the fields it came with are
  // compared one by one.
  for (const char* kept : {"name", "phone", "address", "items", "total", "at"}) {
    EXPECT_EQ(korvan::toJson(marked[kept]), korvan::toJson(meera[kept])) << kept;
  }
  const List sales = run(Db::all(Db::sales));
  ASSERT_EQ(sales.size(), 1u);
  EXPECT_EQ(sales.front()["customerName"].textOr(""), "Meera");
  // 10 in stock less the 2 ordered.
  EXPECT_EQ(run(Db::get(Db::variants, 11))["qty"].intOr(0), 8);

  backToList();
  EXPECT_TRUE(subtitleIs(4301, QStringLiteral("₹900.00  •  15 Mar 2026, 02:00 PM\nBilled INV-1 by Pellam")));
  EXPECT_TRUE(app->shown(QStringLiteral("makeBill")).empty());
}

TEST_F(OnlineOrders, ABillSavedAfterTheListClosedStillMarksItsOrder) {
  arrive(4301, order("Meera", {line(11, "Cotton kurta", "M", "Blue", 1, 450)}, "2026-03-15T08:30:00.000Z", 450));
  open();
  tapIn(4301, "makeBill");
  ASSERT_NE(billOpens(1), nullptr);
  // Every screen goes while the save is under way.
  gui::tap(*app, QStringLiteral("saveBill"));
  logOutToLogin();
  // Polls the store and not a card, since no list is left to show the result. The mark must
  // therefore not depend on the list's state object still being alive.
  EXPECT_TRUE(gui::waitFor([] { return storedOrder(4301)["invoiceNo"].textOr("") == "INV-1"; }));
  EXPECT_EQ(storedOrder(4301)["status"].textOr(""), "billed");
}

TEST_F(OnlineOrders, LinesWhoseVariantIsGoneAreLeftOutAndNamed) {
  arrive(4401, order("Meera",
                     {line(21, "Linen shirt", "L", "", 1, 899), line(11, "Cotton kurta", "M", "Blue", 1, 450),
                      line(31, "Orphan tee", "S", "", 1, 300), line(77, "Old dupatta", "", "Red", 1, 250)},
                     "2026-03-15T08:30:00.000Z", 1899));
  arrive(4402, order("Farah", {line(77, "Old dupatta", "", "Red", 1, 250), line(31, "Orphan tee", "S", "", 2, 300)},
                     "2026-03-15T07:00:00.000Z", 850));
  // Of the variants that W-4401 names, 11 returns complete, 31 returns without a product, and 21
  // and 77 stay missing. One line of four can be billed.
  clear(Db::variants);
  putRaw(Db::variants, 11, Map{{"productId", 1}, {"size", "M"}, {"salePrice", 599}, {"qty", 10}});
  putRaw(Db::variants, 31, Map{{"productId", 99}, {"size", "S"}, {"qty", 2}});
  open();

  tapIn(4401, "makeBill");
  NewSaleScreenState* bill = billOpens(1);
  ASSERT_NE(bill, nullptr);
  EXPECT_TRUE(bill->saleLines().front()["variantId"].sameAs(Value(11)));
  // The names follow the order's lines, 21, 31, 77, and are built from the texts in the order,
  // since the variants cannot supply them any more.
  EXPECT_TRUE(screens.toastShows(QStringLiteral("Not found any more, left out: Linen shirt L, Orphan tee S, Old dupatta")));
  backToList();

  // None left: nothing opens, and the order stays as it was.
  tapIn(4402, "makeBill");
  EXPECT_TRUE(screens.toastShows(QStringLiteral("These products are no longer in stock records")));
  // The toast comes first, then the pause, so a bill screen opening late beside the message would
  // still be noticed.
  EXPECT_TRUE(staysOnList());
  EXPECT_EQ(storedOrder(4402)["status"].textOr(""), "new");
  // The buttons work again.
  tapIn(4402, "makeBill");
  EXPECT_TRUE(screens.toastShows(QStringLiteral("These products are no longer in stock records")));
}

TEST_F(OnlineOrders, OneOrderIsHandledAtATime) {
  arrive(4501, order("Meera", {line(11, "Cotton kurta", "M", "Blue", 1, 450)}, "2026-03-15T08:30:00.000Z", 450));
  arrive(4502, order("Farah", {line(21, "Linen shirt", "L", "", 1, 899)}, "2026-03-15T07:30:00.000Z", 899));
  open();
  // Two taps that arrive before the first has found its variants.
  settle();
  QQuickItem* makeBill = in(cardOf(4501), "makeBill");
  ASSERT_NE(makeBill, nullptr);
  app->click(makeBill);
  // W-4501 has the later stamp, so it is row 0 and W-4502 is row 1. The direct call follows the
  // click at once, and both ask for the same order.
  state()->bill(0);
  ASSERT_NE(billOpens(1), nullptr);
  // Expected to run out its 500 ms without success; a second bill screen would bring the depth to
  // 4.
  EXPECT_FALSE(gui::waitFor([] { return app->depth() > 3; }, 500)) << "one bill screen";
  EXPECT_EQ(app->depth(), 3);

  // While it is open, the list under it takes no other order in hand.
  OnlineOrdersScreenState* list = state();
  // Calls the covered list directly, since a tap could not reach it. The pointer stays good for
  // the rest of the test because this list is not closed in between.
  list->bill(1);
  list->cancel(1);
  list->cancel(0);
  EXPECT_FALSE(gui::waitFor([] { return app->depth() != 3 || app->find(QStringLiteral("yes")); }, 400));
  backToList();
  // Nor while a cancel is being asked.
  tapIn(4502, "cancelOrder");
  ASSERT_TRUE(screens.question());
  // Row 0 is not the order being asked about, so this shows that the open question blocks the
  // other orders too.
  list->bill(0);
  EXPECT_FALSE(gui::waitFor([] { return app->depth() != 2; }, 400));
  // A No must free the list just as a finished cancel does; the next tap depends on it.
  screens.answer(false);
  tapIn(4501, "makeBill");
  EXPECT_NE(billOpens(1), nullptr) << "free again";
}

TEST_F(OnlineOrders, CancellingAsksThenMarksTheOrderCancelled) {
  arrive(4601, order("Meera", {line(11, "Cotton kurta", "M", "Blue", 1, 450)}, "2026-03-15T08:30:00.000Z", 450));
  open();
  tapIn(4601, "cancelOrder");
  const std::optional<gui::Question> asked = screens.question();
  ASSERT_TRUE(asked);
  EXPECT_EQ(asked->title, QStringLiteral("Cancel this order?"));
  EXPECT_EQ(asked->message, QStringLiteral("W-4601 of Meera will be marked cancelled."));
  screens.answer(false);
  // Its pause also gives a wrong write time to reach the store before the status is read.
  EXPECT_TRUE(staysOnList());
  EXPECT_EQ(storedOrder(4601)["status"].textOr(""), "new");

  tapIn(4601, "cancelOrder");
  ASSERT_TRUE(screens.question());
  screens.answer(true);
  EXPECT_TRUE(subtitleIs(4601, QStringLiteral("₹450.00  •  15 Mar 2026, 02:00 PM\nCancelled by Pellam")));
  const Value cancelled = storedOrder(4601);
  EXPECT_EQ(cancelled["status"].textOr(""), "cancelled");
  EXPECT_EQ(cancelled["doneAt"].textOr(""), kNow);
  EXPECT_EQ(cancelled["doneBy"].textOr(""), "Pellam");
  // A cancelled order gets doneAt and doneBy like a billed one, but no invoice number.
  EXPECT_TRUE(cancelled["invoiceNo"].isNull());
  EXPECT_TRUE(app->shown(QStringLiteral("cancelOrder")).empty());
}

TEST_F(OnlineOrders, AnOrderHandledElsewhereMeanwhileIsLeftAsItStands) {
  const Value meera = order("Meera", {line(11, "Cotton kurta", "M", "Blue", 1, 450)}, "2026-03-15T08:30:00.000Z", 450);
  const Value billedOnB = handled(meera, "billed", "Asha", "INV-2-7");
  const QString billedText = QStringLiteral("₹450.00  •  15 Mar 2026, 02:00 PM\nBilled INV-2-7 by Asha");

  // Sync brings it billed while the cancel question is open.
  arrive(4701, meera);
  // An order with no lines is enough here, as it is only asked about and not billed.
  arrive(4700, order("Farah", {}, "2026-03-15T07:00:00.000Z", 0));
  open();
  tapIn(4701, "cancelOrder");
  ASSERT_TRUE(screens.question());
  arrive(4701, billedOnB);
  // The question was asked about a new order, but the stored one is billed by now. The Yes has to
  // be judged by the stored status, or it would overwrite the other device's bill.
  screens.answer(true);
  EXPECT_TRUE(subtitleIs(4701, billedText));
  // Another order can be taken in hand once this one's handling has ended.
  tapIn(4700, "cancelOrder");
  ASSERT_TRUE(screens.question());
  screens.answer(false);
  // Comparing the whole record shows that doneAt, doneBy and invoiceNo are still the other
  // device's values.
  EXPECT_EQ(korvan::toJson(storedOrder(4701)), korvan::toJson(Db::withId(Value(4701), billedOnB)));
  EXPECT_TRUE(subtitleIs(4701, billedText));
  screens.backToLogin();

  // Stored billed before the list heard of it: "Make bill" opens nothing.
  arrive(4702, meera);
  open();
  // Written without a bump, so the card still says New and still has the button that the next line
  // taps.
  putRaw(Db::orders, 4702, billedOnB);
  tapIn(4702, "makeBill");
  // No tick was sent for this change, so it is the tap itself that must bring the card up to date.
  EXPECT_TRUE(subtitleIs(4702, billedText));
  EXPECT_TRUE(staysOnList());
  EXPECT_TRUE(run(Db::all(Db::sales)).empty());
  screens.backToLogin();

  // Deleted meanwhile: a Yes to cancelling writes nothing back.
  arrive(4703, meera);
  open();
  tapIn(4703, "cancelOrder");
  ASSERT_TRUE(screens.question());
  // The list is not told, so the question stays open for an order that no longer exists.
  removeOrder(4703);
  screens.answer(true);
  EXPECT_TRUE(gui::waitFor([&] { return cardOf(4703) == nullptr; }));
  // Writing the cancelled copy back would bring the deleted order to life again; a null record
  // shows that this did not happen.
  EXPECT_TRUE(storedOrder(4703).isNull());
}

TEST_F(OnlineOrders, AStatusTheDiskRefusedIsShownAndStands) {
  // Holds the shared database open while Db::db points elsewhere, so that it can be put back for
  // the tests that follow.
  const std::shared_ptr<korvan::Database> original = Db::db;
  korvan::MemoryFileSystem disk;
  korvan::FaultFileSystem faulty(disk);
  korvan::OpenOptions options;
  options.fileSystem = &faulty;
  // The new database has none of SetUp's records, which is enough here, since cancelling does not
  // need products or variants.
  run(Db::init(run(korvan::Database::open("/shop/tillora.db", options))));
  arrive(4801, order("Meera", {line(11, "Cotton kurta", "M", "Blue", 1, 450)}, "2026-03-15T08:30:00.000Z", 450));
  open();
  tapIn(4801, "cancelOrder");
  ASSERT_TRUE(screens.question());
  // Set after the order is stored and the question is open, so the write that marks the order
  // cancelled is the one that meets the failing disk.
  faulty.setFault([](const korvan::FaultFileSystem::Point&) { return korvan::FaultFileSystem::Fault::Fail; });
  screens.answer(true);
  EXPECT_TRUE(gui::waitFor([&] {
    return !screens.toasts().filter(QStringLiteral("the shop's data could not be written")).isEmpty();
  }));
  EXPECT_TRUE(subtitleIs(4801, QStringLiteral("₹450.00  •  15 Mar 2026, 02:00 PM\nCancelled by Pellam")))
      << "it stands in memory, and the file gets it with the next good write";
  // The fault goes first, so that closing the screens and the database meets a disk that works
  // again.
  faulty.setFault(nullptr);
  screens.backToLogin();
  // This database uses the file systems declared in this test, so it must be let go before they
  // are destroyed at the end of the scope.
  Db::db.reset();
  run(Db::init(original));
}

// Customers type the names, addresses and notes on a public page: they show
// as the letters typed, never as markup that would make the program fetch
// pictures from addresses a stranger chose.
TEST_F(OnlineOrders, WhatCustomersTypedShowsAsPlainText) {
  // The answer does not matter, as the server is here to record requests; one single request would
  // mean that the typed markup was rendered.
  LoopbackServer tracker([](const LoopbackServer::Request&) { return jsonResponse(404, "{}"); });
  const std::string picture = "<img src=\"" + tracker.root().toStdString() + "/seen.png\">";
  Value typed = order(("<b>Meera</b>" + picture).c_str(), {line(11, "Cotton kurta", "M", "Blue", 1, 450)},
                      "2026-03-15T08:30:00.000Z", 450);
  // The markup goes into name, address and note, since each of them is shown by an item of its
  // own.
  typed.set("address", "<i>12 MG Road</i>" + picture);
  typed.set("note", picture);
  arrive(5001, typed);
  open();
  const QString name = QString::fromStdString("<b>Meera</b>" + picture);
  EXPECT_EQ(textIn(cardOf(5001), "orderTitle"), "W-5001  •  " + name);
  tapIn(5001, "cancelOrder");
  const std::optional<gui::Question> asked = screens.question();
  ASSERT_TRUE(asked);
  // The question is a second place that shows the customer's name, with its own text item, so it
  // is checked apart from the card.
  EXPECT_EQ(asked->message, "W-5001 of " + name + " will be marked cancelled.");
  settle();
  // Leaves time for a picture request to reach the server before the list of requests is checked.
  gui::waitFor([] { return false; }, 500);
  // The message is evaluated only when the check fails, that is when there is at least one
  // request, so front() has something to return.
  EXPECT_TRUE(tracker.requests().isEmpty()) << "fetched " << tracker.requests().front().target.toStdString();
  screens.answer(false);
}

// The home screen's banner and menu badge lead here and count what is still new.
TEST_F(OnlineOrders, HomeLeadsHereAndCountsTheNewOnes) {
  arrive(4901, order("Meera", {line(11, "Cotton kurta", "M", "Blue", 1, 450)}, "2026-03-15T08:30:00.000Z", 450));
  arrive(4902, order("Farah", {line(21, "Linen shirt", "L", "", 1, 899)}, "2026-03-15T07:30:00.000Z", 899));
  // Already billed, so it must not count: three orders, two of them new.
  arrive(4903, handled(order("Ravi", {}, "2026-03-15T06:00:00.000Z", 0), "billed", "Asha", "INV-9"));
  ASSERT_NE(screens.open(QStringLiteral("screens/home/HomeScreen.qml"), QStringLiteral("homeScreen")), nullptr);
  // Gives an empty text while the banner or its first child is missing, so it can be polled before
  // the home screen is complete.
  const auto bannerText = [] {
    QQuickItem* banner = app->find(QStringLiteral("ordersBanner"));
    return banner && !banner->childItems().isEmpty() ? app->text(banner->childItems().front()) : QString();
  };
  ASSERT_TRUE(gui::waitFor([&] {
    const QObject* home = app->topScreen()->property("screenState").value<QObject*>();
    return home && home->property("loaded").toBool() && bannerText() == QStringLiteral("2 new online orders  →");
  }));
  settle();
  gui::tap(*app, QStringLiteral("ordersBanner"));
  ASSERT_TRUE(gui::waitFor([&] { return onTop("onlineOrdersScreen") && state()->loaded(); }));
  settle();
  tapIn(4902, "cancelOrder");
  ASSERT_TRUE(screens.question());
  screens.answer(true);
  ASSERT_TRUE(subtitleIs(4902, QStringLiteral("₹899.00  •  15 Mar 2026, 01:00 PM\nCancelled by Pellam")));
  app->click(app->find(QStringLiteral("backButton")));
  ASSERT_TRUE(gui::waitFor([&] { return onTop("homeScreen"); }));
  // One of the two new orders is cancelled by now, so the count drops to 1 and the wording changes
  // to the singular.
  EXPECT_TRUE(gui::waitFor([&] { return bannerText() == QStringLiteral("1 new online order  →"); }));

  gui::tap(*app, QStringLiteral("menuButton"));
  ASSERT_TRUE(gui::waitFor([] { return app->find(QStringLiteral("ordersBadge")) != nullptr; }));
  EXPECT_EQ(app->text(app->find(QStringLiteral("ordersBadge"))), QStringLiteral("1 new"));
  settle();
  app->click(app->find(QStringLiteral("ordersBadge")));
  EXPECT_TRUE(gui::waitFor([&] { return onTop("onlineOrdersScreen"); }));
}

TEST_F(OnlineOrders, Screenshots) {
  run(Db::saveSettings(Map{{"storeOn", false}}));
  open();
  ASSERT_TRUE(app->waitForShown(QStringLiteral("noOrders")));
  EXPECT_TRUE(picture(QStringLiteral("online_orders_shop_off")));
  run(Db::saveSettings(Map{{"storeOn", true}}));
  // Without the bump the list would not be told of the setting, and the wait below for the other
  // text relies on that.
  Db::tick().bump();
  ASSERT_TRUE(gui::waitFor([] {
    return app->find(QStringLiteral("noOrders"))->property("message").toString().startsWith(QStringLiteral("No online"));
  }));
  EXPECT_TRUE(picture(QStringLiteral("online_orders_empty")));

  arriveMixedOrders();
  ASSERT_TRUE(gui::waitFor([&] { return titles().size() == 4; }));
  EXPECT_TRUE(picture(QStringLiteral("online_orders_list")));
  // W-4102 is new and starts unfolded, so this tap folds it. The next two taps unfold handled
  // orders, which gives a picture with the folding reversed on all but W-4103.
  tapIn(4102, "orderHead");
  tapIn(4101, "orderHead");
  tapIn(4104, "orderHead");
  ASSERT_TRUE(gui::waitFor([&] { return in(cardOf(4104), "orderDetails") != nullptr; }));
  EXPECT_TRUE(picture(QStringLiteral("online_orders_unfolded")));
}

}  // namespace

int main(int argc, char** argv) {
  // The shop's own time, so that the service's UTC stamps show converted.
  qputenv("TZ", "Asia/Kolkata");
  // Makes the C library read the zone just set. Both steps come before the program starts, so the
  // times it shows are in +5:30 as the tests expect.
  tzset();
  // Hands over app to be filled in and a clock that stands still at fakeNow, which is why doneAt
  // can be compared with kNow to the millisecond.
  return gui::runAppTests(argc, argv, app, [] { return fakeNow; });
}
