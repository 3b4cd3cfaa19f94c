#pragma once

#include "korvan/value.h"

namespace korvan {

// The total order of values, also the key order of every store. Numbers by
// exact numeric value (an integer and a double never through a rounding
// conversion; 1 < 1.5 < 2, 0 == 0.0 == -0.0, NaN after every other number),
// texts by UTF-16 code units, Timestamps and Blobs by their own order, lists
// element by element (a prefix first), false before true. Values of kinds that
// do not compare order by kind: null < truth value < number < Timestamp <
// text < Blob < list < map; two maps compare equal. Negative, 0 or positive;
// never fails.
int compareValue(const Value& a, const Value& b) noexcept;
inline int compareKey(const Value& a, const Value& b) noexcept { return compareValue(a, b); }

// Deep equality: lists element-wise, maps by the same keys with equal values
// in any order, numbers by value (1 equals 1.0), everything else by content.
bool valuesAreEquals(const Value& a, const Value& b) noexcept;

// A changeable deep copy: new maps and lists all the way down, in the same
// order (texts, Timestamps and Blobs, which never change, are shared). A
// read-only view gives a changeable copy. Fails with an argument error on
// nesting deeper than kMaxJsonDepth.
Value cloneValue(const Value& value);

}  // namespace korvan
