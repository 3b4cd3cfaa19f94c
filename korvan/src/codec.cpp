/*
 * Turns values into a form that JSON can hold, and back again. A Timestamp or Blob becomes a map
 * with one member, whose name is escapePrefix plus the adapter's name and whose value is the
 * adapter's text. A map that already looks like this is wrapped under the bare prefix, so decoding
 * can tell the two apart. Both directions recurse through maps and lists and report whether
 * anything changed, so an untouched value comes back without its containers being copied.
 */
#include "codec.h"

#include "korvan/errors.h"
#include "korvan/json.h"

namespace korvan {

namespace {

// Thrown inside a conversion and turned into the message about the whole input at the top.
struct Unsupported {
  Value offending;
};

// Depth counts containers with the outermost as 1, so 512 nested lists pass and a 513th is
// refused.
void checkDepth(std::size_t depth) {
  if (depth > kMaxJsonDepth) {
    throw argumentError("nesting deeper than " + std::to_string(kMaxJsonDepth) + " levels not supported");
  }
}

// The size test comes first because entryAt(0) throws on an empty map. Maps with two or more
// members need no escape, as a wrapper has exactly one.
bool isEscapeCandidate(const Map& map) {
  return map.size() == 1 && map.entryAt(0).name().starts_with(JsonEncodableCodec::escapePrefix);
}

// Convert each member or element with convert(part, converted), which says
// whether the part changed; the container is copied on the first change only,
// and result is set (returning true) only when something changed.
template <typename Convert>
bool convertMembersChanged(const Map& map, Value& result, Convert convert) {
  Value copy;
  for (std::size_t i = 0; i < map.size(); ++i) {
    Value converted;
    if (!convert(map.entryAt(i).value, converted)) continue;
    // The copy is a value of its own, so mutableMap() works even when the source is a read-only
    // view. Null means that no copy exists yet.
    if (copy.isNull()) copy = Value(Map(map));
    // Replacing in place keeps the indexes and member order aligned with the map being walked.
    copy.mutableMap().valueAt(i) = std::move(converted);
  }
  if (copy.isNull()) return false;
  result = std::move(copy);
  return true;
}

template <typename Convert>
bool convertElementsChanged(const List& list, Value& result, Convert convert) {
  Value copy;
  for (std::size_t i = 0; i < list.size(); ++i) {
    Value converted;
    if (!convert(list[i], converted)) continue;
    if (copy.isNull()) copy = Value(List(list));
    copy.mutableList()[i] = std::move(converted);
  }
  if (copy.isNull()) return false;
  result = std::move(copy);
  return true;
}

}  // namespace

const TypeAdapter& timestampAdapter() {
  static const TypeAdapter adapter{
      "Timestamp",
      [](const Value& value) { return value.isTimestamp(); },
      [](const Value& value) { return value.asTimestamp().toIso8601String(); },
      [](std::string_view text) { return Value(Timestamp::parse(text)); },
  };
  return adapter;
}

const TypeAdapter& blobAdapter() {
  static const TypeAdapter adapter{
      "Blob",
      [](const Value& value) { return value.isBlob(); },
      [](const Value& value) { return value.asBlob().toBase64(); },
      [](std::string_view text) { return Value(Blob::fromBase64(text)); },
  };
  return adapter;
}

const JsonEncodableCodec& defaultJsonEncodableCodec() {
  // Built on first use, together with the adapters it asks for, so it does not depend on the order
  // of static initialization.
  static const JsonEncodableCodec codec({timestampAdapter(), blobAdapter()});
  return codec;
}

JsonEncodableCodec::JsonEncodableCodec(std::vector<TypeAdapter> adapters) : adapters_(std::move(adapters)) {}

// The first match wins. The pointer leads into adapters_, so it must not outlive the codec.
const TypeAdapter* JsonEncodableCodec::adapterFor(const Value& value) const {
  for (const TypeAdapter& adapter : adapters_) {
    if (adapter.isType(value)) return &adapter;
  }
  return nullptr;
}

const TypeAdapter* JsonEncodableCodec::adapterNamed(std::string_view name) const {
  for (const TypeAdapter& adapter : adapters_) {
    if (adapter.name == name) return &adapter;
  }
  return nullptr;
}

bool JsonEncodableCodec::supportsType(const Value& value) const { return adapterFor(value) != nullptr; }

// Sets result and returns true only when the encoded value differs from value.
bool JsonEncodableCodec::encodeChanged(const Value& value, std::size_t depth, Value& result) const {
  switch (value.type()) {
    case Value::Type::Null:
    case Value::Type::Bool:
    case Value::Type::Int:
    case Value::Type::Double:
    case Value::Type::Text: return false;
    case Value::Type::Timestamp:
    case Value::Type::Blob: {
      const TypeAdapter* adapter = adapterFor(value);
      if (adapter == nullptr) throw Unsupported{value};
      Map wrapped;
      wrapped.append(std::string(escapePrefix) + adapter->name, Value(adapter->encode(value)));
      result = Value(std::move(wrapped));
      return true;
    }
    case Value::Type::Map: {
      checkDepth(depth + 1);
      const Map& map = value.asMap();
      // Without this test a plain map such as {escapePrefix + "Blob": "AAAA"} would be read back
      // as a Blob.
      if (isEscapeCandidate(map)) {
        Map escaped;
        escaped.append(escapePrefix, value);
        result = Value(std::move(escaped));
        return true;
      }
      return convertMembersChanged(map, result, [&](const Value& member, Value& converted) {
        return encodeChanged(member, depth + 1, converted);
      });
    }
    case Value::Type::List: {
      checkDepth(depth + 1);
      return convertElementsChanged(value.asList(), result, [&](const Value& element, Value& converted) {
        return encodeChanged(element, depth + 1, converted);
      });
    }
  }
  return false;
}

Value JsonEncodableCodec::encode(const Value& value) const {
  try {
    Value result;
    return encodeChanged(value, 0, result) ? result : value;
  } catch (const Unsupported& unsupported) {
    // The message names the nested type but prints the whole input, which only this outermost call
    // still has.
    throw argumentError(std::string(unsupported.offending.typeName()) + " in " + value.toString() +
                        ": not supported");
  }
}

bool JsonEncodableCodec::decodeChanged(const Value& value, std::size_t depth, Value& result) const {
  if (value.isMap()) {
    checkDepth(depth + 1);
    const Map& map = value.asMap();
    if (isEscapeCandidate(map)) {
      const Map::Entry& member = map.entryAt(0);
      const std::string_view name = member.name().substr(escapePrefix.size());
      // The bare prefix marks an escaped map. Its inner map is returned without a further decode,
      // or it could be taken for a wrapper itself.
      if (name.empty()) {
        result = member.value;
        return true;
      }
      const TypeAdapter* adapter = adapterNamed(name);
      // An unknown name or a value that is not text falls through to the plain member walk.
      if (adapter != nullptr && member.value.isText()) {
        try {
          // result is assigned only once decode has succeeded, so a failure leaves it untouched
          // for the walk below.
          result = adapter->decode(member.value.asText());
          return true;
        } catch (const Error&) {
          // Not this adapter's text after all: the object stays the plain map it was written as.
        }
      }
    }
    return convertMembersChanged(map, result, [&](const Value& member, Value& converted) {
      return decodeChanged(member, depth + 1, converted);
    });
  }
  if (value.isList()) {
    checkDepth(depth + 1);
    return convertElementsChanged(value.asList(), result, [&](const Value& element, Value& converted) {
      return decodeChanged(element, depth + 1, converted);
    });
  }
  return false;
}

Value JsonEncodableCodec::decode(const Value& value) const {
  Value result;
  return decodeChanged(value, 0, result) ? result : value;
}

}  // namespace korvan
