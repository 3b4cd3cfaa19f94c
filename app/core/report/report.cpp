// The period report's figures, all worked out from the four record lists.
#include "core/report/report.h"

#include <QLocale>

#include <algorithm>
#include <cmath>
#include <string_view>
#include <unordered_map>

#include "core/tax/gst.h"
#include "core/report/report_values.h"

using korvan::List;
using korvan::Map;
using korvan::Value;

namespace {

using report_values::number;
using report_values::textForm;

double amount(const Value& record, const char* key) { return number(record[key]).toDouble(); }

// The sale's lines; none when "items" is not a list.
List linesOf(const Value& sale) {
  const Value items = sale["items"];
  return items.isList() ? items.asList() : List{};
}

// Adds `value` to the entry `key` of an ordered total, appending new keys.
void addTo(Map& totals, const std::string& key, const Value& value) {
  if (Value* total = totals.find(key)) {
    *total = report_values::add(*total, value);
  } else {
    // Adding to 0 instead of storing the value as it is makes a first value that is not a number
    // count as 0, like later ones.
    totals.append(key, report_values::add(Value(0), value));
  }
}

// Totals of `valueKey` keyed by `groupKey`, "Other" for a missing or null key.
Map totalsBy(const List& records, const char* groupKey, const char* valueKey) {
  Map totals;
  for (const Value& record : records) {
    const Value group = record[groupKey];
    // Records without a group share one entry with records whose group is literally the text
    // "Other".
    addTo(totals, group.isNull() ? std::string("Other") : textForm(group), record[valueKey]);
  }
  return totals;
}

// Running totals of one HSN and rate. hsnSummary fills the first three members by position, so
// they must stay first and in this order. qty starts as an integer and stays one while the
// quantities are integers; the money totals are rounded after each line, so binary fractions do
// not build up.
struct HsnRow {
  std::string hsn;
  Value rate;
  std::string sortText;
  Value qty{0};
  double taxable = 0;
  double cgst = 0;
  double sgst = 0;
  double igst = 0;
  double total = 0;
};

void addLine(HsnRow& row, const Value& line, bool interState) {
  const double tax = amount(line, "tax");
  row.qty = report_values::add(row.qty, line["qty"]);
  row.taxable = gst::r2(row.taxable + amount(line, "taxable"));
  if (interState) {
    row.igst = gst::r2(row.igst + tax);
  } else {
    // As a bill splits its tax: CGST takes half rounded to paise, SGST the
    // rest, so the two always add up to the line's tax.
    const double half = gst::r2(tax / 2);
    row.cgst = gst::r2(row.cgst + half);
    // The outer r2 on the difference removes the binary residue of the subtraction. A tax of 0.05
    // gives 0.03 to CGST and 0.02 to SGST.
    row.sgst = gst::r2(row.sgst + gst::r2(tax - half));
  }
  row.total = gst::r2(row.total + amount(line, "total"));
}

Value hsnMap(const HsnRow& row) {
  Map map;
  map.reserve(8);
  map.append("hsn", row.hsn);
  map.append("rate", row.rate);
  map.append("qty", row.qty);
  map.append("taxable", row.taxable);
  map.append("cgst", row.cgst);
  map.append("sgst", row.sgst);
  map.append("igst", row.igst);
  map.append("total", row.total);
  return map;
}

}  // namespace

// Neither the dates nor the order of the records are checked here: the figures count every record
// in the lists, so the caller must pass lists already limited to the period and sorted.
Report::Report(QDate from, QDate to, List sales, List purchases, List expenses, List general)
    : from_(from),
      to_(to),
      sales_(std::move(sales)),
      purchases_(std::move(purchases)),
      expenses_(std::move(expenses)),
      general_(std::move(general)) {}

Value Report::sum(const List& records, const char* key) {
  Value total(0);
  for (const Value& record : records) total = report_values::add(total, record[key]);
  return total;
}

double Report::d(const Value& value) { return value.isNumber() ? gst::r2(value.toDouble()) : 0.0; }

std::string Report::day(const Value& value) {
  if (!value.isText()) return "";
  const std::string_view key = value.asText();
  // Reads `count` digits from position `at`, or gives -1 at the first character that is not a
  // digit. It indexes key without a bounds check, so it may run only after the length test below.
  const auto digits = [&](std::size_t at, std::size_t count) {
    int n = 0;
    for (std::size_t i = at; i < at + count; ++i) {
      if (key[i] < '0' || key[i] > '9') return -1;
      n = n * 10 + (key[i] - '0');
    }
    return n;
  };
  if (key.size() != 10 || key[4] != '-' || key[7] != '-') return "";
  const int year = digits(0, 4);
  const int month = digits(5, 2);
  const int dayOfMonth = digits(8, 2);
  // Digits alone are not enough: "2026-02-30" passes the digit tests but is no calendar day, so it
  // gives the empty text.
  if (year < 0 || month < 0 || dayOfMonth < 0 || !QDate::isValid(year, month, dayOfMonth)) return "";
  return std::string(key.substr(8, 2)) + "-" + std::string(key.substr(5, 2)) + "-" + std::string(key.substr(0, 4));
}

std::int64_t Report::bills() const { return static_cast<std::int64_t>(sales_.size()); }
double Report::sale() const { return sum(sales_, "grandTotal").toDouble(); }
double Report::saleTaxable() const { return sum(sales_, "taxable").toDouble(); }
double Report::cgst() const { return sum(sales_, "cgst").toDouble(); }
double Report::sgst() const { return sum(sales_, "sgst").toDouble(); }
double Report::igst() const { return sum(sales_, "igst").toDouble(); }
double Report::purchase() const { return sum(purchases_, "total").toDouble(); }
double Report::expense() const { return sum(expenses_, "amount").toDouble(); }
double Report::generalTotal() const { return sum(general_, "amount").toDouble(); }

double Report::outputGst() const { return gst::r2(cgst() + sgst() + igst()); }

double Report::inputGst() const {
  return gst::r2(sum(purchases_, "tax").toDouble() + sum(general_, "gst").toDouble());
}

// Works on the two rounded figures, so it agrees with the input GST shown beside it in the
// summary. It goes negative when more GST was paid than collected: 100 out and 130 in gives -30.
double Report::gstPayable() const { return gst::r2(outputGst() - inputGst()); }

double Report::purchaseDue() const { return gst::r2(purchase() - sum(purchases_, "paid").toDouble()); }

double Report::cost() const {
  double total = 0;
  for (const Value& sale : sales_) {
    for (const Value& line : linesOf(sale)) {
      // The products are added unrounded and rounded once at the end. A line without a costPrice
      // adds 0, which leaves the gross profit higher by that line's cost.
      total += amount(line, "costPrice") * amount(line, "qty");
    }
  }
  return gst::r2(total);
}

double Report::grossProfit() const { return gst::r2(saleTaxable() - cost()); }

// Rounded once, after both subtractions.
double Report::netProfit() const { return gst::r2(grossProfit() - expense() - generalTotal()); }

Map Report::byMode() const { return totalsBy(sales_, "paymentMode", "grandTotal"); }

Map Report::expenseByCategory() const { return totalsBy(expenses_, "category", "amount"); }

std::vector<Report::TopItem> Report::topItems() const {
  std::vector<TopItem> items;
  std::unordered_map<std::string, std::size_t> index;
  for (const Value& sale : sales_) {
    for (const Value& line : linesOf(sale)) {
      // Unlike the HSN, a missing name is shown as what it is: "null".
      const Value nameValue = line["name"];
      std::string name = nameValue.isText() ? std::string(nameValue.asText()) : nameValue.toString();
      // index maps a name to its position in items; positions stay valid when the vector grows,
      // while pointers would not. try_emplace copies the name as its key, so the name can still be
      // moved into items afterwards, and for a known name it changes nothing.
      const auto [found, isNew] = index.try_emplace(name, items.size());
      if (isNew) items.emplace_back(std::move(name), Value(0));
      Value& quantity = items[found->second].second;
      quantity = report_values::add(quantity, line["qty"]);
    }
  }
  std::stable_sort(items.begin(), items.end(),
                   [](const TopItem& a, const TopItem& b) { return a.second.toDouble() > b.second.toDouble(); });
  // Cut only after sorting, since any name may still gain quantity until the last line is read.
  if (items.size() > 10) items.resize(10);
  return items;
}

List Report::hsnSummary() const {
  std::vector<HsnRow> rows;
  std::unordered_map<std::string, std::size_t> index;
  for (const Value& sale : sales_) {
    const bool interState = sale["interState"].boolOr(false);
    for (const Value& line : linesOf(sale)) {
      std::string hsn = textForm(line["hsn"]);
      Value rate = report_values::rate(line["gstRate"]);
      const std::string rateText = textForm(rate);
      // The "|" keeps different pairs apart: HSN "100" at 12 and HSN "1001" at 2 would both read
      // "10012" without it, but give "100|12" and "1001|2".
      const auto [found, isNew] = index.try_emplace(hsn + "|" + rateText, rows.size());
      if (isNew) {
        // Built before hsn is moved into the row. The order is that of text, not of numbers: for
        // HSN "1001", rate 12 ("100112") comes before rate 5 ("10015").
        std::string sortText = hsn + rateText;
        rows.push_back({std::move(hsn), std::move(rate), std::move(sortText)});
      }
      addLine(rows[found->second], line, interState);
    }
  }
  std::stable_sort(rows.begin(), rows.end(),
                   [](const HsnRow& a, const HsnRow& b) { return a.sortText < b.sortText; });
  List result;
  result.reserve(rows.size());
  for (const HsnRow& row : rows) result.push_back(hsnMap(row));
  return result;
}

std::vector<Report::SummaryRow> Report::summaryRows() const {
  // Adds the parts of a total right below it, so each call must directly follow the row whose
  // amount it breaks down.
  const auto indented = [](std::vector<SummaryRow>& rows, const Map& totals) {
    for (const auto& entry : totals) rows.push_back({"   " + std::string(entry.name()), gst::r2(entry.value.toDouble())});
  };
  std::vector<SummaryRow> rows;
  // The one integer in the list. Report::pdf tells a count from an amount by that type, so a value
  // in rupees must be passed as a double, even when it is whole.
  rows.push_back({"Sale bills", Value(bills())});
  rows.push_back({"Total sale (incl. GST)", gst::r2(sale())});
  indented(rows, byMode());
  rows.push_back({"Taxable value of sales", gst::r2(saleTaxable())});
  rows.push_back({"CGST collected", gst::r2(cgst())});
  rows.push_back({"SGST collected", gst::r2(sgst())});
  rows.push_back({"IGST collected", gst::r2(igst())});
  rows.push_back({"GST paid on purchases (input)", inputGst()});
  rows.push_back({"Approx. GST payable (output - input)", gstPayable()});
  rows.push_back({"Purchase", gst::r2(purchase())});
  rows.push_back({"Due to suppliers", purchaseDue()});
  rows.push_back({"Expense", gst::r2(expense())});
  indented(rows, expenseByCategory());
  rows.push_back({"General purchase", gst::r2(generalTotal())});
  rows.push_back({"Cost of goods sold", cost()});
  rows.push_back({"Gross profit (estimate)", grossProfit()});
  rows.push_back({"Net profit after expenses (estimate)", netProfit()});
  return rows;
}

std::string Report::period() const {
  // The C locale gives English month names whatever the language of the machine.
  const QLocale english = QLocale::c();
  return (english.toString(from_, QStringLiteral("dd MMM yyyy")) + QStringLiteral(" to ") +
          english.toString(to_, QStringLiteral("dd MMM yyyy")))
      .toStdString();
}

std::string Report::fileName() const {
  // Fixed to English like the period, so the name does not vary between machines. Report::pdf also
  // uses this text as the document's title.
  const QLocale english = QLocale::c();
  return (QStringLiteral("ZARNIK_Report_") + english.toString(from_, QStringLiteral("ddMMMyy")) + QStringLiteral("_") +
          english.toString(to_, QStringLiteral("ddMMMyy")))
      .toStdString();
}
