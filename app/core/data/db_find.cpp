/*
 * Turns a Query into the engine's Finder and hands it, with the client, to the matching find call
 * of the store. All three functions go through finderOf, so a new field of Query has to be carried
 * over there or it has no effect.
 */
#include "core/data/db_find.h"

namespace dbfind {

namespace {

korvan::Finder finderOf(Query query) {
  korvan::Finder finder;
  finder.filter = std::move(query.filter);
  finder.sortOrders = std::move(query.sort);
  finder.limit = query.limit;
  return finder;
}

}  // namespace

QCoro::Task<std::vector<korvan::RecordSnapshot>> records(korvan::DatabaseClient client, korvan::StoreRef store,
                                                         Query query) {
  co_return co_await store.find(client, finderOf(std::move(query)));
}

QCoro::Task<std::vector<korvan::Value>> keys(korvan::DatabaseClient client, korvan::StoreRef store, Query query) {
  co_return co_await store.findKeys(client, finderOf(std::move(query)));
}

// where() sets the filter alone, so no sort order is given.
QCoro::Task<std::optional<korvan::RecordSnapshot>> first(korvan::DatabaseClient client, korvan::StoreRef store,
                                                         korvan::Filter filter) {
  co_return co_await store.findFirst(client, finderOf(where(std::move(filter))));
}

}  // namespace dbfind
