/*
 * Holds the variants with their products in all_ and lists those whose text contains the search. A
 * reload replaces all_ and a new search leaves it alone; both then run filter(), which rebuilds
 * listed_ and the rows together. A row number is therefore also a position in listed_, and
 * choosing a row follows it back to the full record.
 */
#include "screens/billing/variant_picker.h"

#include "core/data/db.h"
#include "core/data/live_reload.h"
#include "core/formats/plain_number.h"
#include "screens/shell/record_variant.h"
#include "core/shell/ui.h"

using korvan::Value;

namespace {

QString textOf(const Value& value) {
  if (!value.isText()) return {};
  const std::string_view text = value.asText();
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Null becomes a dash, but an empty text stays empty.
QString orDash(const Value& value) { return value.isNull() ? QStringLiteral("-") : textOf(value); }

QVariantMap rowOf(const Value& variant) {
  const Value product = variant["product"];
  return {{QStringLiteral("photo"), textOf(product["photo"])},
          {QStringLiteral("name"), textOf(product["name"])},
          {QStringLiteral("subtitle"), QStringLiteral("Size: ") + orDash(variant["size"]) + QStringLiteral("  Color: ") +
                                           orDash(variant["color"]) + QStringLiteral("  Stock: ") +
                                           plainNumber(variant["qty"])},
          {QStringLiteral("price"), money(variant["salePrice"].numberOr(0))}};
}

}  // namespace

VariantPickerState::VariantPickerState(QObject* parent)
    : ScreenState(parent), rows_(new RowsModel({"photo", "name", "subtitle", "price"}, this)) {
  new LiveReload(this, [this] { reload(); });
}

void VariantPickerState::setSearch(const QString& text) {
  if (search_ == text) return;
  search_ = text;
  filter();
  notify();
}

void VariantPickerState::reload() {
  runLoad([] { return Db::variantsWithProduct(); },
          [this](korvan::List variants) {
            all_ = std::move(variants);
            filter();
          });
}

// The search is one substring, not separate words, so field order matters: for size "M" and color
// "Red", "m red" matches through the joining space, while "red m" does not match those two fields.
bool VariantPickerState::matches(const Value& variant, const QString& search) {
  if (search.isEmpty()) return true;
  const Value product = variant["product"];
  const QString haystack = textOf(product["name"]) + QLatin1Char(' ') + textOf(product["category"]) +
                           QLatin1Char(' ') + textOf(product["brand"]) + QLatin1Char(' ') + textOf(variant["size"]) +
                           QLatin1Char(' ') + textOf(variant["color"]) + QLatin1Char(' ') + textOf(variant["barcode"]);
  return haystack.toLower().contains(search.toLower());
}

void VariantPickerState::filter() {
  listed_.clear();
  QList<QVariantMap> rows;
  for (std::size_t i = 0; i < all_.size(); ++i) {
    if (!matches(all_[i], search_)) continue;
    // If variants 1 and 4 match, listed_ is {1, 4} and a tap on row 1 returns all_[4]. Each push
    // here needs its row appended below, or later taps would pick the wrong variant.
    listed_.push_back(i);
    rows.append(rowOf(all_[i]));
  }
  rows_->setRows(std::move(rows));
}

void VariantPickerState::choose(int index) {
  if (index < 0 || static_cast<std::size_t>(index) >= listed_.size()) return;
  close(variantFromValue(all_[listed_[static_cast<std::size_t>(index)]]));
}
