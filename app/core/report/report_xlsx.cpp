// The period report as a workbook of seven sheets for the accountant.
#include "core/tax/gst.h"
#include "core/report/report.h"
#include "core/report/report_values.h"
#include "core/formats/xlsx.h"

using korvan::List;
using korvan::Map;
using korvan::Value;

namespace {

// For arithmetic only: a value that is not a number counts as 0.0, and integers become doubles.
double amount(const Value& record, const char* key) { return report_values::number(record[key]).toDouble(); }

// A number as stored, else the integer 0.
Value numberAsStored(const Value& record, const char* key) { return report_values::number(record[key]); }

List headerRow(std::initializer_list<const char*> names) {
  List row;
  for (const char* name : names) row.emplace_back(name);
  return row;
}

}  // namespace

// Each sheet is a list of rows, and all but Summary start with a heading row. Cells are matched to
// headings by position alone, so a column added to a heading must be added at the same place in
// every row built for that sheet, the totals row included.
QByteArray Report::excel(const Value& settings, std::chrono::system_clock::time_point modified) const {
  List summary{Value::list({settings["shopName"].textOr(""), period()})};
  // Without a GSTIN the row is left out altogether, which moves the rows after it up by one.
  if (const std::string gstin = settings["gstin"].textOr(""); !gstin.empty()) {
    summary.push_back(Value::list({"GSTIN", gstin}));
  }
  // An empty row separates the shop's details from the figures.
  summary.push_back(List{});
  for (const SummaryRow& entry : summaryRows()) summary.push_back(Value::list({entry.label, entry.value}));

  List sales{headerRow({"Date", "Bill no", "Customer", "Mobile", "Customer GSTIN", "Supply", "Taxable", "CGST", "SGST",
                        "IGST", "Round off", "Total", "Payment", "Made by"})};
  List items{headerRow({"Date", "Bill no", "Item", "Size", "Color", "HSN", "Qty", "Rate", "Discount %", "GST %",
                        "Taxable", "GST", "Total"})};
  // One pass fills two sheets: a row per sale in Sales and a row per line in Sale items. The line
  // rows repeat the date and bill number, which tie them to their sale.
  for (const Value& sale : sales_) {
    const bool interState = sale["interState"].boolOr(false);
    sales.push_back(Value::list({day(sale["date"]), sale["invoiceNo"], sale["customerName"], sale["customerPhone"],
                                 sale["customerGstin"], interState ? "Inter-state" : "Intra-state", d(sale["taxable"]),
                                 d(sale["cgst"]), d(sale["sgst"]), d(sale["igst"]), d(sale["roundOff"]),
                                 d(sale["grandTotal"]), sale["paymentMode"], sale["createdBy"]}));
    const Value lines = sale["items"];
    // A sale without a list of items keeps its row in Sales and only adds nothing to Sale items.
    if (!lines.isList()) continue;
    for (const Value& line : lines.asList()) {
      // The HSN code goes in as text, so 6109 stored as an integer becomes "6109". Quantity,
      // discount and GST rate keep the number type they were stored with.
      items.push_back(Value::list({day(sale["date"]), sale["invoiceNo"], line["name"], line["size"], line["color"],
                                   report_values::textForm(line["hsn"]), numberAsStored(line, "qty"),
                                   d(line["price"]), numberAsStored(line, "discountPct"),
                                   numberAsStored(line, "gstRate"), d(line["taxable"]), d(line["tax"]),
                                   d(line["total"])}));
    }
  }
  // With no sales the sheet holds just its headings, not a row of zeros.
  if (!sales_.empty()) {
    // "Total" and five empty cells fill the six columns from Date to Supply, so the first sum
    // lands under Taxable. The keys below must stay in the order of the headings from Taxable to
    // Total; Payment and Made by get no cell.
    List totals{"Total", "", "", "", "", ""};
    for (const char* key : {"taxable", "cgst", "sgst", "igst", "roundOff", "grandTotal"}) {
      // Rounding is applied to the finished sum of the column.
      totals.emplace_back(gst::r2(sum(sales_, key).toDouble()));
    }
    sales.push_back(std::move(totals));
  }

  List hsn{headerRow({"HSN", "GST %", "Qty", "Taxable", "CGST", "SGST", "IGST", "Total"})};
  for (const Value& entry : hsnSummary()) {
    hsn.push_back(Value::list({entry["hsn"], entry["rate"], entry["qty"], d(entry["taxable"]), d(entry["cgst"]),
                               d(entry["sgst"]), d(entry["igst"]), d(entry["total"])}));
  }

  List purchases{headerRow({"Date", "Supplier", "Bill no", "Taxable", "GST", "Total", "Paid", "Due", "Note"})};
  for (const Value& bill : purchases_) {
    // Due is worked out here from total and paid, not read from the bill. Rounding removes the
    // binary remainder: 0.3 - 0.1 gives 0.19999999999999998 and is written as 0.2. A bill paid
    // beyond its total shows a negative due.
    purchases.push_back(Value::list({day(bill["date"]), bill["supplierName"], bill["billNo"], d(bill["taxable"]),
                                     d(bill["tax"]), d(bill["total"]), d(bill["paid"]),
                                     gst::r2(amount(bill, "total") - amount(bill, "paid")), bill["note"]}));
  }

  List expenses{headerRow({"Date", "Category", "Amount", "Paid by", "Note"})};
  for (const Value& expense : expenses_) {
    expenses.push_back(Value::list(
        {day(expense["date"]), expense["category"], d(expense["amount"]), expense["mode"], expense["note"]}));
  }

  List general{headerRow({"Date", "Item", "Vendor", "Amount", "GST", "Paid by", "Note"})};
  for (const Value& bought : general_) {
    general.push_back(Value::list({day(bought["date"]), bought["item"], bought["vendor"], d(bought["amount"]),
                                   d(bought["gst"]), bought["mode"], bought["note"]}));
  }

  // The lists are moved into the map, so every row has to be added before this point.
  Map sheets;
  sheets.append("Summary", std::move(summary));
  sheets.append("Sales", std::move(sales));
  sheets.append("Sale items", std::move(items));
  sheets.append("HSN summary", std::move(hsn));
  sheets.append("Purchases", std::move(purchases));
  sheets.append("Expenses", std::move(expenses));
  sheets.append("General purchase", std::move(general));
  return buildXlsx(sheets, modified);
}
