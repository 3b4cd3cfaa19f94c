/*
 * Refuses a product form whose barcodes clash, or else writes the product, its removals and its
 * variant rows together. saveProduct takes the form by value, so its data outlives the screen
 * during the awaits. Every typed barcode is looked up before the transaction opens, so a refusal
 * or a closed screen leaves nothing written. writeForm then stores the product first, because its
 * id goes into each variant.
 */
#include "screens/stock/product_save.h"

#include <QSet>
#include <cmath>

#include "core/data/db.h"
#include "korvan/database.h"

using korvan::Map;
using korvan::Transaction;
using korvan::Value;

namespace {

Value textValue(const QString& text) { return Value(text.trimmed().toStdString()); }

// A stored record is the row's own only when both ids exist and match. Row 7 against stored 7
// gives false, while a row with no id gives true against any stored record.
bool belongsToAnother(const VariantRow& row, const Value& stored) {
  return stored.isMap() && (!row.id || !stored["id"].isInt() || stored["id"].asInt() != *row.id);
}

Value productMap(const ProductForm& form) {
  Map map{{"name", textValue(form.name)},
          {"category", textValue(form.category)},
          {"brand", textValue(form.brand)},
          {"hsn", textValue(form.hsn)},
          {"gst", Value(static_cast<std::int64_t>(form.gst))}};
  if (!form.photo.isEmpty()) map.set("photo", Value(form.photo.toStdString()));
  return Value(std::move(map));
}

// An unchanged stock text stands for whatever the stock is now, so a sale
// synced in while the form was open is not undone.
QCoro::Task<Value> stockToWrite(Transaction& txn, const VariantRow& row) {
  // The texts are compared, not the numbers: with "5" at opening, "5" keeps the current stock but
  // "5.0" counts as an edit. If the record is gone or its qty is no number, the text in the row is
  // written.
  if (row.id && row.stock == row.stockAtOpening) {
    const Value current = co_await Db::variants.record(Value(*row.id)).get(txn);
    if (current.isMap() && current["qty"].isNumber()) co_return current["qty"];
  }
  co_return Value(numberOf(row.stock));
}

QCoro::Task<> writeForm(Transaction& txn, const ProductForm& form) {
  const std::int64_t productId = co_await Db::put(txn, Db::products, form.id, productMap(form));
  for (const std::int64_t removed : form.removedIds) co_await Db::remove(txn, Db::variants, removed);
  for (const VariantRow& row : form.rows) {
    QString barcode = row.barcode.trimmed();
    if (barcode.isEmpty()) barcode = QString::fromStdString(co_await Db::newBarcode(txn));
    const Value stock = co_await stockToWrite(txn, row);
    Map map{{"productId", Value(productId)},
            {"size", textValue(row.size)},
            {"color", textValue(row.color)},
            {"barcode", Value(barcode.toStdString())},
            {"purchasePrice", Value(numberOf(row.purchase))},
            {"salePrice", Value(numberOf(row.sale))},
            {"qty", stock}};
    co_await Db::saveVariant(txn, row.id, Value(std::move(map)));
  }
}

}  // namespace

double numberOf(const QString& text) {
  bool ok = false;
  const double value = text.trimmed().toDouble(&ok);
  return ok && std::isfinite(value) ? value : 0.0;
}

QCoro::Task<SaveOutcome> saveProduct(ProductForm form, QPointer<QObject> screen) {
  using Kind = SaveOutcome::Kind;
  QSet<QString> seen;
  for (const VariantRow& row : form.rows) {
    const QString code = row.barcode.trimmed();
    // Blank barcodes skip both checks, so several rows may be blank; writeForm gives each a new
    // code.
    if (code.isEmpty()) continue;
    if (seen.contains(code)) co_return SaveOutcome{Kind::Refused, QStringLiteral("Barcode ") + code +
                                                                      QStringLiteral(" is entered twice")};
    seen.insert(code);
    const Value stored = co_await Db::variantByBarcode(code.toStdString());
    // The screen can be closed during the lookup, and this stops the save before anything is
    // written.
    if (!screen) co_return SaveOutcome{Kind::Stopped, {}};
    if (belongsToAnother(row, stored)) {
      co_return SaveOutcome{Kind::Refused, QStringLiteral("Barcode ") + code + QStringLiteral(" belongs to another item")};
    }
  }
  try {
    co_await Db::db->transaction([&form](Transaction& txn) -> QCoro::Task<> { co_await writeForm(txn, form); });
  } catch (const korvan::WriteError& error) {
    // The commit stands in memory and reaches the file with the next write.
    co_return SaveOutcome{Kind::Saved, QString::fromUtf8(error.what())};
  }
  co_return SaveOutcome{};
}
