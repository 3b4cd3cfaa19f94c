// The shapes of the recycle bin: BinItem, BinEntry, its label and the purge rule.
#include <cmath>
#include <cstdint>
#include <vector>

#include <QString>

#include "core/data/db.h"
#include "korvan/json.h"

using korvan::List;
using korvan::Map;
using korvan::Value;

namespace {

// Builds the values a recycle bin entry consists of, words its one-line label and tells when the
// entry is old enough to purge. toBin wraps each record with binItem, has binLabel describe the
// first one and joins it all with binEntry. Labels are made from text forms in which a null field
// becomes empty text, so that joinedParts can leave blank parts out. Nothing here reads or writes
// the database.
std::string textForm(const Value& value) {
  switch (value.type()) {
    case Value::Type::Null: return "";
    case Value::Type::Text: return std::string(value.asText());
    case Value::Type::Bool: return value.asBool() ? "true" : "false";
    case Value::Type::Int:
    case Value::Type::Double: return Db::numberText(value);
    default: return value.isMap() || value.isList() ? korvan::toJson(Db::deep(value)) : std::string(value.typeName());
  }
}

QString qtext(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// Goes through QString because its trimmed() knows Unicode white space, not just the ASCII blanks.
std::string trimmed(std::string_view text) { return qtext(text).trimmed().toStdString(); }

// A blank part goes together with its separator: "Bill 7", "Rs 120" and an empty customer give
// "Bill 7 · Rs 120". Parts that stay are added untrimmed.
std::string joinedParts(const std::vector<std::string>& parts) {
  std::string label;
  for (const std::string& part : parts) {
    if (trimmed(part).empty()) continue;
    if (!label.empty()) label += " \u00b7 ";
    label += part;
  }
  return label;
}

}  // namespace

// 12 and 12.0 both give "12", and 12.5 gives "12.5". Anything that is no number, or not finite,
// gives empty text.
std::string Db::numberText(const Value& value) {
  if (value.isInt()) return std::to_string(value.asInt());
  if (!value.isDouble() || !std::isfinite(value.asDouble())) return "";
  const double number = value.asDouble();
  // Whole numbers that fit an integer print without ".0"; beyond that the
  // shortest text of the writer ("1e+21") is the whole number's form too.
  if (std::trunc(number) == number && std::fabs(number) < 9.0e18) {
    return std::to_string(static_cast<std::int64_t>(number));
  }
  return korvan::toJson(Value(number));
}

// restoreItem needs all three keys: "s" to find the store, "id" to try the old key again, "d" as
// the contents.
Value Db::binItem(std::string_view store, std::int64_t id, const Value& record) {
  return Map{{"s", store}, {"id", id}, {"d", deep(record)}};
}

Value Db::binEntry(std::string_view kind, std::string_view label, std::string_view at, std::string_view by,
                   List items) {
  return Map{{"kind", kind}, {"label", label}, {"at", at}, {"by", by}, {"items", std::move(items)}};
}

// extra counts the items after the first. A product binned with three variants has extra 3 and
// reads "Product Shirt · 3 sizes/colors"; with extra 0 that part is blank and drops out.
std::string Db::binLabel(std::string_view kind, const Value& first, std::int64_t extra,
                         const std::optional<std::string>& productName) {
  const auto field = [&first](std::string_view key) { return textForm(first[key]); };
  const auto money = [&first](std::string_view key) { return "Rs " + numberText(first[key]); };
  if (kind == "sales") return joinedParts({"Bill " + field("invoiceNo"), money("grandTotal"), field("customerName")});
  if (kind == "purchases") {
    return joinedParts({"Purchase " + field("billNo"), field("supplierName"), money("total")});
  }
  if (kind == "products") {
    return joinedParts({"Product " + field("name"), extra >= 1 ? std::to_string(extra) + " sizes/colors" : ""});
  }
  if (kind == "variants") {
    const std::string name = productName.value_or("Product") + " " + field("size") + " " + field("color");
    return joinedParts({trimmed(name), "stock " + numberText(first["qty"])});
  }
  if (kind == "expenses") return joinedParts({"Expense " + field("category"), money("amount"), field("date")});
  if (kind == "general_purchases") {
    return joinedParts({"General purchase " + field("item"), money("amount"), field("date")});
  }
  if (kind == "suppliers") return "Supplier " + field("name");
  if (kind == "users") return "User " + field("username");
  return std::string(kind);
}

bool Db::binEntryExpired(const Value& entry, std::string_view cutoff) {
  const Value at = entry["at"];
  // An entry whose time is missing or unreadable counts as expired, since its age cannot be told.
  if (!at.isText() || !readStamp(at.asText())) return true;
  // Text order is time order for the form stamp() writes: fixed width, largest unit first. An
  // entry exactly at the cutoff stays.
  return at.asText() < cutoff;
}
