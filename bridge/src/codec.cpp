/*
 * Converts values to CBOR bytes and back, with one recursive check deciding what may cross.
 * Encoding does not run that check itself, so callers ask isMessage first. Decoding parses, then
 * rejects malformed input, then leftover bytes, and only then applies the check.
 */
#include "bridge/codec.h"

#include <QCborArray>
#include <QCborMap>
#include <QCborStreamReader>

namespace bridge {
namespace {

bool check(const QCborValue& value, int depth, QString* why) {
  auto refuse = [why](const QString& text) {
    if (why) *why = text;
    return false;
  };
  // The outermost value has depth 0, so a text inside 64 nested lists passes and one inside 65 is
  // refused. Testing before the switch also bounds the recursion.
  if (depth > kMaxDepth) return refuse(QStringLiteral("nested deeper than %1").arg(kMaxDepth));
  switch (value.type()) {
    case QCborValue::Null:
    case QCborValue::True:
    case QCborValue::False:
    case QCborValue::Integer:
    case QCborValue::Double:
    case QCborValue::String:
    case QCborValue::ByteArray:
      return true;
    case QCborValue::Array: {
      const QCborArray list = value.toArray();
      for (const QCborValue& element : list) {
        if (!check(element, depth + 1, why)) return false;
      }
      return true;
    }
    case QCborValue::Map: {
      const QCborMap map = value.toMap();
      for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
        if (!it.key().isString()) return refuse(QStringLiteral("a map key is not a text"));
        if (!check(it.value(), depth + 1, why)) return false;
      }
      return true;
    }
    // Undefined, tagged values and other simple types end here.
    default:
      return refuse(QStringLiteral("unsupported CBOR kind %1").arg(int(value.type())));
  }
}

}  // namespace

bool isMessage(const QCborValue& value, QString* why) { return check(value, 0, why); }

QByteArray encodeMessage(const QCborValue& value) { return value.toCbor(); }

std::optional<QCborValue> decodeMessage(const QByteArray& bytes, QString* why) {
  QCborStreamReader reader(bytes);
  const QCborValue value = QCborValue::fromCbor(reader);
  if (reader.lastError() != QCborError::NoError) {
    if (why) *why = reader.lastError().toString();
    return std::nullopt;
  }
  // The reader stops after one value: the bytes 01 02 give the integer 1 at offset 1 of 2, and are
  // refused.
  if (reader.currentOffset() != bytes.size()) {
    if (why) *why = QStringLiteral("trailing bytes after the message");
    return std::nullopt;
  }
  if (!isMessage(value, why)) return std::nullopt;
  return value;
}

}  // namespace bridge
