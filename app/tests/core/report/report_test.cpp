/*
 * Checks the figures a Report works out from plain record lists, without printing them. The
 * helpers line, sale and report build the input from the inside out, and the tests read the public
 * figures or, through ReportInternals, the summary rows and value helpers. Expected amounts are
 * small enough to follow by hand, often with values that are missing, null or of the wrong type.
 * The last test instead adds up a generated year twice, from its bills and from its HSN rows, and
 * compares the two in whole paise.
 */
#include "core/report/report.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <set>

#include "core/report/report_values.h"
#include "support/report_year.h"
#include "support/show_value.h"

using korvan::List;
using korvan::Map;
using korvan::Value;

// The tests' view of the report's private helpers.
struct ReportInternals {
  // Copies label and value of each row into plain pairs, so the tests need not name the report's
  // own row type. Reaching private members takes friendship with Report, so this struct has to
  // keep its name and stay outside the unnamed namespace.
  static std::vector<std::pair<std::string, Value>> summary(const Report& report) {
    std::vector<std::pair<std::string, Value>> rows;
    for (const auto& row : report.summaryRows()) rows.emplace_back(row.label, row.value);
    return rows;
  }
  static Value sum(const List& records, const char* key) { return Report::sum(records, key); }
  static double d(const Value& value) { return Report::d(value); }
  static std::string day(const Value& value) { return Report::day(value); }
};

namespace {

const QDate kFrom(2026, 12, 1);
const QDate kTo(2026, 12, 20);

Report report(List sales, List purchases = {}, List expenses = {}, List general = {}) {
  return Report(kFrom, kTo, std::move(sales), std::move(purchases), std::move(expenses), std::move(general));
}

// HSN, rate and quantity are Values so that tests can pass null, text, whole numbers or reals. The
// total is worked out here, so it agrees with taxable plus tax.
Value line(Value hsn, Value rate, double taxable, double tax, Value qty = 1, std::string name = "Kurta") {
  return Map{{"name", name}, {"hsn", hsn},        {"qty", qty},   {"gstRate", rate},
             {"taxable", taxable}, {"tax", tax}, {"total", taxable + tax}};
}

// Leaves out the bill's own tax fields. The HSN tests that use it therefore see only what comes
// from the lines and the inter-state flag.
Value sale(List items, bool interState = false) {
  return Map{{"date", "2026-12-05"}, {"interState", interState}, {"items", std::move(items)}};
}

// Whole paise can be added and compared exactly, which sums of doubles cannot. The rounding
// matters: 0.29 * 100 is slightly below 29 in binary and would be cut to 28.
std::int64_t paise(double rupees) { return std::llround(rupees * 100); }

}  // namespace

TEST(ReportFigures, AnEmptyPeriodHasZeroFiguresAndTheFifteenFixedSummaryRows) {
  const Report empty = report({});
  EXPECT_EQ(empty.bills(), 0);
  for (const double figure : {empty.sale(), empty.saleTaxable(), empty.cgst(), empty.sgst(), empty.igst(),
                              empty.outputGst(), empty.inputGst(), empty.gstPayable(), empty.purchase(),
                              empty.purchaseDue(), empty.expense(), empty.generalTotal(), empty.cost(),
                              empty.grossProfit(), empty.netProfit()}) {
    EXPECT_EQ(figure, 0.0);
  }
  EXPECT_TRUE(empty.byMode().empty());
  EXPECT_TRUE(empty.expenseByCategory().empty());
  EXPECT_TRUE(empty.topItems().empty());
  EXPECT_TRUE(empty.hsnSummary().empty());

  const std::vector<std::string> labels{"Sale bills",
                                        "Total sale (incl. GST)",
                                        "Taxable value of sales",
                                        "CGST collected",
                                        "SGST collected",
                                        "IGST collected",
                                        "GST paid on purchases (input)",
                                        "Approx. GST payable (output - input)",
                                        "Purchase",
                                        "Due to suppliers",
                                        "Expense",
                                        "General purchase",
                                        "Cost of goods sold",
                                        "Gross profit (estimate)",
                                        "Net profit after expenses (estimate)"};
  const auto rows = ReportInternals::summary(empty);
  // Guards the indexing below, where both lists are read with the same index.
  ASSERT_EQ(rows.size(), labels.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i].first, labels[i]);
    // The first row is a count and is compared with the integer 0; the others are amounts and are
    // compared with the real 0.0.
    if (i == 0) {
      EXPECT_TRUE(rows[i].second.sameAs(Value(0))) << show(rows[i].second);
    } else {
      EXPECT_TRUE(rows[i].second.sameAs(Value(0.0))) << labels[i] << " " << show(rows[i].second);
    }
  }
}

TEST(ReportFigures, PeriodAndFileNameUseEnglishMonthAbbreviations) {
  EXPECT_EQ(report({}).period(), "01 Dec 2026 to 20 Dec 2026");
  EXPECT_EQ(report({}).fileName(), "ZARNIK_Report_01Dec26_20Dec26");
  // Crosses a year and has one-digit days: days are padded to two digits, and the year is written
  // in full in the period but with two digits in the file name.
  const Report spanning(QDate(2025, 3, 9), QDate(2026, 1, 2), {}, {}, {}, {});
  EXPECT_EQ(spanning.period(), "09 Mar 2025 to 02 Jan 2026");
  EXPECT_EQ(spanning.fileName(), "ZARNIK_Report_09Mar25_02Jan26");
}

TEST(ReportFigures, ModesKeepFirstSeenOrderAndAMissingModeIsOther) {
  // Cash adds up to 100.5 + 0.25 = 100.75. The bill without a mode and the one with a null mode
  // share "Other", 20.25 + 1 = 21.25. The UPI bill has no total, yet its mode is still listed,
  // with 0.
  const List sales{Map{{"paymentMode", "Cash"}, {"grandTotal", 100.5}}, Map{{"grandTotal", 20.25}},
                   Map{{"paymentMode", "Card"}, {"grandTotal", 300}}, Map{{"paymentMode", nullptr}, {"grandTotal", 1}},
                   Map{{"paymentMode", "Cash"}, {"grandTotal", 0.25}}, Map{{"paymentMode", "UPI"}}};
  const Map modes = report(sales).byMode();
  ASSERT_EQ(modes.size(), 4u);
  EXPECT_EQ(modes.entryAt(0).name(), "Cash");
  EXPECT_EQ(modes.entryAt(0).value.toDouble(), 100.75);
  EXPECT_EQ(modes.entryAt(1).name(), "Other");
  EXPECT_EQ(modes.entryAt(1).value.toDouble(), 21.25);
  EXPECT_EQ(modes.entryAt(2).name(), "Card");
  EXPECT_TRUE(modes.entryAt(2).value.sameAs(Value(300)));
  EXPECT_EQ(modes.entryAt(3).name(), "UPI");
  EXPECT_TRUE(modes.entryAt(3).value.sameAs(Value(0)));

  const auto rows = ReportInternals::summary(report(sales));
  // Fifteen fixed rows and four modes. The modes stand right below the total sale, which moves the
  // later rows down by four: the taxable value goes from index 2 to 6.
  ASSERT_EQ(rows.size(), 19u);
  EXPECT_EQ(rows[1].first, "Total sale (incl. GST)");
  // The four modes together: 100.75 + 21.25 + 300 + 0 = 422.
  EXPECT_EQ(rows[1].second.toDouble(), 422.0);
  EXPECT_EQ(rows[2].first, "   Cash");
  EXPECT_EQ(rows[3].first, "   Other");
  EXPECT_EQ(rows[4].first, "   Card");
  EXPECT_TRUE(rows[4].second.sameAs(Value(300.0)));
  EXPECT_EQ(rows[5].first, "   UPI");
  EXPECT_EQ(rows[6].first, "Taxable value of sales");
}

TEST(ReportFigures, ExpenseCategoriesFollowTheExpenseRow) {
  // An empty category is kept as a category of its own; only a missing one becomes "Other".
  const List expenses{Map{{"category", "Tea"}, {"amount", 40}}, Map{{"category", ""}, {"amount", 10.5}},
                      Map{{"amount", 5}}, Map{{"category", "Tea"}, {"amount", "60"}}};
  const Report withExpenses = report({}, {}, expenses);
  const Map categories = withExpenses.expenseByCategory();
  ASSERT_EQ(categories.size(), 3u);
  EXPECT_EQ(categories.entryAt(0).name(), "Tea");
  EXPECT_TRUE(categories.entryAt(0).value.sameAs(Value(40)));  // the text "60" counts as 0
  EXPECT_EQ(categories.entryAt(1).name(), "");
  EXPECT_EQ(categories.entryAt(2).name(), "Other");
  const auto rows = ReportInternals::summary(withExpenses);
  // Fifteen fixed rows and three categories. There are no sales and so no mode rows, which leaves
  // "Expense" at its usual index 10 with the categories at 11 to 13.
  ASSERT_EQ(rows.size(), 18u);
  EXPECT_EQ(rows[10].first, "Expense");
  // 40 + 10.5 + 5, without the text amount.
  EXPECT_EQ(rows[10].second.toDouble(), 55.5);
  EXPECT_EQ(rows[11].first, "   Tea");
  EXPECT_EQ(rows[12].first, "   ");
  EXPECT_EQ(rows[13].first, "   Other");
  EXPECT_EQ(rows[14].first, "General purchase");
}

TEST(ReportFigures, GstPurchasesAndProfitFigures) {
  // The second bill's item has no cost price and adds nothing to the cost. The third bill has its
  // taxable value as text and no list of items, so it raises only the number of bills.
  const List sales{
      Map{{"taxable", 1000.0}, {"cgst", 25.0}, {"sgst", 25.0}, {"igst", 0.0}, {"grandTotal", 1050.0},
          {"items", List{Map{{"costPrice", 300.0}, {"qty", 2}}, Map{{"costPrice", 100.333}, {"qty", 1.5}}}}},
      Map{{"taxable", 200.0}, {"igst", 24.0}, {"grandTotal", 224.0}, {"items", List{Map{{"qty", 3}}}}},
      Map{{"taxable", "300"}, {"items", "not a list"}},
  };
  const List purchases{Map{{"total", 1000}, {"paid", 1200}, {"tax", 47.62}},
                       Map{{"total", 500.0}, {"paid", nullptr}, {"tax", 23.81}}};
  const List expenses{Map{{"amount", 100.0}}};
  const List general{Map{{"amount", 118.0}, {"gst", 18.0}}};
  const Report figures = report(sales, purchases, expenses, general);
  EXPECT_EQ(figures.bills(), 3);
  EXPECT_EQ(figures.sale(), 1274.0);
  EXPECT_EQ(figures.saleTaxable(), 1200.0);
  EXPECT_EQ(figures.outputGst(), 74.0);
  // GST on purchases and on general purchases: 47.62 + 23.81 + 18 = 89.43. Taken from the output
  // of 25 + 25 + 24 = 74, it leaves the payable at -15.43, which is not cut off at zero.
  EXPECT_EQ(figures.inputGst(), 89.43);
  EXPECT_EQ(figures.gstPayable(), -15.43);
  EXPECT_EQ(figures.purchase(), 1500.0);
  // The 200 paid too much on the first purchase count against the 500 open on the second, where a
  // null payment is 0.
  EXPECT_EQ(figures.purchaseDue(), 300.0);
  EXPECT_EQ(figures.cost(), 750.5);  // 600 + 150.4995, rounded once
  // 1200 - 750.5 = 449.5. The net figure then takes off the expense of 100 and the full general
  // purchase of 118, GST included, which gives 231.5.
  EXPECT_EQ(figures.grossProfit(), 449.5);
  EXPECT_EQ(figures.netProfit(), 231.5);
}

TEST(ReportFigures, PaidAboveTheTotalGivesANegativeDue) {
  const Report overpaid = report({}, {Map{{"total", 1000.0}, {"paid", 1250.5}}});
  // The due is not held at zero: 1000 - 1250.5 = -250.5, and the summary shows the same figure.
  EXPECT_EQ(overpaid.purchaseDue(), -250.5);
  EXPECT_EQ(ReportInternals::summary(overpaid)[9].first, "Due to suppliers");
  EXPECT_TRUE(ReportInternals::summary(overpaid)[9].second.sameAs(Value(-250.5)));
}

TEST(ReportFigures, NetProfitIsRoundedOnceAfterBothSubtractions) {
  // 100 - 0.004 - 0.004 = 99.992 gives 99.99; rounding after each step would give 100.00.
  const Report tiny = report({Map{{"taxable", 100.0}}}, {}, {Map{{"amount", 0.004}}}, {Map{{"amount", 0.004}}});
  EXPECT_EQ(tiny.grossProfit(), 100.0);
  EXPECT_EQ(tiny.netProfit(), 99.99);
  const Report loss = report({Map{{"taxable", 10.0}}}, {}, {Map{{"amount", 25.5}}});
  EXPECT_EQ(loss.netProfit(), -15.5);
}

TEST(ReportFigures, HsnSummarySplitsIntraStateTaxLikeABill) {
  const List rows = report({sale({line("6109", 5, 200.2, 10.01)})}).hsnSummary();
  ASSERT_EQ(rows.size(), 1u);
  const Value row = rows[0];
  std::vector<std::string> keys;
  for (const auto& entry : row.asMap()) keys.emplace_back(entry.name());
  // The order of the keys is checked as well as their names.
  EXPECT_EQ(keys, (std::vector<std::string>{"hsn", "rate", "qty", "taxable", "cgst", "sgst", "igst", "total"}));
  // The tax of 10.01 has no even half. CGST takes 5.01 and SGST gets the 5.00 that remains, so the
  // two still add up to the tax.
  EXPECT_TRUE(row["cgst"].sameAs(Value(5.01))) << show(row);
  EXPECT_TRUE(row["sgst"].sameAs(Value(5.0))) << show(row);
  EXPECT_TRUE(row["igst"].sameAs(Value(0.0))) << show(row);
  EXPECT_TRUE(row["taxable"].sameAs(Value(200.2))) << show(row);
  EXPECT_TRUE(row["total"].sameAs(Value(210.21))) << show(row);

  // Three odd-paisa lines: CGST + SGST stays the tax, where halves rounded apart drift.
  const List three = report({sale({line("6109", 5, 20.2, 1.01), line("6109", 5, 20.2, 1.01),
                                   line("6109", 5, 20.2, 1.01)})})
                         .hsnSummary();
  // Three lines of 1.01 make 303 paise. Rounding each half of 0.505 up to 0.51 would count 102 a
  // line and end at 306.
  EXPECT_EQ(paise(three[0]["cgst"].toDouble()) + paise(three[0]["sgst"].toDouble()), 303);
}

TEST(ReportFigures, HsnRowsMergeStatesAndRatesStoredAsIntegerOrReal) {
  // Neither the way the rate is stored nor the state of the sale opens a new row. The local lines
  // have 5.00 + 2.50 = 7.50 tax, 3.75 for each half, and the inter-state line puts its 10.00 into
  // IGST of the same row. The total is 350 + 7.50 + 10 = 367.50.
  const List rows = report({sale({line("6109", 5, 100.0, 5.0, 2), line("6109", 5.0, 50.0, 2.5, 1.5)}),
                            sale({line("6109", 5, 200.0, 10.0, 1)}, true)})
                        .hsnSummary();
  ASSERT_EQ(rows.size(), 1u) << show(rows);
  const Value row = rows[0];
  EXPECT_TRUE(row["rate"].sameAs(Value(5))) << show(row);
  EXPECT_TRUE(row["qty"].sameAs(Value(4.5))) << show(row);
  EXPECT_TRUE(row["taxable"].sameAs(Value(350.0))) << show(row);
  EXPECT_TRUE(row["cgst"].sameAs(Value(3.75))) << show(row);
  EXPECT_TRUE(row["sgst"].sameAs(Value(3.75))) << show(row);
  EXPECT_TRUE(row["igst"].sameAs(Value(10.0))) << show(row);
  EXPECT_TRUE(row["total"].sameAs(Value(367.5))) << show(row);
}

TEST(ReportFigures, HsnRowsSortByHsnThenRateTextAndLinesWithoutHsnShowAnEmptyHsn) {
  // Covers HSN as text, as the number 6203 and as null. The two null lines have the same rate and
  // merge, giving quantity 2 and taxable 10 + 1 = 11.
  const List rows = report({sale({line("6109", 5, 10, 0.5), line(nullptr, 5, 10, 0.5), line("6109", 12, 10, 1.2),
                                  line(6203, 12, 10, 1.2), line(nullptr, 5, 1, 0.05), line("6109", "x", 1, 0)})})
                        .hsnSummary();
  std::vector<std::string> order;
  for (const Value& row : rows) order.push_back(std::string(row["hsn"].asText()) + "@" + row["rate"].toString());
  // "5" < "61090" < "610912" < "61095" < "620312": the text "x" is no rate and counts as 0.
  EXPECT_EQ(order, (std::vector<std::string>{"@5", "6109@0", "6109@12", "6109@5", "6203@12"}));
  EXPECT_TRUE(rows[0]["qty"].sameAs(Value(2)));
  EXPECT_TRUE(rows[0]["taxable"].sameAs(Value(11.0)));
}

TEST(ReportFigures, TopItemsAreTheTenLargestQuantities) {
  List items;
  // Twelve names, so two have to fall out. With Item 3 raised to 12 by the extra line, those are
  // Items 1 and 2. The 7.5 shows that quantities need not be whole.
  for (int i = 1; i <= 12; ++i) {
    items.push_back(line("6109", 5, 1, 0, i == 7 ? Value(7.5) : Value(i), "Item " + std::to_string(i)));
  }
  items.push_back(line("6109", 5, 1, 0, 9, "Item 3"));  // 3 + 9 = 12: now the largest, ahead of Item 12
  const auto top = report({sale(items)}).topItems();
  ASSERT_EQ(top.size(), 10u);
  std::vector<std::string> names;
  for (const auto& [name, qty] : top) names.push_back(name + "=" + qty.toString());
  // Items 3 and 12 tie at 12. Sorting ties by name would put "Item 12" first, so the order
  // expected here is the one in which the names were met.
  EXPECT_EQ(names, (std::vector<std::string>{"Item 3=12", "Item 12=12", "Item 11=11", "Item 10=10", "Item 9=9",
                                             "Item 8=8", "Item 7=7.5", "Item 6=6", "Item 5=5", "Item 4=4"}));

  // Fewer names than ten: all of them; names that are not text in their text form.
  const auto few = report({sale({line("6109", 5, 1, 0, 1, "Item 1"), Map{{"qty", 2}},
                                 Map{{"name", 42}, {"qty", 2.5}}})})
                       .topItems();
  ASSERT_EQ(few.size(), 3u);
  EXPECT_EQ(few[0].first, "42");
  EXPECT_EQ(few[1].first, "null");
  EXPECT_EQ(few[2].first, "Item 1");
}

TEST(ReportFigures, ValueHelpers) {
  const List records{Map{{"a", 2}}, Map{{"a", 3}}, Map{{"a", "7"}}, Map{}, Map{{"a", true}}};
  // Only the numbers 2 and 3 count; the text, the missing key and the boolean add nothing.
  EXPECT_TRUE(ReportInternals::sum(records, "a").sameAs(Value(5)));
  EXPECT_TRUE(ReportInternals::sum({Map{{"a", 2}}, Map{{"a", 0.5}}}, "a").sameAs(Value(2.5)));
  // With no records the sum is compared with the integer 0, not with 0.0.
  EXPECT_TRUE(ReportInternals::sum({}, "a").sameAs(Value(0)));

  EXPECT_EQ(ReportInternals::d(Value(1.005)), 1.0);  // 1.005 is just below the half
  // 0.125 is exact in binary and so a true half. The expected results move away from zero on both
  // sides.
  EXPECT_EQ(ReportInternals::d(Value(0.125)), 0.13);
  EXPECT_EQ(ReportInternals::d(Value(-0.125)), -0.13);
  EXPECT_EQ(ReportInternals::d(Value(499)), 499.0);
  EXPECT_EQ(ReportInternals::d(Value("12")), 0.0);
  // Needs signbit, because -0.0 == 0.0 holds and an equality check would let a negative zero
  // through to the printed text.
  EXPECT_FALSE(std::signbit(ReportInternals::d(Value(-0.001))));

  // Only a real calendar day written as yyyy-MM-dd gets a text. 29 February passes in the leap
  // year 2024 and fails in 2026; a missing zero, a time after the date, a number and null give an
  // empty text.
  const std::vector<std::pair<Value, std::string>> days{
      {"2026-12-05", "05-12-2026"}, {"2024-02-29", "29-02-2024"}, {"2026-02-29", ""}, {"2026-13-01", ""},
      {"05-12-2026", ""},           {"2026-12-5", ""},            {"2026-12-05T10:00", ""},
      {20261205, ""},               {nullptr, ""},                {"", ""}};
  for (const auto& [value, text] : days) EXPECT_EQ(ReportInternals::day(value), text) << show(value);
}

TEST(ReportFigures, IndianMoneyText) {
  // The last three digits before the point form one group and those ahead of them go in pairs, so
  // 1234567.5 becomes 12,34,567.50. Rounding comes before grouping: 999.995 grows a digit and
  // gains a comma, and -0.004 loses its sign.
  const std::vector<std::pair<double, std::string>> cases{
      {0, "0.00"},           {-0.0, "0.00"},           {-0.004, "0.00"},          {1, "1.00"},
      {999.994, "999.99"},   {999.995, "1,000.00"},    {12345, "12,345.00"},      {100000, "1,00,000.00"},
      {1234567.5, "12,34,567.50"}, {-250, "-250.00"}, {-1234567.891, "-12,34,567.89"},
      {123456789012.34, "1,23,45,67,89,012.34"}};
  for (const auto& [amount, text] : cases) EXPECT_EQ(report_values::indianMoney(amount), text) << amount;
}

// A year of bills made with the real bill arithmetic: the HSN summary must
// add up to the sales register, to the paisa.
TEST(ReportFigures, HsnSummaryOfAGeneratedYearAddsUpToTheSalesRegister) {
  const Report year = generatedYear();
  ASSERT_GT(year.bills(), 2000);
  std::int64_t taxable = 0, cgst = 0, sgst = 0, igst = 0, total = 0, oddSplits = 0;
  for (const Value& sale : year.sales()) {
    taxable += paise(sale["taxable"].toDouble());
    cgst += paise(sale["cgst"].toDouble());
    sgst += paise(sale["sgst"].toDouble());
    igst += paise(sale["igst"].toDouble());
    // Kept in a local so that the list lives through the whole loop; a temporary in the loop's
    // head could be gone by the first step.
    const Value items = sale["items"];
    for (const Value& line : items.asList()) {
      total += paise(line["total"].toDouble());
      // Counts the intra-state lines whose tax is an odd number of paise, which cannot be split
      // evenly. They set the tolerance for CGST further down.
      if (!sale["interState"].asBool() && paise(line["tax"].toDouble()) % 2 != 0) ++oddSplits;
    }
  }
  std::int64_t rowTaxable = 0, rowCgst = 0, rowSgst = 0, rowIgst = 0, rowTotal = 0;
  std::set<std::string> keys;
  for (const Value& row : year.hsnSummary()) {
    // insert gives false for a key already there, so a pair of HSN and rate appearing in two rows
    // fails here.
    EXPECT_TRUE(keys.insert(std::string(row["hsn"].asText()) + "|" + row["rate"].toString()).second) << show(row);
    EXPECT_TRUE(row["rate"].isInt()) << show(row);
    rowTaxable += paise(row["taxable"].toDouble());
    rowCgst += paise(row["cgst"].toDouble());
    rowSgst += paise(row["sgst"].toDouble());
    rowIgst += paise(row["igst"].toDouble());
    rowTotal += paise(row["total"].toDouble());
  }
  EXPECT_TRUE(keys.contains("|5")) << "the year has lines without HSN";
  // Without an inter-state bill in the year, comparing the IGST totals would only compare zeros.
  EXPECT_GT(igst, 0);
  EXPECT_EQ(rowTaxable, taxable);
  EXPECT_EQ(rowIgst, igst);
  // The two halves together must match to the paisa. How an odd paisa is shared may differ between
  // a bill and its lines, so CGST alone may be off by up to one paisa for each odd line.
  EXPECT_EQ(rowCgst + rowSgst, cgst + sgst);
  EXPECT_EQ(rowTotal, total);
  EXPECT_LE(std::llabs(rowCgst - cgst), oddSplits);
  EXPECT_EQ(paise(year.outputGst()), cgst + sgst + igst);
  EXPECT_EQ(paise(year.saleTaxable()), taxable);
}
