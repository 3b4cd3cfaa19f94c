/*
 * Walks the days in order and draws each record from a single random generator, with the tax
 * fields worked out by the gst functions, then hands the four lists to a Report. Since every draw
 * moves the same generator on, adding, removing or reordering one changes all records after it,
 * and with them any expected figures taken from a seed. One counter numbers sales, purchases,
 * expenses and general purchases alike.
 */
#include "support/report_year.h"

#include <array>
#include <random>
#include <string>

#include "core/tax/gst.h"

using korvan::List;
using korvan::Map;
using korvan::Value;

namespace {

struct Product {
  const char* name;
  const char* hsn;  // nullptr: none recorded
  double price;
  double gst;  // -1: by threshold
};

constexpr std::array<Product, 14> kProducts{{
    {"Cotton Kurta", "6211", 899, -1},   {"Silk Saree", "5007", 4999, -1},   {"Denim Jeans", "6203", 1499, -1},
    {"Polo T-Shirt", "6109", 599, -1},   {"Linen Shirt", "6205", 1299, -1},  {"Kids Frock", "6209", 749, -1},
    {"Leather Belt", "4203", 399, 18},   {"Woollen Shawl", "6214", 2899, -1}, {"Dupatta", nullptr, 349, 5},
    {"Sherwani", "6203", 8999, -1},      {"Socks (3 pairs)", "6115", 249, 12}, {"Night Suit", "6208", 1099, -1},
    {"Handkerchief", nullptr, 99, 5},    {"Lehenga", "6204", 12499, -1},
}};
constexpr std::array<const char*, 4> kModes{"Cash", "UPI", "Card", "Credit"};
// The 12.5 is there so that some lines carry a discount that is not a whole number.
constexpr std::array<double, 4> kDiscounts{0, 5, 10, 12.5};

class Dice {
 public:
  explicit Dice(std::uint32_t seed) : engine_(seed) {}
  // 0 .. n-1, the same on every standard library (mt19937's output is fixed).
  std::uint32_t below(std::uint32_t n) { return engine_() % n; }
  // chance(5) holds for draws 0 to 4, five of a hundred.
  bool chance(std::uint32_t percent) { return below(100) < percent; }

 private:
  std::mt19937 engine_;
};

// Year first with padded fields, so the texts sort in date order.
std::string dayKey(const QDate& date) { return date.toString(QStringLiteral("yyyy-MM-dd")).toStdString(); }

Value line(Dice& dice, const Value& settings) {
  const Product& product = kProducts[dice.below(kProducts.size())];
  // One line in twenty gets 1.5; the others get 1, 2 or 3, which takes one more draw.
  const double qty = dice.chance(5) ? 1.5 : 1 + dice.below(3);
  const double discount = kDiscounts[dice.below(kDiscounts.size())];
  const Value calculated =
      gst::calcLine(settings, {.discountPct = discount, .price = product.price, .productGst = product.gst, .qty = qty});
  Map entry;
  entry.append("variantId", Value(1 + dice.below(500)));
  entry.append("name", product.name);
  // A product without a code gets an empty Value, not an empty text.
  entry.append("hsn", product.hsn ? Value(product.hsn) : Value());
  // Whole quantities are stored as integers and only 1.5 as a real; the discount below follows the
  // same rule.
  entry.append("qty", qty == 1.5 ? Value(1.5) : Value(static_cast<std::int64_t>(qty)));
  entry.append("price", product.price);
  entry.append("discountPct", discount == 12.5 ? Value(12.5) : Value(static_cast<std::int64_t>(discount)));
  // Cost is 55 percent of the price: 899 gives 494.45.
  entry.append("costPrice", product.price * 0.55);
  // The calculated fields follow the entered ones; the gstRate that sale() reads comes from here.
  for (const auto& field : calculated.asMap()) entry.append(field.name(), field.value);
  return entry;
}

Value sale(Dice& dice, const Value& settings, const QDate& date, int number) {
  List lines;
  const std::uint32_t count = 1 + dice.below(5);
  for (std::uint32_t i = 0; i < count; ++i) lines.push_back(line(dice, settings));
  const bool interState = dice.chance(10);
  // Worked out before some rates change type below, so the totals come from the lines as calcLine
  // made them.
  const Value totals = gst::calcBill(lines, interState);
  // Rates that went through an import can come back as reals (5.0).
  for (Value& entry : lines) {
    // The value stays the same, 5 becoming 5.0; only its type differs, which readers of the rate
    // have to accept.
    if (dice.chance(5)) entry.set("gstRate", Value(static_cast<double>(entry["gstRate"].asInt())));
  }
  Map bill;
  bill.append("id", Value(number));
  bill.append("date", dayKey(date));
  bill.append("customerName", dice.chance(40) ? "" : "Customer " + std::to_string(dice.below(300)));
  // The added number runs from 10000000 to 99999998, always eight digits, so a phone has ten.
  bill.append("customerPhone", dice.chance(50) ? "" : "98" + std::to_string(10000000 + dice.below(89999999)));
  bill.append("customerGstin", interState ? "27ABCDE1234F1Z5" : "");
  bill.append("paymentMode", kModes[dice.below(kModes.size())]);
  bill.append("interState", interState);
  bill.append("items", std::move(lines));
  for (const auto& field : totals.asMap()) bill.append(field.name(), field.value);
  bill.append("createdBy", "counter");
  // The number comes from the counter shared with the other records, so invoice numbers have gaps
  // wherever one of those took a number.
  bill.append("invoiceNo", "ZC" + std::to_string(number));
  return bill;
}

}  // namespace

Report generatedYear(std::uint32_t seed, int year) { return generatedDays(QDate(year, 1, 1), QDate(year, 12, 31), seed); }

// Both end days are included; a first day after the last gives four empty lists.
Report generatedDays(QDate first, QDate last, std::uint32_t seed) {
  Dice dice(seed);
  // An empty map, so the tax arithmetic gets no shop settings.
  const Value settings = Map{};
  List sales, purchases, expenses, general;
  int next = 1;
  for (QDate date = first; date <= last; date = date.addDays(1)) {
    // Between 4 and 15 bills a day.
    const std::uint32_t bills = 4 + dice.below(12);
    for (std::uint32_t i = 0; i < bills; ++i) sales.push_back(sale(dice, settings, date, next++));
    if (dice.chance(60)) {
      const double taxable = 1000 + dice.below(40000);
      const double tax = gst::r2(taxable * 0.05);
      const double total = gst::r2(taxable + tax);
      // Braced lists are evaluated from left to right, so id takes the number before billNo reads
      // the counter: id 7 goes with "SB-8". Seven purchases in ten are fully paid, the others
      // half: a taxable 1000 has tax 50 and total 1050, of which 525 is paid.
      purchases.push_back(Map{{"id", Value(next++)}, {"date", dayKey(date)},
                              {"supplierName", "Supplier " + std::to_string(dice.below(20))},
                              {"billNo", "SB-" + std::to_string(next)}, {"taxable", taxable}, {"tax", tax},
                              {"total", total}, {"paid", dice.chance(70) ? total : gst::r2(total / 2)},
                              {"note", ""}});
    }
    if (dice.chance(80)) {
      expenses.push_back(Map{{"id", Value(next++)}, {"date", dayKey(date)},
                             {"category", dice.chance(50) ? "Tea" : (dice.chance(50) ? "Electricity" : "Wages")},
                             {"amount", 50.0 + dice.below(5000)}, {"mode", "Cash"}, {"note", "day"}});
    }
    if (dice.chance(25)) {
      const double amount = 100.0 + dice.below(3000);
      // The amount includes 18 percent tax, so the tax is 18/118 of it: 118 contains 18.
      general.push_back(Map{{"id", Value(next++)}, {"date", dayKey(date)}, {"item", "Hangers"},
                            {"vendor", "Market"}, {"amount", amount}, {"gst", gst::r2(amount * 18 / 118)},
                            {"mode", "UPI"}, {"note", ""}});
    }
  }
  return Report(first, last, std::move(sales), std::move(purchases), std::move(expenses), std::move(general));
}
