#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "korvan/value.h"

namespace korvan {

// Carries one value type that JSON cannot hold as a one-member object
// {"@" + name: text}.
struct TypeAdapter {
  std::string name;
  bool (*isType)(const Value& value);
  std::string (*encode)(const Value& value);
  // Fails (with any korvan::Error) when the text is no encoding of the type.
  Value (*decode)(std::string_view text);

  // "TypeAdapter(" + name + ")"
  std::string toString() const { return "TypeAdapter(" + name + ")"; }
};

// "Timestamp": the ISO text of Timestamp::toIso8601String, read with Timestamp::parse.
const TypeAdapter& timestampAdapter();
// "Blob": standard base64 with padding.
const TypeAdapter& blobAdapter();

// Turns values into JSON-encodable values and back: Timestamps and Blobs go
// through their adapters, and a map that holds a single key beginning with "@"
// is escaped as {"@": map} so that it never reads back as an adapter's object.
// Both directions return the given value itself (no copy) when nothing inside
// it changes, and copy only the maps and lists on the path to a change.
class JsonEncodableCodec {
 public:
  static constexpr std::string_view escapePrefix = "@";

  explicit JsonEncodableCodec(std::vector<TypeAdapter> adapters);

  // Fails with the argument error "<type> in <text form of value>: not
  // supported" on a value that no adapter carries, or nesting deeper than kMaxJsonDepth.
  Value encode(const Value& value) const;
  // Never fails on a value that parseJson produced: an adapter object whose
  // text does not decode stays the plain map it was written as.
  Value decode(const Value& value) const;
  // True when some adapter carries the value.
  bool supportsType(const Value& value) const;
  const std::vector<TypeAdapter>& adapters() const { return adapters_; }
  // The adapter that carries the value, or null.
  const TypeAdapter* adapterFor(const Value& value) const;
  // The adapter of that name, or null.
  const TypeAdapter* adapterNamed(std::string_view name) const;

 private:
  bool encodeChanged(const Value& value, std::size_t depth, Value& result) const;
  bool decodeChanged(const Value& value, std::size_t depth, Value& result) const;

  std::vector<TypeAdapter> adapters_;
};

// The codec of every database file: the Timestamp and Blob adapters, in that order.
const JsonEncodableCodec& defaultJsonEncodableCodec();

// The default codec's encode and decode: the only conversion between record
// values and the file's JSON values.
inline Value toJsonEncodable(const Value& value) { return defaultJsonEncodableCodec().encode(value); }
inline Value fromJsonEncodable(const Value& value) { return defaultJsonEncodableCodec().decode(value); }

// appendJson(out, toJsonEncodable(value)) in one walk, writing straight into
// out: the same text, and for the values a store holds (sanitized ones) the
// same failures. On failure out is left as it was. Defined in json.cpp.
void appendEncodedJson(std::string& out, const Value& value);
// The bytes a reader may look at past the end of a text it parses.
inline constexpr std::size_t kJsonReadPadding = 64;

// fromJsonEncodable(parseJson(text)) in one walk, without building the plain
// value first: the same value and the same failures. With padded, at least
// kJsonReadPadding readable bytes follow the text, so it is parsed where it
// lies instead of being copied first. Defined in json.cpp.
Value parseEncodedJson(std::string_view text, bool padded = false);

}  // namespace korvan
