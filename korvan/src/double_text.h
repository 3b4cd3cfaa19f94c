#pragma once

#include <cstddef>
#include <string>

namespace korvan {

// The text of a finite double in the journal's form: the shortest text that
// reads back to the same double, always with a fraction or an exponent.

// The room the writers below may use after `at`.
inline constexpr std::size_t kDoubleTextRoom = 40;

// Fixed notation for magnitudes from 1e-6 to below 1e21, exponent form
// otherwise (1e+21, 1e-7), through the general shortest conversion. Returns
// the end of the text written at `at`.
char* writeDoubleGenerally(char* at, double value);
void appendDoubleGenerally(std::string& out, double value);

// The same text for the common case of at most four decimals, without the
// general conversion; null (nothing written) when the value needs it.
// Only for magnitudes from 1e-6 to below 1e21.
char* writeShortDecimal(char* at, double value);
bool appendShortDecimal(std::string& out, double value);

}  // namespace korvan
