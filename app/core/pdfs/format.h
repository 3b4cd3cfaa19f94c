#pragma once

#include <string>

#include "korvan/value.h"

// Number and name texts shared by the invoice and the labels.
namespace pdfs {

// Exactly two decimals, no grouping; an amount that rounds to zero has no minus sign.
std::string fixed2(double amount);

// A quantity, rate or discount as plain text: a whole number without
// decimals (2, not 2.0), else the shortest decimal form (1.5). Fails with a
// type error when the value is not a number.
std::string plainNumber(const korvan::Value& number);

// The line's "name", then " (" + the non-empty "size" and "color" joined by
// " / " + ")" when either is there: Kurta (XL / Blue), Kurta (XL), Kurta.
std::string itemName(const korvan::Value& line);

}  // namespace pdfs
