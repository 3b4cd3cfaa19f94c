/*
 * Moves records through QVariant in two forms: recordVariant wraps a whole value, so integers and
 * reals stay apart, and plainVariant unpacks one into maps and lists that QML can read.
 * recordFromVariant takes either form back. The conversions of maps and lists call themselves for
 * each element, so nesting is kept.
 */
#include "core/data/record_variant.h"

#include <QJSValue>
#include <QVariantList>
#include <QVariantMap>
#include <cmath>

#include "core/data/db.h"

QVariant recordVariant(const korvan::Value& record) { return QVariant::fromValue(Db::deep(record)); }

korvan::Value recordFromVariant(const QVariant& value) {
  // The carrier is a custom type that the switch below does not list; without this test it would
  // come back as null.
  if (value.metaType() == QMetaType::fromType<korvan::Value>()) return Db::deep(value.value<korvan::Value>());
  if (value.metaType() == QMetaType::fromType<QJSValue>()) return recordFromVariant(value.value<QJSValue>().toVariant());
  switch (value.typeId()) {
    case QMetaType::Bool:
      return korvan::Value(value.toBool());
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
      return korvan::Value(value.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float: {
      const double number = value.toDouble();
      // NaN and infinities become null; 5.0 stays a real.
      return std::isfinite(number) ? korvan::Value(number) : korvan::Value();
    }
    case QMetaType::QString:
      return korvan::Value(value.toString().toStdString());
    case QMetaType::QVariantList:
    case QMetaType::QStringList: {
      korvan::List list;
      for (const QVariant& item : value.toList()) list.push_back(recordFromVariant(item));
      return korvan::Value(std::move(list));
    }
    case QMetaType::QVariantMap: {
      const QVariantMap map = value.toMap();
      korvan::Map record;
      record.reserve(static_cast<std::size_t>(map.size()));
      // A QVariantMap runs in key order, so the record's members come out sorted, whatever their
      // order was before.
      for (auto it = map.cbegin(); it != map.cend(); ++it) record.append(it.key().toStdString(), recordFromVariant(it.value()));
      return korvan::Value(std::move(record));
    }
    default:
      return korvan::Value();
  }
}

QVariant plainVariant(const korvan::Value& value) {
  switch (value.type()) {
    case korvan::Value::Type::Bool:
      return value.asBool();
    case korvan::Value::Type::Int:
      // std::int64_t is long on some platforms; a variant of that type would miss the cases of
      // recordFromVariant and read back as null.
      return QVariant::fromValue<qlonglong>(value.asInt());
    case korvan::Value::Type::Double:
      return value.asDouble();
    case korvan::Value::Type::Text:
      return QString::fromUtf8(value.asText().data(), static_cast<qsizetype>(value.asText().size()));
    case korvan::Value::Type::List: {
      QVariantList list;
      for (const korvan::Value& item : value.asList()) list.push_back(plainVariant(item));
      return list;
    }
    case korvan::Value::Type::Map: {
      QVariantMap map;
      for (const auto& entry : value.asMap()) {
        map.insert(QString::fromUtf8(entry.name().data(), static_cast<qsizetype>(entry.name().size())),
                   plainVariant(entry.value));
      }
      return map;
    }
    default:
      return {};
  }
}
