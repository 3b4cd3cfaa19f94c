/*
 * Builds filters and tests them against a record's key and value. Each factory stores one Node
 * behind a Filter, with the field path already split so that matches() need not split it for each
 * record. From there an and asks its parts in turn, equality goes to equalsMatches, and the other
 * operations go to predicateMatches. The two differ in reach: only equality understands "@" as any
 * element of a list, while the others read a single field through rawField and compare that.
 */
#include "korvan/finder.h"

#include "field_path.h"
#include "value_order.h"

namespace korvan {

// A node is either one comparison, using operation, field, value and path, or an and, using parts
// alone with isAnd set.
struct Filter::Node {
  Operation operation;
  std::string field;
  Value value;
  std::vector<Filter> parts;  // an and
  bool isAnd = false;
  std::vector<std::string> path;  // the field split once, not per record
};

namespace {

bool isReserved(std::string_view field) { return field == kKeyField || field == kValueField; }

// Equality along a path where "@" on a list means any element.
bool pathEquals(const Value& current, const std::vector<std::string>& parts, std::size_t index, const Value& wanted) {
  if (index == parts.size()) return valuesAreEquals(current, wanted);
  const std::string& part = parts[index];
  if (current.isList()) {
    const List& list = current.asList();
    if (part == "@") {
      for (const auto& element : list)
        if (pathEquals(element, parts, index + 1, wanted)) return true;
      return false;
    }
    std::size_t position = 0;
    // Only digits, and at most 18 of them, get through, so stoull can neither throw nor overflow.
    if (part.empty() || part.find_first_not_of("0123456789") != std::string::npos || part.size() > 18) return false;
    position = std::stoull(part);
    if (position >= list.size()) return false;
    return pathEquals(list[position], parts, index + 1, wanted);
  }
  if (current.isMap()) {
    const Value* member = current.asMap().find(part);
    // A missing member continues as null: it is compared with the wanted value if this was the
    // last part, and otherwise fails at the next step, being neither list nor map.
    return pathEquals(member ? *member : Value(), parts, index + 1, wanted);
  }
  return false;
}

bool naturallyOrdered(const Value& value) {
  return value.isNumber() || value.isText() || value.isTimestamp() || value.isBlob();
}

// Ints and doubles count as one kind, while other types must match exactly. Booleans, nulls, lists
// and maps have no order here, so "<" and ">" never match them.
bool comparable(const Value& a, const Value& b) {
  if (!naturallyOrdered(a) || !naturallyOrdered(b)) return false;
  if (a.isNumber()) return b.isNumber();
  return a.type() == b.type();
}

// Equality without looking inside lists and maps: those equal only themselves.
bool plainEquals(const Value& a, const Value& b) {
  // Numbers use compareValue here as well, so the equality half of "<=" and ">=" agrees with the
  // ordering half.
  if (a.isNumber() && b.isNumber()) return compareValue(a, b) == 0;
  if (a.isList() || a.isMap()) return a.type() == b.type() && a.identity() == b.identity();
  return a.sameAs(b);
}

const char* operationText(Filter::Operation operation) {
  switch (operation) {
    case Filter::Operation::Equals: return "==";
    case Filter::Operation::NotEquals: return "!=";
    case Filter::Operation::LessThan: return "<";
    case Filter::Operation::LessThanOrEquals: return "<=";
    case Filter::Operation::GreaterThan: return ">";
    case Filter::Operation::GreaterThanOrEquals: return ">=";
  }
  return "?";
}

// The field as filters read it: the stored value itself, no view.
Value rawField(const Filter::Node& node, const Value& key, const Value& value) {
  if (node.field == kKeyField) return key;
  if (node.field == kValueField) return value.readOnly();
  if (!value.isMap()) return Value();
  // A one-part path is looked up directly, which spares the working copy that getPartsMapValue
  // makes of the map.
  if (node.path.size() == 1) {
    const Value* member = value.asMap().find(node.path.front());
    return member ? *member : Value();
  }
  return getPartsMapValue(value, node.path);
}

bool equalsMatches(const Filter::Node& node, const Value& key, const Value& value) {
  // A null target matches more than a stored null: rawField also gives null for a missing member,
  // a path that leads nowhere and a value that is no map.
  if (node.value.isNull()) return rawField(node, key, value).isNull();
  if (node.field == kValueField) return valuesAreEquals(value, node.value);
  if (node.field == kKeyField) return valuesAreEquals(key, node.value);
  if (!value.isMap()) return false;
  return pathEquals(value, node.path, 0, node.value);
}

bool predicateMatches(const Filter::Node& node, const Value& key, const Value& value) {
  // A value that is no map matches no ordinary field, not even with "!=". Without this return its
  // field would read as null and differ from most targets.
  if (!value.isMap() && !isReserved(node.field)) return false;
  const Value field = rawField(node, key, value);
  const bool ordered = comparable(field, node.value);
  // The 0 for a pair without order is only a filler, so each use of order below tests ordered
  // first.
  const int order = ordered ? compareValue(field, node.value) : 0;
  switch (node.operation) {
    case Filter::Operation::NotEquals: return !plainEquals(field, node.value);
    case Filter::Operation::LessThan: return ordered && order < 0;
    // Equality is asked separately because it also covers pairs without an order, such as a list
    // compared with itself.
    case Filter::Operation::LessThanOrEquals: return (ordered && order < 0) || plainEquals(field, node.value);
    case Filter::Operation::GreaterThan: return ordered && order > 0;
    case Filter::Operation::GreaterThanOrEquals: return (ordered && order > 0) || plainEquals(field, node.value);
    case Filter::Operation::Equals: return equalsMatches(node, key, value);
  }
  return false;
}

Filter::Node predicate(Filter::Operation operation, std::string field, Value value) {
  Filter::Node node{operation, std::move(field), std::move(value), {}, false, {}};
  // Split from node.field, since the field parameter has already been moved from.
  node.path = getFieldParts(node.field);
  return node;
}

}  // namespace

Filter Filter::equals(std::string field, Value value) {
  return Filter(std::make_shared<Node>(predicate(Operation::Equals, std::move(field), std::move(value))));
}
Filter Filter::notEquals(std::string field, Value value) {
  return Filter(std::make_shared<Node>(predicate(Operation::NotEquals, std::move(field), std::move(value))));
}
Filter Filter::lessThan(std::string field, Value value) {
  return Filter(std::make_shared<Node>(predicate(Operation::LessThan, std::move(field), std::move(value))));
}
Filter Filter::lessThanOrEquals(std::string field, Value value) {
  return Filter(std::make_shared<Node>(predicate(Operation::LessThanOrEquals, std::move(field), std::move(value))));
}
Filter Filter::greaterThan(std::string field, Value value) {
  return Filter(std::make_shared<Node>(predicate(Operation::GreaterThan, std::move(field), std::move(value))));
}
Filter Filter::greaterThanOrEquals(std::string field, Value value) {
  return Filter(
      std::make_shared<Node>(predicate(Operation::GreaterThanOrEquals, std::move(field), std::move(value))));
}
// The operation given here is only a placeholder. An empty list of filters makes a filter that
// matches every record and has an empty text.
Filter Filter::and_(std::vector<Filter> filters) {
  return Filter(std::make_shared<Node>(Node{Operation::Equals, {}, {}, std::move(filters), true, {}}));
}

bool Filter::matches(const Value& key, const Value& value) const {
  // isAnd must be tested before the operation, because an and node also carries Equals. The parts
  // run in the order given and stop at the first that fails.
  if (node_->isAnd) {
    for (const auto& part : node_->parts)
      if (!part.matches(key, value)) return false;
    return true;
  }
  if (node_->operation == Operation::Equals) return equalsMatches(*node_, key, value);
  return predicateMatches(*node_, key, value);
}

std::string Filter::toString() const {
  if (node_->isAnd) {
    std::string text;
    // Parts are joined without parentheses, so a nested and reads as one flat chain.
    for (const auto& part : node_->parts) text += (text.empty() ? "" : " AND ") + part.toString();
    return text;
  }
  return node_->field + " " + operationText(node_->operation) + " " + node_->value.toString();
}

}  // namespace korvan
