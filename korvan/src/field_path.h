#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "korvan/finder.h"
#include "korvan/value.h"

namespace korvan {

// The parts of a field path: a field enclosed in backticks (at least two
// characters, first and last a backtick) is one part without them, dots kept;
// any other field is split at every "." (an empty field gives one empty part).
std::vector<std::string> getFieldParts(std::string_view field);

// Walks the parts from a value: a map gives its member (null when absent), a
// list the element at the part read as a decimal index (null when the part is
// no index or out of range), anything else null. A read-only view gives
// read-only members.
Value getPartsMapValue(const Value& map, const std::vector<std::string>& parts);
Value getMapFieldValue(const Value& map, std::string_view field);

// A field of a record: "_key" gives the key, "_value" the value as a read-only
// view, any other field the walk through the read-only view of a map value
// (null when the value is no map).
Value recordFieldValue(const Value& key, const Value& value, std::string_view field);
// As recordFieldValue, but the walk runs over the stored value itself, so the
// result is no view; "_value" still gives a read-only view. Filters read this way.
Value recordRawFieldValue(const Value& key, const Value& value, std::string_view field);

}  // namespace korvan
