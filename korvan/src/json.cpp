#include "korvan/json.h"

#include <simdjson.h>

#include <charconv>
#include <cmath>
#include <unordered_set>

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
  char buffer[64];
  const double magnitude = std::fabs(value);
  if (magnitude != 0 && (magnitude >= 1e21 || magnitude < 1e-6)) {
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific).ptr;
    // to_chars pads the exponent to two digits (1e-07); the journal's form has none (1e-7).
    const std::string_view text(buffer, static_cast<std::size_t>(end - buffer));
    const std::size_t signAt = text.find('e') + 1;
    out.append(text.substr(0, signAt + 1));
    std::size_t digitsAt = signAt + 1;
    while (digitsAt + 1 < text.size() && text[digitsAt] == '0') ++digitsAt;
    out.append(text.substr(digitsAt));
    return;
  }
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed).ptr;
  const std::string_view text(buffer, static_cast<std::size_t>(end - buffer));
  out.append(text);
  if (text.find('.') == std::string_view::npos) out.append(".0");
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

void appendText(std::string& out, std::string_view text) {
  if (!isValidUtf8(text)) {
    throw argumentError("text is not valid UTF-8");
  }
  out.push_back('"');
  std::size_t runStart = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte >= 0x20 && byte != '"' && byte != '\\') continue;
    out.append(text.data() + runStart, i - runStart);
    appendEscapedByte(out, byte);
    runStart = i + 1;
  }
  out.append(text.data() + runStart, text.size() - runStart);
  out.push_back('"');
}

class JsonWriter {
 public:
  JsonWriter(std::string& out, JsonStyle style) : out_(out), indented_(style == JsonStyle::Indented) {}

  void write(const Value& value, std::size_t depth) {
    switch (value.type()) {
      case Value::Type::Null: out_.append("null"); return;
      case Value::Type::Bool: out_.append(value.asBool() ? "true" : "false"); return;
      case Value::Type::Int: appendInt(value.asInt()); return;
      case Value::Type::Double: appendDouble(out_, value.asDouble()); return;
      case Value::Type::Text: appendText(out_, value.asText()); return;
      case Value::Type::List: writeList(value.asList(), depth + 1); return;
      case Value::Type::Map: writeMap(value.asMap(), depth + 1); return;
      case Value::Type::Timestamp:
      case Value::Type::Blob:
        throw argumentError("type " + std::string(value.typeName()) + " not supported by JSON");
    }
  }

 private:
  static void checkDepth(std::size_t depth) {
    if (depth > kMaxJsonDepth) {
      throw argumentError("nesting deeper than " + std::to_string(kMaxJsonDepth) + " levels");
    }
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

Value convert(simdjson::dom::element element);

Value convertObject(simdjson::dom::object object) {
  Map map;
  const std::size_t size = object.size();
  map.reserve(size);
  // Repeated keys are rare: a 64-bit filter over the keys seen sends only a
  // possible repeat to a lookup; large objects use a set to stay linear.
  constexpr std::size_t kFilterLimit = 24;
  std::uint64_t keysSeen = 0;
  std::unordered_set<std::string_view> seen;
  for (const auto field : object) {
    const std::string_view key = field.key;
    bool repeated;
    if (size <= kFilterLimit) {
      const unsigned last = key.empty() ? 0 : static_cast<unsigned char>(key.back());
      const std::uint64_t bit = std::uint64_t{1} << ((key.size() * 7 + last) & 63);
      repeated = (keysSeen & bit) != 0 && map.contains(key);
      keysSeen |= bit;
    } else {
      repeated = !seen.insert(key).second;
    }
    if (repeated) {
      map.set(key, convert(field.value));
    } else {
      map.append(key, convert(field.value));
    }
  }
  return Value(std::move(map));
}

Value convertArray(simdjson::dom::array array) {
  List list;
  list.reserve(array.size());
  for (const auto element : array) list.push_back(convert(element));
  return Value(std::move(list));
}

Value convert(simdjson::dom::element element) {
  using simdjson::dom::element_type;
  switch (element.type()) {
    case element_type::OBJECT: return convertObject(element.get_object().value_unsafe());
    case element_type::ARRAY: return convertArray(element.get_array().value_unsafe());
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

}  // namespace

bool isValidUtf8(std::string_view text) noexcept { return simdjson::validate_utf8(text.data(), text.size()); }

void appendJson(std::string& out, const Value& value, JsonStyle style) {
  JsonWriter(out, style).write(value, 0);
}

std::string toJson(const Value& value, JsonStyle style) {
  std::string out;
  appendJson(out, value, style);
  return out;
}

Value parseJson(std::string_view text) {
  thread_local simdjson::dom::parser parser = makeParser();
  simdjson::dom::element root;
  const simdjson::error_code code = parser.parse(text.data(), text.size(), true).get(root);
  if (code != simdjson::SUCCESS) throwParseError(code);
  return convert(root);
}

}  // namespace korvan
