/*
 * Pins down the exact text and number forms that Db and numOf give for days, moments, device
 * numbers, record ids, invoice numbers and barcodes. The table tests run their rows in one loop
 * and print something that identifies the row on failure. The tests that depend on local time
 * share the BerlinClock fixture, which changes the process's TZ before the test body and puts the
 * earlier state back afterwards.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <string>
#include <vector>

#include <QTimeZone>

#include "core/data/db.h"
#include "core/data/numbers.h"
#include "core/shell/ui.h"
#include "korvan/errors.h"
#include "support/show_value.h"

namespace {

using korvan::Map;
using korvan::Value;

TEST(DayKey, PadsEveryField) {
  EXPECT_EQ(Db::dayKey(QDate(2026, 3, 5)), "2026-03-05");
  // Without the padding, "999-12-31" would sort after "1000-01-01" as text, because '9' is greater
  // than '1'.
  EXPECT_EQ(Db::dayKey(QDate(999, 12, 31)), "0999-12-31");
  EXPECT_EQ(Db::dayKey(QDate(12, 1, 1)), "0012-01-01");
  // Text order is date order across the padding.
  EXPECT_LT(Db::dayKey(QDate(999, 12, 31)), Db::dayKey(QDate(1000, 1, 1)));
}

// A zone with clock shifts, so the bounds are tested on days of 23 and 25 hours.
class BerlinClock : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* old = std::getenv("TZ");
    // The text is copied because setenv may invalidate the pointer from getenv. An empty optional
    // keeps an unset TZ apart from one set to an empty text, so TearDown can restore either.
    saved_ = old ? std::optional<std::string>(old) : std::nullopt;
    setenv("TZ", "Europe/Berlin", 1);
    // Makes the C library take up the changed TZ at once.
    tzset();
  }
  void TearDown() override {
    if (saved_) setenv("TZ", saved_->c_str(), 1);
    else unsetenv("TZ");
    tzset();
  }
  // No zone is given, so Qt reads the fields as local time. Call it only after SetUp has set TZ,
  // or the moments are built in the machine's own zone.
  static QDateTime local(int y, int m, int d, int hh, int mm) { return QDateTime(QDate(y, m, d), QTime(hh, mm)); }

 private:
  std::optional<std::string> saved_;
};

TEST_F(BerlinClock, DayBoundsCountCalendarDays) {
  struct Case {
    const char* name;
    QDateTime from, to;
    std::string first, afterLast;
  };
  // The range runs from the day of "from" to the day after "to", which is itself excluded.
  // Stepping by 24 hours would fail around the shifts: 28 March 23:30 plus 24 hours is 30 March
  // 00:30, a day too far, while 25 October 00:30 plus 24 hours is still 25 October, at 23:30.
  const std::vector<Case> cases = {
      {"one ordinary day", local(2026, 3, 5, 0, 0), local(2026, 3, 5, 23, 59), "2026-03-05", "2026-03-06"},
      {"to late on the 23-hour day before the clock goes forward", local(2026, 3, 28, 23, 30),
       local(2026, 3, 28, 23, 30), "2026-03-28", "2026-03-29"},
      {"to early on the 25-hour day the clock goes back", local(2026, 10, 25, 0, 30), local(2026, 10, 25, 0, 30),
       "2026-10-25", "2026-10-26"},
      {"a month across both", local(2026, 3, 1, 9, 0), local(2026, 10, 31, 18, 0), "2026-03-01", "2026-11-01"},
      {"the last day of a year", local(2026, 12, 31, 12, 0), local(2026, 12, 31, 12, 0), "2026-12-31", "2027-01-01"},
  };
  for (const Case& c : cases) {
    const auto [first, afterLast] = Db::dayBounds(c.from, c.to);
    EXPECT_EQ(first, c.first) << c.name;
    EXPECT_EQ(afterLast, c.afterLast) << c.name;
  }
}

TEST_F(BerlinClock, StampsAreLocalFixedWidthAndSortAsTime) {
  const QDateTime moment(QDate(2026, 3, 5), QTime(9, 4, 7, 12));
  EXPECT_EQ(Db::stamp(moment), "2026-03-05T09:04:07.012");
  // The same moment given in UTC is written in local time.
  EXPECT_EQ(Db::stamp(moment.toUTC()), "2026-03-05T09:04:07.012");
  // Ten characters of date, the T, eight of time and four for the point and milliseconds make 23,
  // even for a three-digit year.
  EXPECT_EQ(Db::stamp(QDateTime(QDate(999, 1, 2), QTime(3, 4, 5))).size(), 23u);

  std::vector<QDateTime> moments;
  // Each step adds 25193 seconds and 37 milliseconds. The last moment falls on 16 March, before
  // the clock goes forward on the 29th, so no shift interrupts the order.
  for (int step = 0; step < 40; ++step) moments.push_back(moment.addSecs(step * 3599LL * 7).addMSecs(step * 37));
  for (std::size_t i = 1; i < moments.size(); ++i) {
    EXPECT_LT(Db::stamp(moments[i - 1]), Db::stamp(moments[i])) << i;
  }
  const auto back = Db::readStamp(Db::stamp(moment));
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(*back, moment);
  EXPECT_FALSE(Db::readStamp("yesterday").has_value());
  EXPECT_FALSE(Db::readStamp("").has_value());
}

TEST(RecordIds, DeviceNumbersAndSyncedIds) {
  struct Case {
    Value config;
    std::int64_t device;
  };
  // Only a number counts as a device: 3.9 is cut to 3, while the text "4" gives 0. NaN, infinity
  // and 1e300 have no 64-bit integer value, so they give 0 too.
  const std::vector<Case> cases = {
      {Value(), 0},
      {Map{{"url", "x"}}, 0},
      {Map{{"device", 2}}, 2},
      {Map{{"device", 3.9}}, 3},
      {Map{{"device", "4"}}, 0},
      {Map{{"device", std::numeric_limits<double>::quiet_NaN()}}, 0},
      {Map{{"device", std::numeric_limits<double>::infinity()}}, 0},
      {Map{{"device", 1e300}}, 0},
      {Value("not a map"), 0},
  };
  for (const Case& c : cases) EXPECT_EQ(Db::deviceOf(c.config), c.device) << show(c.config);

  // An id is the device times 1,000,000,000 plus the counter, so the counter must stay within 1 to
  // 999,999,999 to keep the devices' ranges apart.
  EXPECT_EQ(Db::syncedId(2, 42), 2'000'000'042);
  EXPECT_EQ(Db::syncedId(3, 1), 3'000'000'001);
  EXPECT_EQ(Db::syncedId(1, 999'999'999), 1'999'999'999);
  // The billionth id of device 1 would be device 2's first.
  EXPECT_THROW(Db::syncedId(1, 1'000'000'000), korvan::Error);
  EXPECT_THROW(Db::syncedId(1, 0), korvan::Error);
}

TEST(InvoiceNumbers, PrefixDeviceAndCounter) {
  struct Case {
    std::int64_t device;
    std::string expected;
  };
  // Devices 0 and 1 share the plain form; the device number appears in the text from 2 upwards.
  const std::vector<Case> cases = {{0, "INV-57"}, {1, "INV-57"}, {2, "INV-2-57"}, {12, "INV-12-57"}};
  for (const Case& c : cases) EXPECT_EQ(Db::invoiceNumber("INV-", c.device, 57), c.expected) << c.device;
  EXPECT_EQ(Db::invoiceNumber("", 0, 1), "1");
}

TEST(Barcodes, InHouseForms) {
  struct Case {
    std::int64_t device, c;
    std::string expected;
  };
  // A leading 2 is followed by the device in at least two digits and the counter in at least five:
  // device 3 and counter 42 give 2, 03, 00042. Device 0 has no part of its own, and its counter is
  // padded to seven digits. Longer numbers widen the code and are not cut.
  const std::vector<Case> cases = {
      {0, 1, "20000001"},       {3, 42, "20300042"},   {3, 123456, "203123456"},
      {0, 123456789, "2123456789"}, {100, 1, "210000001"}, {1, 99999, "20199999"},
  };
  for (const Case& c : cases) EXPECT_EQ(Db::barcodeOf(c.device, c.c), c.expected) << c.device << " " << c.c;
}

TEST(NumOf, TextToNumberNeverNaNOrInfinite) {
  struct Case {
    const char* text;
    double expected;
  };
  // Spaces around a number are ignored, but text that is not a plain decimal number as a whole
  // gives 0, so "12abc" is not read as 12. An overflow such as 1e400 also gives 0, not infinity.
  const std::vector<Case> cases = {
      {"12", 12},       {" 7 ", 7},         {"-3", -3},     {"+4", 4},     {"2.50", 2.5},   {".5", 0.5},
      {"5.", 5},        {"1e3", 1000},      {"", 0},        {"  ", 0},     {"abc", 0},      {"12abc", 0},
      {"1,250", 0},     {"NaN", 0},         {"nan", 0},     {"inf", 0},    {"Infinity", 0}, {"-infinity", 0},
      {"1e400", 0},     {"-1e400", 0},      {"0x1F", 0},    {"+-5", 0},    {"--5", 0},      {"+", 0},
  };
  for (const Case& c : cases) {
    const double number = numOf(QString::fromUtf8(c.text));
    EXPECT_TRUE(std::isfinite(number)) << c.text;
    EXPECT_EQ(number, c.expected) << '"' << c.text << '"';
  }
}

}  // namespace
