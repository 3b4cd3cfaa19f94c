#pragma once

#include <cstdint>
#include <string>

#include "korvan/value.h"

// The tax arithmetic of a bill. All money is a double in rupees; every rounding
// rounds half away from zero. The functions that need the shop's GST rules read
// "pricesIncludeGst", "gstLow", "gstHigh" and "gstThreshold" from the settings
// map at each call, so a change applies to the next computation.
//
// A numeric setting that is missing, not a number (a text, as an import can
// bring), or too large to be a rate reads as its default (5, 18, 2500); only
// the value true in "pricesIncludeGst" means that prices include GST. No setting
// makes a computation fail.
namespace gst {

// x rounded to paise: x times 100, rounded half away from zero, divided by 100
// (1.005 gives 1.00 because 1.005 * 100 is just below 100.5). Zero comes back
// as +0.0, never -0.0, so a zero round-off never prints as "-0.00".
double r2(double x);

// The GST rate in percent of one piece. A rate >= 0 is the product's own and is
// truncated toward zero (12.9 gives 12); a negative rate means automatic: the
// low rate when value <= "gstThreshold", else (also for a NaN value) the high rate.
// Fails with a range error when a product rate is too large for an integer.
std::int64_t resolveGstRate(const korvan::Value& settings, double rate, double value);

// One bill line as entered; named so that callers write
// calcLine(settings, {.discountPct = 10, .price = 2900, .productGst = -1, .qty = 1}).
struct LineInput {
  double discountPct = 0;  // line discount in percent, 0 to 100
  double price = 0;        // one piece as entered (tax included or not, by the setting)
  double productGst = -1;  // the product's rate, or -1 for automatic
  double qty = 0;          // pieces; may be fractional
};

// The line as a map {"unitNet", "gstRate" (integer), "taxable", "tax", "total"}
// in that order. The threshold is tested on one piece after the discount; with
// prices including GST, on that piece price net of tax at the low rate.
korvan::Value calcLine(const korvan::Value& settings, const LineInput& line);

// The bill totals of lines made by calcLine, as a map {"taxable", "tax", "cgst",
// "sgst", "igst", "roundOff", "grandTotal", "byRate"} in that order; byRate lists
// {"rate", "taxable", "tax"} per rate in ascending order of rate. An inter-state
// bill puts the whole tax in IGST; otherwise CGST takes half rounded to paise and
// SGST the rest. Fails with a type error when a line is not a map or lacks an
// integer "gstRate" or a numeric "taxable", "tax" or "total".
korvan::Value calcBill(const korvan::List& lines, bool interState);

// The amount in English words on the Indian scale (Thousand, Lakh, Crore), e.g.
// "One Hundred Five Rupees and Fifty Paise Only". Paise that round to 100 carry
// into the rupees. A negative amount is written as "Minus " and the words of its
// size. Fails with a range error for an amount that is not finite or whose
// rupees do not fit a 64-bit integer.
std::string amountInWords(double amount);

}  // namespace gst
