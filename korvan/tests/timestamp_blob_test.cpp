/*
 * Pins down Timestamp and Blob with tables of inputs and exact results. For timestamps these cover
 * the ISO text in both directions, the refusal of bad texts, the bounds of the constructor,
 * microseconds and order. For blobs they cover byte order, equality and Base64. Most tables test
 * both a conversion and its inverse, or an order and its match with equality.
 */
#include <gtest/gtest.h>

#include "korvan/blob.h"
#include "korvan/errors.h"
#include "korvan/timestamp.h"

namespace korvan {
namespace {

TEST(Timestamp, IsoTextShowsThreeSixOrNineFractionDigits) {
  // The fraction takes the shortest of three, six or nine digits that loses nothing: 1500000 ns is
  // .001500, and one nanosecond past a millisecond needs all nine. Nanoseconds count forward even
  // before 1970, so -1 s plus 999000000 ns is 23:59:59.999 and not a time below -1 s.
  const struct {
    std::int64_t seconds;
    std::int64_t nanoseconds;
    const char* text;
  } cases[] = {
      {1, 0, "1970-01-01T00:00:01.000Z"},
      {1, 1500000, "1970-01-01T00:00:01.001500Z"},
      {1, 1000001, "1970-01-01T00:00:01.001000001Z"},
      {0, 5000, "1970-01-01T00:00:00.000005Z"},
      {0, 5, "1970-01-01T00:00:00.000000005Z"},
      {-1, 999000000, "1969-12-31T23:59:59.999Z"},
      {Timestamp::minSeconds, 0, "0001-01-01T00:00:00.000Z"},
      {Timestamp::maxSeconds, 999999999, "9999-12-31T23:59:59.999999999Z"},
      {951782400, 0, "2000-02-29T00:00:00.000Z"},
  };
  for (const auto& row : cases) {
    const Timestamp timestamp(row.seconds, row.nanoseconds);
    EXPECT_EQ(timestamp.toIso8601String(), row.text);
    // Reads the text back, so formatting and parsing have to agree on each row.
    const auto back = Timestamp::tryParse(row.text);
    ASSERT_TRUE(back.has_value()) << row.text;
    EXPECT_EQ(*back, timestamp) << row.text;
  }
  EXPECT_EQ(Timestamp(1, 0).toString(), "Timestamp(1970-01-01T00:00:01.000Z)");
}

TEST(Timestamp, ReadsFractionsOfAnyLengthUpToNineDigits) {
  // Fractions fill up from the left: .0015 is 1500000 ns, and digits after the ninth do not change
  // the result. An offset is taken off the local time: midnight of January 2 at -0100 is 86400 +
  // 3600 = 90000 s. Half a second before 1970 becomes second -1 with 500000000 ns.
  const struct {
    const char* text;
    std::int64_t seconds;
    std::int64_t nanoseconds;
  } cases[] = {
      {"1970-01-01T00:00:01.0015Z", 1, 1500000},
      {"1970-01-01T00:00:01.123456789123Z", 1, 123456789},
      {"1970-01-01T00:00:01.5Z", 1, 500000000},
      {"1970-01-01T00:00:01.Z", 1, 0},
      {"1970-01-01T05:30:00.25+05:30", 0, 250000000},
      {"1970-01-01 00:00:10Z", 10, 0},
      {"1970-01-02T00:00:00-0100", 90000, 0},
      {"1969-12-31T23:59:59.5Z", -1, 500000000},
  };
  for (const auto& row : cases) {
    const auto timestamp = Timestamp::tryParse(row.text);
    ASSERT_TRUE(timestamp.has_value()) << row.text;
    EXPECT_EQ(timestamp->seconds(), row.seconds) << row.text;
    EXPECT_EQ(timestamp->nanoseconds(), row.nanoseconds) << row.text;
  }
}

TEST(Timestamp, RefusesTextsThatAreNoTimestamp) {
  // Covers fields out of range (month 13, hour 24, February 29 in a year without one), year 0 just
  // below the lowest second, and broken forms such as a letter in the fraction, a doubled Z or a
  // month of one digit.
  for (const char* text : {"", "hello", "2020-13-01T00:00:00Z", "2021-02-29T00:00:00Z", "2020-01-01T24:00:00Z",
                           "2020-01-01T00:00:00.12a3Z", "0000-12-31T23:59:59Z", "2020-01-01T00:00:00ZZ",
                           "1.5", "2020-1-01"}) {
    EXPECT_FALSE(Timestamp::tryParse(text).has_value()) << text;
  }
  // Where tryParse returns nothing, parse throws, and the message carries the refused text.
  try {
    Timestamp::parse("hello");
    FAIL();
  } catch (const Error& error) {
    EXPECT_EQ(error.kind(), Error::Kind::Format);
    EXPECT_STREQ(error.what(), "timestamp hello");
  }
}

TEST(Timestamp, LocalTimeWithoutAZoneGoesThroughTheLocalClock) {
  // Whatever the zone, a local wall time and the same text with "Z" differ by the zone's offset only.
  const auto local = Timestamp::tryParse("2026-06-01T12:00:00");
  const auto utc = Timestamp::tryParse("2026-06-01T12:00:00Z");
  ASSERT_TRUE(local && utc);
  // Zone offsets reach at most 14 hours from UTC, so this bound holds wherever the test runs.
  EXPECT_LE(std::abs(local->seconds() - utc->seconds()), 14 * 3600);
}

TEST(Timestamp, BoundsAreChecked) {
  // The message shows the time that the refused parts would add up to: 1000000000 ns prints as
  // second 1, and -1 ns as the last microsecond of 1969. A year past 9999 gets a sign and six
  // digits. A row with a null message checks only the kind of the error.
  const struct {
    std::int64_t seconds;
    std::int64_t nanoseconds;
    Error::Kind kind;
    const char* message;
  } cases[] = {
      {Timestamp::maxSeconds + 1, 0, Error::Kind::Argument, "invalid seconds part +010000-01-01T00:00:00.000000Z"},
      {Timestamp::minSeconds - 1, 0, Error::Kind::Argument, "invalid seconds part 0000-12-31T23:59:59.000000Z"},
      {0, 1000000000, Error::Kind::Argument, "invalid nanoseconds part 1970-01-01T00:00:01.000000Z"},
      {0, -1, Error::Kind::Argument, "invalid nanoseconds part 1969-12-31T23:59:59.999999Z"},
      {INT64_MAX / 2, 0, Error::Kind::Range, nullptr},
  };
  for (const auto& row : cases) {
    try {
      Timestamp(row.seconds, row.nanoseconds);
      // Records the failure without leaving the loop, so the remaining rows still run.
      ADD_FAILURE() << row.seconds;
    } catch (const Error& error) {
      EXPECT_EQ(error.kind(), row.kind);
      if (row.message) {
        EXPECT_STREQ(error.what(), row.message);
      }
    }
  }
}

TEST(Timestamp, MicrosecondsFloorAndOrder) {
  // Rounds down and not toward zero: -1 µs is second -1 plus 999999 µs.
  EXPECT_EQ(Timestamp::fromMicroseconds(-1), Timestamp(-1, 999999000));
  EXPECT_EQ(Timestamp::fromMicroseconds(1500001), Timestamp(1, 500001000));
  // The 999 ns are less than a microsecond and are dropped.
  EXPECT_EQ(Timestamp(1, 999).toMicroseconds(), 1000000);
  EXPECT_EQ(Timestamp(-1, 999999000).toMicroseconds(), -1);
  EXPECT_LT(Timestamp(1, 5).compareTo(Timestamp(2, 0)), 0);
  EXPECT_GT(Timestamp(1, 5).compareTo(Timestamp(1, 4)), 0);
}

TEST(Blob, OrdersByteByByteThenShorterFirst) {
  const struct {
    std::vector<std::uint8_t> a;
    std::vector<std::uint8_t> b;
    int order;
  } cases[] = {
      {{1, 2}, {1, 2, 0}, -1},
      {{2}, {1, 255}, 1},
      {{1, 255}, {1, 128}, 1},  // unsigned bytes
      {{}, {0}, -1},
      {{7, 7}, {7, 7}, 0},
  };
  for (const auto& row : cases) {
    const int order = Blob(row.a).compareTo(Blob(row.b));
    // Only the sign of compareTo counts, so it is reduced to -1, 0 or 1 first.
    EXPECT_EQ((order > 0) - (order < 0), row.order);
    EXPECT_EQ(Blob(row.a) == Blob(row.b), row.order == 0);
  }
  const Blob blob({1, 2, 3});
  EXPECT_EQ(blob[2], 3);
  EXPECT_EQ(blob.toString(), "Blob(len: 3)");
}

TEST(Blob, Base64WithPaddingBothWays) {
  // One, two and three bytes give two, one and no padding characters; the last row needs both +
  // and / of the standard alphabet.
  const struct {
    std::vector<std::uint8_t> bytes;
    const char* text;
  } cases[] = {
      {{}, ""}, {{'f'}, "Zg=="}, {{'f', 'o'}, "Zm8="}, {{'f', 'o', 'o'}, "Zm9v"}, {{0xfb, 0xff, 0xbf}, "+/+/"},
  };
  for (const auto& row : cases) {
    EXPECT_EQ(Blob(row.bytes).toBase64(), row.text);
    EXPECT_EQ(Blob::fromBase64(row.text).bytes(), row.bytes);
  }
  // Padding is required and must end the text: too little of it, data after it, or padding alone
  // is refused, as are characters outside the alphabet, including the - and _ of the URL variant.
  for (const char* bad : {"Zg", "Zg=", "Z===", "Zm9v!A==", "Zg==Zg==", "-_-_", "===="}) {
    EXPECT_THROW(Blob::fromBase64(bad), Error) << bad;
  }
}

}  // namespace
}  // namespace korvan
