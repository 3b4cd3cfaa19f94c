// The tax invoice of the pdfs module: the A4 layout and the receipt roll.
#include <optional>
#include <string>
#include <vector>

#include "core/tax/gst.h"
#include "core/print/pdfs.h"
#include "core/print/pdfs/blocks.h"
#include "core/print/pdfs/document.h"
#include "core/print/pdfs/flow.h"
#include "core/print/pdfs/format.h"
#include "core/print/pdfs/table.h"

namespace pdfs {
namespace {

using namespace layout;
using korvan::Value;

// In points, on every side: the content is kA4Width - 56 wide.
constexpr double kA4Margin = 28;
constexpr double kRollMargin = 3 * kMm;
constexpr Color kTitleBand = Color::hex(0xE0E0E0);
constexpr Color kHeadingBand = Color::hex(0xEEEEEE);
constexpr Color kRuling = Color::hex(0x757575);

// The empty fallback is what the callers test to leave out a whole line, label included.
std::string textOf(const Value& record, const char* key) { return record[key].textOr(""); }

double amount(const Value& record, const char* key) { return record[key].toDouble(); }

// A sale without the flag counts as intra-state. The supply line, the tax rows and the GST summary
// all ask here, so they agree on IGST or CGST and SGST.
bool interState(const Value& sale) { return sale["interState"].boolOr(false); }

// The line's "name", then " (" + the non-empty "size" and "color" joined by
// " / " + ")" when either is there: Kurta (XL / Blue), Kurta (XL), Kurta.
std::string itemName(const korvan::Value& line) {
  std::string name = line["name"].textOr("");
  std::string details;
  for (const char* key : {"size", "color"}) {
    const std::string part = line[key].textOr("");
    if (part.empty()) continue;
    if (!details.empty()) details += " / ";
    details += part;
  }
  if (!details.empty()) name += " (" + details + ")";
  return name;
}

// The shop's name, identity lines and logo. A4 puts the logo at the left of
// left-aligned lines; the roll centers the logo above centered lines.
BlockPtr header(const Value& settings, const std::optional<Image>& logo, double size, bool center) {
  const Align align = center ? Align::Center : Align::Left;
  std::vector<BlockPtr> lines{text(textOf(settings, "shopName"), {size, Weight::Bold}, align)};
  // The scale is relative to the shop name's size: at 18 pt on A4 the lines come out at 9 pt and
  // the GSTIN at 9.9 pt. A blank setting adds no line, so a prefix never stands alone.
  const auto addLine = [&](const char* key, const std::string& prefix, double scale, Weight weight) {
    const std::string value = textOf(settings, key);
    if (!value.empty()) lines.push_back(text(prefix + value, {size * scale, weight}, align));
  };
  addLine("legalName", "Legal name: ", 0.5, Weight::Regular);
  addLine("address", "", 0.5, Weight::Regular);
  addLine("phone", "Ph: ", 0.5, Weight::Regular);
  addLine("gstin", "GSTIN: ", 0.55, Weight::Bold);
  addLine("state", "State: ", 0.5, Weight::Regular);
  // Without a logo the lines are returned as they are, with no cell kept free for it.
  if (!logo) return column(std::move(lines));
  if (center) {
    lines.insert(lines.begin(), picture(*logo, 1e9, 40, Align::Center));
    return column(std::move(lines));
  }
  return row({{picture(*logo, 150, 60, Align::Left), RowCell::Sizing::Natural},
              {column(std::move(lines)), RowCell::Sizing::Flexible}},
             10);
}

// A total: the label at the left, rs(value) at the right, 1 point above and below.
BlockPtr sumRow(const std::string& label, double value, bool bold = false, double size = 10) {
  return leftRight(label, rs(value), {size, bold ? Weight::Bold : Weight::Regular}, 1);
}

// The amounts are the sale's own totals, not sums over its rates. The size is passed through
// because A4 prints these rows at 10 pt and the roll at its smaller body size.
std::vector<BlockPtr> taxRows(const Value& sale, double size) {
  if (interState(sale)) return {sumRow("IGST", amount(sale, "igst"), false, size)};
  return {sumRow("CGST", amount(sale, "cgst"), false, size), sumRow("SGST", amount(sale, "sgst"), false, size)};
}

// --- A4 -------------------------------------------------------------------

BlockPtr partiesA4(const Value& sale) {
  // The customer's details fill the left side and the invoice's the right. A sale without a
  // customer name is billed to "Cash Customer", while a missing phone or GSTIN just drops its
  // line.
  const TextStyle normal{9};
  const TextStyle bold{9, Weight::Bold};
  const std::string name = textOf(sale, "customerName");
  std::vector<BlockPtr> billTo{text("Bill To:", bold), text(name.empty() ? "Cash Customer" : name, normal)};
  if (const std::string phone = textOf(sale, "customerPhone"); !phone.empty()) billTo.push_back(text("Ph: " + phone, normal));
  if (const std::string gstin = textOf(sale, "customerGstin"); !gstin.empty()) {
    billTo.push_back(text("GSTIN: " + gstin, normal));
  }
  const std::vector<BlockPtr> invoice{
      text("Invoice No: " + textOf(sale, "invoiceNo"), bold, Align::Right),
      text("Date: " + fmtDate(textOf(sale, "createdAt")), normal, Align::Right),
      text("Payment: " + textOf(sale, "paymentMode"), normal, Align::Right),
      text(interState(sale) ? "Supply: Inter-state (IGST)" : "Supply: Intra-state (CGST+SGST)", normal, Align::Right),
  };
  return row({{column(billTo), RowCell::Sizing::Flexible}, {column(invoice), RowCell::Sizing::Natural}}, 12);
}

// Helvetica's digits are 0.556 em wide: 8 of them at 9 pt take 40 pt, and the
// cell's padding 3 pt on each side.
constexpr double kHsnWidth = 47;
// Seven characters of 0.556 em at 9 pt take 35 pt; with 3 pt of padding on each side that makes
// 41, so 42 holds them on one line.
constexpr double kQtyWidth = 42;

// Shared by the items table and the GST summary. The HSN and Qty widths are worked out from this 9
// pt body and padding of 3, so a change here means working them out again.
TableStyle ruledTable() {
  TableStyle style;
  style.body = {9};
  style.heading = {9, Weight::Bold};
  style.paddingX = style.paddingY = 3;
  style.borderWidth = 0.5;
  style.borderColor = kRuling;
  return style;
}

// The cells of a row, the columns and the headings are three lists of nine in the same order. They
// are matched by position only, so a column added or moved has to change in all three.
Table itemsTable(const Value& sale) {
  std::vector<std::vector<std::string>> rows;
  int number = 0;
  const Value items = sale["items"];  // held here: the loop reads into it
  for (const Value& line : items.asList()) {
    // No discount prints as "0"; any other value must be a number, or plainNumber fails with a
    // type error.
    const Value discount = line["discountPct"];
    rows.push_back({std::to_string(++number), itemName(line), textOf(line, "hsn"), plainNumber(line["qty"]),
                    fixed2(amount(line, "price")), discount.isNull() ? "0" : plainNumber(discount),
                    fixed2(amount(line, "taxable")), plainNumber(line["gstRate"]), fixed2(amount(line, "total"))});
  }
  // Figures are right-aligned under left-aligned headings. The fixed columns add up to 349 pt, and
  // the item column gets the rest of the content width, so widening one of them narrows the item
  // names.
  const auto right = [](double width) { return TableColumn::fixed(width, Align::Right).withHeadingAlign(Align::Left); };
  // HSN and Qty fit an 8-digit code and 7 characters at 9 pt on one line; the
  // item column gives up the room.
  std::vector<TableColumn> columns{TableColumn::fixed(22), TableColumn::flexible(), TableColumn::fixed(kHsnWidth),
                                   right(kQtyWidth), right(55), right(34), right(55), right(32), right(62)};
  TableStyle style = ruledTable();
  style.headingFill = kHeadingBand;
  return Table(std::move(columns), {"#", "Item", "HSN", "Qty", "Rate", "Disc%", "Taxable", "GST%", "Amount"},
               std::move(rows), style);
}

// One row for each entry of "byRate", with one tax column for an inter-state sale and two
// otherwise, and the grand total in words below the table.
BlockPtr gstSummary(const Value& sale) {
  const bool inter = interState(sale);
  std::vector<std::string> headings{"GST%", "Taxable"};
  if (inter) {
    headings.push_back("IGST");
  } else {
    headings.insert(headings.end(), {"CGST", "SGST"});
  }
  std::vector<std::vector<std::string>> rows;
  const Value byRate = sale["byRate"];
  for (const Value& entry : byRate.asList()) {
    const double tax = amount(entry, "tax");
    std::vector<std::string> cells{plainNumber(entry["rate"]) + "%", fixed2(amount(entry, "taxable"))};
    if (inter) {
      cells.push_back(fixed2(tax));
    } else {
      // SGST is the remainder and not a second rounded half, so the two columns always add up to
      // the tax: when 0.05 splits into a CGST of 0.03, SGST becomes 0.02.
      const double cgst = gst::r2(tax / 2);
      cells.insert(cells.end(), {fixed2(cgst), fixed2(gst::r2(tax - cgst))});
    }
    rows.push_back(std::move(cells));
  }
  // Three columns inter-state, four otherwise. All are content columns and none is flexible, so
  // the table stretches or shrinks to fill its side of the row.
  std::vector<TableColumn> columns(headings.size(), TableColumn::content());
  return column({text("GST Summary", {9, Weight::Bold}),
                 std::make_shared<Table>(std::move(columns), std::move(headings), std::move(rows), ruledTable()),
                 space(6), text(gst::amountInWords(amount(sale, "grandTotal")), {9})});
}

// The GST summary takes the room left beside a 190 pt column of totals. The figures are printed as
// the sale holds them; nothing is added up here, so the rows agree only if the sale does.
BlockPtr totalsA4(const Value& sale) {
  std::vector<BlockPtr> rows{sumRow("Taxable Value", amount(sale, "taxable"))};
  for (BlockPtr& tax : taxRows(sale, 10)) rows.push_back(std::move(tax));
  rows.push_back(sumRow("Round Off", amount(sale, "roundOff")));
  rows.push_back(rule(0.5, kBlack));
  rows.push_back(sumRow("Grand Total", amount(sale, "grandTotal"), true));
  return row({{gstSummary(sale), RowCell::Sizing::Flexible}, {column(std::move(rows)), RowCell::Sizing::Fixed, 190}},
             20);
}

// The bill footer takes the width the signature block leaves, and both are aligned at the bottom.
// The 28 pt gap is the room to sign in.
BlockPtr footerA4(const Value& settings) {
  const BlockPtr signature = column({text("For " + textOf(settings, "shopName"), {9, Weight::Bold}, Align::Center),
                                     space(28), text("Authorised Signatory", {9}, Align::Center)});
  return row({{text(textOf(settings, "billFooter"), {9}), RowCell::Sizing::Flexible},
              {signature, RowCell::Sizing::Natural}},
             20, VAlign::Bottom);
}

void layoutA4(Document& doc, const Value& sale, const Value& settings, const std::optional<Image>& logo) {
  const Table items = itemsTable(sale);  // reads every line first: a bad line fails before drawing
  // Built before the flow for the same reason as the items: a bad tax entry fails before drawing.
  const BlockPtr totals = totalsA4(sale);
  Flow flow(doc, kA4Width, kA4Height, kA4Margin);
  flow.add(header(settings, logo, 18, false));
  flow.addSpace(8);
  flow.add(band(text("TAX INVOICE", {12, Weight::Bold}, Align::Center), kTitleBand, 4));
  flow.addSpace(6);
  flow.add(partiesA4(sale));
  flow.addSpace(8);
  // Only the table may be split between pages, row by row under a repeated heading. The other
  // parts are added as whole blocks, so the totals and the amount in words move to a new page
  // together.
  flow.addTable(items);
  flow.addSpace(8);
  flow.add(totals);
  // Has to come last: it goes to the bottom of whatever page the totals ended on, or to a new page
  // when the room below them is too small.
  flow.addAtBottom(footerA4(settings));
}

// --- Roll -----------------------------------------------------------------

BlockPtr rollLine(const Value& line, double f) {
  // Gives a bold item name over a line such as "2 x 450.00 -10%  GST 5%" with the line's total at
  // the right. A discount of zero or none is left out here, where the A4 table prints "0".
  std::string detail = plainNumber(line["qty"]) + " x " + fixed2(amount(line, "price"));
  if (const Value discount = line["discountPct"]; !discount.isNull() && discount.toDouble() > 0) {
    detail += " -" + plainNumber(discount) + "%";
  }
  detail += "  GST " + plainNumber(line["gstRate"]) + "%";
  return column({text(itemName(line), {f, Weight::Bold}), leftRight(detail, fixed2(amount(line, "total")), {f})});
}

void layoutRoll(Document& doc, double widthMm, const Value& sale, const Value& settings,
                const std::optional<Image>& logo) {
  // The 80 mm roll gets 8 pt and the 58 mm roll 7 pt. The other sizes follow from it: the shop
  // name is 12.8 or 11.2 pt and the total 10.4 or 9.1 pt.
  const double f = widthMm >= 70 ? 8 : 7;
  const TextStyle normal{f};
  const auto divider = [] { return rule(0.5, kBlack, 3); };
  std::vector<BlockPtr> blocks{header(settings, logo, 1.6 * f, true), divider(),
                               text("TAX INVOICE", {f, Weight::Bold}, Align::Center),
                               text("No: " + textOf(sale, "invoiceNo") + "   " + fmtDate(textOf(sale, "createdAt")), normal)};
  // Each of these lines appears only when the sale has a text for it, so a cash sale may show
  // none.
  for (const auto& [key, label] : {std::pair{"customerName", "Customer: "}, std::pair{"customerPhone", "Ph: "},
                                   std::pair{"customerGstin", "GSTIN: "}}) {
    if (const std::string value = textOf(sale, key); !value.empty()) blocks.push_back(text(label + value, normal));
  }
  blocks.push_back(divider());
  const Value items = sale["items"];
  // Each item is one block, so its name and its figures stay on the same page if the receipt has
  // to be split.
  for (const Value& line : items.asList()) blocks.push_back(rollLine(line, f));
  blocks.push_back(divider());
  blocks.push_back(sumRow("Taxable", amount(sale, "taxable"), false, f));
  for (BlockPtr& tax : taxRows(sale, f)) blocks.push_back(std::move(tax));
  blocks.push_back(sumRow("Round Off", amount(sale, "roundOff"), false, f));
  blocks.push_back(divider());
  blocks.push_back(sumRow("TOTAL", amount(sale, "grandTotal"), true, 1.3 * f));
  blocks.push_back(text("Payment: " + textOf(sale, "paymentMode"), normal));
  blocks.push_back(space(6));
  blocks.push_back(text(textOf(settings, "billFooter"), normal, Align::Center));
  // The page height depends on the content, so all the blocks are gathered before a page is made.
  // With the margins off, the text is 74 mm wide on the 80 mm roll and 52 mm on the 58 mm one.
  addFittedPages(doc, widthMm * kMm, kRollMargin, blocks);
}

}  // namespace

// Nothing is returned until the whole layout is done, so a sale with a bad value ends in an error
// and not in a partial document.
QByteArray buildInvoicePdf(const Value& sale, const Value& settings, const QByteArray& logo) {
  Document doc;
  doc.setTitle(textOf(sale, "invoiceNo"));
  const std::optional<Image> picture = doc.loadImage(logo);  // unreadable: left out
  const std::string format = textOf(settings, "billFormat");
  // Only "a4" selects the sheet. Any other format, a blank one included, goes to the roll, which
  // is 80 mm wide unless the setting is exactly "58mm".
  if (format == "a4") {
    layoutA4(doc, sale, settings, picture);
  } else {
    layoutRoll(doc, format == "58mm" ? 58 : 80, sale, settings, picture);
  }
  return doc.save();
}

}  // namespace pdfs
