/*
 * Carries values between the program's own Value type and the QVariants used by QML. Plain
 * conversion rebuilds lists and maps recursively, while recordCarrier wraps a whole Value inside a
 * QVariant, which valueFromVariant recognises first and unwraps. valueFromQml adds a pass that
 * turns whole doubles into integers, but not for carried values.
 */
#include "screens/shell/record_variant.h"

#include <QJSValue>
#include <QVariantList>
#include <QVariantMap>
#include <cmath>

#include "core/data/db.h"

using korvan::List;
using korvan::Map;
using korvan::Value;

QVariant variantFromValue(const Value& value) {
  switch (value.type()) {
    case Value::Type::Bool: return value.asBool();
    case Value::Type::Int: return QVariant::fromValue<qint64>(value.asInt());
    case Value::Type::Double: return value.asDouble();
    case Value::Type::Text: return QString::fromStdString(std::string(value.asText()));
    case Value::Type::List: {
      QVariantList list;
      for (const Value& element : value.asList()) list.push_back(variantFromValue(element));
      return list;
    }
    case Value::Type::Map: {
      QVariantMap map;
      // A QVariantMap sorts by key, so the members' original order is lost here; recordCarrier
      // avoids this by carrying the Value itself.
      for (const auto& member : value.asMap()) map.insert(QString::fromStdString(std::string(member.name())), variantFromValue(member.value));
      return map;
    }
    // Null becomes an invalid QVariant.
    default: return {};
  }
}

QVariant recordCarrier(const Value& record) { return QVariant::fromValue(Db::deep(record)); }

Value valueFromVariant(const QVariant& variant) {
  // Wrapped types are tested before the switch, which knows only Qt's built-in type ids and would
  // turn them into null.
  if (variant.metaType() == QMetaType::fromType<Value>()) return Db::deep(variant.value<Value>());
  if (variant.metaType() == QMetaType::fromType<QJSValue>()) return valueFromVariant(variant.value<QJSValue>().toVariant());
  switch (variant.metaType().id()) {
    case QMetaType::Bool: return Value(variant.toBool());
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort: return Value(static_cast<std::int64_t>(variant.toLongLong()));
    case QMetaType::Double:
    case QMetaType::Float: {
      const double number = variant.toDouble();
      // NaN and the infinities become null.
      return std::isfinite(number) ? Value(number) : Value();
    }
    case QMetaType::QString: return Value(variant.toString().toStdString());
    case QMetaType::QVariantList:
    case QMetaType::QStringList: {
      List list;
      for (const QVariant& element : variant.toList()) list.push_back(valueFromVariant(element));
      return Value(std::move(list));
    }
    case QMetaType::QVariantMap: {
      Map map;
      const QVariantMap members = variant.toMap();
      // The source map has unique keys, so append cannot create duplicates; the members arrive in
      // key order.
      for (auto it = members.begin(); it != members.end(); ++it) map.append(it.key().toStdString(), valueFromVariant(it.value()));
      return Value(std::move(map));
    }
    default: return {};
  }
}

namespace {

// Up to 2^53 every whole double is exactly one integer.
constexpr double kExactWhole = 9007199254740992.0;

// Works in place and recursively: 3.0 becomes 3, 2.5 stays a double. The limit also keeps the cast
// within 64-bit range.
void wholeNumbersAsIntegers(Value& value) {
  if (value.isDouble()) {
    const double number = value.asDouble();
    if (std::trunc(number) == number && std::fabs(number) <= kExactWhole) value = Value(static_cast<std::int64_t>(number));
  } else if (value.isList()) {
    for (Value& element : value.mutableList()) wholeNumbersAsIntegers(element);
  } else if (value.isMap()) {
    Map& members = value.mutableMap();
    for (std::size_t i = 0; i < members.size(); ++i) wholeNumbersAsIntegers(members.valueAt(i));
  }
}

}  // namespace

Value valueFromQml(const QVariant& variant) {
  // A carried record already has its proper number types, so a real 5.0 in it has to stay real.
  if (variant.metaType() == QMetaType::fromType<Value>()) return valueFromVariant(variant);
  Value value = valueFromVariant(variant);
  // JavaScript does not tell 5 from 5.0, so a whole number may arrive as a double.
  wholeNumbersAsIntegers(value);
  return value;
}

QString recordText(const korvan::Value& value) {
  // Numbers are not converted: a value of 5 gives an empty string, as null does.
  if (!value.isText()) return {};
  return QString::fromUtf8(value.asText().data(), static_cast<qsizetype>(value.asText().size()));
}
