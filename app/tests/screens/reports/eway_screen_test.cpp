// The e-way bill screen through App's real root window (offscreen): the
// starting form, the checks, the "eway" map kept in the stored bill and the
// portal's files through the save dialog.

#include <gtest/gtest.h>

#include <QFile>
#include <memory>

#include "core/data/db.h"
#include "core/shell/ui.h"
#include "core/tax/eway.h"
#include "korvan/json.h"
#include "screens/reports/eway_screen.h"
#include "screens/shell/record_variant.h"
#include "screens_app.h"
#include "support/xlsx_tools.h"
#include "korvan/testing/run_task.h"

namespace {

using korvan::List;
using korvan::Map;
using korvan::Value;
using namespace screens_app;

const QString kPage = QStringLiteral("screens/reports/EwayScreen.qml");

// A shop with everything the portal needs.
void setUpShop() {
  // The leading 24 agrees with "Gujarat - 24", the state that the tests expect an intra-state bill
  // to start with.
  saveSetting("gstin", Value("24ABCDE1234F1Z5"));
  saveSetting("address", Value("12 Relief Road, Near Bank"));
  saveSetting("city", Value("Ahmedabad"));
  saveSetting("pincode", Value("380001"));
}

// Stores a one-item bill at 5% GST and returns it as stored, with the id that storedNow needs. The
// total is taken as including tax: 60000 gives a taxable value of about 57142.86 and a tax of
// about 2857.14. An intra-state bill splits that tax into two halves of about 1428.57 for CGST and
// SGST, and an inter-state bill puts all of it in IGST.
Value storedSale(double grandTotal, bool interState = false) {
  const double taxable = grandTotal / 1.05;
  // Taking the tax as the remainder, not as 5% of a rounded figure, keeps taxable plus tax equal
  // to the total.
  const double tax = grandTotal - taxable;
  return saved(Db::sales,
               Map{{"invoiceNo", "A 7"},
                   {"date", "2026-12-18"},
                   {"customerName", "Mehta Traders"},
                   {"customerPhone", "9812345678"},
                   {"customerGstin", interState ? "27AAACM1234B1Z2" : "24AAACM1234B1Z2"},
                   {"interState", interState},
                   {"paymentMode", "Cash"},
                   {"taxable", taxable},
                   {"cgst", interState ? 0.0 : tax / 2},
                   {"sgst", interState ? 0.0 : tax / 2},
                   {"igst", interState ? tax : 0.0},
                   {"roundOff", 0},
                   {"grandTotal", grandTotal},
                   {"items", List{Map{{"name", "Silk Saree"}, {"hsn", "5007"}, {"qty", 4}, {"gstRate", 5},
                                      {"taxable", taxable}, {"tax", tax}, {"total", grandTotal}}}}});
}

// Turns a record into text so that one comparison covers each field, and a failed check prints
// both records in full. The order of the keys counts too.
std::string json(const Value& value) { return korvan::toJson(Db::deep(value)); }

// Each test stores a sale, calls openFor with it and then works through the helpers, which look
// below `screen` and so need openFor first. The app, its window and the fake save dialog are
// shared by the tests, which is why SetUp puts them back to a known state and TearDown closes the
// pages.
class EwayScreen : public ::testing::Test {
 protected:
  void SetUp() override {
    app->window().resize(1280, 800);
    resetShop();
    setUpShop();
    // With no answer set, the save dialog behaves as if the user cancelled it. A test that wants a
    // file sets a path before it presses a save button.
    dialogs->answer.reset();
    dialogs->errorMessage.reset();
    // Tests compare this counter with exact values such as 0 and 1, so it has to start from zero.
    dialogs->requests = 0;
  }
  void TearDown() override { backToFirstScreen(); }

  // Opens the page for the sale and finds its root item and its state object. A failed ASSERT
  // leaves only this function, not the calling test, so the test would go on with a null pointer.
  // A second call in one test replaces all three members; go back to the first screen before it.
  void openFor(const Value& sale) {
    opened = open(kPage, {{QStringLiteral("sale"), variantFromValue(sale)}});
    screen = waitForTop(QStringLiteral("ewayScreen"));
    ASSERT_NE(screen, nullptr);
    state = qobject_cast<EwayScreenState*>(screen->property("screenState").value<QObject*>());
    ASSERT_NE(state, nullptr);
  }
  // Finds only items inside the page that are on show: a hidden field gives null. The page title,
  // the back button and the date picker are outside the page, so the tests look for those from
  // app->root().
  QQuickItem* item(const QString& name) { return gui::find(screen, name); }
  // The marker text keeps a field that is not on show apart from one that is shown but empty.
  QString fieldText(const QString& key) { return item(key) ? app->text(item(key)) : QStringLiteral("(hidden)"); }
  void type(const QString& key, const QString& text) {
    ASSERT_NE(item(key), nullptr) << key.toStdString();
    typeInto(item(key), text);
  }
  // Everything the check asks for, but the PIN code.
  void fillAllButThePin() {
    // Name, GSTIN and state are not typed, because the form takes them from an intra-state bill.
    // For an inter-state bill the state would still be open.
    type(QStringLiteral("toAddr1"), QStringLiteral("4 Market Yard"));
    type(QStringLiteral("toPlace"), QStringLiteral("Surat"));
    type(QStringLiteral("distance"), QStringLiteral("270"));
    // Lower case on purpose: the stored form keeps the number as typed, while the workbook test
    // expects it in capitals.
    type(QStringLiteral("vehicleNo"), QStringLiteral("gj05ab1234"));
  }
  // Also used on a form that is already partly filled, after a failed save, so typing has to
  // replace the old text and not add to it.
  void fillValidForm() {
    fillAllButThePin();
    type(QStringLiteral("toPincode"), QStringLiteral("395003"));
  }
  QStringList problemLines() {
    QStringList lines;
    for (QQuickItem* line : gui::shown(screen, QStringLiteral("problem"))) lines << app->text(line);
    return lines;
  }
  // Joins the names of all chosen segments instead of stopping at the first. A comparison with
  // "Rail" therefore also proves that no other mode is chosen: two at once would give "RoadRail",
  // and none gives an empty text.
  QString chosenMode() {
    QString chosen;
    for (const char* mode : {"Road", "Rail", "Air", "Ship"}) {
      QQuickItem* segment = item(QStringLiteral("mode") + QString::fromLatin1(mode));
      if (segment && segment->property("chosen").toBool()) chosen += QString::fromLatin1(mode);
    }
    return chosen;
  }
  QString stateShown() { return item("stateBox")->property("displayText").toString(); }
  // Reads the bill afresh from the database by its id, so it shows what was really written and not
  // what the page holds. The result is null once the bill has been deleted.
  Value storedNow(const Value& sale) { return korvan::testing::run(Db::get(Db::sales, sale["id"].asInt())); }

  // Kept for the whole test because the page's result arrives here when it closes.
  std::unique_ptr<OpenedPage> opened;
  QQuickItem* screen = nullptr;
  EwayScreenState* state = nullptr;
};

// The limit itself does not count as above: exactly 50,000.00 gets the "only above" wording, and
// one paisa more gets the other.
TEST_F(EwayScreen, TheCardSaysWhetherABillThisLargeNeedsOne) {
  const QString portal = QStringLiteral("\nThis makes the file. You upload it yourself on ewaybillgst.gov.in > e-Waybill > Generate Bulk.");
  struct Case {
    double total;
    QString note;
  };
  const std::vector<Case> cases = {
      {50000.00, QStringLiteral("Bill value ₹50,000.00. An e-way bill is normally needed only above Rs 50,000.")},
      {50000.01, QStringLiteral("Bill value ₹50,000.01. An e-way bill is needed above Rs 50,000.")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.total);
    openFor(storedSale(c.total));
    EXPECT_EQ(app->text(gui::find(app->root(), QStringLiteral("pageTitle"))), QStringLiteral("E-way bill  A 7"));
    EXPECT_EQ(app->text(item("ewayNote")), c.note + portal);
    // The next round opens a page of its own, so this one has to be closed first.
    backToFirstScreen();
  }
}

TEST_F(EwayScreen, ANewFormStartsFromTheBillAndTheShop) {
  openFor(storedSale(60000));
  EXPECT_EQ(fieldText("toName"), QStringLiteral("Mehta Traders"));
  EXPECT_EQ(fieldText("toGstin"), QStringLiteral("24AAACM1234B1Z2"));
  EXPECT_EQ(fieldText("toAddr1"), QString());
  EXPECT_EQ(stateShown(), QStringLiteral("Gujarat - 24")) << "an intra-state bill starts in the shop's state";
  EXPECT_EQ(chosenMode(), QStringLiteral("Road"));
  QStringList shop;
  for (QQuickItem* line : gui::shown(screen, QStringLiteral("shopLine"))) shop << app->text(line);
  EXPECT_EQ(shop, (QStringList{"ZARNIK Collection", "24ABCDE1234F1Z5", "12 Relief Road, Near Bank", "Ahmedabad 380001"}));
  EXPECT_TRUE(problemLines().isEmpty());
  const QStringList states = item("stateBox")->property("model").toStringList();
  // There are 36 entries for codes that run from 01 to 38, so some codes are missing and a
  // position in the list does not give the code: the last entry has index 35 and code 38.
  ASSERT_EQ(states.size(), 36);
  EXPECT_EQ(states.front(), QStringLiteral("Jammu and Kashmir - 01"));
  EXPECT_EQ(states.back(), QStringLiteral("Ladakh - 38"));
  backToFirstScreen();

  openFor(storedSale(60000, true));
  // The customer's GSTIN starts with 27 here, yet the form does not derive a state from it; the
  // user has to choose.
  EXPECT_EQ(stateShown(), QString()) << "an inter-state bill starts with no state";
  EXPECT_EQ(item("stateBox")->property("currentIndex").toInt(), -1);
  EXPECT_EQ(chosenMode(), QStringLiteral("Road"));
}

TEST_F(EwayScreen, OneProblemIsOneRedLineAndNothingIsStored) {
  const Value sale = storedSale(60000);
  openFor(sale);
  fillAllButThePin();
  press(item("saveJsonButton"));
  ASSERT_TRUE(waitForToast(QStringLiteral("Please fix 1 thing shown in red")));
  // The PIN code is the single gap, since the rest was typed or came from the bill.
  EXPECT_EQ(problemLines(), QStringList{QStringLiteral("•  Customer PIN code must be 6 digits")});
  EXPECT_EQ(json(storedNow(sale)), json(sale)) << "nothing stored";
  EXPECT_EQ(dialogs->requests, 0);

  // Several problems: the plural; a later good save clears the lines.
  app->clear(item("toPlace"));
  app->clear(item("distance"));
  press(item("saveExcelButton"));
  ASSERT_TRUE(waitForToast(QStringLiteral("Please fix 3 things shown in red")));
  EXPECT_EQ(problemLines().size(), 3);
  fillValidForm();
  dialogs->answer.reset();
  press(item("saveJsonButton"));
  // The two refused saves never reached the dialog, so this valid one is request number 1.
  ASSERT_TRUE(gui::waitFor([&] { return dialogs->requests == 1; }));
  EXPECT_TRUE(problemLines().isEmpty());
}

TEST_F(EwayScreen, AValidFormIsStoredInTheBillAndSavedAsThePortalsJson) {
  const Value sale = storedSale(60000);
  openFor(sale);
  fillValidForm();
  // The spaces at both ends are there to be trimmed; the stored form below holds "Shree Roadways".
  type(QStringLiteral("transporterName"), QStringLiteral("  Shree Roadways "));
  // The chosen path differs from the proposed name on purpose. The toast reports the proposed
  // name, in which the space of invoice "A 7" has become an underscore.
  const QString path = files->filePath(QStringLiteral("eway.json"));
  dialogs->answer = path;
  press(item("saveJsonButton"));
  ASSERT_TRUE(waitForToast(QStringLiteral("Saved: EWB_A_7.json")));
  EXPECT_EQ(dialogs->lastArguments.value(QStringLiteral("name")).toString(), QStringLiteral("EWB_A_7.json"));
  EXPECT_EQ(dialogs->lastArguments.value(QStringLiteral("type")).toString(), QStringLiteral("application/json"));

  const Value stored = storedNow(sale);
  // The whole map that is expected, in order. Fields left empty are stored as empty texts and not
  // left out, while the state and the mode are numbers: 24 for Gujarat and 1 for Road.
  const Value form = Map{{"toName", "Mehta Traders"},     {"toGstin", "24AAACM1234B1Z2"}, {"toAddr1", "4 Market Yard"},
                         {"toAddr2", ""},                  {"toPlace", "Surat"},           {"toPincode", "395003"},
                         {"distance", "270"},              {"vehicleNo", "gj05ab1234"},    {"transporterName", "Shree Roadways"},
                         {"transporterId", ""},            {"transDocNo", ""},             {"transDocDate", ""},
                         {"toState", 24},                  {"transMode", 1}};
  EXPECT_EQ(json(stored["eway"]), json(form)) << "trimmed texts in key order, then state and mode";
  // The key is removed from a copy, because `stored` is needed with its form for the comparison
  // with the file.
  Value rest = Db::cloneMap(stored);
  rest.mutableMap().remove("eway");
  EXPECT_EQ(json(rest), json(sale)) << "every other field as it was";

  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  // This proves that the screen writes the output of Eway::json unchanged for the stored bill. It
  // does not test the content of that output.
  EXPECT_EQ(file.readAll(), Eway::json(Db::settings, {{stored, form}}));

  // The page closes with the sale holding the stored form.
  app->click(gui::find(app->root(), QStringLiteral("backButton")));
  ASSERT_TRUE(gui::waitFor([&] { return opened->result.has_value(); }));
  const Value result = valueFromVariant(*opened->result);
  EXPECT_EQ(result["invoiceNo"].textOr(""), "A 7");
  EXPECT_EQ(result["eway"]["toPincode"].textOr(""), "395003");
  // Numbers come back through QML as JavaScript numbers.
  EXPECT_EQ(result["eway"]["toState"].numberOr(0), 24);
}

TEST_F(EwayScreen, TheWorkbookToo) {
  const Value sale = storedSale(60000);
  openFor(sale);
  fillValidForm();
  const QString path = files->filePath(QStringLiteral("EWB_A_7.xlsx"));
  dialogs->answer = path;
  press(item("saveExcelButton"));
  ASSERT_TRUE(waitForToast(QStringLiteral("Saved: EWB_A_7.xlsx")));
  EXPECT_EQ(dialogs->lastArguments.value(QStringLiteral("type")).toString(),
            QStringLiteral("application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"));
  // The file is read back with openpyxl, a separate reader, so the check does not depend on the
  // code that wrote it.
  const std::string view = xlsxtools::openpyxlViewOf(path.toStdString());
  for (const char* part : {"eWayBill", "Silk Saree", "GJ05AB1234", "395003"}) {
    EXPECT_NE(view.find(part), std::string::npos) << part << "\n" << view;
  }
}

TEST_F(EwayScreen, ACancelledDialogStillStoresAndReopeningShowsTheSavedForm) {
  const Value sale = storedSale(60000);
  openFor(sale);
  fillValidForm();
  // The vehicle number was typed while Road was still chosen; from here on its field is hidden.
  press(item("modeRail"));
  type(QStringLiteral("transDocNo"), QStringLiteral("RR 4471"));
  type(QStringLiteral("transDocDate"), QStringLiteral("18/12/2026"));
  // Sends the signal that a pick from the list would send. The argument is the index in the list,
  // not the state code: 0 is Jammu and Kashmir (01), and 23 below is Gujarat (24).
  QMetaObject::invokeMethod(item("stateBox"), "activated", Q_ARG(int, 0));
  ASSERT_TRUE(gui::waitFor([&] { return stateShown() == QStringLiteral("Jammu and Kashmir - 01"); }));
  // Another state on an intra-state bill is a problem: back to Gujarat.
  QMetaObject::invokeMethod(item("stateBox"), "activated", Q_ARG(int, 23));
  ASSERT_EQ(stateShown(), QStringLiteral("Gujarat - 24"));
  dialogs->answer.reset();
  // Clears the last message, so that the empty text checked below really belongs to this save.
  forgetToast();
  press(item("saveJsonButton"));
  ASSERT_TRUE(gui::waitFor([&] { return dialogs->requests == 1; }));
  // Nothing signals that a toast did not come, so the test gives a wrong one some time to appear.
  QTest::qWait(100);
  EXPECT_EQ(toastText(), QString()) << "a cancel says nothing";
  // The form is in the bill although no file was made: storing comes before the dialog and does
  // not depend on its answer.
  const Value stored = storedNow(sale)["eway"];
  EXPECT_EQ(stored["transMode"].intOr(0), 2);
  EXPECT_EQ(stored["transDocNo"].textOr(""), "RR 4471");
  EXPECT_EQ(stored["vehicleNo"].textOr(""), "gj05ab1234") << "kept while hidden";
  backToFirstScreen();

  // The page gets the bill as read back from the database, so what it shows comes from the stored
  // form and not from the page that was closed.
  openFor(storedNow(sale));
  EXPECT_EQ(chosenMode(), QStringLiteral("Rail"));
  EXPECT_EQ(stateShown(), QStringLiteral("Gujarat - 24"));
  for (const auto& [key, text] : std::vector<std::pair<const char*, const char*>>{
           {"toPlace", "Surat"}, {"toPincode", "395003"}, {"distance", "270"}, {"transDocNo", "RR 4471"},
           {"transDocDate", "18/12/2026"}}) {
    EXPECT_EQ(fieldText(QString::fromLatin1(key)), QString::fromLatin1(text)) << key;
  }
  press(item("modeRoad"));
  EXPECT_TRUE(gui::waitFor([&] { return fieldText(QStringLiteral("vehicleNo")) == QStringLiteral("gj05ab1234"); }));
}

TEST_F(EwayScreen, RailHidesTheVehicleButKeepsItsText) {
  const Value sale = storedSale(60000);
  openFor(sale);
  type(QStringLiteral("vehicleNo"), QStringLiteral("AB12"));
  // On the road this number is optional. The label for the other modes drops that word, and the
  // test fills the number in before it saves.
  EXPECT_EQ(item("transDocNo")->property("label").toString(), QStringLiteral("Transport document / LR number (optional)"));
  for (const char* mode : {"Rail", "Air", "Ship"}) {
    SCOPED_TRACE(mode);
    press(item(QStringLiteral("mode") + QString::fromLatin1(mode)));
    ASSERT_TRUE(gui::waitFor([&] { return chosenMode() == QString::fromLatin1(mode); }));
    EXPECT_EQ(item("vehicleNo"), nullptr);
    EXPECT_EQ(item("transDocNo")->property("label").toString(),
              QStringLiteral("Transport document number (RR / airway bill / bill of lading)"));
  }
  // The hidden vehicle number keeps its text and still goes through the checks.
  type(QStringLiteral("toAddr1"), QStringLiteral("4 Market Yard"));
  type(QStringLiteral("toPlace"), QStringLiteral("Surat"));
  type(QStringLiteral("toPincode"), QStringLiteral("395003"));
  type(QStringLiteral("distance"), QStringLiteral("270"));
  type(QStringLiteral("transDocNo"), QStringLiteral("BL 9"));
  type(QStringLiteral("transDocDate"), QStringLiteral("18/12/2026"));
  dialogs->answer.reset();
  // Ship is the mode left by the loop. "AB12" does not hold up this save, though the same text is
  // refused once Road is chosen again.
  press(item("saveJsonButton"));
  ASSERT_TRUE(gui::waitFor([&] { return dialogs->requests == 1; }));
  const Value stored = storedNow(sale)["eway"];
  EXPECT_EQ(stored["vehicleNo"].textOr(""), "AB12") << "stored although hidden";
  EXPECT_EQ(stored["transMode"].intOr(0), 4);
  // Back on the road the same number is checked, and shown again.
  press(item("modeRoad"));
  EXPECT_EQ(fieldText(QStringLiteral("vehicleNo")), QStringLiteral("AB12"));
  press(item("saveJsonButton"));
  ASSERT_TRUE(waitForToast(QStringLiteral("Please fix 1 thing shown in red")));
  EXPECT_EQ(problemLines(), QStringList{QStringLiteral("•  Vehicle number looks wrong (example GJ05AB1234)")});
}

TEST_F(EwayScreen, PickDateWritesTheDayAsThePortalWantsIt) {
  openFor(storedSale(60000));
  // A text that is not in the dd/MM/yyyy form: the picker ignores it and opens on today.
  type(QStringLiteral("transDocDate"), QStringLiteral("1/1/26"));
  const auto day = [](const char* key) { return gui::find(app->root(), QStringLiteral("day_") + QLatin1String(key)); };
  // Closed once its items have left the overlay (the fade-out is over).
  const auto pickerGone = [] { return gui::all(app->root(), QStringLiteral("dayOk")).empty(); };
  // Waits for both a day cell and the OK button, because the tests click on both next. The result
  // goes to an ASSERT at each call, so a picker that fails to open ends the test there.
  const auto openPicker = [&] {
    press(item("pickDateButton"));
    return gui::waitFor([&] { return day("2026-12-20") != nullptr && app->find(QStringLiteral("dayOk")) != nullptr; });
  };
  ASSERT_TRUE(openPicker());
  EXPECT_TRUE(day("2026-12-20")->property("color").value<QColor>() == theme().primary) << "opens on today";
  // Nothing after today.
  app->click(day("2026-12-21"));
  app->click(app->find(QStringLiteral("dayOk")));
  ASSERT_TRUE(gui::waitFor(pickerGone));
  EXPECT_EQ(fieldText(QStringLiteral("transDocDate")), QStringLiteral("20/12/2026"));

  ASSERT_TRUE(openPicker());
  app->click(day("2026-12-18"));
  app->click(app->find(QStringLiteral("dayCancel")));
  ASSERT_TRUE(gui::waitFor(pickerGone));
  EXPECT_EQ(fieldText(QStringLiteral("transDocDate")), QStringLiteral("20/12/2026")) << "a dismissed picker changes nothing";

  ASSERT_TRUE(openPicker());
  app->click(day("2026-12-18"));
  app->click(app->find(QStringLiteral("dayOk")));
  ASSERT_TRUE(gui::waitFor([&] { return fieldText(QStringLiteral("transDocDate")) == QStringLiteral("18/12/2026"); }));
  // The state object must have the date too, not only the field on the screen.
  EXPECT_EQ(state->texts().value(QStringLiteral("transDocDate")).toString(), QStringLiteral("18/12/2026"));
  EXPECT_TRUE(gui::waitFor(pickerGone));
  // 1 January of last year is the first day offered.
  EXPECT_EQ(state->firstPickable(), QStringLiteral("2025-01-01"));
  EXPECT_EQ(state->lastPickable(), QStringLiteral("2026-12-20"));
}

TEST_F(EwayScreen, ABillDeletedBeforeTheSaveStaysDeleted) {
  const Value sale = storedSale(60000);
  openFor(sale);
  fillValidForm();
  // Deletes the bill behind the page, which still holds its own copy. Saving that copy without
  // looking first would bring the bill back.
  korvan::testing::run(Db::deleteSale(sale));
  ASSERT_TRUE(storedNow(sale).isNull());
  dialogs->answer = files->filePath(QStringLiteral("gone.json"));
  press(item("saveJsonButton"));
  EXPECT_TRUE(waitForToast(QStringLiteral("This bill was deleted.")));
  QTest::qWait(100);
  EXPECT_TRUE(storedNow(sale).isNull()) << "not written back";
  EXPECT_EQ(dialogs->requests, 0) << "no file for a bill that is gone";
  EXPECT_EQ(korvan::testing::run(Db::binList()).size(), 1u) << "the bin still holds it, once";
}

TEST_F(EwayScreen, Screenshots) {
  // Runs only when the variable names a folder; otherwise the test counts as skipped, not failed.
  if (qEnvironmentVariableIsEmpty("ZARNIK_SCREENSHOTS")) GTEST_SKIP() << "no folder for screenshots";
  openFor(storedSale(60000));
  type(QStringLiteral("toPlace"), QStringLiteral("Surat"));
  type(QStringLiteral("vehicleNo"), QStringLiteral("AB12"));
  press(item("saveJsonButton"));
  ASSERT_TRUE(gui::waitFor([&] { return !problemLines().isEmpty(); }));
  QQuickItem* scroller = item("ewayContent");
  ASSERT_NE(scroller, nullptr);
  scroller->setProperty("contentY", 0);
  QTest::qWait(400);
  EXPECT_TRUE(app->saveScreenshot(QStringLiteral("eway_top")));
  // Content height minus visible height is the furthest scroll position, so the lower end of the
  // page is in the picture.
  scroller->setProperty("contentY", scroller->property("contentHeight").toReal() - scroller->height());
  QTest::qWait(300);
  EXPECT_TRUE(app->saveScreenshot(QStringLiteral("eway_problems")));
  press(item("pickDateButton"));
  QTest::qWait(500);
  EXPECT_TRUE(app->saveScreenshot(QStringLiteral("eway_date_picker")));
  // Closes the picker and waits until it is gone, so that it does not stay open into the clean-up.
  app->click(app->find(QStringLiteral("dayCancel")));
  EXPECT_TRUE(gui::waitFor([] { return gui::all(app->root(), QStringLiteral("dayOk")).empty(); }));
}

}  // namespace
