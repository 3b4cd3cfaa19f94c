/*
 * Turns a number into display text by its stored type: integers go straight through QString,
 * finite reals through the journal's JSON writer, and the rest gives the empty text.
 */
#include "core/formats/plain_number.h"

#include <cmath>

#include "korvan/json.h"

namespace {

QString realText(double number) {
  if (!std::isfinite(number)) return {};
  // The journal's writer already keeps ".0" on whole reals.
  return QString::fromStdString(korvan::toJson(korvan::Value(number)));
}

}  // namespace

QString plainNumber(const korvan::Value& value) {
  if (value.isInt()) return QString::number(value.asInt());
  if (value.isDouble()) return realText(value.asDouble());
  return {};
}

QString plainNumber(const QVariant& value) {
  switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
      return QString::number(value.toLongLong());
    // Unsigned types keep their own branch, because values above the signed 64-bit maximum would
    // not survive toLongLong.
    case QMetaType::UInt:
    case QMetaType::ULongLong:
      return QString::number(value.toULongLong());
    case QMetaType::Double:
      return realText(value.toDouble());
    default:
      return {};
  }
}
