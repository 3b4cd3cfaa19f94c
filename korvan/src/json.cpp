#include "korvan/json.h"

#include <simdjson.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <optional>
#include <unordered_set>

#include "codec.h"
#include "double_text.h"
#include "json_out.h"
#include "korvan/errors.h"

namespace korvan {

namespace {

// ---------------------------------------------------------------- writing

}  // namespace

void JsonOut::grow(std::size_t size) {
  // Doubling what this output wrote so far keeps the zeros that a string's
  // resize writes to a small share of the bytes, and a short text's string
  // no larger than appends would have made it.
  const std::size_t more = std::max({size, used_ - start_, std::size_t{64}});
  if (text_ != nullptr) {
    text_->resize(used_ + more);
    data_ = text_->data();
    capacity_ = text_->size();
  } else {
    bytes_->grow(used_ + more, used_);
    data_ = bytes_->data_.get();
    capacity_ = bytes_->capacity_;
  }
}

namespace {

std::string nonFiniteText(double value) {
  if (std::isnan(value)) return "NaN";
  return value > 0 ? "Infinity" : "-Infinity";
}

void appendDouble(JsonOut& out, double value) {
  if (!std::isfinite(value)) {
    throw argumentError("non finite double " + nonFiniteText(value) + " not supported");
  }
  char* at = out.room(kDoubleTextRoom);
  const double magnitude = std::fabs(value);
  char* end = magnitude >= 1e-6 && magnitude < 1e21 ? writeShortDecimal(at, value) : nullptr;
  out.endAt(end != nullptr ? end : writeDoubleGenerally(at, value));
}

void appendEscapedByte(JsonOut& out, unsigned char byte) {
  switch (byte) {
    case '"': out.put("\\\""); return;
    case '\\': out.put("\\\\"); return;
    case '\b': out.put("\\b"); return;
    case '\f': out.put("\\f"); return;
    case '\n': out.put("\\n"); return;
    case '\r': out.put("\\r"); return;
    case '\t': out.put("\\t"); return;
    default: {
      constexpr char hex[] = "0123456789abcdef";
      const char escaped[] = {'\\', 'u', '0', '0', hex[byte >> 4], hex[byte & 15]};
      out.put(std::string_view(escaped, sizeof escaped));
    }
  }
}

// True when one of the eight bytes is a control character, '"', '\\' or not ASCII.
bool wordNeedsCare(std::uint64_t word) {
  constexpr std::uint64_t ones = 0x0101010101010101;
  constexpr std::uint64_t highs = 0x8080808080808080;
  const std::uint64_t quotes = word ^ (ones * '"');
  const std::uint64_t backslashes = word ^ (ones * '\\');
  const std::uint64_t controls = (word - ones * 0x20) & ~word;
  return ((controls | ((quotes - ones) & ~quotes) | ((backslashes - ones) & ~backslashes) | word) & highs) != 0;
}

std::uint64_t load8(const char* data) noexcept {
  std::uint64_t word;
  std::memcpy(&word, data, sizeof word);
  return word;
}

void store8(char* at, std::uint64_t word) noexcept { std::memcpy(at, &word, sizeof word); }

// Member names and most texts of a record are short and plain: one check
// of two words and two stores, all of fixed size. Texts of 8 to 16 bytes
// are read as their first and last eight bytes (which may overlap), shorter
// ones padded with plain blanks.
bool appendShortPlainText(JsonOut& out, std::string_view text) {
  constexpr std::size_t kShortMax = 16;
  const std::size_t size = text.size();
  if (size > kShortMax) return false;
  constexpr std::uint64_t kBlanks = 0x2020202020202020;  // plain bytes for the unused places
  const char* data = text.data();
  std::uint64_t head;
  std::uint64_t tail = kBlanks;
  if (size >= 8) {
    head = load8(data);
    tail = load8(data + size - 8);
  } else {
    std::uint64_t bytes = 0;
    if (size >= 4) {
      std::uint32_t first, last;
      std::memcpy(&first, data, sizeof first);
      std::memcpy(&last, data + size - 4, sizeof last);
      bytes = first | static_cast<std::uint64_t>(last) << (8 * (size - 4));
    } else {
      for (std::size_t i = 0; i < size; ++i) bytes |= static_cast<std::uint64_t>(static_cast<unsigned char>(data[i])) << (8 * i);
    }
    head = bytes | kBlanks << (8 * size);
  }
  if (wordNeedsCare(head) || wordNeedsCare(tail)) return false;
  char* at = out.room(kShortMax + 2);
  at[0] = '"';
  store8(at + 1, head);  // a shorter text's blanks after it are scratch or overwritten by the quote
  if (size >= 8) store8(at + 1 + size - 8, tail);
  at[size + 1] = '"';
  out.advance(size + 2);
  return true;
}

void appendText(JsonOut& out, std::string_view text) {
  if (appendShortPlainText(out, text)) return;
  out.put('"');
  const char* data = text.data();
  const std::size_t size = text.size();
  bool ascii = true;
  std::size_t runStart = 0;
  std::size_t i = 0;
  while (i < size) {
    if (i + 8 <= size && !wordNeedsCare(load8(data + i))) {
      i += 8;
      continue;
    }
    const auto byte = static_cast<unsigned char>(data[i]);
    if (byte >= 0x80) {
      ascii = false;
    } else if (byte < 0x20 || byte == '"' || byte == '\\') {
      out.put(std::string_view(data + runStart, i - runStart));
      appendEscapedByte(out, byte);
      runStart = i + 1;
    }
    ++i;
  }
  // Only texts with non-ASCII bytes need the full check.
  if (!ascii && !isValidUtf8(text)) throw argumentError("text is not valid UTF-8");
  out.put(std::string_view(data + runStart, size - runStart));
  out.put('"');
}

bool isEscapeCandidate(const Map& map) {
  return map.size() == 1 && map.entryAt(0).name().starts_with(JsonEncodableCodec::escapePrefix);
}

// Writes JSON; with a codec it writes the codec's encoding of the value as it
// goes (adapter objects for Timestamps and Blobs, {"@": map} around a map
// whose one key begins with "@", whose content is then written as it is).
class JsonWriter {
 public:
  JsonWriter(JsonOut& out, JsonStyle style, const JsonEncodableCodec* codec = nullptr)
      : out_(out), indented_(style == JsonStyle::Indented), codec_(codec) {}

  void write(const Value& value, std::size_t depth) {
    switch (value.type()) {
      case Value::Type::Null: out_.put("null"); return;
      case Value::Type::Bool: out_.put(value.asBool() ? std::string_view("true") : std::string_view("false")); return;
      case Value::Type::Int: appendInt(value.asInt()); return;
      case Value::Type::Double: appendDouble(out_, value.asDouble()); return;
      case Value::Type::Text: appendText(out_, value.asText()); return;
      case Value::Type::List: writeList(value.asList(), depth + 1); return;
      case Value::Type::Map:
        if (codec_ != nullptr && isEscapeCandidate(value.asMap())) {
          writeEscaped(value, depth + 1);
        } else {
          writeMap(value.asMap(), depth + 1);
        }
        return;
      case Value::Type::Timestamp:
      case Value::Type::Blob:
        if (codec_ != nullptr) {
          writeAdapted(value, depth + 1);
          return;
        }
        throw argumentError("type " + std::string(value.typeName()) + " not supported by JSON");
    }
  }

 private:
  // The codec's depth check runs over the value before the writer's, with a message of its own.
  void checkDepth(std::size_t depth) const {
    if (depth > kMaxJsonDepth) {
      throw argumentError("nesting deeper than " + std::to_string(kMaxJsonDepth) + " levels" +
                          (codec_ != nullptr ? " not supported" : ""));
    }
  }

  void writeAdapted(const Value& value, std::size_t depth) {
    const TypeAdapter* adapter = codec_->adapterFor(value);
    if (adapter == nullptr) {
      throw argumentError(std::string(value.typeName()) + " in " + value.toString() + ": not supported");
    }
    Map wrapped;
    wrapped.append(std::string(JsonEncodableCodec::escapePrefix) + adapter->name, Value(adapter->encode(value)));
    const JsonEncodableCodec* codec = codec_;
    codec_ = nullptr;  // the adapter's object is plain JSON, checked by the writer alone
    writeMap(wrapped, depth);
    codec_ = codec;
  }

  void writeEscaped(const Value& value, std::size_t depth) {
    checkDepth(depth);
    Map escaped;
    escaped.append(JsonEncodableCodec::escapePrefix, value);
    const JsonEncodableCodec* codec = codec_;
    codec_ = nullptr;  // the codec leaves an escaped map's content as it is
    writeMap(escaped, depth);
    codec_ = codec;
  }

  void appendInt(std::int64_t number) {
    constexpr std::size_t kIntRoom = 24;
    char* at = out_.room(kIntRoom);
    out_.endAt(std::to_chars(at, at + kIntRoom, number).ptr);
  }

  void lineBreak(std::size_t depth) {
    if (!indented_) return;
    out_.put('\n');
    std::memset(out_.room(2 * depth), ' ', 2 * depth);
    out_.advance(2 * depth);
  }

  void writeList(const List& list, std::size_t depth) {
    checkDepth(depth);
    out_.put('[');
    bool first = true;
    for (const Value& element : list) {
      if (!first) out_.put(',');
      first = false;
      lineBreak(depth);
      write(element, depth);
    }
    if (!list.empty()) lineBreak(depth - 1);
    out_.put(']');
  }

  void writeMap(const Map& map, std::size_t depth) {
    checkDepth(depth);
    out_.put('{');
    bool first = true;
    for (const Map::Entry& entry : map) {
      if (!first) out_.put(',');
      first = false;
      lineBreak(depth);
      appendText(out_, entry.name());
      out_.put(indented_ ? std::string_view(": ") : std::string_view(":"));
      write(entry.value, depth);
    }
    if (!map.empty()) lineBreak(depth - 1);
    out_.put('}');
  }

  JsonOut& out_;
  const bool indented_;
  const JsonEncodableCodec* codec_;
};

// Writes the value at the end of out; on failure out is left as it was.
void writeJsonString(std::string& out, const Value& value, JsonStyle style, const JsonEncodableCodec* codec) {
  const std::size_t sizeBefore = out.size();
  try {
    JsonOut sink(out);
    JsonWriter(sink, style, codec).write(value, 0);
    sink.finish();
  } catch (...) {
    out.resize(sizeBefore);  // a journal buffer never keeps half a line
    throw;
  }
}

// ---------------------------------------------------------------- reading

simdjson::dom::parser makeParser() {
  simdjson::dom::parser parser;
  // simdjson counts the document itself as one level.
  if (parser.allocate(4096, kMaxJsonDepth + 1) != simdjson::SUCCESS) {
    throw std::bad_alloc();
  }
  return parser;
}

[[noreturn]] void throwParseError(simdjson::error_code code) {
  switch (code) {
    case simdjson::UTF8_ERROR: throw formatError("JSON text is not valid UTF-8");
    case simdjson::DEPTH_ERROR:
      throw formatError("JSON nesting deeper than " + std::to_string(kMaxJsonDepth) + " levels");
    case simdjson::MEMALLOC: throw std::bad_alloc();
    default: throw formatError(std::string("invalid JSON: ") + simdjson::error_message(code));
  }
}

template <bool Decode>
Value convert(simdjson::dom::element element);

// A bit of a 64-bit filter for a key: a repeated key always finds its bit set.
std::uint64_t keyFilterBit(std::string_view key) {
  const std::uint64_t first = key.empty() ? 0 : static_cast<unsigned char>(key.front());
  const std::uint64_t last = key.empty() ? 0 : static_cast<unsigned char>(key.back());
  const std::uint64_t mixed = (key.size() << 16 | first << 8 | last) * 0x9e3779b97f4a7c15;
  return std::uint64_t{1} << (mixed >> 58);
}

template <bool Decode>
void addMember(Map& map, std::string_view key, bool repeated, simdjson::dom::element value) {
  if (repeated) {
    map.set(key, convert<Decode>(value));
  } else {
    map.append(key, convert<Decode>(value));
  }
}

// Repeated keys are rare: a filter over the keys seen sends only a possible
// repeat to a lookup; large objects keep a set of their keys to stay linear.
// Builds the map in a node with room for all its members.
template <bool Decode>
Value convertMembers(simdjson::dom::object object, std::size_t size) {
  Value result = Value::newMap(size);
  Map& map = result.mutableMap();
  constexpr std::size_t kFilterLimit = 24;
  if (size <= kFilterLimit) {
    std::uint64_t keysSeen = 0;
    for (const auto field : object) {
      const std::uint64_t bit = keyFilterBit(field.key);
      addMember<Decode>(map, field.key, (keysSeen & bit) != 0 && map.contains(field.key), field.value);
      keysSeen |= bit;
    }
  } else {
    std::unordered_set<std::string_view> seen;
    seen.reserve(size);
    for (const auto field : object) addMember<Decode>(map, field.key, !seen.insert(field.key).second, field.value);
  }
  return result;
}

// The codec's decoding of an object of one member whose key begins with "@":
// "@" gives the member as it stands, an adapter's name with a text it reads
// gives the adapter's value. Absent when the object stays a map.
std::optional<Value> decodeEscaped(std::string_view key, simdjson::dom::element value) {
  const std::string_view name = key.substr(JsonEncodableCodec::escapePrefix.size());
  if (name.empty()) return convert<false>(value);
  const TypeAdapter* adapter = defaultJsonEncodableCodec().adapterNamed(name);
  if (adapter == nullptr || !value.is_string()) return std::nullopt;
  try {
    return adapter->decode(value.get_string().value_unsafe());
  } catch (const Error&) {
    return std::nullopt;  // not this adapter's text after all: the object stays a plain map
  }
}

template <bool Decode>
Value convertObject(simdjson::dom::object object) {
  const std::size_t size = object.size();
  if constexpr (Decode) {
    if (size == 1) {
      const auto field = *object.begin();
      if (field.key.starts_with(JsonEncodableCodec::escapePrefix)) {
        if (auto decoded = decodeEscaped(field.key, field.value)) return std::move(*decoded);
      }
    }
  }
  Value map = convertMembers<Decode>(object, size);
  if constexpr (Decode) {
    // Repeated keys that leave one member beginning with "@": decode it as the codec would the plain map.
    if (size > 1 && isEscapeCandidate(map.asMap())) return fromJsonEncodable(convertMembers<false>(object, size));
  }
  return map;
}

template <bool Decode>
Value convertArray(simdjson::dom::array array) {
  List list;
  list.reserve(array.size());
  for (const auto element : array) list.push_back(convert<Decode>(element));
  return Value(std::move(list));
}

template <bool Decode>
Value convert(simdjson::dom::element element) {
  using simdjson::dom::element_type;
  switch (element.type()) {
    case element_type::OBJECT: return convertObject<Decode>(element.get_object().value_unsafe());
    case element_type::ARRAY: return convertArray<Decode>(element.get_array().value_unsafe());
    case element_type::STRING: return Value(element.get_string().value_unsafe());
    case element_type::INT64: return Value(element.get_int64().value_unsafe());
    case element_type::UINT64:
      throw formatError("JSON integer " + std::to_string(element.get_uint64().value_unsafe()) +
                        " is outside the 64-bit signed range");
    case element_type::DOUBLE: return Value(element.get_double().value_unsafe());
    case element_type::BOOL: return Value(element.get_bool().value_unsafe());
    case element_type::NULL_VALUE: return Value();
  }
  throw formatError("invalid JSON value");
}

static_assert(simdjson::SIMDJSON_PADDING <= kJsonReadPadding);

simdjson::dom::element parseDocument(std::string_view text, bool padded = false) {
  thread_local simdjson::dom::parser parser = makeParser();
  simdjson::dom::element root;
  const simdjson::error_code code = parser.parse(text.data(), text.size(), !padded).get(root);
  if (code != simdjson::SUCCESS) throwParseError(code);
  return root;
}

}  // namespace

bool isValidUtf8(std::string_view text) noexcept { return simdjson::validate_utf8(text.data(), text.size()); }

void appendJson(std::string& out, const Value& value, JsonStyle style) { writeJsonString(out, value, style, nullptr); }

void writeJson(JsonOut& out, const Value& value, bool encoded) {
  JsonWriter(out, JsonStyle::Compact, encoded ? &defaultJsonEncodableCodec() : nullptr).write(value, 0);
}

void writeJsonText(JsonOut& out, std::string_view text) { appendText(out, text); }

std::string toJson(const Value& value, JsonStyle style) {
  std::string out;
  appendJson(out, value, style);
  return out;
}

Value parseJson(std::string_view text) { return convert<false>(parseDocument(text)); }

Value parseEncodedJson(std::string_view text, bool padded) { return convert<true>(parseDocument(text, padded)); }

void appendEncodedJson(std::string& out, const Value& value) {
  writeJsonString(out, value, JsonStyle::Compact, &defaultJsonEncodableCodec());
}

}  // namespace korvan
