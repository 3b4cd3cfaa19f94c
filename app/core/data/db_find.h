#pragma once

// The few finder calls of Db, in one place so that Db's files read the same
// whatever shape the engine's query interface takes.

#include <cstdint>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "korvan/database.h"
#include "korvan/finder.h"
#include "korvan/store_ref.h"

namespace dbfind {

// Coroutine bodies build queries through these plain functions: braced
// lists inside coroutines trip g++ 12.
struct Query {
  std::optional<korvan::Filter> filter;
  std::vector<korvan::SortOrder> sort;
  std::optional<std::int64_t> limit;
};
inline Query where(korvan::Filter filter) {
  Query query;
  query.filter = std::move(filter);
  return query;
}

QCoro::Task<std::vector<korvan::RecordSnapshot>> records(korvan::DatabaseClient client, korvan::StoreRef store,
                                                         Query query = {});
QCoro::Task<std::vector<korvan::Value>> keys(korvan::DatabaseClient client, korvan::StoreRef store, Query query = {});
QCoro::Task<std::optional<korvan::RecordSnapshot>> first(korvan::DatabaseClient client, korvan::StoreRef store,
                                                         korvan::Filter filter);

}  // namespace dbfind
