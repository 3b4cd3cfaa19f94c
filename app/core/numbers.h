#pragma once

#include <optional>
#include <string_view>

#include "korvan/value.h"

// Numbers typed by people or read from records and settings. Nothing here ever
// hands out NaN or an infinity: such input counts as not a number, so it can
// never reach a stored record, a total or a comparison.

// The number written in text, after trimming blanks: an integer value for
// plain digits with an optional sign ("12", "-3", "+4"), a real for decimal
// and exponent forms ("2.50", ".5", "1e3"); the integer 0 when the text is no
// number, names NaN or an infinity, or lies beyond the range of a double
// ("1e400") or, for plain digits, of a 64-bit integer.
korvan::Value numOf(std::string_view text);

// The value as a finite double when it is an integer or a finite real; none
// for every other value (texts included: a setting is a number or it is not).
std::optional<double> finiteNumber(const korvan::Value& value);
