#include "core/tax/gst.h"

#include <array>
#include <cmath>
#include <map>
#include <string_view>

#include "korvan/errors.h"

// Built with -ffp-contract=off: each product below is rounded before the next
// operation, exactly in the order written, so a printed invoice checked by hand
// agrees to the paisa on every machine.

namespace gst {
namespace {

constexpr std::int64_t kDefaultLow = 5;
constexpr std::int64_t kDefaultHigh = 18;
constexpr double kDefaultThreshold = 2500;

// Doubles at or beyond 2^63 in size cannot be truncated to an int64 without
// undefined behaviour.
constexpr double kInt64Limit = 9223372036854775808.0;

bool fitsInt64(double x) { return std::isfinite(x) && std::fabs(x) < kInt64Limit; }

// A configured rate, truncated toward zero; the default when the setting is
// missing, not a number, or beyond the range of an integer.
std::int64_t rateSetting(const korvan::Value& settings, std::string_view key, std::int64_t fallback) {
  const korvan::Value value = settings[key];
  if (value.isInt()) return value.asInt();
  if (value.isDouble() && fitsInt64(value.asDouble())) {
    return static_cast<std::int64_t>(std::trunc(value.asDouble()));
  }
  return fallback;
}

double thresholdSetting(const korvan::Value& settings) {
  return settings["gstThreshold"].numberOr(kDefaultThreshold);
}

bool pricesIncludeGst(const korvan::Value& settings) {
  const korvan::Value value = settings["pricesIncludeGst"];
  return value.isBool() && value.asBool();
}

// The divisor that takes GST at `rate` percent out of an inclusive price.
double inclusiveDivisor(std::int64_t rate) { return static_cast<double>(rate) / 100 + 1; }

double roundToRupee(double x) { return std::round(x) + 0.0; }

double numberField(const korvan::Value& line, std::string_view key) {
  const korvan::Value value = line[key];
  if (!value.isNumber()) {
    throw korvan::typeError("bill line \"" + std::string(key) + "\" is " +
                            std::string(value.typeName()) + ", not a number");
  }
  return value.toDouble();
}

std::int64_t rateField(const korvan::Value& line) {
  const korvan::Value value = line["gstRate"];
  if (!value.isInt()) {
    throw korvan::typeError("bill line \"gstRate\" is " + std::string(value.typeName()) +
                            ", not an integer");
  }
  return value.asInt();
}

struct RateSummary {
  double taxable = 0.0;
  double tax = 0.0;
};

constexpr std::array<std::string_view, 20> kUnits = {
    "Zero",    "One",     "Two",       "Three",    "Four",     "Five",    "Six",
    "Seven",   "Eight",   "Nine",      "Ten",      "Eleven",   "Twelve",  "Thirteen",
    "Fourteen", "Fifteen", "Sixteen", "Seventeen", "Eighteen", "Nineteen"};

constexpr std::array<std::string_view, 10> kTens = {
    "", "", "Twenty", "Thirty", "Forty", "Fifty", "Sixty", "Seventy", "Eighty", "Ninety"};

std::string words(std::int64_t n);

// The words of `n` as `scale` units (n / unit) followed by the rest, if any.
std::string scaled(std::int64_t n, std::int64_t unit, std::string_view scale) {
  std::string text = words(n / unit);
  text += ' ';
  text += scale;
  if (const std::int64_t rest = n % unit; rest > 0) {
    text += ' ';
    text += words(rest);
  }
  return text;
}

// A non-negative integer in English words on the Indian scale, with no "and"
// and no commas between the parts.
std::string words(std::int64_t n) {
  if (n < 20) return std::string(kUnits[static_cast<std::size_t>(n)]);
  if (n <= 99) {
    std::string text(kTens[static_cast<std::size_t>(n / 10)]);
    if (n % 10 > 0) {
      text += ' ';
      text += kUnits[static_cast<std::size_t>(n % 10)];
    }
    return text;
  }
  if (n <= 999) return scaled(n, 100, "Hundred");
  if (n <= 99'999) return scaled(n, 1'000, "Thousand");
  if (n <= 9'999'999) return scaled(n, 100'000, "Lakh");
  return scaled(n, 10'000'000, "Crore");
}

}  // namespace

double r2(double x) {
  // Adding +0.0 turns a -0.0 (from rounding a tiny negative) into +0.0.
  return std::round(x * 100) / 100 + 0.0;
}

std::int64_t resolveGstRate(const korvan::Value& settings, double rate, double value) {
  if (rate >= 0) {
    if (!fitsInt64(rate)) throw korvan::rangeError("GST rate " + std::to_string(rate) + " is out of range");
    return static_cast<std::int64_t>(std::trunc(rate));
  }
  const std::int64_t low = rateSetting(settings, "gstLow", kDefaultLow);
  const std::int64_t high = rateSetting(settings, "gstHigh", kDefaultHigh);
  const double threshold = thresholdSetting(settings);
  // A NaN value fails the comparison and so takes the high rate.
  return value <= threshold ? low : high;
}

korvan::Value calcLine(const korvan::Value& settings, const LineInput& line) {
  const double discounted = line.price * (1 - line.discountPct / 100);
  std::int64_t rate = 0;
  double unit = discounted;
  if (pricesIncludeGst(settings)) {
    // The threshold is tested on the price net of the LOW rate, whatever rate then applies.
    const std::int64_t low = rateSetting(settings, "gstLow", kDefaultLow);
    rate = resolveGstRate(settings, line.productGst, discounted / inclusiveDivisor(low));
    unit = discounted / inclusiveDivisor(rate);
  } else {
    rate = resolveGstRate(settings, line.productGst, discounted);
  }
  const double taxable = r2(unit * line.qty);
  const double tax = r2(static_cast<double>(rate) * taxable / 100);
  const double unitNet = r2(discounted);
  const double total = r2(taxable + tax);

  korvan::Map result;
  result.reserve(5);
  result.append("unitNet", unitNet);
  result.append("gstRate", rate);
  result.append("taxable", taxable);
  result.append("tax", tax);
  result.append("total", total);
  return result;
}

korvan::Value calcBill(const korvan::List& lines, bool interState) {
  double sumTaxable = 0.0;
  double sumTax = 0.0;
  double sumTotal = 0.0;
  std::map<std::int64_t, RateSummary> byRate;
  for (const korvan::Value& line : lines) {
    if (!line.isMap()) {
      throw korvan::typeError("bill line is " + std::string(line.typeName()) + ", not a map");
    }
    const double taxable = numberField(line, "taxable");
    const double tax = numberField(line, "tax");
    const double total = numberField(line, "total");
    const std::int64_t rate = rateField(line);
    sumTaxable += taxable;
    sumTax += tax;
    sumTotal += total;
    // Rounded after every addition, as the rates table on the invoice is added up.
    RateSummary& summary = byRate[rate];
    summary.taxable = r2(summary.taxable + taxable);
    summary.tax = r2(summary.tax + tax);
  }

  const double grandTotal = roundToRupee(sumTotal);
  double cgst = 0.0;
  double sgst = 0.0;
  double igst = 0.0;
  if (interState) {
    igst = r2(sumTax);
  } else {
    cgst = r2(sumTax / 2);
    sgst = r2(sumTax - cgst);
  }
  const double roundOff = r2(grandTotal - sumTotal);

  korvan::List rates;
  rates.reserve(byRate.size());
  for (const auto& [rate, summary] : byRate) {
    rates.emplace_back(korvan::Map{{"rate", rate}, {"taxable", summary.taxable}, {"tax", summary.tax}});
  }

  korvan::Map result;
  result.reserve(8);
  result.append("taxable", r2(sumTaxable));
  result.append("tax", r2(sumTax));
  result.append("cgst", cgst);
  result.append("sgst", sgst);
  result.append("igst", igst);
  result.append("roundOff", roundOff);
  result.append("grandTotal", grandTotal);
  result.append("byRate", std::move(rates));
  return result;
}

std::string amountInWords(double amount) {
  const double size = std::fabs(amount);
  if (!fitsInt64(size)) {
    throw korvan::rangeError("amount " + std::to_string(amount) + " cannot be written in words");
  }
  auto rupees = static_cast<std::int64_t>(std::floor(size));
  auto paise = static_cast<std::int64_t>(std::round((size - static_cast<double>(rupees)) * 100));
  // 0.995 gives 99.5 paise, rounded to 100: that is one more rupee, not "One Hundred Paise".
  if (paise == 100) {
    ++rupees;
    paise = 0;
  }
  std::string text = amount < 0 && (rupees > 0 || paise > 0) ? "Minus " : "";
  text += words(rupees);
  text += " Rupees";
  if (paise > 0) {
    text += " and ";
    text += words(paise);
    text += " Paise";
  }
  text += " Only";
  return text;
}

}  // namespace gst
