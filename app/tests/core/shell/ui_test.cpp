/*
 * Checks the text helpers for money, days and time stamps, the number parser, the state objects
 * behind the date pickers, and the replaceable screen functions. The picker tests drive a state
 * object as the screen would: set the limits, preset a choice, then pick days or page through
 * months and read the titles and grid cells. Two things are shared beyond a single test, the clock
 * and the set of UI hooks, so the tests that replace them also put them back.
 */
#include <gtest/gtest.h>

#include <QTimeZone>
#include <cmath>
#include <limits>

#include "core/platform/clock.h"
#include "core/shell/ui.h"
#include "support/ui_hooks.h"
#include "screens/components/date_picker.h"
#include "screens/components/date_range.h"
#include "korvan/testing/run_task.h"

namespace {

// The text is UTF-8, since it holds the rupee sign, and must be converted with QString::fromUtf8
// before comparing.
struct MoneyCase {
  double amount;
  const char* text;
};

// Grouping takes the last three digits and then pairs, so 1234567.5 reads 12,34,567.50. Rounding
// has to come before grouping: 999.999 becomes 1000.00 and only then gets its comma. The minus
// stands before the rupee sign and depends on the rounded amount. 0.125 is exact in binary, a true
// half, so it tells rounding away from zero (0.13) from rounding to even (0.12).
TEST(Money, IndianGroupingRupeeSignAndPaise) {
  const MoneyCase cases[] = {
      {1234567.5, "₹12,34,567.50"},
      {0, "₹0.00"},
      {-0.0, "₹0.00"},
      {-50, "-₹50.00"},
      {-1234567.891, "-₹12,34,567.89"},
      {100000, "₹1,00,000.00"},
      {999.999, "₹1,000.00"},
      {12, "₹12.00"},
      {123456789012.0, "₹1,23,45,67,89,012.00"},
      // halves of a paisa go away from zero (r2)
      {0.125, "₹0.13"},
      {-0.125, "-₹0.13"},
      {0.005, "₹0.01"},
      {2.5, "₹2.50"},
      // a tiny negative that rounds to nothing shows no minus
      {-0.004, "₹0.00"},
  };
  for (const auto& row : cases) {
    EXPECT_EQ(money(row.amount), QString::fromUtf8(row.text)) << "amount " << row.amount;
  }
}

// Values that have no digits get neither grouping nor paise, but infinity keeps its sign in front
// of the rupee sign.
TEST(Money, NonFiniteAmountsSayWhatTheyAre) {
  EXPECT_EQ(money(std::numeric_limits<double>::quiet_NaN()), QStringLiteral("₹NaN"));
  EXPECT_EQ(money(-std::numeric_limits<double>::infinity()), QStringLiteral("-₹∞"));
}

TEST(DayText, DayMonthNameYearInUsEnglish) {
  EXPECT_EQ(dayText(QDate(2026, 3, 5)), QStringLiteral("05 Mar 2026"));
  EXPECT_EQ(dayText(QDate(2025, 12, 31)), QStringLiteral("31 Dec 2025"));
  // An invalid date gives empty text rather than a placeholder.
  EXPECT_EQ(dayText(QDate()), QString());
}

// A stamp without an offset is shown with the time as written, on a 12-hour clock: 14:07 is 02:07
// PM, 00:30 is 12:30 AM and noon is 12:00 PM. Seconds and fractions are dropped. Text that is no
// stamp comes back unchanged.
TEST(DateText, ReadsTimeStampsAndLeavesOtherTextAlone) {
  EXPECT_EQ(dateText(QStringLiteral("2026-03-05T14:07:09")), QStringLiteral("05 Mar 2026, 02:07 PM"));
  EXPECT_EQ(dateText(QStringLiteral("2026-03-05T14:07:09.123456")), QStringLiteral("05 Mar 2026, 02:07 PM"));
  EXPECT_EQ(dateText(QStringLiteral("2026-03-05T00:30:00")), QStringLiteral("05 Mar 2026, 12:30 AM"));
  EXPECT_EQ(dateText(QStringLiteral("2026-03-05T12:00:00")), QStringLiteral("05 Mar 2026, 12:00 PM"));
  EXPECT_EQ(dateText(QStringLiteral("yesterday")), QStringLiteral("yesterday"));
  EXPECT_EQ(dateText(QStringLiteral("")), QString());
  EXPECT_EQ(dateText(QString()), QString());
}

// CTest runs this program with TZ=Asia/Kolkata (UTC+05:30, no daylight saving).
TEST(DateText, StampWithAnOffsetIsShownInLocalTime) {
  // An assertion rather than an expectation, because in another zone the times below would all be
  // compared with the wrong offset. 08:37 UTC plus 5:30 is 14:07, and 20:00 UTC passes midnight,
  // so the day changes as well.
  ASSERT_EQ(QTimeZone::systemTimeZoneId(), QByteArray("Asia/Kolkata"));
  EXPECT_EQ(dateText(QStringLiteral("2026-03-05T08:37:00Z")), QStringLiteral("05 Mar 2026, 02:07 PM"));
  EXPECT_EQ(dateText(QStringLiteral("2026-03-05T20:00:00+00:00")), QStringLiteral("06 Mar 2026, 01:30 AM"));
  EXPECT_EQ(dateText(QStringLiteral("2026-03-05T08:37:00+05:30")), QStringLiteral("05 Mar 2026, 08:37 AM"));
}

struct NumCase {
  const char* text;
  double value;
};

// Text that cannot be read gives 0, so a caller cannot tell it from a typed zero. Blanks are
// accepted around the number but not inside it, and 1e400, too large for a double, also gives 0.
// Grouped text such as "1,000" is refused, which means that the output of money() cannot be fed
// back in.
TEST(NumOf, PlainDecimalNumbersOnlyAndNeverNanOrInfinity) {
  const NumCase cases[] = {
      {"12.5", 12.5},   {"  12.5  ", 12.5}, {"-3", -3},     {"+4", 4},        {".5", 0.5},
      {"5.", 5},        {"1e3", 1000},      {"2.5E-1", 0.25}, {"007", 7},     {"abc", 0},
      {"", 0},          {"   ", 0},         {"NaN", 0},     {"nan", 0},       {"Infinity", 0},
      {"-Infinity", 0}, {"inf", 0},         {"1e400", 0},   {"1,000", 0},     {"12abc", 0},
      {"0x1A", 0},      {"1 2", 0},         {"₹10", 0},
  };
  for (const auto& row : cases) {
    const double value = numOf(QString::fromUtf8(row.text));
    EXPECT_TRUE(std::isfinite(value)) << row.text;
    EXPECT_DOUBLE_EQ(value, row.value) << "text \"" << row.text << "\"";
  }
}

TEST(FadeIndex, ClampsToTheFirstThirteenPlaces) {
  EXPECT_EQ(fadeIndex(-3), 0);
  EXPECT_EQ(fadeIndex(0), 0);
  EXPECT_EQ(fadeIndex(7), 7);
  EXPECT_EQ(fadeIndex(12), 12);
  EXPECT_EQ(fadeIndex(40), 12);
}

// Pins the clock to 10:15 on a chosen day. The clock is shared by the whole program, and gtest
// runs TearDown even after a failed assertion, so the fixed day does not reach later tests.
class FixedDay : public ::testing::Test {
 protected:
  void setDay(QDate day) {
    // The day is captured by value because the function is called after setDay has returned.
    Clock::set([day] { return QDateTime(day, QTime(10, 15)); });
  }
  void TearDown() override { Clock::set({}); }
};

TEST_F(FixedDay, DateRangeBarChips) {
  DateRangeBarState bar;
  setDay(QDate(2026, 3, 1));
  EXPECT_EQ(bar.today(), QDate(2026, 3, 1));
  EXPECT_EQ(bar.monthStart(), QDate(2026, 3, 1));  // "This month" on the 1st: from = to
  setDay(QDate(2026, 3, 17));
  EXPECT_EQ(bar.monthStart(), QDate(2026, 3, 1));
  EXPECT_EQ(bar.firstSelectable(), QDate(2020, 1, 1));
  // The last selectable day is one past today, 18 March for the 17th. The bar was created before
  // the day changed and needs no refresh call to follow the clock.
  EXPECT_EQ(bar.lastSelectable(), QDate(2026, 3, 18));
  EXPECT_EQ(bar.label(QDate(2026, 3, 1), QDate(2026, 3, 17)), QStringLiteral("01 Mar 2026 - 17 Mar 2026"));
}

// A pick depends on the state: on a complete range it starts a new one, on an open range an
// earlier day replaces the start, and the same or a later day closes it. Days outside the limits
// are ignored before any of this.
TEST(DateRangePicker, FirstTapStartsSecondEndsEarlierTapRestarts) {
  DateRangePickerState picker;
  picker.setFirst(QDate(2020, 1, 1));
  picker.setLast(QDate(2026, 3, 18));
  picker.preset(QDate(2026, 3, 1), QDate(2026, 3, 17));
  EXPECT_TRUE(picker.complete());
  EXPECT_EQ(picker.monthTitle(), QStringLiteral("March 2026"));

  picker.pick(QStringLiteral("2026-03-10"));  // a complete range: start again
  EXPECT_EQ(picker.start(), QDate(2026, 3, 10));
  EXPECT_FALSE(picker.complete());
  picker.pick(QStringLiteral("2026-03-04"));  // before the start: a new start
  EXPECT_EQ(picker.start(), QDate(2026, 3, 4));
  picker.pick(QStringLiteral("2026-03-04"));  // a one-day range
  EXPECT_EQ(picker.end(), QDate(2026, 3, 4));
  EXPECT_EQ(picker.rangeTitle(), QStringLiteral("04 Mar 2026 - 04 Mar 2026"));

  picker.pick(QStringLiteral("2026-03-19"));  // beyond the last selectable day
  // The range was complete, so an accepted pick would have moved the start to the 19th. It stays
  // on the 4th because the pick was refused.
  EXPECT_EQ(picker.start(), QDate(2026, 3, 4));
  // March holds the last selectable day, so there is no later month to show.
  EXPECT_FALSE(picker.canGoForward());
  picker.previousMonth();
  EXPECT_EQ(picker.monthTitle(), QStringLiteral("February 2026"));
}

// The grid has a fixed size of 6 x 7 = 42 cells. March 2026 begins on a Sunday, so it opens with
// the 1st and runs on to 11 April.
TEST(DateRangePicker, GridCoversSixWeeksFromSundayAndMarksTheRange) {
  DateRangePickerState picker;
  picker.setLast(QDate(2026, 12, 31));
  picker.preset(QDate(2026, 3, 2), QDate(2026, 3, 4));
  const QVariantList cells = picker.cells();
  ASSERT_EQ(cells.size(), 42);
  EXPECT_EQ(cells.first().toMap().value("iso").toString(), QStringLiteral("2026-03-01"));  // a Sunday
  int inRange = 0;
  // A bool adds 0 or 1. Both ends belong to the range, so 2, 3 and 4 March make three.
  for (const QVariant& cell : cells) inRange += cell.toMap().value("inRange").toBool();
  EXPECT_EQ(inRange, 3);
}

TEST(DatePicker, ChoosesOneAllowedDay) {
  DatePickerState picker;
  picker.setFirst(QDate(2020, 1, 1));
  picker.setLast(QDate(2026, 3, 17));
  picker.preset(QDate(2026, 3, 5));
  EXPECT_EQ(picker.chosen(), QDate(2026, 3, 5));
  EXPECT_EQ(picker.dayTitle(), QStringLiteral("05 Mar 2026"));
  EXPECT_EQ(picker.monthTitle(), QStringLiteral("March 2026"));

  // Refused picks leave the earlier choice in place instead of clearing it, whether the day is out
  // of limits or the text is no day at all.
  picker.pick(QStringLiteral("2026-03-18"));  // after the last day
  picker.pick(QStringLiteral("2019-12-31"));  // before the first day
  picker.pick(QStringLiteral("not a day"));
  EXPECT_EQ(picker.chosen(), QDate(2026, 3, 5));
  picker.pick(QStringLiteral("2026-03-17"));
  EXPECT_EQ(picker.chosen(), QDate(2026, 3, 17));

  EXPECT_FALSE(picker.canGoForward());
  // Paging beyond the month of the last day has no effect, even when called directly.
  picker.nextMonth();
  EXPECT_EQ(picker.monthTitle(), QStringLiteral("March 2026"));
  picker.previousMonth();
  EXPECT_EQ(picker.monthTitle(), QStringLiteral("February 2026"));
  EXPECT_EQ(picker.chosen(), QDate(2026, 3, 17));  // paging keeps the choice
  EXPECT_EQ(picker.chosenDay(), QStringLiteral("2026-03-17"));
}

TEST(DatePicker, OpensFromDayKeys) {
  DatePickerState picker;
  picker.open(QStringLiteral("2026-03-05"), QStringLiteral("2020-01-01"), QStringLiteral("2026-03-17"));
  EXPECT_EQ(picker.chosenDay(), QStringLiteral("2026-03-05"));
  EXPECT_EQ(picker.first(), QDate(2020, 1, 1));
  EXPECT_EQ(picker.last(), QDate(2026, 3, 17));
  // The same picker is opened again, so this also shows that the choice and limits of the first
  // opening do not linger. A day key needs two-digit month and day: "2026-3-5" is not read and
  // leaves no choice. Limits that cannot be read mean no limit, which is why a day in 1999 is
  // accepted below.
  picker.open(QStringLiteral("2026-3-5"), QString(), QStringLiteral("no day"));  // no limits
  EXPECT_EQ(picker.chosenDay(), QString());
  EXPECT_FALSE(picker.first().isValid());
  EXPECT_FALSE(picker.last().isValid());
  picker.pick(QStringLiteral("1999-01-01"));
  EXPECT_EQ(picker.chosenDay(), QStringLiteral("1999-01-01"));
}

TEST(DatePicker, ADayOutsideTheLimitsStartsWithNoChoiceOnTheNearestMonth) {
  DatePickerState picker;
  picker.setFirst(QDate(2020, 1, 1));
  picker.setLast(QDate(2026, 3, 17));
  // A preset outside the limits is dropped, not moved to the nearest day, but the grid still opens
  // on the month of the limit it passed: March 2026 here, January 2020 for the day in 2019.
  picker.preset(QDate(2027, 8, 1));
  EXPECT_FALSE(picker.hasChoice());
  EXPECT_EQ(picker.dayTitle(), QStringLiteral("Pick a day"));
  EXPECT_EQ(picker.monthTitle(), QStringLiteral("March 2026"));
  picker.preset(QDate(2019, 6, 30));
  EXPECT_FALSE(picker.hasChoice());
  EXPECT_EQ(picker.monthTitle(), QStringLiteral("January 2020"));
  EXPECT_FALSE(picker.canGoBack());
  picker.preset(QDate(2020, 1, 1));  // the first day itself is allowed
  EXPECT_EQ(picker.chosen(), QDate(2020, 1, 1));
}

TEST(DatePicker, GridMarksTheChosenDayAndTheAllowedOnes) {
  DatePickerState picker;
  picker.setFirst(QDate(2026, 3, 3));
  picker.setLast(QDate(2026, 3, 10));
  picker.preset(QDate(2026, 3, 4));
  const QVariantList cells = picker.cells();
  ASSERT_EQ(cells.size(), 42);
  EXPECT_EQ(cells.first().toMap().value("iso").toString(), QStringLiteral("2026-03-01"));  // a Sunday
  int chosen = 0, selectable = 0;
  for (const QVariant& cell : cells) {
    chosen += cell.toMap().value("chosen").toBool();
    selectable += cell.toMap().value("selectable").toBool();
  }
  EXPECT_EQ(chosen, 1);
  EXPECT_EQ(selectable, 8);  // 3 to 10 March
  // Cell 0 is 1 March, so the 4th is at index 3.
  EXPECT_TRUE(cells[3].toMap().value("chosen").toBool());
}

// setUiHooks returns the set it replaces. It is kept through the test and installed again in the
// last line, which is reached after a failed check because this test uses EXPECT and not ASSERT,
// which would return early.
TEST(ScreenFunctions, TestsReplaceThemAndMissingOnesDoNothing) {
  QStringList toasts;
  // The hook refers to the local list, so it must be replaced before the test ends.
  UiHooks previous = setUiHooks(onlyHook(&UiHooks::toast, [&toasts](QObject*, const QString& text) { toasts.append(text); }));
  toast(nullptr, QStringLiteral("one"));
  toast(nullptr, QStringLiteral("two"));
  EXPECT_EQ(toasts, (QStringList{"one", "two"}));
  // With just the toast hook set, confirm answers false, so an unanswered question never counts as
  // a yes, and push yields an invalid result.
  EXPECT_FALSE(korvan::testing::run(confirm(nullptr, QStringLiteral("Delete?"), QStringLiteral("Sure?"))));
  EXPECT_FALSE(korvan::testing::run(push(nullptr, QStringLiteral("screens/Nothing.qml"))).isValid());

  // The hook is a coroutine, so it takes its strings by value: the copies live in the coroutine's
  // frame, while references could outlive the caller's temporaries.
  setUiHooks(onlyHook(&UiHooks::confirm, [](QObject*, QString title, QString) -> QCoro::Task<bool> { co_return title == "Yes please"; }));
  EXPECT_TRUE(korvan::testing::run(confirm(nullptr, QStringLiteral("Yes please"), QString())));
  setUiHooks(std::move(previous));
}

}  // namespace
