/*
 * Builds the benchmark's shop in memory by drawing every choice from one random generator in a
 * fixed order: products with their variants first, then sales. The records hold no key of their
 * own; the one at index i stands for key i + 1, and productId and variantId in other records point
 * to those keys, so a caller has to store them in vector order. Sales take their prices from the
 * variants already made. Since sales are drawn last and one after another, a larger sale count
 * only adds records at the end and leaves the earlier ones as they were.
 */
#pragma once

// Shop-shaped records for the engine benchmark: products, their variants and
// sales of 5 to 10 lines each, made from a fixed seed so every run and every
// peer sees the same records.

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "korvan/value.h"

namespace bench {

using korvan::List;
using korvan::Map;
using korvan::Value;

struct ShopData {
  std::vector<Value> products;  // keys 1..n
  std::vector<Value> variants;  // keys 1..n
  std::vector<Value> sales;     // keys 1..n
};

inline constexpr int kProducts = 1000;
inline constexpr int kVariantsPerProduct = 4;
// Tied to kDays in dayKey, which gives February 28 days: a leap year here would need that table
// and the 365 in makeShopData changed too.
inline constexpr int kSalesYear = 2026;

inline std::string twoDigits(int number) {
  const std::string text = std::to_string(number);
  return text.size() < 2 ? "0" + text : text;
}

// The day key of a day of the year (0..364) of 2026.
inline std::string dayKey(int dayOfYear) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // Takes off whole months until the rest fits in one: day 59 loses 31, then 28, leaving 0 in
  // month index 2, hence 2026-03-01. The loop has no check for the end of the table, so the range
  // above must hold.
  int month = 0;
  while (dayOfYear >= kDays[month]) dayOfYear -= kDays[month++];
  return std::to_string(kSalesYear) + "-" + twoDigits(month + 1) + "-" + twoDigits(dayOfYear + 1);
}

// For amounts of zero or more, rounds half up to two decimals: 0.125 becomes 12.5, then 13 after
// the half is added and the fraction cut, so 0.13.
inline double paise(double amount) { return static_cast<double>(static_cast<std::int64_t>(amount * 100 + 0.5)) / 100; }

inline ShopData makeShopData(int saleCount) {
  std::mt19937 random(20261221);
  // Uses a plain remainder because the standard fixes the output of mt19937 but not that of its
  // distributions, which may differ between libraries. The bound must be above zero. Each call
  // moves the shared sequence on, so adding, removing or reordering one changes every record drawn
  // after it.
  auto below = [&](int bound) { return static_cast<int>(random() % static_cast<unsigned>(bound)); };
  // The lengths of these tables are repeated as plain numbers where they are indexed (10, 8, 6, 4
  // and 6), so a longer or shorter table needs those changed as well.
  static const char* kNames[] = {"Cotton kurta", "Silk saree", "Linen shirt", "Denim jeans", "Chiffon dupatta",
                                 "Rayon kurti", "Wool shawl", "Khadi jacket", "Georgette top", "Printed lehenga"};
  static const char* kColors[] = {"Indigo", "Maroon", "Mustard", "Teal", "Ivory", "Black", "Rust", "Olive"};
  static const char* kSizes[] = {"S", "M", "L", "XL", "XXL", "Free"};
  static const char* kModes[] = {"Cash", "UPI", "Card", "Credit"};
  static const char* kCustomers[] = {"Priya Sharma", "Rahul Verma", "Anjali Iyer", "", "Mohd. Imran", "Kavya Nair"};

  ShopData data;
  // Runs parallel to data.variants, index for index, so that a sale can look up a price without
  // unpacking a Value.
  std::vector<double> prices;
  for (int p = 1; p <= kProducts; ++p) {
    const int gst = below(2) ? 5 : 12;
    data.products.push_back(Value(Map{{"name", Value(std::string(kNames[p % 10]) + " " + std::to_string(p))},
                                      {"category", Value(kNames[p % 10])},
                                      {"hsn", Value(std::to_string(6100 + p % 100))},
                                      {"gst", Value(gst)},
                                      {"brand", Value("Tillora")},
                                      {"createdAt", Value("2025-12-01T10:00:00")}}));
    for (int v = 0; v < kVariantsPerProduct; ++v) {
      const double price = 299 + below(40) * 50;
      prices.push_back(price);
      // Read before the push, so it is the key this variant is about to get.
      const int key = static_cast<int>(data.variants.size()) + 1;
      data.variants.push_back(Value(Map{{"productId", Value(p)},
                                        {"size", Value(kSizes[v % 6])},
                                        {"color", Value(kColors[below(8)])},
                                        {"barcode", Value("89012" + std::to_string(100000 + key))},
                                        {"salePrice", Value(price)},
                                        {"purchasePrice", Value(paise(price * 0.6))},
                                        {"qty", Value(20 + below(80))}}));
    }
  }

  for (int s = 1; s <= saleCount; ++s) {
    const int day = below(365);
    const std::string date = dayKey(day);
    List items;
    const int lines = 5 + below(6);
    double taxable = 0, tax = 0;
    for (int l = 0; l < lines; ++l) {
      const int variant = below(static_cast<int>(data.variants.size()));
      // Variants lie in blocks of four per product, so the zero-based index gives the product key:
      // index 7 is 7 / 4 + 1 = product 2, and its variantId is 8.
      const int product = variant / kVariantsPerProduct + 1;
      const int qty = 1 + below(3);
      const double price = prices[static_cast<std::size_t>(variant)];
      const double discount = below(4) == 0 ? 10 : 0;
      const double unitNet = paise(price * (100 - discount) / 100);
      // The rate follows the price after discount: 1099 is taxed at 12, but with 10 percent off it
      // is 989.10 and taxed at 5. Exactly 1000 still gets 5.
      const int rate = unitNet > 1000 ? 12 : 5;
      // The price already includes tax, so the taxable part is worked out backwards: two at 1099
      // make 2198, and 2198 * 100 / 112 = 1962.50.
      const double lineTaxable = paise(unitNet * qty * 100 / (100 + rate));
      // Taken as the remainder, 235.50 in that case, rather than computed from the rate, so that
      // both parts add up to the price paid.
      const double lineTax = paise(unitNet * qty - lineTaxable);
      taxable += lineTaxable;
      tax += lineTax;
      items.push_back(Value(Map{{"variantId", Value(variant + 1)},
                                {"productId", Value(product)},
                                {"name", Value(std::string(kNames[product % 10]) + " " + std::to_string(product))},
                                {"size", Value(kSizes[variant % 6])},
                                {"color", Value(kColors[variant % 8])},
                                {"hsn", Value(std::to_string(6100 + product % 100))},
                                {"barcode", Value("89012" + std::to_string(100001 + variant))},
                                {"qty", Value(qty)},
                                {"price", Value(price)},
                                {"discountPct", Value(discount)},
                                {"productGst", Value(-1)},
                                {"costPrice", Value(paise(price * 0.6))},
                                {"unitNet", Value(unitNet)},
                                {"gstRate", Value(rate)},
                                {"taxable", Value(lineTaxable)},
                                {"tax", Value(lineTax)},
                                {"total", Value(paise(lineTaxable + lineTax))}}));
    }
    // Rounded again because adding many doubles can leave tiny residues beyond the second decimal.
    const double grand = paise(taxable + tax);
    // A moment within twelve hours, which the 9 added below turns into 09:00:00 to 20:59:59: 5025
    // seconds gives 10:23:45.
    const int seconds = below(12 * 3600);
    data.sales.push_back(Value(Map{
        {"date", Value(date)},
        {"createdAt", Value(date + "T" + twoDigits(9 + seconds / 3600) + ":" + twoDigits(seconds / 60 % 60) + ":" +
                            twoDigits(seconds % 60))},
        {"customerName", Value(kCustomers[below(6)])},
        {"customerPhone", Value(below(2) ? "98" + std::to_string(10000000 + below(89999999)) : "")},
        {"customerGstin", Value("")},
        {"paymentMode", Value(kModes[below(4)])},
        {"interState", Value(false)},
        {"items", Value(std::move(items))},
        {"taxable", Value(paise(taxable))},
        {"tax", Value(paise(tax))},
        {"cgst", Value(paise(tax / 2))},
        {"sgst", Value(paise(tax / 2))},
        {"igst", Value(0.0)},
        {"roundOff", Value(paise(static_cast<double>(static_cast<std::int64_t>(grand + 0.5)) - grand))},
        {"grandTotal", Value(static_cast<double>(static_cast<std::int64_t>(grand + 0.5)))},
        {"createdBy", Value("owner")},
        {"invoiceNo", Value("TIL/26/" + std::to_string(s))}}));
  }
  return data;
}

}  // namespace bench
