/*
 * Checks that storeEway puts a form into a saved bill under "eway" and gives back the bill as
 * stored, or null when no bill has that id. Both tests save a sale through Db, call storeEway with
 * its id and read the database again to compare.
 */
#include "core/tax/eway_store.h"

#include <gtest/gtest.h>

#include "core/data/db.h"
#include "support/db_fixture.h"

namespace {

using korvan::List;
using korvan::Map;
using korvan::Value;

class EwayStore : public DbFixture {};

const Value kForm = Map{{"toName", "Mehta Traders"}, {"toPincode", "395003"}, {"toState", 24}, {"transMode", 1}};

TEST_F(EwayStore, ReplacesOnlyTheFormOfTheStoredBillAndJournalsOnePut) {
  connect(3);
  const std::int64_t id = run(Db::save(Db::sales, Map{{"invoiceNo", "A 7"}, {"qty", 5.0}, {"eway", Map{{"old", 1}}}}));
  // Counted after the save, so that an entry journalled by Db::save is not taken for the one
  // storeEway adds.
  const std::size_t opsBefore = outbox().size();
  Value form = kForm;
  const Value stored = run(storeEway(id, form));
  EXPECT_EQ(json(stored), R"({"invoiceNo":"A 7","qty":5.0,"eway":{"toName":"Mehta Traders","toPincode":"395003","toState":24,"transMode":1},"id":)" +
                              std::to_string(id) + "}");
  EXPECT_EQ(json(Db::withId(Value(id), DbFixture::stored(Db::sales, Value(id)))), json(stored));
  const List ops = outbox();
  ASSERT_EQ(ops.size(), opsBefore + 1);
  EXPECT_EQ(ops.back()["t"].textOr(""), "put");
  EXPECT_EQ(json(ops.back()["d"]["eway"]), json(kForm));
  // The caller's form is untouched and still its own.
  form.set("toName", "Changed");
  EXPECT_EQ(run(Db::get(Db::sales, id))["eway"]["toName"].textOr(""), "Mehta Traders");
}

TEST_F(EwayStore, ABillDeletedMeanwhileIsNotWrittenBack) {
  const std::int64_t id = run(Db::save(Db::sales, Map{{"invoiceNo", "A 8"}, {"items", List{}}}));
  run(Db::deleteSale(run(Db::get(Db::sales, id))));
  EXPECT_TRUE(run(storeEway(id, kForm)).isNull());
  EXPECT_TRUE(run(Db::get(Db::sales, id)).isNull());
  // The deleted bill is still the one entry in the bin: the refused store neither took it out nor
  // added another.
  EXPECT_EQ(run(Db::binList()).size(), 1u);
  EXPECT_TRUE(run(storeEway(987654, kForm)).isNull()) << "no bill under that id";
}

}  // namespace
