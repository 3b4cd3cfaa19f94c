/*
 * Joins the three texts with single spaces; an empty one still leaves its space.
 */
#include "screens/purchases/purchase_text.h"

#include "screens/shell/record_variant.h"

QString purchaseLineTitle(const korvan::Value& line) {
  return recordText(line["name"]) + QLatin1Char(' ') + recordText(line["size"]) + QLatin1Char(' ') + recordText(line["color"]);
}
