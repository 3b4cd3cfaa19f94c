#pragma once

#include <string>

namespace korvan {

// The text of a finite double in the journal's form: the shortest text that
// reads back to the same double, always with a fraction or an exponent.

// Fixed notation for magnitudes from 1e-6 to below 1e21, exponent form
// otherwise (1e+21, 1e-7), through the general shortest conversion.
void appendDoubleGenerally(std::string& out, double value);

// The same text for the common case of at most four decimals, without the
// general conversion; false (nothing appended) when the value needs it.
// Only for magnitudes from 1e-6 to below 1e21.
bool appendShortDecimal(std::string& out, double value);

}  // namespace korvan
