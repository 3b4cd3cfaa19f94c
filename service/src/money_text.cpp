/*
 * Rounds to whole paise first and then works on integers and text, so a carry such as 1.999 to
 * 2.00 reaches the rupees.
 */
#include "money_text.h"

#include <cmath>
#include <cstdint>

namespace service {

std::string rupees(double amount) {
  const auto paise = static_cast<std::int64_t>(std::llround(std::fabs(amount) * 100.0));
  const std::string whole = std::to_string(paise / 100);
  std::string grouped = whole.size() > 3 ? whole.substr(whole.size() - 3) : whole;
  std::string head = whole.size() > 3 ? whole.substr(0, whole.size() - 3) : std::string();
  // For 1234567 the head "1234" gives up "34", leaving "12" for the line after the loop:
  // "12,34,567".
  while (head.size() > 2) {
    grouped = head.substr(head.size() - 2) + "," + grouped;
    head.resize(head.size() - 2);
  }
  if (!head.empty()) grouped = head + "," + grouped;
  const std::int64_t cents = paise % 100;
  const std::string decimals = (cents < 10 ? "0" : "") + std::to_string(cents);
  // An amount that rounds to zero, such as -0.004, gets no minus sign.
  return std::string(amount < 0 && paise > 0 ? "-" : "") + "₹" + grouped + "." + decimals;
}

}  // namespace service
