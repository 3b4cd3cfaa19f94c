#pragma once

#include <QDateTime>
#include <QString>
#include <cstddef>

#include "korvan/value.h"

// The lines of a bill being made and the SaleRecord they end in: what the new
// bill screen does to its lines, kept apart from the screen so that it reads
// (and is tested) as plain functions. `settings` is the shop's settings map,
// which decides each line's GST.
namespace billing {

// A SaleLine for a VariantWithProduct (a variant with "id" and "product") and
// a quantity, its keys in the record's order, calculated.
korvan::Value newSaleLine(const korvan::Value& variant, const korvan::Value& qty, const korvan::Value& settings);

// calcLine of the line as entered; its five results replace the earlier ones.
void recalculate(korvan::Value& line, const korvan::Value& settings);
void recalculateAll(korvan::List& lines, const korvan::Value& settings);

// The variant's line takes qty more pieces; a variant not listed yet gets a
// new line at the end. A variant is never listed twice.
void addVariant(korvan::List& lines, const korvan::Value& variant, const korvan::Value& qty,
                const korvan::Value& settings);

// The variant's stock ("qty", absent counting as 0) is 0 or less.
bool hasNoStock(const korvan::Value& variant);

// The minus button: one piece less while more than 1, else the line goes.
void minusOne(korvan::List& lines, std::size_t index, const korvan::Value& settings);

// The texts of the edit dialog's three fields.
struct LineEdit {
  QString qty;
  QString rate;
  QString discountPct;
};
// The dialog's fields pre-filled from the line, numbers as stored.
LineEdit editOf(const korvan::Value& line);
// "OK" of the dialog: a quantity of 0 or less, or unreadable, is 1; an
// unreadable rate is 0; the discount is held to 0..100.
void applyEdit(korvan::Value& line, const LineEdit& edit, const korvan::Value& settings);

// What the screen holds besides the lines.
struct BillForm {
  QString customerName;
  QString customerPhone;
  QString customerGstin;
  QString paymentMode = QStringLiteral("Cash");
  bool interState = false;
};

// The SaleRecord to hand to Db::saveSale, keys in the record's order: the day
// and time stamp of `now`, the customer texts trimmed (the GSTIN upper-cased),
// the lines without "stock", calcBill's totals, then createdBy (a user name
// or null).
korvan::Value saleRecord(const korvan::List& lines, const BillForm& form, const QDateTime& now,
                         const korvan::Value& createdBy);

// A line's card: name, two blanks, size, one blank, colour.
QString lineTitle(const korvan::Value& line);
// qty " x " rate, the discount when there is one, then the GST rate.
QString lineSubtitle(const korvan::Value& line);

}  // namespace billing
