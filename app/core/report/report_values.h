#pragma once

#include <string>

#include "korvan/value.h"

// Value rules shared by the report's figures, PDF and workbook.
namespace report_values {

// The value when it is a number, else the integer 0.
korvan::Value number(const korvan::Value& value);
// a + b for numbers: an integer while both are integers and the sum fits, else a double.
korvan::Value add(const korvan::Value& a, const korvan::Value& b);
// A text as itself, null as the empty text, an integer in digits, anything
// else in korvan's text form (a double as 5.5).
std::string textForm(const korvan::Value& value);
// A GST rate as one value per rate: a whole double becomes the integer
// (5.0 is 5), a non-number the integer 0.
korvan::Value rate(const korvan::Value& value);
// Rupees rounded to paise as "#,##,##0.00" in Indian grouping (12,34,567.50),
// without a currency sign; an amount that rounds to zero is "0.00", never "-0.00".
std::string indianMoney(double rupees);

}  // namespace report_values
