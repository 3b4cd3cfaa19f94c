/*
 * Walks a value depth first and throws at the first part that cannot be stored, then tests whether
 * its outer type suits the store. Nothing is converted along the way: check() either returns
 * silently or throws, and sanitizeInputValue() hands back what it was given.
 */
#include "sanitize.h"

#include <cmath>

#include "codec.h"
#include "korvan/errors.h"

namespace korvan {

namespace {

constexpr std::string_view kMapTypeName = "Map<String, Object?>";

void requireUtf8(std::string_view text) {
  if (!isValidUtf8(text)) throw argumentError("invalid UTF-8 text not supported");
}

void check(const Value& value, std::size_t depth) {
  switch (value.type()) {
    case Value::Type::Null:
    case Value::Type::Bool:
    case Value::Type::Int: return;
    case Value::Type::Double: {
      const double number = value.asDouble();
      if (!std::isfinite(number)) {
        throw argumentError("non finite double " + value.toString() + " not supported");
      }
      return;
    }
    case Value::Type::Text: requireUtf8(value.asText()); return;
    case Value::Type::List:
    case Value::Type::Map:
      // The outermost list or map has depth 0 and counts as level 1, even when empty, so exactly
      // kMaxRecordDepth levels pass. Testing before the descent also bounds the recursion.
      if (depth + 1 > kMaxRecordDepth) {
        throw argumentError("nesting deeper than " + std::to_string(kMaxRecordDepth) + " levels not supported");
      }
      if (value.isList()) {
        for (const Value& element : value.asList()) check(element, depth + 1);
      } else {
        for (const Map::Entry& entry : value.asMap()) {
          requireUtf8(entry.name());
          check(entry.value, depth + 1);
        }
      }
      return;
    case Value::Type::Timestamp:
    case Value::Type::Blob:
      if (!defaultJsonEncodableCodec().supportsType(value)) {
        throw argumentError("type " + std::string(value.typeName()) + " not supported");
      }
      return;
  }
}

}  // namespace

Value sanitizeInputValue(const Value& value, StoreValueType valueType) {
  check(value, 0);
  // Contents are checked first, so a list holding NaN given to a map store reports the NaN, not
  // the list. Null is no map either and ends in the type error below.
  if (valueType == StoreValueType::Any || value.isMap()) return value;
  if (value.isList()) {
    throw argumentError("type " + std::string(kMapTypeName) +
                        " not supported: List must be of type List<Object?> for type List value " +
                        value.toString());
  }
  throw typeError("type " + std::string(value.typeName()) + " is not a subtype of type " +
                  std::string(kMapTypeName));
}

}  // namespace korvan
