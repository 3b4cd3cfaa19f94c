#pragma once

#include <string>

namespace service {

// An amount as the shop's bills show it: "₹", Indian digit grouping (the last
// three digits, then groups of two) and two decimals; 1234567.5 gives ₹12,34,567.50.
std::string rupees(double amount);

}  // namespace service
