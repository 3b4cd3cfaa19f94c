#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <QByteArray>

#include "korvan/value.h"

// The shop's printed documents: the tax invoice (A4 or receipt roll) and the
// barcode-label sheets. Each builder returns the bytes of a finished PDF in
// the standard Helvetica fonts; texts the fonts cannot show come out as "?".
// Wrong shapes of input (a list or map missing, a number that is text) fail
// with korvan's type error; a failure of the PDF writer with layout::PdfError.
namespace pdfs {

// "Rs. " and the amount with exactly two decimals, no grouping: 1234.5 gives
// "Rs. 1234.50", -0.01 gives "Rs. -0.01"; an amount that rounds to zero
// never shows a minus sign.
std::string rs(double amount);

// An ISO-8601 time stamp as "dd-MM-yyyy HH:mm" (24-hour clock), in the time
// written in the stamp; a text that is not a date comes back unchanged.
std::string fmtDate(std::string_view isoText);

// The label sheet of a list of LabelRequest maps ({"variant", "product",
// "copies"}), each repeated "copies" times in order. The setting
// "labelFormat" "a4" gives A4 sheets of 3 x 8 labels; any other value one
// page of "labelWidth" x "labelHeight" mm per label (defaults 50 x 25). No
// labels at all gives one page saying "No labels". Titled "Barcode Labels".
// `problems`, when given, receives labelProblems of the same requests.
QByteArray buildLabelsPdf(const korvan::List& requests, const korvan::Value& settings,
                          std::vector<struct LabelProblem>* problems = nullptr);

// A requested label whose barcode will not scan: Code 128 cannot hold it
// (characters outside ASCII, empty, over 80 characters), or its bars at the
// label size of the settings come out thinner than kMinModuleMm.
struct LabelProblem {
  korvan::Value variantId;  // the variant's "id", null when it has none
  std::string barcode;
  std::string name;         // the product's name with the size / colour, as the label shows it
  bool encodable = false;   // false: no bars at all; true: bars too thin
};
inline constexpr double kMinModuleMm = 0.19;
// Each variant once, in request order.
std::vector<LabelProblem> labelProblems(const korvan::List& requests, const korvan::Value& settings);

// The tax invoice of a saved sale record. The setting "billFormat" "a4" gives
// an A4 layout (further pages when the lines do not fit on one, the totals
// after the last line), "58mm" a 58 mm receipt roll and anything else an
// 80 mm roll, one page as tall as its content (a roll bill longer than the
// writer's tallest page, 200 inches, goes on as few such pages as hold it). `logo` holds the picture
// bytes (PNG or JPEG) or nothing; a logo that cannot be read is left out.
// Titled with the sale's "invoiceNo".
QByteArray buildInvoicePdf(const korvan::Value& sale, const korvan::Value& settings, const QByteArray& logo);

}  // namespace pdfs
