/*
 * Pins down the JSON text that values turn into and the values that text turns into, mostly by
 * sending one through the other. The central rule is that integers and doubles stay apart: a
 * double is written with a fraction or an exponent, and the reader decides by the same signs.
 * Faster paths in the writer are compared with slower, plainer ones over many inputs. Both
 * directions also share limits on nesting depth, and malformed UTF-8 is refused by each, with an
 * Argument error on writing and a Format error on reading.
 */
#include "korvan/json.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "double_text.h"
#include "korvan/errors.h"

namespace korvan {
namespace {

// Only Error is caught, so an exception of another type reaches the test framework. The value
// returned after the reported failure just completes the function, since the test has failed by
// then.
Error::Kind kindOfFailure(auto&& action) {
  try {
    action();
  } catch (const Error& error) {
    return error.kind();
  }
  ADD_FAILURE() << "no error raised";
  return Error::Kind::State;
}

TEST(JsonWriter, DoublesAreShortestWithFractionOrExponent) {
  // Whole doubles get ".0", or they would read back as integers. Plain notation covers magnitudes
  // from 1e-6 up to but not including 1e21: 1e20 is written out in full, while 1e21 and 1e-7 take
  // an exponent.
  const struct {
    double value;
    const char* text;
  } cases[] = {
      {100.0, "100.0"},
      {2.0, "2.0"},
      {0.1, "0.1"},
      {-0.0, "-0.0"},
      {0.0, "0.0"},
      {1.5, "1.5"},
      {0.000001, "0.000001"},
      {1e-7, "1e-7"},
      {1.5e-7, "1.5e-7"},
      {1e20, "100000000000000000000.0"},
      {1e21, "1e+21"},
      {-1e21, "-1e+21"},
      {1.2345678901234567e300, "1.2345678901234567e+300"},
      {5e-324, "5e-324"},
      {std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
      {0.30000000000000004, "0.30000000000000004"},
      {123456.789, "123456.789"},
  };
  for (const auto& row : cases) {
    EXPECT_EQ(toJson(Value(row.value)), row.text) << row.text;
    const Value back = parseJson(row.text);
    ASSERT_TRUE(back.isDouble()) << row.text;
    // -0.0 and 0.0 compare equal, so the next check alone would miss a lost sign.
    EXPECT_EQ(std::signbit(back.asDouble()), std::signbit(row.value)) << row.text;
    EXPECT_EQ(back.asDouble(), row.value) << row.text;
  }
}

// The writer's short path for amounts must give exactly the general conversion's text.
TEST(JsonWriter, TheShortPathForDecimalsGivesTheGeneralText) {
  // The fixed seed gives the same values on each run, so a failure can be repeated.
  std::mt19937_64 random(3);
  std::vector<double> values = {0.1, 0.15, 0.3, 2.675, 1e-6, 1.5e-6, 999999.99, 1e15, 1e16, 1e20,
                                1125899906842623.0, 112589990684262.3, 9007199254740993.0, 5e-324, 123456789.0001};
  for (int i = 0; i < 200000; ++i) {
    // The whole part runs from -50000000 to 49999999. With 1999 and the power 100 the value is
    // 19.99, a typical amount.
    const auto whole = static_cast<std::int64_t>(random() % 100000000) - 50000000;
    const double powers[] = {1, 10, 100, 1000, 10000, 100000};
    const double value = static_cast<double>(whole) / powers[random() % 6];
    values.push_back(value);
    // The nearest doubles on either side look almost like the short decimal but have their own
    // shortest text, so a path that rounds too freely gives itself away.
    values.push_back(std::nextafter(value, 1e300));
    values.push_back(std::nextafter(value, -1e300));
    values.push_back(value * 1e-4);
    values.push_back(value * 3e7);
    values.push_back(std::bit_cast<double>(random() >> 2));  // any double of magnitude up to about 1e77
  }
  int shortOnes = 0;
  for (const double value : values) {
    const double magnitude = std::fabs(value);
    // Outside this range the text takes an exponent, which is not the short path's business.
    if (!std::isfinite(value) || magnitude < 1e-6 || magnitude >= 1e21) continue;
    std::string fast;
    // The short path may decline a value; what counts is that each text it does produce is right.
    if (!appendShortDecimal(fast, value)) continue;
    ++shortOnes;
    std::string general;
    appendDoubleGenerally(general, value);
    ASSERT_EQ(fast, general) << std::hexfloat << value;
  }
  // Without a lower bound, a short path that declined everything would pass the loop with nothing
  // compared.
  EXPECT_GT(shortOnes, 300000);  // the values of up to four decimals and their scalings took the short path
}

TEST(JsonWriter, IntegersStayIntegersAndDoublesStayDoubles) {
  const Value two = parseJson(toJson(Value(2)));
  const Value twoPointZero = parseJson(toJson(Value(2.0)));
  EXPECT_TRUE(two.isInt());
  EXPECT_EQ(two.asInt(), 2);
  EXPECT_TRUE(twoPointZero.isDouble());
  // The smallest integer has no positive counterpart, so a writer that simply negates it would
  // overflow.
  EXPECT_EQ(toJson(Value(std::numeric_limits<std::int64_t>::min())), "-9223372036854775808");
}

TEST(JsonWriter, TextsEscapeOnlyWhatJsonRequires) {
  EXPECT_EQ(toJson(Value("a\"b\\c")), R"("a\"b\\c")");
  EXPECT_EQ(toJson(Value("line\nnext\ttab\r\b\f")), R"("line\nnext\ttab\r\b\f")");
  // The length is given because the text ends in a zero byte, which would otherwise cut it off.
  EXPECT_EQ(toJson(Value(std::string_view("\x01\x1f\0", 3))), R"("\u0001\u001f\u0000")");
  EXPECT_EQ(toJson(Value("₹ 499 · कुर्ता /")), "\"₹ 499 · कुर्ता /\"");
  EXPECT_EQ(toJson(Value("\x7f")), "\"\x7f\"");
  // texts long enough for the eight-byte scan, with the cases at and across word edges
  EXPECT_EQ(toJson(Value("12345678\"2345678\n23456₹78abc\\")), R"("12345678\"2345678\n23456₹78abc\\")");
}

// The writer reads short texts a word at a time, in pieces that depend on
// the length: every length around those pieces, with a byte that needs care
// at every place, against a byte-by-byte escaper.
TEST(JsonWriter, TextsOfEveryShortLengthEscapeEachPlace) {
  const auto byteByByte = [](std::string_view text) {
    std::string out = "\"";
    for (const char byte : text) {
      switch (byte) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\x01': out += "\\u0001"; break;
        default: out += byte;
      }
    }
    return out + "\"";
  };
  // Four of these need an escape. The others must stay as they are: a character of two bytes, and
  // the space and tilde at the two ends of printable ASCII.
  const std::string_view specials[] = {"\"", "\\", "\n", "\x01", "\u00e9", " ", "~"};
  for (std::size_t length = 0; length <= 24; ++length) {
    const std::string plain(length, 'a');
    EXPECT_EQ(toJson(Value(plain)), byteByByte(plain));
    for (std::size_t at = 0; at < length; ++at) {
      for (const std::string_view special : specials) {
        // One letter is replaced, so the length stays the same except with the two-byte character,
        // which adds one.
        const std::string text = plain.substr(0, at) + std::string(special) + plain.substr(at + 1);
        EXPECT_EQ(toJson(Value(text)), byteByByte(text)) << length << " " << at;
        // as a member name too, with a value after it
        EXPECT_EQ(toJson(Value(Map{{text, 1}})), "{" + byteByByte(text) + ":1}") << length << " " << at;
      }
    }
  }
}

TEST(JsonWriter, CompactAndIndentedKeepMapOrder) {
  // The names are out of alphabetical order on purpose, so a writer that sorts would fail. Empty
  // maps and lists stay on one line even when indented.
  const Value value(Map{{"z", 1}, {"a", Value::list({true, nullptr})}, {"m", Map{}}, {"l", List{}}});
  EXPECT_EQ(toJson(value), R"({"z":1,"a":[true,null],"m":{},"l":[]})");
  EXPECT_EQ(toJson(value, JsonStyle::Indented),
            "{\n  \"z\": 1,\n  \"a\": [\n    true,\n    null\n  ],\n  \"m\": {},\n  \"l\": []\n}");
}

TEST(JsonWriter, RefusesWhatJsonCannotHold) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double infinity = std::numeric_limits<double>::infinity();
  // Timestamps and blobs are refused here because plain JSON has no form for them; the journal
  // encodes them before writing. Bad text has to be found as a key and deep inside a list as well.
  const Value cases[] = {
      Value(nan),
      Value(Map{{"a", Value::list({1, -infinity})}}),
      Value(std::string_view("\xff")),
      Value(std::string_view("ab\xc3")),          // cut in the middle of a character
      Value(std::string_view("abcdefghijkl\xff")), // past the first eight bytes
      Value(std::string_view("\xed\xa0\x80")),    // a UTF-16 surrogate
      Value(Map{{std::string_view("\xc0\xaf"), 1}}),  // overlong form, as a key
      Value(Timestamp(0, 0)),
      Value(Blob({1})),
  };
  for (const Value& value : cases) {
    EXPECT_EQ(kindOfFailure([&] { toJson(value); }), Error::Kind::Argument);
  }
  std::string buffer = "kept";
  // Member "a" is valid and comes before the bad one, so a writer may have added part of the text
  // by then. The caller's buffer must still end up as it was.
  EXPECT_THROW(appendJson(buffer, Value(Map{{"a", 1}, {"b", nan}})), Error);
  EXPECT_EQ(buffer, "kept");
  try {
    toJson(Value(nan));
  } catch (const Error& error) {
    EXPECT_STREQ(error.what(), "non finite double NaN not supported");
  }
}

// Builds from the inside out: a depth of 2 gives [[1]]. The number in the middle does not count as
// a level.
Value nestedLists(std::size_t depth) {
  Value value(1);
  for (std::size_t i = 0; i < depth; ++i) value = Value(List{value});
  return value;
}

TEST(Json, NestingIsCappedOnWriteAndOnRead) {
  // The limit itself is still allowed, and one level more is refused in both directions.
  const std::string deepest = toJson(nestedLists(kMaxJsonDepth));
  EXPECT_EQ(parseJson(deepest).size(), 1u);
  EXPECT_EQ(kindOfFailure([] { toJson(nestedLists(kMaxJsonDepth + 1)); }), Error::Kind::Argument);
  const std::string tooDeep = "[" + deepest + "]";
  EXPECT_EQ(kindOfFailure([&] { parseJson(tooDeep); }), Error::Kind::Format);
  // So many open brackets must end in an error, not in a stack used up by recursion.
  const std::string hostile(100000, '[');
  EXPECT_EQ(kindOfFailure([&] { parseJson(hostile); }), Error::Kind::Format);
}

TEST(JsonReader, TellsIntegersFromDoublesByTheirText) {
  // The text decides, not the value: 2e0 is whole but has an exponent, so it is a double. "-0" has
  // neither sign of a double and reads as an integer.
  const struct {
    const char* text;
    Value::Type type;
  } cases[] = {
      {"0", Value::Type::Int},         {"-0", Value::Type::Int},
      {"2", Value::Type::Int},         {"2.0", Value::Type::Double},
      {"2e0", Value::Type::Double},    {"-1E3", Value::Type::Double},
      {"9223372036854775807", Value::Type::Int},
      {"-9223372036854775808", Value::Type::Int},
  };
  for (const auto& row : cases) EXPECT_EQ(parseJson(row.text).type(), row.type) << row.text;
  EXPECT_EQ(parseJson("9223372036854775807").asInt(), std::numeric_limits<std::int64_t>::max());
}

TEST(JsonReader, RefusesBadInputWithAFormatError) {
  // Integers past the 64-bit range are refused, not turned into doubles: 9223372036854775808 is
  // one above the largest. 1e400 is too large for a double. Half a surrogate pair fails both as an
  // escape and as raw bytes, and so does an unescaped line feed inside a text.
  const std::string_view cases[] = {
      "",
      "{",
      "[1,]",
      "{\"a\":1,}",
      "NaN",
      "01",
      "1e400",
      "9223372036854775808",
      "-9223372036854775809",
      "18446744073709551616",
      "123456789012345678901234567890",
      "\"\xff\"",
      "\"\xed\xa0\x80\"",
      "{\"a\xc3\":1}",
      "\"\\ud800\"",
      "[1] 2",
      "\"a\nb\"",
  };
  for (const std::string_view text : cases) {
    EXPECT_EQ(kindOfFailure([&] { parseJson(text); }), Error::Kind::Format) << text;
  }
}

TEST(JsonReader, KeepsMemberOrderAndLetsTheLastRepeatWin) {
  const Value value = parseJson(R"( {"z":1,"a":{"y":[1,"x",null,false]},"z":3} )");
  ASSERT_EQ(value.size(), 2u);
  // The repeated "z" takes the last value but keeps its first place, so it still comes before "a".
  EXPECT_EQ(value.asMap().entryAt(0).name(), "z");
  EXPECT_EQ(value["z"].asInt(), 3);
  EXPECT_EQ(toJson(value), R"({"z":3,"a":{"y":[1,"x",null,false]}})");

  std::string large = "{";
  for (int i = 0; i < 40; ++i) large += "\"k" + std::to_string(i) + "\":" + std::to_string(i) + ",";
  // The same rule holds in a larger map: the second "k7" replaces the value at place 7, and the
  // count stays 40.
  large += "\"k7\":\"again\"}";
  const Value big = parseJson(large);
  EXPECT_EQ(big.size(), 40u);
  EXPECT_EQ(big["k7"].asText(), "again");
  EXPECT_EQ(big.asMap().entryAt(7).name(), "k7");
}

TEST(JsonReader, ReadsEscapesAndUnicode) {
  // The two escapes at the end are a surrogate pair and join into one character of four UTF-8
  // bytes. An escaped slash reads as a plain one.
  EXPECT_EQ(parseJson(R"("a\"\\\/\b\f\n\r\t\u0041\u00e9\ud83d\ude00")").asText(),
            "a\"\\/\b\f\n\r\tA\xc3\xa9\xf0\x9f\x98\x80");
  const std::string text = "{\"नाम\":\"कुर्ता ₹\",\"n\":\"\\u0000\"}";
  EXPECT_EQ(toJson(parseJson(text)), "{\"नाम\":\"कुर्ता ₹\",\"n\":\"\\u0000\"}");
}

TEST(Json, RoundTripsALine) {
  const std::string line =
      R"({"key":3,"store":"sales","value":{"qty":2,"price":499.5,"items":[{"sku":"KRT-01","gst":0.05}],"note":""}})";
  // Equal text needs several rules at once: member order, 2 staying an integer, and 499.5 and 0.05
  // in their shortest form.
  EXPECT_EQ(toJson(parseJson(line)), line);
}

}  // namespace
}  // namespace korvan
