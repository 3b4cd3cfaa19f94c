/*
 * Runs the GST arithmetic on tables of inputs and compares the results with figures worked out by
 * hand. gst::calcLine turns the settings and one line's price, discount, product rate and quantity
 * into a map, and gst::calcBill adds up a list of such maps, so the helpers below build both
 * shapes and one test feeds the real output of the first into the second. The rate choice, the
 * paise rounding and the amount in words are also tested on their own. Each test builds its own
 * settings, so the order of the tests does not matter.
 */
#include "core/tax/gst.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "korvan/errors.h"
#include "support/show_value.h"

namespace {

using korvan::List;
using korvan::Map;
using korvan::Value;

// The shop's defaults as the settings map holds them.
Value defaults() {
  // The numbers are also what calcLine falls back to when a setting has the wrong type or is
  // missing. The flag is different: without it prices read as exclusive, not inclusive as here.
  return Map{{"pricesIncludeGst", true}, {"gstLow", 5}, {"gstHigh", 18}, {"gstThreshold", 2500}};
}

// The same rates and threshold, but the tax comes on top of the price. A row's net price is then
// its taxable value directly: 2500 at 5 % gives tax 125 and total 2625.
Value exclusive() { return Map{{"pricesIncludeGst", false}, {"gstLow", 5}, {"gstHigh", 18}, {"gstThreshold", 2500}}; }

// Sets one key in the settings it is handed and returns them, so a row differs from its base in a
// single setting.
Value withSetting(Value settings, std::string_view key, Value value) {
  settings.set(key, std::move(value));
  return settings;
}

// What calcLine must return. unitNet is the price of one piece after discount, while taxable, tax
// and total cover the whole line: two pieces at 1050 inclusive give unitNet 1050, but taxable
// 2000, tax 100 and total 2100. The rate is an int on purpose, since calcBill refuses a real
// there.
Value lineResult(double unitNet, int rate, double taxable, double tax, double total) {
  return Map{{"unitNet", unitNet}, {"gstRate", rate}, {"taxable", taxable}, {"tax", tax}, {"total", total}};
}

// A line as calcBill reads it. unitNet stays 0 because the expected bills follow from the rate,
// taxable, tax and total alone.
Value billLine(int rate, double taxable, double tax, double total) {
  return Map{{"unitNet", 0.0}, {"gstRate", rate}, {"taxable", taxable}, {"tax", tax}, {"total", total}};
}

// One element of a bill's byRate list: the sums over the lines that share a rate. Lines of 2000
// and 2854.29 at 5 % become a single entry of 4854.29.
Value rateEntry(int rate, double taxable, double tax) {
  return Map{{"rate", rate}, {"taxable", taxable}, {"tax", tax}};
}

// One row of the line table. Input fields that a row doesn't name keep the defaults of
// gst::LineInput; with no productGst, the threshold picks the rate.
struct LineCase {
  const char* name;
  Value settings;
  gst::LineInput input;
  Value expected;
};

TEST(Gst, CalcLineTable) {
  // The discount comes off before the threshold test: 2900 less 10 % is 2610, and 2610 / 1.05 =
  // 2485.71 still takes 5 %. The quantity comes in after it: three pieces at 999 make 2997, yet
  // each piece is far below the threshold.
  const std::vector<LineCase> cases = {
      {"inclusive, two pieces", defaults(), {.price = 1050, .qty = 2}, lineResult(1050, 5, 2000, 100, 2100)},
      {"inclusive 2625 is at the threshold net of 5 %", defaults(), {.price = 2625, .qty = 1},
       lineResult(2625, 5, 2500, 125, 2625)},
      {"inclusive 2626 is above it and takes 18 %", defaults(), {.price = 2626, .qty = 1},
       lineResult(2626, 18, 2225.42, 400.58, 2626)},
      {"threshold tested after the discount", defaults(), {.discountPct = 10, .price = 2900, .qty = 1},
       lineResult(2610, 5, 2485.71, 124.29, 2610)},
      {"threshold per piece, not per line", defaults(), {.price = 999, .qty = 3},
       lineResult(999, 5, 2854.29, 142.71, 2997)},
      {"exclusive 2500 is at the threshold", exclusive(), {.price = 2500, .qty = 1},
       lineResult(2500, 5, 2500, 125, 2625)},
      {"exclusive 2500.01 is above it", exclusive(), {.price = 2500.01, .qty = 1},
       lineResult(2500.01, 18, 2500.01, 450, 2950.01)},
      {"product rate 12 inclusive", defaults(), {.price = 5000, .productGst = 12, .qty = 1},
       lineResult(5000, 12, 4464.29, 535.71, 5000)},
      {"product rate 12.9 truncated, whatever the threshold", exclusive(),
       {.price = 10000, .productGst = 12.9, .qty = 1}, lineResult(10000, 12, 10000, 1200, 11200)},
      {"product rate 0", exclusive(), {.price = 999, .productGst = 0, .qty = 3}, lineResult(999, 0, 2997, 0, 2997)},
      {"fractional quantity", exclusive(), {.price = 200, .qty = 1.5}, lineResult(200, 5, 300, 15, 315)},
      {"r2 rounds 0.125 up", exclusive(), {.price = 0.125, .productGst = 0, .qty = 1},
       lineResult(0.13, 0, 0.13, 0, 0.13)},
      {"r2 rounds -0.125 away from zero", exclusive(), {.price = -0.125, .productGst = 0, .qty = 1},
       lineResult(-0.13, 0, -0.13, 0, -0.13)},
      {"r2 keeps 1.005 at 1.00", exclusive(), {.price = 1.005, .productGst = 0, .qty = 1},
       lineResult(1, 0, 1, 0, 1)},
      {"settings as reals, inclusive, below the threshold net of 12 %",
       Map{{"pricesIncludeGst", true}, {"gstLow", 12.0}, {"gstHigh", 28.0}, {"gstThreshold", 1000.0}},
       {.price = 1100, .qty = 1}, lineResult(1100, 12, 982.14, 117.86, 1100)},
      {"settings as reals, inclusive, above it",
       Map{{"pricesIncludeGst", true}, {"gstLow", 12.0}, {"gstHigh", 28.0}, {"gstThreshold", 1000.0}},
       {.price = 1121, .qty = 1}, lineResult(1121, 28, 875.78, 245.22, 1121)},
      {"a real rate setting is truncated", withSetting(exclusive(), "gstLow", 5.9), {.price = 100, .qty = 1},
       lineResult(100, 5, 100, 5, 105)},
  };
  for (const LineCase& row : cases) {
    const Value result = gst::calcLine(row.settings, row.input);
    // EXPECT lets the remaining rows run after a mismatch. Both maps are printed because sameAs
    // answers only yes or no.
    EXPECT_TRUE(result.sameAs(row.expected)) << row.name << "\n got  " << show(result) << "\n want " << show(row.expected);
  }
}

// Rounding looks at x * 100 as a double, not at the decimal text. 1.005 * 100 comes out just under
// 100.5 and gives 1.00, while 2.675 * 100 comes out as exactly 267.5 and gives 2.68, though
// neither number can be stored exactly.
TEST(Gst, R2HalvesAwayFromZeroOnTheProduct) {
  const std::vector<std::pair<double, double>> cases = {
      {0.125, 0.13}, {-0.125, -0.13}, {1.005, 1.0}, {2.675, 2.68}, {0.0, 0.0}, {12, 12}, {-0.004, 0.0}};
  for (const auto& [x, want] : cases) EXPECT_EQ(gst::r2(x), want) << x;
  // -0.0 and 0.0 compare equal, so the table row above would pass with either; only the sign bit
  // tells them apart.
  EXPECT_FALSE(std::signbit(gst::r2(-0.004))) << "a zero must not print as -0.00";
}

// Settings that arrive with the wrong type (an import can bring texts) read as
// their defaults; only the value true makes prices inclusive.
TEST(Gst, WrongTypedSettingsReadAsDefaults) {
  // The text "12" looks like a number but is not parsed. NaN and 1e300 have the right type but no
  // usable whole rate, so they fall back as well; a product rate of that kind raises an error
  // instead.
  const std::vector<std::pair<const char*, Value>> numeric = {
      {"gstLow", "12"}, {"gstHigh", "abc"}, {"gstThreshold", "3000"}, {"gstLow", Value()},
      {"gstHigh", List{}}, {"gstLow", std::numeric_limits<double>::quiet_NaN()}, {"gstHigh", 1e300}};
  for (const auto& [key, bad] : numeric) {
    // The two prices stand on either side of the default threshold, so together they use all three
    // numeric settings. Were "3000" accepted as a threshold, 2501 would take 5 % and the second
    // check would fail.
    const Value settings = withSetting(exclusive(), key, bad);
    EXPECT_TRUE(gst::calcLine(settings, {.price = 2500, .qty = 1}).sameAs(lineResult(2500, 5, 2500, 125, 2625))) << key;
    EXPECT_TRUE(gst::calcLine(settings, {.price = 2501, .qty = 1}).sameAs(lineResult(2501, 18, 2501, 450.18, 2951.18))) << key;
  }

  // 1050 inclusive gives taxable 1000; read as exclusive it stays 1050.
  const Value inclusiveLine = lineResult(1050, 5, 1000, 50, 1050);
  const Value exclusiveLine = lineResult(1050, 5, 1050, 52.5, 1102.5);
  // The text "true" and the number 1 would pass a looser truth test and bring the taxable value
  // down from 1050 to 1000.
  const std::vector<std::pair<Value, Value>> flags = {
      {true, inclusiveLine}, {false, exclusiveLine}, {"true", exclusiveLine}, {1, exclusiveLine}, {Value(), exclusiveLine}};
  for (const auto& [flag, want] : flags) {
    const Value result = gst::calcLine(withSetting(defaults(), "pricesIncludeGst", flag), {.price = 1050, .qty = 1});
    EXPECT_TRUE(result.sameAs(want)) << show(flag) << " got " << show(result);
  }

  // No settings map at all: every default, prices exclusive.
  EXPECT_TRUE(gst::calcLine(Value(), {.price = 1050, .qty = 1}).sameAs(exclusiveLine));
  EXPECT_TRUE(gst::calcLine(Map{}, {.price = 1050, .qty = 1}).sameAs(exclusiveLine));
}

// The second argument is the product's own rate, and a negative one means it has none, so the net
// price of a piece decides. A product rate of 28 wins even at a price of 1. A NaN price is not at
// or below the threshold and so takes the high rate.
TEST(Gst, ResolveGstRate) {
  const Value settings = defaults();
  EXPECT_EQ(gst::resolveGstRate(settings, -1, 2500), 5);
  EXPECT_EQ(gst::resolveGstRate(settings, -7.5, 2500.001), 18);
  EXPECT_EQ(gst::resolveGstRate(settings, -1, std::numeric_limits<double>::quiet_NaN()), 18);
  EXPECT_EQ(gst::resolveGstRate(settings, 28, 1), 28);
  // The threshold keeps its fraction, unlike the rates, which are truncated. Cut to 1000, it would
  // put a price of 1000.5 above it and give 18.
  EXPECT_EQ(gst::resolveGstRate(withSetting(settings, "gstThreshold", 1000.5), -1, 1000.5), 5);
  try {
    // 1e30 does not fit an int, and such a conversion is undefined in C++, so the range has to be
    // checked before the rate is truncated.
    gst::resolveGstRate(settings, 1e30, 1);
    ADD_FAILURE() << "a product rate of 1e30 was accepted";
  } catch (const korvan::Error& error) {
    EXPECT_EQ(error.kind(), korvan::Error::Kind::Range);
  }
}

// The parts must agree: cgst, sgst and igst add up to tax, and the line totals plus roundOff give
// grandTotal, as in 2950.01 - 0.01 = 2950.
Value billResult(double taxable, double tax, double cgst, double sgst, double igst, double roundOff,
                 double grandTotal, List byRate) {
  return Map{{"taxable", taxable}, {"tax", tax},           {"cgst", cgst},           {"sgst", sgst},
             {"igst", igst},       {"roundOff", roundOff}, {"grandTotal", grandTotal}, {"byRate", std::move(byRate)}};
}

// One row of the bill table. interState moves the whole tax to igst and leaves cgst and sgst at
// zero.
struct BillCase {
  const char* name;
  List lines;
  bool interState;
  Value expected;
};

// Half of the tax 643.29 is 321.645, which cannot be paid in paise. CGST is rounded to 321.65 and
// SGST takes the remainder, 321.64; rounding both halves would make the bill one paisa too high.
TEST(Gst, CalcBillTable) {
  // The results of three sales at the default settings: two pieces at 1050, three at 999 and one
  // at 2626.
  const List mixed = {billLine(5, 2000, 100, 2100), billLine(5, 2854.29, 142.71, 2997),
                      billLine(18, 2225.42, 400.58, 2626)};
  const List mixedRates = {rateEntry(5, 4854.29, 242.71), rateEntry(18, 2225.42, 400.58)};
  // In the row with sorted rates the lines come as 18, 0, 5, 18 and the entries as 0, 5, 18. In
  // doubles 0.1 + 0.2 is slightly more than 0.3, so a rate's sum has to be rounded before it is
  // stored.
  const std::vector<BillCase> cases = {
      {"intra-state: odd paisa to CGST", mixed, false,
       billResult(7079.71, 643.29, 321.65, 321.64, 0, 0, 7723, mixedRates)},
      {"inter-state: all IGST", mixed, true, billResult(7079.71, 643.29, 0, 0, 643.29, 0, 7723, mixedRates)},
      {"one line just above a rupee rounds down", {billLine(18, 2500.01, 450, 2950.01)}, false,
       billResult(2500.01, 450, 225, 225, 0, -0.01, 2950, {rateEntry(18, 2500.01, 450)})},
      {"100.50 rounds up", {billLine(5, 95.71, 4.79, 100.50)}, false,
       billResult(95.71, 4.79, 2.40, 2.39, 0, 0.50, 101, {rateEntry(5, 95.71, 4.79)})},
      {"100.49 rounds down", {billLine(5, 95.70, 4.79, 100.49)}, false,
       billResult(95.70, 4.79, 2.40, 2.39, 0, -0.49, 100, {rateEntry(5, 95.70, 4.79)})},
      {"empty bill", {}, false, billResult(0, 0, 0, 0, 0, 0, 0, {})},
      {"rates sorted, each sum rounded to paise",
       {billLine(18, 0.1, 0.02, 0.12), billLine(0, 10, 0, 10), billLine(5, 20, 1, 21), billLine(18, 0.2, 0.04, 0.24)},
       false,
       billResult(30.3, 1.06, 0.53, 0.53, 0, -0.36, 31,
                  {rateEntry(0, 10, 0), rateEntry(5, 20, 1), rateEntry(18, 0.3, 0.06)})},
      // 0.6 + 2.2 + 0.2 sums to 3.0000000000000004: the round-off is zero, not -0.00.
      {"zero round-off has no sign", {billLine(0, 0.6, 0, 0.6), billLine(0, 2.2, 0, 2.2), billLine(0, 0.2, 0, 0.2)},
       false, billResult(3, 0, 0, 0, 0, 0, 3, {rateEntry(0, 3, 0)})},
  };
  for (const BillCase& row : cases) {
    const Value result = gst::calcBill(row.lines, row.interState);
    EXPECT_TRUE(result.sameAs(row.expected)) << row.name << "\n got  " << show(result) << "\n want " << show(row.expected);
    // This comparison also holds for -0.0, which is why the sign is looked at separately.
    if (result["roundOff"].asDouble() == 0) {
      EXPECT_FALSE(std::signbit(result["roundOff"].asDouble())) << row.name;
    }
  }
}

// The same sale as the mixed rows above, but with lines made by calcLine. It fails when calcLine
// changes a key or a value type that calcBill depends on, which lines written by hand would not
// show.
TEST(Gst, CalcBillAddsUpWhatCalcLineMakes) {
  const Value settings = defaults();
  const List lines = {gst::calcLine(settings, {.price = 1050, .qty = 2}),
                      gst::calcLine(settings, {.price = 999, .qty = 3}),
                      gst::calcLine(settings, {.price = 2626, .qty = 1})};
  const Value bill = gst::calcBill(lines, false);
  EXPECT_EQ(bill["grandTotal"].asDouble(), 7723);
  EXPECT_EQ(bill["cgst"].asDouble(), 321.65);
  EXPECT_EQ(bill["sgst"].asDouble(), 321.64);
}

// Each bad line differs from a good one in one respect. A gstRate of 5.0 is refused although a
// settings map may hold its rates as reals.
TEST(Gst, CalcBillRejectsMalformedLines) {
  Value rateReal = billLine(5, 1, 1, 2);
  rateReal.set("gstRate", 5.0);
  Value taxableText = billLine(5, 1, 1, 2);
  taxableText.set("taxable", "1");
  Value totalMissing = billLine(5, 1, 1, 2);
  totalMissing.mutableMap().remove("total");
  for (const Value& line : {rateReal, taxableText, totalMissing, Value("line")}) {
    try {
      // The good line comes first, so a check of the first line alone would not be enough.
      gst::calcBill({billLine(5, 1, 1, 2), line}, false);
      ADD_FAILURE() << "accepted " << show(line);
    } catch (const korvan::Error& error) {
      EXPECT_EQ(error.kind(), korvan::Error::Kind::Type) << show(line);
    }
  }
}

// The digit separators follow the Indian grouping of the words: after the last three digits come
// pairs for thousand and lakh, then the crores, whose count may itself run to hundreds.
TEST(Gst, AmountInWordsTable) {
  // The amount is rounded to paise before it is split. 0.995 becomes 100 paise, which is one rupee
  // and no paise, and -0.001 becomes zero, which drops the "Minus".
  const std::vector<std::pair<double, const char*>> cases = {
      {0, "Zero Rupees Only"},
      {1001, "One Thousand One Rupees Only"},
      {99'999, "Ninety Nine Thousand Nine Hundred Ninety Nine Rupees Only"},
      {1'50'000, "One Lakh Fifty Thousand Rupees Only"},
      {99'99'999, "Ninety Nine Lakh Ninety Nine Thousand Nine Hundred Ninety Nine Rupees Only"},
      {1'00'00'000, "One Crore Rupees Only"},
      {100'00'00'000, "One Hundred Crore Rupees Only"},
      {7723, "Seven Thousand Seven Hundred Twenty Three Rupees Only"},
      {110, "One Hundred Ten Rupees Only"},
      {105.50, "One Hundred Five Rupees and Fifty Paise Only"},
      {12'34'56'789.05,
       "Twelve Crore Thirty Four Lakh Fifty Six Thousand Seven Hundred Eighty Nine Rupees and Five Paise Only"},
      {0.995, "One Rupees Only"},
      {1.999, "Two Rupees Only"},
      {-105.50, "Minus One Hundred Five Rupees and Fifty Paise Only"},
      {-0.001, "Zero Rupees Only"},
  };
  for (const auto& [amount, want] : cases) EXPECT_EQ(gst::amountInWords(amount), want) << amount;
}

TEST(Gst, AmountInWordsRejectsWhatHasNoWords) {
  // NaN and infinity have no whole part to spell out, and 1e19 is beyond the largest signed 64-bit
  // integer, about 9.22e18.
  for (const double amount : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(), 1e19}) {
    try {
      gst::amountInWords(amount);
      ADD_FAILURE() << "accepted " << amount;
    } catch (const korvan::Error& error) {
      EXPECT_EQ(error.kind(), korvan::Error::Kind::Range);
    }
  }
}

}  // namespace
