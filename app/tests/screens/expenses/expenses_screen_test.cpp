// The expenses and general purchases screen and its entry dialog, driven by
// object name through App's real root window (offscreen), on the shop
// database that App's own start-up opens in a private HOME.

#include <gtest/gtest.h>

#include <QQuickItem>
#include <vector>

#include "core/auth/auth.h"
#include "core/data/db.h"
#include "support/gui_app_main.h"
#include "support/gui_screens.h"
#include "korvan/testing/run_task.h"
#include "korvan/value.h"

namespace {

using korvan::Map;
using korvan::Value;

// Opens the screen for expenses or general purchases in the running app, works it by object name
// and compares what it shows with what the database holds. Each test starts from empty stores, an
// empty bin and the user "asha"; it seeds entries through save, opens the screen and then taps and
// types. Loading and saving finish later, in the event loop, so results are polled for, while the
// absence of a result is checked after a short fixed wait. The window pointer is shared by all
// tests and must be set before a fixture is built, which main arranges through runAppTests.
gui::AppWindow* app = nullptr;
// The screen's first range runs from the start of the month to this day, 1 to 5 March, so entries
// of 28 February and 6 March fall just outside it.
const QDateTime fakeNow(QDate(2026, 3, 5), QTime(10, 0));

const QString expensesPage = QStringLiteral("screens/expenses/ExpensesScreen.qml");

// The names come in stored order and are compared as a vector, so a test that uses this checks the
// order of the keys as well as their presence.
std::vector<std::string> keysOf(const Value& record) {
  std::vector<std::string> keys;
  for (const korvan::Map::Entry& entry : record.asMap()) {
    if (entry.name() != "id") keys.emplace_back(entry.name());  // the key, added by the reader
  }
  return keys;
}

korvan::List stored(const korvan::StoreRef& store) { return korvan::testing::run(Db::all(store)); }

// The list is read completely before the loop starts, so deleting records does not disturb the
// iteration.
void clear(const korvan::StoreRef& store) {
  for (const Value& record : stored(store)) korvan::testing::run(store.record(record["id"]).del(*Db::db));
}

// Writes straight to the database, past the screen. A screen already open does not show the entry
// until the change counter moves or it is opened again. The id returned also names the entry's
// row, as in entryRow_12.
std::int64_t save(const korvan::StoreRef& store, Value record) { return korvan::testing::run(Db::save(store, std::move(record))); }

// Every user made here has the same id, so a test that switches users tells them apart by
// username, which is what "createdBy" stores.
Value user(std::string_view username) { return Map{{"id", 7}, {"username", username}, {"role", "staff"}}; }

class ExpensesScreen : public ::testing::Test {
 protected:
  // Cleaning happens before a test rather than after it, so records left by a test that stopped
  // halfway do not reach the next one.
  void SetUp() override {
    clear(Db::expenses);
    clear(Db::general);
    korvan::testing::run(Db::deleteFromBin());
    Auth::currentUser = user("asha");
  }
  // Leaves whatever screen or dialog the test ended on, since the window itself lives on into the
  // next test.
  void TearDown() override { screens.backToLogin(); }

  // Both kinds of entry share one page; the "general" property decides which store it lists and
  // which fields its dialog has.
  QQuickItem* open(bool general = false) {
    return screens.open(expensesPage, QStringLiteral("expensesScreen"), {{QStringLiteral("general"), general}});
  }
  QQuickItem* find(const QString& name) { return app->find(name); }
  QQuickItem* waitFor(const QString& name) { return app->waitForShown(name); }
  void click(const QString& name) { gui::tap(*app, name); }
  // Clears the field first, because a dialog opened on a stored entry is already filled in. A
  // failed ASSERT in a helper like this one returns from the helper alone, so the test goes on
  // after it.
  void type(const QString& field, const QString& text) {
    QQuickItem* item = waitFor(field);
    ASSERT_NE(item, nullptr) << qPrintable(field);
    app->clear(item);
    app->type(item, text);
  }
  QString text(const QString& name) { return app->text(waitFor(name)); }
  // The field has to appear within the wait, as its property is read without a further check.
  QString fieldText(const QString& name) { return waitFor(name)->property("text").toString(); }
  // Looks once and does not wait, so a test can tell a dialog that closes within the click from
  // one that closes later.
  bool dialogOpen() { return find(QStringLiteral("entryForm")) != nullptr; }
  // Taps the control that opens the entry dialog and waits until it stands.
  void openDialogWith(const QString& control) {
    click(control);
    ASSERT_NE(gui::waitForPopup(*app, QStringLiteral("entryForm")), nullptr);
  }
  // Opens the date picker, taps the days in turn, then OK; waits until it is gone.
  void pickDays(const std::vector<QString>& taps) {
    click(QStringLiteral("entryDate"));
    // The picker is kept in hand so that the end of the helper can wait for this very popup to
    // close before the dialog beneath is used again.
    QObject* picker = gui::waitForPopup(*app, QStringLiteral("dayOk"));
    ASSERT_NE(picker, nullptr);
    for (const QString& tap : taps) click(tap);
    click(QStringLiteral("dayOk"));
    ASSERT_TRUE(gui::waitForPopupClosed(picker));
  }
  // The list shows exactly these rows, top to bottom (by record id).
  std::vector<std::int64_t> rowsShown() {
    // Reads the list's model instead of its drawn rows, so entries scrolled out of view are
    // included. When there is no list at all, the result is empty too.
    std::vector<std::int64_t> ids;
    QQuickItem* list = find(QStringLiteral("entryList"));
    if (!list) return ids;
    const QVariantList rows = list->property("model").toList();
    for (const QVariant& row : rows) ids.push_back(row.toMap().value(QStringLiteral("id")).toLongLong());
    return ids;
  }
  // Compares order as well as content, and polls because the list is filled after the screen
  // opens.
  bool listShows(const std::vector<std::int64_t>& ids) {
    return gui::waitFor([&] { return rowsShown() == ids; });
  }
  void openRow(std::int64_t id) { openDialogWith(QStringLiteral("entryRow_%1").arg(id)); }
  // The text of the dialog's date button.
  QString dateShown() {
    // Returns the first matching label's text from within the loop; a button without such a label
    // gives an empty string.
    for (QQuickItem* label : gui::all(waitFor(QStringLiteral("entryDate")), QStringLiteral("entryDay"))) {
      return label->property("text").toString();
    }
    return {};
  }

  // A picture of the window without a toast over it (the folder copy's
  // offer toasts once, early in a run).
  bool picture(const QString& name) {
    screens.noToastShowing();
    return app->saveScreenshot(name);
  }

  // Binds to the window when the fixture is constructed, which is once per test.
  gui::ScreenDriver screens{*app};
};

TEST_F(ExpensesScreen, ANewExpenseWithOnlyAnAmountTakesTheFirstChoicesAndToday) {
  open();
  EXPECT_EQ(text(QStringLiteral("pageTitle")), QStringLiteral("Expenses"));
  ASSERT_NE(waitFor(QStringLiteral("noEntries")), nullptr);
  openDialogWith(QStringLiteral("addEntry"));
  EXPECT_EQ(text(QStringLiteral("entryTitle")), QStringLiteral("Expense"));
  EXPECT_EQ(waitFor(QStringLiteral("entryCategory"))->property("currentText").toString(), QStringLiteral("Rent"));
  // The item and GST fields belong to general purchases, so here they must not exist at all, not
  // merely be hidden from a look-up.
  EXPECT_EQ(find(QStringLiteral("entryItem")), nullptr);
  EXPECT_EQ(find(QStringLiteral("entryGst")), nullptr);
  EXPECT_EQ(fieldText(QStringLiteral("entryAmount")), QString());
  type(QStringLiteral("entryAmount"), QStringLiteral("250"));
  QQuickItem* saveButton = waitFor(QStringLiteral("entrySave"));
  // The point is worked out while the button still exists. The first click removes it, and the
  // second click has to land on exactly the same spot to imitate a double press.
  const QPoint onSave = saveButton->mapToScene(QPointF(saveButton->width() / 2, saveButton->height() / 2)).toPoint();
  QTest::mouseClick(&app->window(), Qt::LeftButton, Qt::NoModifier, onSave);
  EXPECT_FALSE(dialogOpen()) << "Save closes the dialog at once";
  QTest::mouseClick(&app->window(), Qt::LeftButton, Qt::NoModifier, onSave);  // lands on the list, not on Save

  ASSERT_TRUE(gui::waitFor([] { return stored(Db::expenses).size() == 1; }));
  // Polling for one record would pass before a second write arrived; the pause gives such a write
  // time to show up in the count below.
  QTest::qWait(100);
  const korvan::List records = stored(Db::expenses);
  ASSERT_EQ(records.size(), 1u) << "one press, one write";
  const Value record = records.front();
  EXPECT_EQ(keysOf(record), (std::vector<std::string>{"date", "amount", "mode", "note", "category", "createdBy"}));
  // The day comes from the fixed clock, as the date button was left alone.
  EXPECT_EQ(record["date"].textOr(""), "2026-03-05");
  EXPECT_TRUE(record["amount"].sameAs(Value(250.0)));
  EXPECT_EQ(record["mode"].textOr(""), "Cash");
  // The fallback "?" tells a missing note from an empty one: the key has to be there with an empty
  // text.
  EXPECT_EQ(record["note"].textOr("?"), "");
  EXPECT_EQ(record["category"].textOr(""), "Rent");
  EXPECT_EQ(record["createdBy"].textOr(""), "asha");

  ASSERT_TRUE(listShows({record["id"].asInt()}));
  EXPECT_EQ(text(QStringLiteral("entryCount")), QStringLiteral("1 entries"));
  EXPECT_EQ(text(QStringLiteral("entryTotal")), QStringLiteral("₹250.00"));
  EXPECT_EQ(find(QStringLiteral("noEntries")), nullptr);
}

TEST_F(ExpensesScreen, AnAmountOfZeroOrLessOrNoNumberClosesTheDialogAndSavesNothing) {
  open();
  // Zero, a negative number, text that is no number, and nothing at all.
  for (const QString& amount : {QStringLiteral("0"), QStringLiteral("-5"), QStringLiteral("x"), QString()}) {
    openDialogWith(QStringLiteral("addEntry"));
    type(QStringLiteral("entryAmount"), amount);
    // A filled note makes sure that the amount alone decides: other content does not turn the
    // entry into one worth saving.
    type(QStringLiteral("entryNote"), QStringLiteral("rejected"));
    // The recorded toasts are compared before and after, since earlier ones may already be in the
    // list.
    const QStringList toastsBefore = screens.toasts();
    click(QStringLiteral("entrySave"));
    EXPECT_FALSE(dialogOpen()) << qPrintable(amount);
    // A write that must not happen cannot be polled for, so the test waits a fixed time before it
    // looks.
    QTest::qWait(100);
    EXPECT_TRUE(stored(Db::expenses).empty()) << qPrintable(amount);
    EXPECT_EQ(screens.toasts(), toastsBefore) << "silently";
  }
  // "Cancel" saves nothing either, whatever was typed.
  openDialogWith(QStringLiteral("addEntry"));
  type(QStringLiteral("entryAmount"), QStringLiteral("90"));
  click(QStringLiteral("entryCancel"));
  ASSERT_TRUE(gui::waitFor([&] { return !dialogOpen(); }));
  QTest::qWait(100);
  EXPECT_TRUE(stored(Db::expenses).empty());
}

TEST_F(ExpensesScreen, AnEditByAnotherUserKeepsIdAndCreatorAndReplacesEverythingElse) {
  // The amount is an integer and "legacy" is a key the dialog does not know. The first must be
  // shown without decimals; the second must be gone after saving, because an edit writes a new
  // record under the old id.
  const std::int64_t id = save(Db::expenses, Map{{"date", "2026-03-02"}, {"amount", 100}, {"mode", "UPI"},
                                                 {"note", "March"}, {"category", "Salary"}, {"createdBy", "asha"},
                                                 {"legacy", true}});
  // The editor differs from the creator, otherwise a "createdBy" that was wrongly overwritten
  // would look the same.
  Auth::currentUser = user("ravi");
  open();
  ASSERT_TRUE(listShows({id}));
  openRow(id);
  EXPECT_EQ(fieldText(QStringLiteral("entryAmount")), QStringLiteral("100")) << "an integer keeps its form";
  EXPECT_EQ(fieldText(QStringLiteral("entryNote")), QStringLiteral("March"));
  EXPECT_EQ(waitFor(QStringLiteral("entryCategory"))->property("currentText").toString(), QStringLiteral("Salary"));
  EXPECT_TRUE(waitFor(QStringLiteral("mode_UPI"))->property("selected").toBool());
  EXPECT_EQ(dateShown(), QStringLiteral("02 Mar 2026"));
  type(QStringLiteral("entryAmount"), QStringLiteral("120.5"));
  // The outer spaces are trimmed on saving, while those inside the text stay.
  type(QStringLiteral("entryNote"), QStringLiteral("  March, part 2  "));
  click(QStringLiteral("mode_Card"));
  EXPECT_TRUE(waitFor(QStringLiteral("mode_Card"))->property("selected").toBool());
  click(QStringLiteral("entrySave"));

  // The record exists throughout, so its presence proves nothing; the change of mode from UPI to
  // Card marks the moment the edit has been written.
  ASSERT_TRUE(gui::waitFor([&] { return stored(Db::expenses).front()["mode"].textOr("") == "Card"; }));
  const korvan::List records = stored(Db::expenses);
  ASSERT_EQ(records.size(), 1u);
  const Value record = records.front();
  EXPECT_EQ(record["id"].asInt(), id);
  EXPECT_EQ(keysOf(record), (std::vector<std::string>{"date", "amount", "mode", "note", "category", "createdBy"}));
  EXPECT_EQ(record["createdBy"].textOr(""), "asha");
  EXPECT_TRUE(record["amount"].sameAs(Value(120.5)));
  EXPECT_EQ(record["note"].textOr(""), "March, part 2");
  EXPECT_EQ(record["category"].textOr(""), "Salary");
  EXPECT_EQ(record["date"].textOr(""), "2026-03-02");

  // An entry stored without "createdBy" takes the editor's user ID.
  const std::int64_t unsigned_ = save(Db::expenses, Map{{"date", "2026-03-01"}, {"amount", 5.0}, {"mode", "Cash"},
                                                        {"note", ""}, {"category", "Rent"}});
  // The entry was saved past the screen, so the screen is opened anew to list it.
  screens.backToLogin();
  open();
  // Newest first: 2 March stands above 1 March.
  ASSERT_TRUE(listShows({id, unsigned_}));
  openRow(unsigned_);
  EXPECT_EQ(fieldText(QStringLiteral("entryAmount")), QStringLiteral("5.0")) << "a whole real keeps its .0";
  click(QStringLiteral("entrySave"));
  ASSERT_TRUE(gui::waitFor([&] { return korvan::testing::run(Db::get(Db::expenses, unsigned_))["createdBy"].textOr("") == "ravi"; }));
}

TEST_F(ExpensesScreen, ACategoryOffTheListShowsOtherAndStaysUnlessAnotherIsChosen) {
  // "Donation" is not one of the dialog's choices, so the box can only show "Other" while the
  // stored text has to survive.
  const std::int64_t id = save(Db::expenses, Map{{"date", "2026-03-04"}, {"amount", 75.0}, {"mode", "Cash"},
                                                 {"note", ""}, {"category", "Donation"}, {"createdBy", "asha"}});
  open();
  ASSERT_TRUE(listShows({id}));
  openRow(id);
  QQuickItem* categories = waitFor(QStringLiteral("entryCategory"));
  ASSERT_NE(categories, nullptr);
  EXPECT_EQ(categories->property("currentText").toString(), QStringLiteral("Other"));
  // Eight choices make 7 the last index, which is the "Other" already shown; the signal sent with
  // it must not overwrite "Donation".
  EXPECT_EQ(categories->property("count").toInt(), 8);
  // Choosing the item shown changes nothing.
  QMetaObject::invokeMethod(categories, "activated", Q_ARG(int, 7));
  // Changing the note gives the test something to wait for, after which the untouched category can
  // be compared.
  type(QStringLiteral("entryNote"), QStringLiteral("temple"));
  click(QStringLiteral("entrySave"));
  ASSERT_TRUE(gui::waitFor([&] { return korvan::testing::run(Db::get(Db::expenses, id))["note"].textOr("") == "temple"; }));
  EXPECT_EQ(korvan::testing::run(Db::get(Db::expenses, id))["category"].textOr(""), "Donation");

  ASSERT_TRUE(gui::waitFor([&] { return rowsShown() == std::vector<std::int64_t>{id}; }));
  openRow(id);
  categories = waitFor(QStringLiteral("entryCategory"));
  // Setting the index from code does not emit "activated", which Qt sends for a choice made by the
  // user, so the test sends that signal itself.
  categories->setProperty("currentIndex", 3);
  QMetaObject::invokeMethod(categories, "activated", Q_ARG(int, 3));
  click(QStringLiteral("entrySave"));
  // Index 3, counted from 0, is the fourth choice.
  ASSERT_TRUE(gui::waitFor(
      [&] { return korvan::testing::run(Db::get(Db::expenses, id))["category"].textOr("") == "Tea & Snacks"; }));
}

TEST_F(ExpensesScreen, AGeneralPurchaseWithoutGstStoresZeroAndTrimsItsTexts) {
  open(true);
  EXPECT_EQ(text(QStringLiteral("pageTitle")), QStringLiteral("General Purchase"));
  openDialogWith(QStringLiteral("addEntry"));
  EXPECT_EQ(text(QStringLiteral("entryTitle")), QStringLiteral("General purchase"));
  EXPECT_EQ(find(QStringLiteral("entryCategory")), nullptr);
  // One text has spaces on both sides and the next only at its end; both must be stored without
  // them.
  type(QStringLiteral("entryItem"), QStringLiteral(" hangers "));
  type(QStringLiteral("entryVendor"), QStringLiteral("Lakshmi Traders "));
  type(QStringLiteral("entryAmount"), QStringLiteral("1180"));
  click(QStringLiteral("mode_UPI"));
  click(QStringLiteral("entrySave"));

  ASSERT_TRUE(gui::waitFor([] { return stored(Db::general).size() == 1; }));
  // The purchase must go to its own store and leave the expenses empty.
  EXPECT_TRUE(stored(Db::expenses).empty());
  const Value record = stored(Db::general).front();
  EXPECT_EQ(keysOf(record),
            (std::vector<std::string>{"date", "amount", "mode", "note", "item", "vendor", "gst", "createdBy"}));
  // The GST field was left alone, and the record still carries the key, with a zero in it.
  EXPECT_TRUE(record["gst"].sameAs(Value(0.0)));
  EXPECT_TRUE(record["amount"].sameAs(Value(1180.0)));
  EXPECT_EQ(record["item"].textOr(""), "hangers");
  EXPECT_EQ(record["vendor"].textOr(""), "Lakshmi Traders");
  EXPECT_EQ(record["mode"].textOr(""), "UPI");

  // The row: item and vendor, then the day key, mode and note.
  ASSERT_TRUE(listShows({record["id"].asInt()}));
  // Takes the row's texts from the model, where they are already formatted for display.
  const QVariantMap row = find(QStringLiteral("entryList"))->property("model").toList().front().toMap();
  EXPECT_EQ(row.value("title").toString(), QStringLiteral("hangers  Lakshmi Traders"));
  // The parts are joined even when the note is empty, which leaves the two spaces at the end.
  EXPECT_EQ(row.value("subtitle").toString(), QStringLiteral("2026-03-05  •  UPI  "));
  EXPECT_EQ(row.value("amount").toString(), QStringLiteral("₹1,180.00"));

  // Opened again, the GST shows as stored: a whole real keeps ".0".
  openRow(record["id"].asInt());
  EXPECT_EQ(fieldText(QStringLiteral("entryGst")), QStringLiteral("0.0"));
  EXPECT_EQ(fieldText(QStringLiteral("entryAmount")), QStringLiteral("1180.0"));
}

TEST_F(ExpensesScreen, ListsTheRangeNewestFirstWithCountAndSum) {
  // Returns the new id so that the expected order can be written down; the two entries outside the
  // range do not need theirs. Amounts are passed as values, so integers and reals can be mixed.
  const auto entry = [](const char* date, Value amount) {
    return save(Db::expenses, Map{{"date", date}, {"amount", amount}, {"mode", "Cash"}, {"note", "n"},
                                  {"category", "Transport"}});
  };
  const std::int64_t first = entry("2026-03-01", Value(100.25));
  const std::int64_t fourth = entry("2026-03-04", Value(50));
  entry("2026-02-28", Value(999.0));  // before this month
  entry("2026-03-06", Value(999.0));  // after today
  // Dates are compared as text: "2026-03-04 late" sorts after "2026-03-04" and before
  // "2026-03-05". It therefore lies in the range and comes above the plain 4 March in a list with
  // the newest first.
  const std::int64_t loose = entry("2026-03-04 late", Value(1.0));  // in range as text, no day key
  open();
  ASSERT_TRUE(listShows({loose, fourth, first}));
  EXPECT_EQ(text(QStringLiteral("entryCount")), QStringLiteral("3 entries"));
  // 100.25 + 50 + 1, with the integer and the reals added together; the two entries of 999 are
  // left out.
  EXPECT_EQ(text(QStringLiteral("entryTotal")), QStringLiteral("₹151.25"));

  // A stored date that is no day key opens as today.
  openRow(loose);
  // The dialog falls back to the clock's day, 5 March, as it cannot read the stored text as a
  // date.
  EXPECT_EQ(dateShown(), QStringLiteral("05 Mar 2026"));
  click(QStringLiteral("entryCancel"));

  // "Today" narrows the range to the current day.
  QQuickItem* range = waitFor(QStringLiteral("entryRange"));
  ASSERT_NE(range, nullptr);
  // The control for "Today" is the first child of the range row, and its signal is sent directly
  // instead of through a mouse click.
  QMetaObject::invokeMethod(range->childItems().at(0), "clicked");
  // No entry is dated 5 March; the one marked "late" sorts before that day and drops out as well.
  ASSERT_TRUE(listShows({}));
  EXPECT_NE(waitFor(QStringLiteral("noEntries")), nullptr);
  EXPECT_EQ(text(QStringLiteral("entryTotal")), QStringLiteral("₹0.00"));
}

TEST_F(ExpensesScreen, ReloadsWhenRemoteChangesArriveWhileShown) {
  open(true);
  ASSERT_TRUE(listShows({}));
  // Saved past the screen, as a sync from another device would do it.
  const std::int64_t arrived = save(Db::general, Map{{"date", "2026-03-05"}, {"amount", 60.0}, {"mode", "Cash"},
                                                     {"note", ""}, {"item", "bags"}, {"vendor", ""}, {"gst", 0.0}});
  // Long enough for a reload to show if saving alone had started one.
  QTest::qWait(50);
  EXPECT_EQ(rowsShown(), std::vector<std::int64_t>{}) << "nothing reloads before the change counter moves";
  Db::tick().bump();
  EXPECT_TRUE(listShows({arrived}));
  EXPECT_EQ(text(QStringLiteral("entryTotal")), QStringLiteral("₹60.00"));
}

TEST_F(ExpensesScreen, AnEntryRedatedOutOfTheRangeLeavesTheList) {
  const std::int64_t id = save(Db::expenses, Map{{"date", "2026-03-03"}, {"amount", 40.0}, {"mode", "Cash"},
                                                 {"note", ""}, {"category", "Repair"}, {"createdBy", "asha"}});
  open();
  ASSERT_TRUE(listShows({id}));
  openRow(id);
  // 6 March is after today: a tap there chooses nothing.
  pickDays({QStringLiteral("day_2026-03-06"), QStringLiteral("dayPrevious"), QStringLiteral("day_2026-02-20")});
  // The tap on 6 March left no trace: the picker then went back a month, and 20 February is what
  // remains chosen.
  EXPECT_EQ(dateShown(), QStringLiteral("20 Feb 2026"));
  click(QStringLiteral("entrySave"));
  // 20 February lies before the range's start on 1 March. The screen refreshes after its own save,
  // without the test moving the change counter.
  ASSERT_TRUE(listShows({}));
  EXPECT_EQ(korvan::testing::run(Db::get(Db::expenses, id))["date"].textOr(""), "2026-02-20");
}

TEST_F(ExpensesScreen, ALongPressMovesTheEntryToTheBinFromWhereItComesBack) {
  const std::int64_t id = save(Db::expenses, Map{{"date", "2026-03-04"}, {"amount", 300.0}, {"mode", "Cash"},
                                                 {"note", "tea"}, {"category", "Tea & Snacks"}, {"createdBy", "asha"}});
  open();
  ASSERT_TRUE(listShows({id}));
  // The row is looked up for every press, since a reload in between may have rebuilt it. Pressing
  // and releasing at the same point keeps the gesture from becoming a drag.
  const auto longPress = [&] {
    QQuickItem* row = waitFor(QStringLiteral("entryRow_%1").arg(id));
    const QPoint centre = row->mapToScene(QPointF(row->width() / 2, row->height() / 2)).toPoint();
    QTest::mousePress(&app->window(), Qt::LeftButton, Qt::NoModifier, centre);
    QTest::qWait(1200);  // past the press-and-hold time
    QTest::mouseRelease(&app->window(), Qt::LeftButton, Qt::NoModifier, centre);
  };
  longPress();
  std::optional<gui::Question> asked = screens.question();
  ASSERT_TRUE(asked);
  EXPECT_EQ(asked->title, QStringLiteral("Delete?"));
  EXPECT_EQ(asked->message, QStringLiteral("Delete this entry?"));
  EXPECT_FALSE(dialogOpen()) << "a long press is no tap";
  screens.answer(false);
  QTest::qWait(100);
  EXPECT_FALSE(korvan::testing::run(Db::get(Db::expenses, id)).isNull()) << "No keeps the entry";
  // The answer No must leave the list alone as well as the record.
  EXPECT_EQ(rowsShown(), std::vector<std::int64_t>{id});

  longPress();
  asked = screens.question();
  ASSERT_TRUE(asked);
  screens.answer(true);
  ASSERT_TRUE(listShows({}));
  // The record itself has left the expenses; what remains of it is the entry in the bin.
  EXPECT_TRUE(korvan::testing::run(Db::get(Db::expenses, id)).isNull());

  const korvan::List bin = korvan::testing::run(Db::binList());
  ASSERT_EQ(bin.size(), 1u);
  // The bin's entry has an id of its own, and the restore button is named after that one, not
  // after the expense's id.
  const std::int64_t binId = bin.front()["id"].asInt();
  screens.open(QStringLiteral("screens/bin/RecycleBinScreen.qml"), QStringLiteral("recycleBinScreen"));
  click(QStringLiteral("restore_%1").arg(binId));
  // Restoring asks for confirmation too, so nothing has come back yet at this point.
  ASSERT_TRUE(screens.question());
  screens.answer(true);
  EXPECT_TRUE(screens.toastShows(QStringLiteral("Restored")));
  // Found under its old id, so the entry returns as the same record and not as a copy with a new
  // one.
  const Value back = korvan::testing::run(Db::get(Db::expenses, id));
  EXPECT_EQ(back["note"].textOr(""), "tea");
  EXPECT_EQ(back["category"].textOr(""), "Tea & Snacks");
  ASSERT_TRUE(gui::waitFor([&] { return find(QStringLiteral("binEmpty")) != nullptr; }));

  // Back in the list, the entry shows again.
  screens.backToLogin();
  open();
  EXPECT_TRUE(listShows({id}));
}

// Pictures for a person to look at; taken only when ZARNIK_SCREENSHOTS names
// a folder (the Xvfb run of this program).
TEST_F(ExpensesScreen, Screenshots) {
  if (qEnvironmentVariableIsEmpty("ZARNIK_SCREENSHOTS")) GTEST_SKIP() << "no folder for screenshots";
  const char* categories[] = {"Rent", "Electricity", "Salary", "Tea & Snacks", "Transport", "Repair"};
  const char* modes[] = {"Cash", "UPI", "Card", "Bank"};
  for (int day = 1; day <= 5; ++day) {
    for (int n = 0; n < 2; ++n) {
      // Runs from 2 to 11 and spreads modes, categories and amounts. On day 1 with n = 1 it is 3:
      // the amount is 450 + 0.5, the mode "Bank" and the category "Tea & Snacks".
      const int i = day * 2 + n;
      save(Db::expenses, Map{{"date", Db::dayKey(QDate(2026, 3, day))}, {"amount", 150.0 * i + 0.5 * n},
                             {"mode", modes[i % 4]}, {"note", n ? "for the shop" : ""},
                             {"category", categories[i % 6]}, {"createdBy", "asha"}});
    }
  }
  open();
  // All ten entries lie between 1 and 5 March, inside the range the screen opens with.
  ASSERT_TRUE(gui::waitFor([&] { return rowsShown().size() == 10; }));
  // Leaves time for opening animations, so that the picture shows the settled screen.
  QTest::qWait(400);
  EXPECT_TRUE(picture(QStringLiteral("expenses_list")));
  openRow(rowsShown().front());
  QTest::qWait(400);
  EXPECT_TRUE(picture(QStringLiteral("expense_dialog")));
  click(QStringLiteral("entryDate"));
  gui::waitForPopup(*app, QStringLiteral("dayOk"));
  EXPECT_TRUE(picture(QStringLiteral("expense_date_picker")));
  // Two popups are still open here, the picker over the dialog; going back to the login clears
  // both before the next screen opens.
  screens.backToLogin();

  save(Db::general, Map{{"date", "2026-03-03"}, {"amount", 1180.0}, {"mode", "UPI"}, {"note", "50 pieces"},
                        {"item", "hangers"}, {"vendor", "Lakshmi Traders"}, {"gst", 180.0}, {"createdBy", "asha"}});
  open(true);
  ASSERT_TRUE(gui::waitFor([&] { return rowsShown().size() == 1; }));
  openRow(rowsShown().front());
  QTest::qWait(400);
  EXPECT_TRUE(picture(QStringLiteral("general_purchase_dialog")));
}

}  // namespace

// The clock's function is handed over together with the window pointer, so that the app starts
// with the fixed day already in place.
int main(int argc, char** argv) { return gui::runAppTests(argc, argv, app, [] { return fakeNow; }); }
