#pragma once

#include <string>

#include "korvan/value.h"

// Number texts of the printed documents.
namespace pdfs {

// Exactly two decimals, no grouping; an amount that rounds to zero has no minus sign.
std::string fixed2(double amount);

// A quantity, rate or discount as plain text: a whole number without
// decimals (2, not 2.0), else the shortest decimal form (1.5). Fails with a
// type error when the value is not a number.
std::string plainNumber(const korvan::Value& number);

}  // namespace pdfs
