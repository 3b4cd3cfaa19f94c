/*
 * Builds and changes the lines of a bill as maps and turns them into the record to be stored. A
 * line starts from a variant and its product; addVariant, minusOne and applyEdit then change its
 * entered fields and call recalculate, which writes the GST figures back into the same map. No
 * state is kept here: the caller owns the list and passes the settings each time. saleRecord takes
 * the figures as they stand, so a line changed elsewhere must go through recalculate first.
 */
#include "core/billing/sale_lines.h"

#include <algorithm>

#include "core/data/db.h"
#include "core/data/numbers.h"
#include "core/formats/plain_number.h"
#include "core/shell/ui.h"
#include "core/tax/gst.h"

using korvan::List;
using korvan::Map;
using korvan::Value;

namespace billing {

namespace {

QString textOf(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// A number of the record as stored, or the fallback when absent or no number.
Value numberOr(const Value& value, Value fallback) { return value.isNumber() ? value.writable() : fallback; }

QString plain(const Value& number) { return plainNumber(number); }

QString textOrEmpty(const Value& value) { return value.isText() ? textOf(value.asText()) : QString(); }

std::ptrdiff_t lineOf(const List& lines, const Value& variantId) {
  const auto found = std::find_if(lines.begin(), lines.end(),
                                  [&](const Value& line) { return line["variantId"].sameAs(variantId); });
  return found == lines.end() ? -1 : found - lines.begin();
}

}  // namespace

Value newSaleLine(const Value& variant, const Value& qty, const Value& settings) {
  const Value product = variant["product"];
  // A product rate that is absent is stored as -1, which keeps it apart from a real rate of 0.
  // Price and stock are copied as they are now, and a later addVariant does not refresh them.
  Value line = Map{{"variantId", variant["id"].writable()},
                   {"productId", product["id"].writable()},
                   {"name", product["name"].writable()},
                   {"size", variant["size"].writable()},
                   {"color", variant["color"].writable()},
                   {"hsn", product["hsn"].writable()},
                   {"barcode", variant["barcode"].writable()},
                   {"qty", qty.writable()},
                   {"price", numberOr(variant["salePrice"], Value(0))},
                   {"discountPct", Value(0)},
                   {"productGst", numberOr(product["gst"], Value(-1))},
                   {"costPrice", numberOr(variant["purchasePrice"], Value(0))},
                   {"stock", variant["qty"].writable()}};
  recalculate(line, settings);
  return line;
}

// Only the entered fields go in, not the earlier results, so repeated calls do not build on each
// other.
void recalculate(Value& line, const Value& settings) {
  const Value figures = gst::calcLine(settings, {.discountPct = line["discountPct"].numberOr(0),
                                                 .price = line["price"].numberOr(0),
                                                 .productGst = line["productGst"].numberOr(-1),
                                                 .qty = line["qty"].numberOr(0)});
  for (const Map::Entry& figure : figures.asMap()) line.set(figure.name(), figure.value);
}

// Lines keep the figures of the settings they were last calculated with, so this has to follow a
// change of settings.
void recalculateAll(List& lines, const Value& settings) {
  for (Value& line : lines) recalculate(line, settings);
}

void addVariant(List& lines, const Value& variant, const Value& qty, const Value& settings) {
  const std::ptrdiff_t index = lineOf(lines, variant["id"]);
  if (index < 0) {
    lines.push_back(newSaleLine(variant, qty, settings));
    return;
  }
  Value& line = lines[static_cast<std::size_t>(index)];
  // Only the quantity grows, 2 and 3 giving 5; a rate or discount set through applyEdit stays.
  line.set("qty", addNumbers(line["qty"], qty));
  recalculate(line, settings);
}

bool hasNoStock(const Value& variant) { return variant["qty"].numberOr(0) <= 0; }

void minusOne(List& lines, std::size_t index, const Value& settings) {
  if (index >= lines.size()) return;
  Value& line = lines[index];
  // A quantity of 2 becomes 1 and 1.5 becomes 0.5, while 1 or less removes the line.
  if (line["qty"].numberOr(0) > 1) {
    line.set("qty", addNumbers(line["qty"], Value(-1)));
    recalculate(line, settings);
    return;
  }
  lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(index));
}

LineEdit editOf(const Value& line) {
  return {plain(line["qty"]), plain(line["price"]), plain(line["discountPct"])};
}

void applyEdit(Value& line, const LineEdit& edit, const Value& settings) {
  const double qty = numOf(edit.qty);
  // The dialog cannot empty a line: 0 becomes 1, and removal is left to minusOne.
  line.set("qty", qty > 0 ? Value(qty) : Value(1));
  line.set("price", Value(numOf(edit.rate)));
  line.set("discountPct", Value(std::clamp(numOf(edit.discountPct), 0.0, 100.0)));
  recalculate(line, settings);
}

Value saleRecord(const List& lines, const BillForm& form, const QDateTime& now, const Value& createdBy) {
  List items;
  items.reserve(lines.size());
  for (const Value& line : lines) {
    // The copy is deep so that removing "stock" leaves the caller's line intact.
    Value item = Db::deep(line);
    item.mutableMap().remove("stock");
    items.push_back(std::move(item));
  }
  // Has to run before items is moved into the record below, since the totals are made from that
  // list.
  const Value totals = gst::calcBill(items, form.interState);
  Value record = Map{{"date", Db::dayKey(now)},
                     {"createdAt", Db::stamp(now)},
                     {"customerName", form.customerName.trimmed().toStdString()},
                     {"customerPhone", form.customerPhone.trimmed().toStdString()},
                     {"customerGstin", form.customerGstin.trimmed().toUpper().toStdString()},
                     {"paymentMode", form.paymentMode.toStdString()},
                     {"interState", form.interState},
                     {"items", Value(std::move(items))}};
  for (const Map::Entry& total : totals.asMap()) record.set(total.name(), total.value);
  record.set("createdBy", createdBy.isText() ? createdBy.writable() : Value());
  return record;
}

// A missing text leaves its blanks in place: without a size, name and colour stand three blanks
// apart.
QString lineTitle(const Value& line) {
  return textOrEmpty(line["name"]) + QStringLiteral("  ") + textOrEmpty(line["size"]) + QStringLiteral(" ") +
         textOrEmpty(line["color"]);
}

// The GST rate shown is the line's gstRate, not the productGst copied from the product.
QString lineSubtitle(const Value& line) {
  QString text = plain(line["qty"]) + QStringLiteral(" x ") + money(line["price"].numberOr(0));
  if (line["discountPct"].numberOr(0) > 0) text += QStringLiteral("  (-") + plain(line["discountPct"]) + QStringLiteral("%)");
  return text + QStringLiteral("   GST ") + plain(line["gstRate"]) + QStringLiteral("%");
}

}  // namespace billing
