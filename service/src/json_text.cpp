#include "json_text.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <cmath>

#include "korvan/errors.h"

// Stand-in until korvan's own reader and writer are on main: Qt's JSON loses
// member order and 5 vs 5.0, so only the shape of the service works through it.
namespace service {
namespace {

korvan::Value fromQt(const QJsonValue& value) {
  switch (value.type()) {
    case QJsonValue::Bool:
      return korvan::Value(value.toBool());
    case QJsonValue::Double: {
      const double number = value.toDouble();
      if (std::trunc(number) == number && std::fabs(number) < 9.0e15)
        return korvan::Value(static_cast<std::int64_t>(number));
      return korvan::Value(number);
    }
    case QJsonValue::String:
      return korvan::Value(value.toString().toStdString());
    case QJsonValue::Array: {
      korvan::List list;
      for (const QJsonValue& element : value.toArray()) list.push_back(fromQt(element));
      return korvan::Value(std::move(list));
    }
    case QJsonValue::Object: {
      korvan::Map map;
      const QJsonObject object = value.toObject();
      for (auto it = object.begin(); it != object.end(); ++it)
        map.append(it.key().toStdString(), fromQt(it.value()));
      return korvan::Value(std::move(map));
    }
    default:
      return {};
  }
}

QJsonValue toQt(const korvan::Value& value) {
  switch (value.type()) {
    case korvan::Value::Type::Bool:
      return value.asBool();
    case korvan::Value::Type::Int:
      return static_cast<double>(value.asInt());
    case korvan::Value::Type::Double:
      return value.asDouble();
    case korvan::Value::Type::Text:
      return QString::fromUtf8(value.asText().data(), static_cast<qsizetype>(value.asText().size()));
    case korvan::Value::Type::List: {
      QJsonArray array;
      for (const korvan::Value& element : value.asList()) array.append(toQt(element));
      return array;
    }
    case korvan::Value::Type::Map: {
      QJsonObject object;
      for (const auto& entry : value.asMap())
        object.insert(QString::fromUtf8(entry.name().data(), static_cast<qsizetype>(entry.name().size())),
                      toQt(entry.value));
      return object;
    }
    default:
      return QJsonValue::Null;
  }
}

}  // namespace

korvan::Value readJson(std::string_view text) {
  QJsonParseError error{};
  const QByteArray bytes(text.data(), static_cast<qsizetype>(text.size()));
  const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
  if (error.error != QJsonParseError::NoError) throw korvan::formatError("not JSON");
  if (document.isArray()) return fromQt(document.array());
  return fromQt(document.object());
}

std::string writeJson(const korvan::Value& value) {
  const QJsonValue qt = toQt(value);
  if (qt.isObject()) return QJsonDocument(qt.toObject()).toJson(QJsonDocument::Compact).toStdString();
  if (qt.isArray()) return QJsonDocument(qt.toArray()).toJson(QJsonDocument::Compact).toStdString();
  QJsonArray wrapper{qt};
  const std::string text = QJsonDocument(wrapper).toJson(QJsonDocument::Compact).toStdString();
  return text.substr(1, text.size() - 2);
}

}  // namespace service
