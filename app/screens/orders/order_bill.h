#pragma once

#include <QStringList>
#include <QVariantList>

#include "korvan/value.h"

// The starting lines of a bill made from an online order: the current record
// of each ordered variant (a VariantWithProduct, so the bill prices it as
// stocked now, never at the order's price) with the ordered quantity, and the
// names of the lines whose variant is gone.
struct OrderBill {
  // [{"variant": the variant carried whole, "qty": integer}], as the new bill screen takes them.
  QVariantList lines;
  // name + " " + size, trimmed, of each line left out.
  QStringList missing;
};

OrderBill orderBill(const korvan::Value& order, const korvan::List& variantsWithProduct);
