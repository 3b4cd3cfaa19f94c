// Whole documents and stock: plain records, bills, purchase bills, variants,
// products, and the reads that join variants to products.
#include <limits>
#include <unordered_map>

#include <QString>

#include "core/data/db.h"
#include "core/data/numbers.h"
#include "korvan/errors.h"

using korvan::List;
using korvan::Map;
using korvan::StoreRef;
using korvan::Transaction;
using korvan::Value;

namespace {

// A line's quantity; absent or null is 0, anything else but a number stops
// the transaction (a text in "qty" must not turn stock into a text).
Value quantityOf(const Value& line) {
  const Value qty = line["qty"];
  if (qty.isNull()) return Value(0);
  if (!qty.isNumber()) throw korvan::argumentError("a line's \"qty\" is not a number");
  return qty.writable();
}

Value negated(const Value& number) {
  if (number.isInt() && number.asInt() != std::numeric_limits<std::int64_t>::min()) return Value(-number.asInt());
  return Value(-number.toDouble());
}

// The stock a variant holds; absent, null or no number counts as 0.
Value stockOf(const Value& variant) {
  const Value qty = variant["qty"];
  return qty.isNumber() ? qty.writable() : Value(0);
}

// A line's variant: an integer, or none for a line that is no stocked variant.
std::optional<std::int64_t> variantOf(const Value& line) {
  const Value id = line["variantId"];
  if (id.isNull()) return std::nullopt;
  if (!id.isInt()) throw korvan::argumentError("a line's \"variantId\" is not a whole number");
  return id.asInt();
}

const List& itemsOf(const Value& document) {
  static const List none;
  const Value* items = document.isMap() ? document.asMap().find("items") : nullptr;
  return items != nullptr && items->isList() ? items->asList() : none;
}

std::int64_t requiredId(const Value& document) {
  const Value id = document["id"];
  if (!id.isInt()) throw korvan::argumentError("the document has no whole-number \"id\"");
  return id.asInt();
}

}  // namespace

QCoro::Task<std::int64_t> Db::save(StoreRef store, Value map) {
  const Value id = map["id"];
  if (!id.isNull() && !id.isInt()) throw korvan::argumentError("\"id\" is not a whole number");
  const std::optional<std::int64_t> given = id.isInt() ? std::optional(id.asInt()) : std::nullopt;
  co_return co_await db->transaction([&](Transaction& txn) -> QCoro::Task<std::int64_t> {
    co_return co_await put(txn, store, given, clean(map));
  });
}

QCoro::Task<> Db::deleteRecord(StoreRef store, std::int64_t id) {
  co_await db->transaction([&](Transaction& txn) -> QCoro::Task<> { co_await remove(txn, store, id); });
}

QCoro::Task<> Db::changeStock(Transaction& txn, std::int64_t variantId, Value delta) {
  const Value stored = co_await variants.record(Value(variantId)).get(txn);
  if (stored.isNull()) co_return;
  Value changed = cloneMap(stored);
  changed.set("qty", addNumbers(stockOf(stored), delta));
  co_await variants.record(Value(variantId)).put(txn, changed);
  co_await enqueue(txn, qtyOp(variantId, delta));
}

QCoro::Task<std::int64_t> Db::saveVariant(Transaction& txn, std::optional<std::int64_t> id, Value map) {
  if (!id) co_return co_await put(txn, variants, std::nullopt, map);
  const Value old = co_await variants.record(Value(*id)).get(txn);
  const Value difference = addNumbers(stockOf(map), negated(stockOf(old)));
  co_await put(txn, variants, id, map);
  if (!old.isNull() && difference.toDouble() != 0) co_await enqueue(txn, qtyOp(*id, difference));
  co_return *id;
}

QCoro::Task<std::string> Db::newBarcode(Transaction& txn) {
  co_return barcodeOf(device(), co_await nextCounter(txn, "barcode"));
}

QCoro::Task<Value> Db::saveSale(Value& sale) {
  // Numbered on a copy: the caller's bill takes the number and id only once it stands.
  Value bill = deep(sale);
  std::int64_t id = 0;
  const auto save = [&bill, &id](Transaction& txn) -> QCoro::Task<> {
    const std::int64_t n = co_await nextCounter(txn, "invoice");
    bill.set("invoiceNo", invoiceNumber(settingText("invoicePrefix", "INV-"), device(), n));
    for (const Value& line : itemsOf(bill)) {
      if (const auto variantId = variantOf(line)) co_await changeStock(txn, *variantId, negated(quantityOf(line)));
    }
    id = co_await put(txn, sales, std::nullopt, clean(bill));
  };
  // A WriteError means the bill stands in memory and goes to the file with
  // the next successful write: the caller gets its number and id all the same,
  // so that it goes on with that bill rather than saving it a second time.
  const auto standing = [&sale, &bill, &id] {
    sale.set("invoiceNo", bill["invoiceNo"]);
    sale.set("id", id);
    bill.set("id", id);
  };
  try {
    co_await db->transaction(save);
  } catch (const korvan::WriteError&) {
    standing();
    throw;
  }
  standing();
  co_return bill;
}

QCoro::Task<> Db::deleteSale(Value sale) {
  const std::int64_t id = requiredId(sale);
  co_await db->transaction([id](Transaction& txn) -> QCoro::Task<> {
    // The stored bill, not the caller's copy: a bill deleted already (a
    // double click, another device) gives its stock back only once.
    const Value stored = co_await sales.record(Value(id)).get(txn);
    if (stored.isNull()) co_return;
    for (const Value& line : itemsOf(stored)) {
      if (const auto variantId = variantOf(line)) co_await changeStock(txn, *variantId, quantityOf(line));
    }
    co_await remove(txn, sales, id);
  });
}

QCoro::Task<> Db::savePurchase(Value purchase) {
  co_await db->transaction([&purchase](Transaction& txn) -> QCoro::Task<> {
    for (const Value& line : itemsOf(purchase)) {
      const Value variantId = line["variantId"];
      if (!variantId.isInt()) throw korvan::argumentError("a purchase line has no whole-number \"variantId\"");
      co_await changeStock(txn, variantId.asInt(), quantityOf(line));
      const Value variant = co_await variants.record(variantId).get(txn);
      if (variant.isNull()) continue;
      Value priced = cloneMap(variant);
      priced.set("purchasePrice", line["rate"].writable());
      co_await put(txn, variants, variantId.asInt(), priced);
    }
    co_await put(txn, purchases, std::nullopt, clean(purchase));
  });
}

QCoro::Task<> Db::deletePurchase(Value purchase) {
  const std::int64_t id = requiredId(purchase);
  co_await db->transaction([id](Transaction& txn) -> QCoro::Task<> {
    const Value stored = co_await purchases.record(Value(id)).get(txn);
    if (stored.isNull()) co_return;
    for (const Value& line : itemsOf(stored)) {
      if (const auto variantId = variantOf(line)) co_await changeStock(txn, *variantId, negated(quantityOf(line)));
    }
    co_await remove(txn, purchases, id);
  });
}

