#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "korvan/value.h"

namespace korvan {

// The reserved field names of a record, for filters and sort orders: its key
// and its whole value.
inline constexpr std::string_view kKeyField = "_key";
inline constexpr std::string_view kValueField = "_value";

// What records of a query must match. Filters never fail on unusual values:
// a comparison that cannot be made gives no match.
class Filter {
 public:
  enum class Operation { Equals = 1, NotEquals, LessThan, LessThanOrEquals, GreaterThan, GreaterThanOrEquals };

  // The field equals the value deeply; a list field equals only a whole
  // list, and "@" as a path part matches any element (tags.@, lines.@.sku).
  // With null: the field is missing or null.
  static Filter equals(std::string field, Value value);
  static Filter notEquals(std::string field, Value value);
  // The comparisons hold only for a field of the bound's own kind (numbers,
  // texts, timestamps, blobs); a missing or null field never passes them.
  static Filter lessThan(std::string field, Value value);
  static Filter lessThanOrEquals(std::string field, Value value);
  static Filter greaterThan(std::string field, Value value);
  static Filter greaterThanOrEquals(std::string field, Value value);
  // Every filter matches (an empty list matches every record).
  static Filter and_(std::vector<Filter> filters);

  bool matches(const Value& key, const Value& value) const;
  // "field == value", "field < value", the parts of an and joined by " AND ".
  std::string toString() const;

  struct Node;

 private:
  explicit Filter(std::shared_ptr<const Node> node) : node_(std::move(node)) {}
  std::shared_ptr<const Node> node_;
};

// A sort by one field ("_key" sorts by the record key). Missing and null
// fields come first ascending and last descending.
struct SortOrder {
  SortOrder(std::string field, bool ascending = true) : field(std::move(field)), ascending(ascending) {}
  std::string field;
  bool ascending;
};

// A query: an optional filter, sort orders (none: key order) and a limit
// applied after sorting. Records equal in every sort order come in key order.
struct Finder {
  std::optional<Filter> filter;
  std::vector<SortOrder> sortOrders;
  std::optional<std::int64_t> limit;
};

}  // namespace korvan
