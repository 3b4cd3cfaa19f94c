#pragma once

// Records put straight into the shop's stores (or taken out) for tests of
// screens, on the shop database App opened.

#include <cstdint>
#include <optional>
#include <utility>

#include <qcoro/qcorotask.h>

#include "core/data/db.h"
#include "korvan/testing/run_task.h"

template <typename T>
T wait(QCoro::Task<T> task) {
  return korvan::testing::run(std::move(task));
}

// The closures capture by reference: g++ 12 destroys a by-value capture of a
// coroutine closure twice.
inline std::int64_t store(const korvan::StoreRef& where, const korvan::Value& record) {
  return wait(Db::db->transaction([&where, &record](korvan::Transaction& txn) -> QCoro::Task<std::int64_t> {
    co_return co_await Db::put(txn, where, std::nullopt, record);
  }));
}

inline void clearStore(const korvan::StoreRef& where) {
  const korvan::List records = wait(Db::all(where));
  wait(Db::db->transaction([&where, &records](korvan::Transaction& txn) -> QCoro::Task<int> {
    for (const korvan::Value& record : records) co_await Db::del(txn, where, record["id"].asInt());
    co_return 0;
  }));
}

inline korvan::Value stored(const korvan::StoreRef& where, std::int64_t id) { return wait(Db::get(where, id)); }

