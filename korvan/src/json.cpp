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
#include "korvan/errors.h"

namespace korvan {

namespace {

// ---------------------------------------------------------------- writing

std::string nonFiniteText(double value) {
  if (std::isnan(value)) return "NaN";
  return value > 0 ? "Infinity" : "-Infinity";
}

void appendDouble(std::string& out, double value) {
  if (!std::isfinite(value)) {
    throw argumentError("non finite double " + nonFiniteText(value) + " not supported");
  }
  const double magnitude = std::fabs(value);
  if (magnitude >= 1e-6 && magnitude < 1e21 && appendShortDecimal(out, value)) return;
  appendDoubleGenerally(out, value);
}


void appendEscapedByte(std::string& out, unsigned char byte) {
  switch (byte) {
    case '"': out.append("\\\""); return;
    case '\\': out.append("\\\\"); return;
    case '\b': out.append("\\b"); return;
    case '\f': out.append("\\f"); return;
    case '\n': out.append("\\n"); return;
    case '\r': out.append("\\r"); return;
    case '\t': out.append("\\t"); return;
    default: {
      constexpr char hex[] = "0123456789abcdef";
      const char escaped[] = {'\\', 'u', '0', '0', hex[byte >> 4], hex[byte & 15]};
      out.append(escaped, sizeof escaped);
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

// Member names and most texts of a record are short and plain: one check
// of two words and one append.
bool appendShortPlainText(std::string& out, std::string_view text) {
  constexpr std::size_t kShortMax = 16;
  const std::size_t size = text.size();
  if (size > kShortMax) return false;
  constexpr std::uint64_t kBlanks = 0x2020202020202020;  // plain bytes for the unused places
  std::uint64_t head = kBlanks;
  std::uint64_t tail = kBlanks;
  if (size > 0) std::memcpy(&head, text.data(), std::min<std::size_t>(size, 8));
  if (size > 8) std::memcpy(&tail, text.data() + 8, size - 8);
  if (wordNeedsCare(head) || wordNeedsCare(tail)) return false;
  char quoted[kShortMax + 2];
  quoted[0] = '"';
  std::memcpy(quoted + 1, text.data(), size);
  quoted[size + 1] = '"';
  out.append(quoted, size + 2);
  return true;
}

void appendText(std::string& out, std::string_view text) {
  if (appendShortPlainText(out, text)) return;
  out.push_back('"');
  const char* data = text.data();
  const std::size_t size = text.size();
  bool ascii = true;
  std::size_t runStart = 0;
  std::size_t i = 0;
  while (i < size) {
    if (i + 8 <= size) {
      std::uint64_t word;
      std::memcpy(&word, data + i, sizeof word);
      if (!wordNeedsCare(word)) {
        i += 8;
        continue;
      }
    }
    const auto byte = static_cast<unsigned char>(data[i]);
    if (byte >= 0x80) {
      ascii = false;
    } else if (byte < 0x20 || byte == '"' || byte == '\\') {
      out.append(data + runStart, i - runStart);
      appendEscapedByte(out, byte);
      runStart = i + 1;
    }
    ++i;
  }
  // Only texts with non-ASCII bytes need the full check.
  if (!ascii && !isValidUtf8(text)) throw argumentError("text is not valid UTF-8");
  out.append(data + runStart, size - runStart);
  out.push_back('"');
}

bool isEscapeCandidate(const Map& map) {
  return map.size() == 1 && map.entryAt(0).name().starts_with(JsonEncodableCodec::escapePrefix);
}

// Writes JSON; with a codec it writes the codec's encoding of the value as it
// goes (adapter objects for Timestamps and Blobs, {"@": map} around a map
// whose one key begins with "@", whose content is then written as it is).
class JsonWriter {
 public:
  JsonWriter(std::string& out, JsonStyle style, const JsonEncodableCodec* codec = nullptr)
      : out_(out), indented_(style == JsonStyle::Indented), codec_(codec) {}

  void write(const Value& value, std::size_t depth) {
    switch (value.type()) {
      case Value::Type::Null: out_.append("null"); return;
      case Value::Type::Bool: out_.append(value.asBool() ? "true" : "false"); return;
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
    char buffer[24];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, number).ptr;
    out_.append(buffer, end);
  }

  void lineBreak(std::size_t depth) {
    if (!indented_) return;
    out_.push_back('\n');
    out_.append(2 * depth, ' ');
  }

  void writeList(const List& list, std::size_t depth) {
    checkDepth(depth);
    out_.push_back('[');
    bool first = true;
    for (const Value& element : list) {
      if (!first) out_.push_back(',');
      first = false;
      lineBreak(depth);
      write(element, depth);
    }
    if (!list.empty()) lineBreak(depth - 1);
    out_.push_back(']');
  }

  void writeMap(const Map& map, std::size_t depth) {
    checkDepth(depth);
    out_.push_back('{');
    bool first = true;
    for (const Map::Entry& entry : map) {
      if (!first) out_.push_back(',');
      first = false;
      lineBreak(depth);
      appendText(out_, entry.name());
      out_.append(indented_ ? ": " : ":");
      write(entry.value, depth);
    }
    if (!map.empty()) lineBreak(depth - 1);
    out_.push_back('}');
  }

  std::string& out_;
  const bool indented_;
  const JsonEncodableCodec* codec_;
};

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

void appendJson(std::string& out, const Value& value, JsonStyle style) {
  const std::size_t sizeBefore = out.size();
  try {
    JsonWriter(out, style).write(value, 0);
  } catch (...) {
    out.resize(sizeBefore);  // a journal buffer never keeps half a line
    throw;
  }
}

std::string toJson(const Value& value, JsonStyle style) {
  std::string out;
  appendJson(out, value, style);
  return out;
}

Value parseJson(std::string_view text) { return convert<false>(parseDocument(text)); }

Value parseEncodedJson(std::string_view text, bool padded) { return convert<true>(parseDocument(text, padded)); }

void appendEncodedJson(std::string& out, const Value& value) {
  const std::size_t sizeBefore = out.size();
  try {
    JsonWriter(out, JsonStyle::Compact, &defaultJsonEncodableCodec()).write(value, 0);
  } catch (...) {
    out.resize(sizeBefore);
    throw;
  }
}

}  // namespace korvan
