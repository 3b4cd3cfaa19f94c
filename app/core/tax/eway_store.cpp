#include "core/tax/eway_store.h"

#include "core/data/db.h"

using korvan::Transaction;
using korvan::Value;

QCoro::Task<Value> storeEway(std::int64_t saleId, Value form) {
  // The action captures by reference only: g++ 12 destroys a coroutine's
  // by-value argument twice when it is a lambda with captures of its own, so
  // a captured Value would lose a reference.
  co_return co_await Db::db->transaction([&](Transaction& txn) -> QCoro::Task<Value> {
    const Value stored = co_await Db::sales.record(Value(saleId)).get(txn);
    if (stored.isNull()) co_return Value();
    Value sale = Db::withId(Value(saleId), stored);
    sale.set("eway", form);
    co_await Db::put(txn, Db::sales, saleId, sale);
    co_return sale;
  });
}
