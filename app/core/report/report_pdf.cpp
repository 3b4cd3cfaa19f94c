// The period report as an A4 PDF: summary, sales register, HSN summary,
// purchases, and expenses with general purchases.
#include <QLocale>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "core/tax/gst.h"
#include "core/print/pdfs/blocks.h"
#include "core/print/pdfs/document.h"
#include "core/print/pdfs/flow.h"
#include "core/print/pdfs/format.h"
#include "core/print/pdfs/table.h"
#include "core/report/report.h"
#include "core/report/report_values.h"

using korvan::List;
using korvan::Value;
using namespace pdfs::layout;

namespace {

// Also sets the width at which the footing is measured in Report::pdf, so that measurement and the
// Flow must keep using the same margin.
constexpr double kMargin = 28;
constexpr Color kGreen = Color::hex(0x1F4D2E);
constexpr Color kWhite = Color::hex(0xFFFFFF);
constexpr Color kFootingGrey = Color::hex(0x616161);
constexpr double kCellSize = 8.5;

using Cells = std::vector<std::string>;

std::string money(double rupees) { return report_values::indianMoney(rupees); }
// A record value in a money column: "0.00" when it is not a number.
std::string money(const Value& value) { return money(report_values::number(value).toDouble()); }

std::string field(const Value& record, const char* key) { return report_values::textForm(record[key]); }

BlockPtr heading(const Value& settings, const std::string& period) {
  std::vector<BlockPtr> shop{text(settings["shopName"].textOr(""), {16, Weight::Bold})};
  // Without a GSTIN the line is left out altogether, so the heading shows no bare "GSTIN:" label.
  if (const std::string gstin = settings["gstin"].textOr(""); !gstin.empty()) {
    shop.push_back(text("GSTIN: " + gstin, {kCellSize}));
  }
  const BlockPtr title = column({text("REPORT", {12, Weight::Bold, kGreen}, Align::Right),
                                 text(period, {kCellSize}, Align::Right)});
  return column({row({{column(std::move(shop)), RowCell::Sizing::Flexible}, {title, RowCell::Sizing::Natural}}, 12),
                 rule(0.6, kBlack)});
}

// Used twice: once with placeholder page numbers to measure the height to reserve, then for each
// page with the real ones.
BlockPtr footing(const std::string& madeOn, std::size_t page, std::size_t pages) {
  return leftRight("Made on " + madeOn, "Page " + std::to_string(page) + " of " + std::to_string(pages),
                   {7.5, Weight::Regular, kFootingGrey});
}

// Columns in `left` (numbered from 1) are aligned left, the others right;
// `flexible` (from 1, 0 for none) takes the width the others leave.
Table table(const Cells& headings, std::vector<Cells> rows, std::vector<std::size_t> left,
            std::size_t flexible = 0) {
  std::vector<TableColumn> columns;
  // Counts from 1 so that i compares directly with `left` and `flexible`; a flexible of 0
  // therefore matches no column. The sales register passes {1, 2, 3, 9} and 3: columns 1 to 3 and
  // 9 are aligned left, 4 to 8 right, and the customer column takes the spare width.
  for (std::size_t i = 1; i <= headings.size(); ++i) {
    const bool isLeft = std::find(left.begin(), left.end(), i) != left.end();
    const Align align = isLeft ? Align::Left : Align::Right;
    columns.push_back(i == flexible ? TableColumn::flexible(align) : TableColumn::content(align));
  }
  TableStyle style;
  style.body = {kCellSize};
  style.heading = {kCellSize, Weight::Bold};
  style.headingFill = Color::hex(0xE0E0E0);
  style.alternateFill = Color::hex(0xF4F8EC);
  style.paddingX = 4;
  style.paddingY = 3;
  style.borderWidth = 0.4;
  style.borderColor = Color::hex(0x9E9E9E);
  return Table(std::move(columns), headings, std::move(rows), style);
}

struct Section {
  std::string title;
  Table table;
};

// A section: its title band kept on one page with the table's heading row
// and first row, then the table over as many pages as it needs.
void addSection(Flow& flow, const Document& doc, const std::string& title, const Table& body) {
  // The qualified name is needed: the new variable already hides the function band within its own
  // initializer.
  const BlockPtr band = pdfs::layout::band(text(title, {10, Weight::Bold, kWhite}), kGreen, 6, 4);
  const double width = flow.contentWidth();
  // A table may have no rows, as the HSN summary does when no sale has lines; then there is no row
  // 0 to measure.
  const double firstRow = body.rowCount() > 0 ? body.rowHeight(doc, width, 0) : 0;
  // The sum must match what is placed below, with 14 and 5 being the two spaces around the band.
  // Change them together, or the band may be parted from its table.
  flow.ensureRoom(14 + band->height(doc, width) + 5 + body.headingHeight(doc, width) + firstRow);
  flow.addSpace(14);
  flow.add(band);
  flow.addSpace(5);
  flow.addTable(body);
}

}  // namespace

// Builds the tables section by section, then lays them out in that order and draws the footings
// last. The summary is always there; the other sections appear only when their lists hold records.
QByteArray Report::pdf(const Value& settings, const QDateTime& madeOn) const {
  // Everything is read into tables first, so a failure comes before any drawing.
  std::vector<Cells> summary;
  for (const SummaryRow& entry : summaryRows()) {
    summary.push_back({entry.label, entry.value.isInt() ? std::to_string(entry.value.asInt())
                                                        : money(entry.value.toDouble())});
  }
  std::vector<Section> sections;
  sections.push_back({"Summary", table({"Head", "Amount (Rs)"}, std::move(summary), {1}, 1)});

  if (!sales_.empty()) {
    // The trailing underscore is needed because register is a reserved word in C++.
    std::vector<Cells> register_;
    register_.reserve(sales_.size() + 1);
    for (const Value& sale : sales_) {
      // A sale whose customer name comes out empty is listed as "Cash".
      const std::string customer = field(sale, "customerName");
      register_.push_back({day(sale["date"]), field(sale, "invoiceNo"), customer.empty() ? "Cash" : customer,
                           money(sale["taxable"]), money(sale["cgst"]), money(sale["sgst"]), money(sale["igst"]),
                           money(sale["grandTotal"]), field(sale, "paymentMode")});
    }
    // Sums the stored values, not the printed cells, so the row agrees with the summary. The empty
    // texts keep each sum under its own column.
    register_.push_back({"Total", "", "", money(sum(sales_, "taxable")), money(sum(sales_, "cgst")),
                         money(sum(sales_, "sgst")), money(sum(sales_, "igst")), money(sum(sales_, "grandTotal")),
                         ""});
    sections.push_back(
        {"Sales register (" + std::to_string(bills()) + " bills)",
         table({"Date", "Bill no", "Customer", "Taxable", "CGST", "SGST", "IGST", "Total", "Payment"},
               std::move(register_), {1, 2, 3, 9}, 3)});

    std::vector<Cells> hsn;
    // Built from the lines of the sales, hence inside the sales branch. Rate and quantity go
    // through plainNumber because they are not amounts of money.
    for (const Value& entry : hsnSummary()) {
      hsn.push_back({field(entry, "hsn"), pdfs::plainNumber(entry["rate"]), pdfs::plainNumber(entry["qty"]),
                     money(entry["taxable"]), money(entry["cgst"]), money(entry["sgst"]), money(entry["igst"]),
                     money(entry["total"])});
    }
    sections.push_back(
        {"HSN summary", table({"HSN", "GST %", "Qty", "Taxable", "CGST", "SGST", "IGST", "Total"}, std::move(hsn), {1})});
  }

  if (!purchases_.empty()) {
    // Hides the method bills() within this block.
    std::vector<Cells> bills;
    for (const Value& bill : purchases_) {
      bills.push_back({day(bill["date"]), field(bill, "supplierName"), field(bill, "billNo"), money(bill["taxable"]),
                       money(bill["tax"]), money(bill["total"]), money(bill["paid"])});
    }
    sections.push_back({"Purchases", table({"Date", "Supplier", "Bill no", "Taxable", "GST", "Total", "Paid"},
                                           std::move(bills), {1, 2, 3}, 2)});
  }

  // One list with records is enough for the section. Expenses come first and general purchases
  // after them, so the dates run in order within each part but not across the table.
  if (!expenses_.empty() || !general_.empty()) {
    std::vector<Cells> spent;
    for (const Value& expense : expenses_) {
      spent.push_back({day(expense["date"]), field(expense, "category"), field(expense, "note"), money(expense["amount"])});
    }
    for (const Value& bought : general_) {
      // The suffix tells a general purchase from an expense in the shared "What" column, and the
      // vendor takes the place of the note.
      spent.push_back({day(bought["date"]), field(bought, "item") + " (general)", field(bought, "vendor"),
                       money(bought["amount"])});
    }
    sections.push_back(
        {"Expenses and general purchase", table({"Date", "What", "Note", "Amount"}, std::move(spent), {1, 2, 3}, 3)});
  }

  // Formatted once, so every page shows the same text, with English month names and a 12-hour
  // clock such as "05 Dec 2026, 03:07 PM".
  const std::string madeOnText =
      QLocale::c().toString(madeOn, QStringLiteral("dd MMM yyyy, hh:mm AP")).toStdString();
  Document doc;
  doc.setTitle(fileName());
  // The footing's room: its line and a little space above it.
  const double footingHeight = footing(madeOnText, 1, 1)->height(doc, kA4Width - 2 * kMargin) + 8;
  // The Flow gets the footing's height before any section is added, because the footings
  // themselves are drawn only at the end.
  Flow flow(doc, kA4Width, kA4Height, kMargin, {heading(settings, period()), footingHeight});
  for (const Section& section : sections) addSection(flow, doc, section.title, section.table);
  // Must follow the last section: only then is the number of pages for "Page i of n" final.
  flow.drawFootings([&](std::size_t page, std::size_t pages) { return footing(madeOnText, page, pages); });
  return doc.save();
}
