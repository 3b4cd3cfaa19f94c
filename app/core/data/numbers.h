#pragma once

#include <optional>

#include "korvan/value.h"

// Numbers read from records and settings. Nothing here hands out NaN or an
// infinity: such a value counts as not a number, so it cannot reach a total or
// a comparison. (Text typed by people is read by numOf in core/ui.)

// The value as a finite double when it is an integer or a finite real; none
// for every other value (texts included: a setting is a number or it is not).
std::optional<double> finiteNumber(const korvan::Value& value);

// a + b of two numbers: integers stay integers while the sum fits, otherwise
// the sum is a real (2 + 1 = 3, 2.5 + 1 = 3.5, 2.0 + 1 = 3.0).
korvan::Value addNumbers(const korvan::Value& a, const korvan::Value& b);
