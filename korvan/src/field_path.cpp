/*
 * Splits field paths into parts and walks them through nested maps and lists, with the record
 * readers choosing between the key, the whole value and a walk through a view or the stored value.
 */
#include "field_path.h"

#include <charconv>

namespace korvan {

namespace {

constexpr char kBacktick = '`';

// The index a part names in a list, or -1 when it names none.
std::int64_t listIndex(std::string_view part) {
  std::int64_t index = -1;
  const auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), index);
  // The whole part must be read, so "1a", an empty part and a number too large all give -1, while
  // "007" gives 7.
  if (error != std::errc() || end != part.data() + part.size()) return -1;
  return index;
}

}  // namespace

std::vector<std::string> getFieldParts(std::string_view field) {
  if (field.size() >= 2 && field.front() == kBacktick && field.back() == kBacktick) {
    return {std::string(field.substr(1, field.size() - 2))};
  }
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (true) {
    const std::size_t dot = field.find('.', start);
    if (dot == std::string_view::npos) break;
    parts.emplace_back(field.substr(start, dot - start));
    start = dot + 1;
  }
  // What follows the last dot is always added, even when empty: "a." gives "a" and "".
  parts.emplace_back(field.substr(start));
  return parts;
}

Value getPartsMapValue(const Value& map, const std::vector<std::string>& parts) {
  Value current = map;
  for (const std::string& part : parts) {
    if (current.isMap()) {
      current = current[part];
    } else if (current.isList()) {
      const std::int64_t index = listIndex(part);
      // The sign is tested first, because a part such as "-3" parses to a negative index that the
      // cast would turn into a huge one.
      if (index < 0 || static_cast<std::uint64_t>(index) >= current.size()) return {};
      current = current.at(static_cast<std::size_t>(index));
    } else {
      return {};
    }
  }
  return current;
}

Value getMapFieldValue(const Value& map, std::string_view field) {
  return getPartsMapValue(map, getFieldParts(field));
}

// The reserved names are compared before backticks are stripped, so "`_key`" reads a map member of
// that name, not the record's key.
Value recordFieldValue(const Value& key, const Value& value, std::string_view field) {
  if (field == kValueField) return value.readOnly();
  if (field == kKeyField) return key;
  if (!value.isMap()) return {};
  return getMapFieldValue(value.readOnly(), field);
}

Value recordRawFieldValue(const Value& key, const Value& value, std::string_view field) {
  if (field == kValueField) return value.readOnly();
  if (field == kKeyField) return key;
  if (!value.isMap()) return {};
  return getMapFieldValue(value.writable(), field);
}

}  // namespace korvan
