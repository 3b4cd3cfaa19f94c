/*
 * Converts record values to Qt variants and back, calling itself for the elements of lists and
 * maps. Both ways back share convert and differ in one flag, handed down through every level:
 * whether a whole double becomes an integer. fromVariant leaves it off, so 5.0 stays a real, and
 * fromQmlVariant turns it on, so 5.0 reads as 5.
 */
#include "core/data/value_variant.h"

#include <QJSValue>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <cmath>
#include <limits>

using korvan::List;
using korvan::Map;
using korvan::Value;

namespace {

QString textOf(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// Up to 2^53 every whole double is exactly one integer.
constexpr double kExactWhole = 9007199254740992.0;

// With the flag on, 3.0 gives the integer 3, while 2.5 and 1e300 stay reals. The range is tested
// before the cast because converting a double that does not fit the integer type is undefined.
Value fromDouble(double number, bool wholeAsInteger) {
  if (wholeAsInteger && std::isfinite(number) && std::trunc(number) == number && std::fabs(number) <= kExactWhole) {
    return Value(static_cast<std::int64_t>(number));
  }
  return Value(number);
}

Value convert(const QVariant& variant, bool wholeAsInteger) {
  // A wrapped JavaScript value is unwrapped and converted anew, with the flag kept, so numbers
  // inside it follow the same rule.
  if (variant.metaType() == QMetaType::fromType<QJSValue>()) {
    return convert(variant.value<QJSValue>().toVariant(), wholeAsInteger);
  }
  switch (variant.typeId()) {
    case QMetaType::UnknownType:
    case QMetaType::Nullptr:
    case QMetaType::Void:
      return Value();
    case QMetaType::Bool:
      return Value(variant.toBool());
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
      return Value(variant.toLongLong());
    case QMetaType::ULongLong:
    case QMetaType::ULong: {
      const qulonglong number = variant.toULongLong();
      // Values up to 2^63 - 1 stay exact integers; from 2^63 on they become reals, which may
      // round, instead of turning negative.
      if (number <= static_cast<qulonglong>(std::numeric_limits<std::int64_t>::max())) {
        return Value(static_cast<std::int64_t>(number));
      }
      return Value(static_cast<double>(number));
    }
    case QMetaType::Double:
    case QMetaType::Float:
      return fromDouble(variant.toDouble(), wholeAsInteger);
    case QMetaType::QString:
      return Value(variant.toString().toStdString());
    case QMetaType::QByteArray:
      return Value(variant.toByteArray().toStdString());
    case QMetaType::QStringList:
    case QMetaType::QVariantList: {
      List list;
      for (const QVariant& element : variant.toList()) list.push_back(convert(element, wholeAsInteger));
      return Value(std::move(list));
    }
    case QMetaType::QVariantMap:
    case QMetaType::QVariantHash: {
      Map map;
      // A hash is turned into a map here too, so its members come out in key order.
      const QVariantMap members = variant.toMap();
      for (auto it = members.cbegin(); it != members.cend(); ++it) {
        map.append(it.key().toStdString(), convert(it.value(), wholeAsInteger));
      }
      return Value(std::move(map));
    }
    default:
      // A type without a case of its own is kept as text if Qt can convert it, else it becomes
      // null.
      return variant.canConvert<QString>() ? Value(variant.toString().toStdString()) : Value();
  }
}

}  // namespace

QVariant toVariant(const Value& value) {
  switch (value.type()) {
    case Value::Type::Null: return {};
    case Value::Type::Bool: return value.asBool();
    case Value::Type::Int: return QVariant::fromValue<qlonglong>(value.asInt());
    case Value::Type::Double: return value.asDouble();
    case Value::Type::Text: return textOf(value.asText());
    case Value::Type::List: {
      QVariantList list;
      list.reserve(static_cast<qsizetype>(value.size()));
      for (const Value& element : value.asList()) list.append(toVariant(element));
      return list;
    }
    case Value::Type::Map: {
      QVariantMap map;
      for (const Map::Entry& entry : value.asMap()) map.insert(textOf(entry.name()), toVariant(entry.value));
      return map;
    }
    // Time stamps and blobs end here as text, so fromVariant gives them back as texts and not as
    // their first type.
    default: return textOf(value.toString());
  }
}

Value fromVariant(const QVariant& variant) { return convert(variant, false); }

Value fromQmlVariant(const QVariant& variant) { return convert(variant, true); }
