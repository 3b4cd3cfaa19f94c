/*
 * Keeps one list of picked variants for the whole process behind static functions and reports each
 * change through a single QObject, after the list has changed, so that a slot reading the count
 * gets the new sum.
 */
#include "core/cart/cart.h"

#include <algorithm>

namespace {

std::vector<Cart::Line>& cartLines() {
  static std::vector<Cart::Line> lines;
  return lines;
}

std::int64_t idOf(const korvan::Value& variant) {
  const korvan::Value id = variant["id"];
  return id.isInt() ? id.asInt() : -1;
}

}  // namespace

const std::vector<Cart::Line>& Cart::lines() { return cartLines(); }

void Cart::add(const korvan::Value& variant, std::int64_t quantity) {
  std::vector<Line>& lines = cartLines();
  const std::int64_t id = idOf(variant);
  const auto found = std::find_if(lines.begin(), lines.end(), [id](const Line& line) { return idOf(line.variant) == id; });
  if (found == lines.end()) {
    lines.push_back(Line{variant, quantity});
  } else {
    // The newest map wins, so price and stock are those of the last add, while quantities sum: 2
    // and then 3 give 5.
    found->variant = variant;
    found->quantity += quantity;
  }
  emit instance()->countChanged();
}

void Cart::clear() {
  cartLines().clear();
  emit instance()->countChanged();
}

int Cart::total() {
  std::int64_t sum = 0;
  for (const Line& line : cartLines()) sum += line.quantity;
  return int(sum);
}

Cart* Cart::instance() {
  static Cart* const cart = new Cart();  // lives for the whole run, as the cart does
  return cart;
}
