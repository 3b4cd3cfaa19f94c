/*
 * Hands canned service replies to Sync::_apply and checks which remote changes are stored when
 * unsent local ones exist. A table of cases seeds records, makes local changes that wait in the
 * outbox, applies a reply and compares the stored records, the outbox and the "since" mark.
 * Further tests cover how acknowledged operations leave the outbox and how stock merging is kept
 * to one variant. Db holds its state in statics, so each table case replaces the database before
 * it arranges its records.
 */
#include <functional>

#include "core/sync/sync.h"
#include "support/db_fixture.h"

namespace {

using korvan::Map;
using korvan::Transaction;
using korvan::Value;

// The outbox in key order (its keys have gaps once some are acknowledged).
korvan::List pendingOps() {
  korvan::List ops;
  for (const korvan::RecordSnapshot& record : DbFixture::run(Db::outbox.find(*Db::db))) ops.push_back(record.value);
  return ops;
}

// Replies and records are given as JSON text here, so the tests use the same value types the sync
// code receives.
Value parse(std::string_view text) { return korvan::parseJson(text); }

// A record written as it stood before: no journal, no outbox.
void seed(const korvan::StoreRef& store, std::int64_t id, std::string_view json) {
  DbFixture::inTxn([&](Transaction& txn) -> QCoro::Task<> { co_await store.record(Value(id)).put(txn, parse(json)); });
}
// Unsent local changes, through the journalled writes.
void localPut(const korvan::StoreRef& store, std::int64_t id, std::string_view json) {
  DbFixture::inTxn([&](Transaction& txn) -> QCoro::Task<> { co_await Db::put(txn, store, id, parse(json)); });
}
// The del stays in the outbox after the record is gone. For a product it blocks a later remote
// put; for a variant the put still comes through, as the cases below show.
void localDel(const korvan::StoreRef& store, std::int64_t id) {
  DbFixture::inTxn([&](Transaction& txn) -> QCoro::Task<> { co_await Db::del(txn, store, id); });
}
// The change is relative: -2 followed by -1 leaves two operations that together mean -3, whatever
// quantity the service reports later.
void localStock(std::int64_t id, std::int64_t delta) {
  DbFixture::inTxn([&](Transaction& txn) -> QCoro::Task<> { co_await Db::changeStock(txn, id, Value(delta)); });
}

// One row of the rules table. The arranged state and the reply go in; the records and the result
// of Sync::_apply are compared.
struct Case {
  const char* name;
  // Runs once the case's own database is open. The lambdas capture nothing, so they reach only the
  // static helpers and the free functions above.
  std::function<void()> arrange;
  const char* changes;  // the reply's "changes"
  // "store/id" (meta: "meta/settings") → expected JSON, or "absent".
  std::vector<std::pair<std::string, std::string>> expected;
  // Expected Applied::changed. It concerns the stored records only: "since" moves to 42 in every
  // case, including those that expect false here.
  bool changed;
  int malformed = 0;
};

class SyncApply : public DbFixture {
 protected:
  void SetUp() override {
    DbFixture::SetUp();
    connect(1);
  }

  // Splits at the first slash, so "variants/7" reads key 7 of variants. The meta store is handled
  // first because its keys are text, while the others are looked up by number.
  Value read(const std::string& where) {
    const auto slash = where.find('/');
    const std::string store = where.substr(0, slash);
    const std::string key = where.substr(slash + 1);
    if (store == "meta") return stored(Db::meta, Value(key));
    for (const auto& [name, ref] : Db::allStores()) {
      if (name == store) return stored(ref, Value(std::stoll(key)));
    }
    // The failure has to be recorded here: the null value returned next would otherwise satisfy an
    // "absent" expectation, and a mistyped store name would pass.
    ADD_FAILURE() << "no store " << store;
    return {};
  }
};

TEST_F(SyncApply, RulesForRemoteChanges) {
  const std::vector<Case> cases = {
      {"a remote put over an unsent local put is skipped",
       [] {
         // The order matters: the seeded record is the old state, and the journalled put after it
         // leaves both the new record and an unsent operation.
         seed(Db::products, 5, R"({"name":"Old"})");
         localPut(Db::products, 5, R"({"name":"Local"})");
       },
       R"([{"s":"products","id":5,"d":{"name":"Remote"}}])",
       {{"products/5", R"({"name":"Local"})"}},
       false},
      {"a remote put over an unsent local del is skipped",
       [] {
         seed(Db::products, 5, R"({"name":"Old"})");
         localDel(Db::products, 5);
       },
       R"([{"s":"products","id":5,"d":{"name":"Remote"}}])",
       {{"products/5", "absent"}},
       false},
      {"a remote del of a record with an unsent local put is skipped",
       [] { localPut(Db::sales, 9, R"({"total":100})"); },
       R"([{"s":"sales","id":9,"del":true}])",
       {{"sales/9", R"({"total":100})"}},
       false},
      {"a remote del of an absent record changes nothing", [] {}, R"([{"s":"sales","id":9,"del":true}])",
       {{"sales/9", "absent"}}, false},
      {"a remote del deletes a record without local changes", [] { seed(Db::sales, 9, R"({"total":1})"); },
       R"([{"s":"sales","id":9,"del":true}])", {{"sales/9", "absent"}}, true},
      {"a remote put is stored as it came, without its id", [] {},
       R"([{"s":"suppliers","id":3,"d":{"id":3,"name":"Mehta"}}])", {{"suppliers/3", R"({"name":"Mehta"})"}}, true},
      {"remote stock 10 with unsent local changes -2 and -1 stores 7",
       [] {
         // Locally 5 - 2 - 1 leaves 2, but the remote 10 does not contain the unsent changes yet.
         // The merge therefore adds them to the remote figure: 10 - 2 - 1 = 7.
         seed(Db::variants, 7, R"({"size":"M","qty":5})");
         localStock(7, -2);
         localStock(7, -1);
       },
       R"([{"s":"variants","id":7,"d":{"size":"M","qty":10}}])",
       {{"variants/7", R"({"size":"M","qty":7})"}},
       true},
      {"with an unsent local put of the variant the local record stays, with the merged stock",
       [] {
         // Two rules meet here. The unsent put keeps the local size L against the remote XL, while
         // the quantity still starts from the remote 10 and becomes 10 - 3 = 7.
         seed(Db::variants, 7, R"({"size":"M","qty":5})");
         localPut(Db::variants, 7, R"({"size":"L","qty":5})");
         localStock(7, -2);
         localStock(7, -1);
       },
       R"([{"s":"variants","id":7,"d":{"size":"XL","qty":10}}])",
       {{"variants/7", R"({"size":"L","qty":7})"}},
       true},
      {"a remote put of a variant deleted here but unsent brings it back with the pending stock",
       [] {
         // The stock change is made before the del and still counts after it: the record returns
         // with the remote quantity less one, 10 - 1 = 9.
         seed(Db::variants, 7, R"({"size":"M","qty":5})");
         localStock(7, -1);
         localDel(Db::variants, 7);
       },
       R"([{"s":"variants","id":7,"d":{"size":"M","qty":10}}])",
       {{"variants/7", R"({"size":"M","qty":9})"}},
       true},
      {"remote settings are skipped while a local settings change is unsent",
       [] { run(Db::saveSettings(parse(R"({"shopName":"Local"})"))); },
       R"([{"s":"settings","id":0,"d":{"shopName":"Remote"}}])",
       {{"meta/settings", "shopName=Local"}},
       false},
      {"remote settings are stored when nothing local is unsent", [] {},
       R"([{"s":"settings","id":0,"d":{"shopName":"Remote"}}])", {{"meta/settings", R"({"shopName":"Remote"})"}},
       true},
      {"a settings del never deletes",
       [] {
         // Written straight into meta, so no settings change is waiting to be sent. The record
         // must survive because of the rule for del, not because a local change protects it.
         inTxn([](Transaction& txn) -> QCoro::Task<> {
           co_await Db::meta.record(Value("settings")).put(txn, parse(R"({"shopName":"Kept"})"));
         });
       },
       R"([{"s":"settings","id":0,"del":true}])",
       {{"meta/settings", R"({"shopName":"Kept"})"}},
       false},
      {"unknown stores, the outbox and meta are never written", [] {},
       R"([{"s":"outbox","id":1,"d":{"t":"put"}},{"s":"meta","id":1,"d":{"x":1}},{"s":"shelves","id":1,"d":{}}])",
       {{"meta/1", "absent"}},
       false},
      {"a record equal as JSON text is not written",
       [] { seed(Db::products, 5, R"({"name":"A","price":10})"); },
       R"([{"s":"products","id":5,"d":{"name":"A","price":10}}])",
       {{"products/5", R"({"name":"A","price":10})"}},
       false},
      {"the same members in another order are written",
       [] { seed(Db::products, 5, R"({"name":"A","price":10})"); },
       R"([{"s":"products","id":5,"d":{"price":10,"name":"A"}}])",
       {{"products/5", R"({"price":10,"name":"A"})"}},
       true},
      {"malformed changes are skipped and counted while the rest applies", [] {},
       R"(["x",{"s":"products","id":"abc","d":{}},{"s":"products","id":6,"d":5},{"s":7,"id":1},
          {"s":"products","id":8.0,"d":{"name":"ok"}}])",
       {{"products/6", "absent"}, {"products/8", R"({"name":"ok"})"}},
       true,
       4},
  };
  int number = 0;
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    // Lets go of the previous case's database before the static is filled again.
    Db::db.reset();
    path = "/shop/case" + std::to_string(++number) + ".db";  // a fresh database for each case
    open();
    connect(1);
    test.arrange();
    // Counted after arrange and before the reply, so the operations a case queues on purpose are
    // part of the expected size.
    const std::size_t outboxBefore = pendingOps().size();
    const Value reply = Map{{"ok", true}, {"changes", parse(test.changes)}, {"seq", 42}};
    // The second argument is the page of operations that was sent. It is empty here, so nothing
    // can be acknowledged and only the changes are at work.
    const Sync::Applied applied = run(Sync::_apply(reply, {}));
    EXPECT_EQ(applied.changed, test.changed);
    // The last row expects 4: a bare string, the id "abc", a number as "d" and a number as "s".
    // The id 8.0 is accepted as 8. Unknown stores and a settings del are ignored without being
    // counted.
    EXPECT_EQ(applied.malformed, test.malformed);
    for (const auto& [where, json] : test.expected) {
      const Value value = read(where);
      if (json == "absent") {
        EXPECT_TRUE(value.isNull()) << where << " is " << DbFixture::json(value);
      } else if (json.starts_with("shopName=")) {
        // Compares one member only, so the case does not depend on what else saveSettings puts
        // into the record.
        EXPECT_EQ(value["shopName"].textOr(""), json.substr(9)) << where;
      } else {
        // Compared as text, so member order counts. The case with reordered members relies on this
        // to show that the remote order was stored.
        EXPECT_EQ(DbFixture::json(value), json) << where;
      }
    }
    EXPECT_EQ(pendingOps().size(), outboxBefore) << "nothing applied is queued to be sent back";
    // The mark is checked in memory and in meta, because the two copies must agree for a later
    // start to go on from the same point.
    EXPECT_EQ(Db::syncConfig["since"].intOr(0), 42);
    EXPECT_EQ(stored(Db::meta, Value("sync"))["since"].intOr(0), 42);
  }
}

TEST_F(SyncApply, AcknowledgedOperationsLeaveTheOutboxAndSinceFollowsSeq) {
  // Five puts give operations whose "n" runs from 1 to 5, the numbers that "acked" refers to.
  for (int i = 1; i <= 5; ++i) localPut(Db::products, i, R"({"name":"P"})");
  const std::vector<korvan::RecordSnapshot> page = run(Db::outbox.find(*Db::db));
  ASSERT_EQ(page.size(), 5u);
  // A value other than the 0 used as fallback, so a mark that was lost or reset would show.
  Db::syncConfig.set("since", 17);

  // "acked" covers every operation of the page up to that number: 1, 2 and 3 go, 4 and 5 stay.
  run(Sync::_apply(parse(R"({"ok":true,"acked":3})"), page));
  const korvan::List left = pendingOps();
  ASSERT_EQ(left.size(), 2u);
  EXPECT_EQ(left[0]["n"].intOr(0), 4);
  EXPECT_EQ(left[1]["n"].intOr(0), 5);
  EXPECT_EQ(Db::syncConfig["since"].intOr(0), 17) << "a reply without seq keeps since";

  // Records outside the page stay even when their number is acknowledged.
  run(Sync::_apply(parse(R"({"ok":true,"acked":9,"seq":20})"), {page[3]}));
  // The number 9 covers both remaining operations, but the page held only page[3], whose "n" is 4.
  // Operation 5 was not part of that exchange and must still be sent.
  ASSERT_EQ(pendingOps().size(), 1u);
  EXPECT_EQ(pendingOps()[0]["n"].intOr(0), 5);
  EXPECT_EQ(stored(Db::meta, Value("sync"))["since"].intOr(0), 20);
}

TEST_F(SyncApply, AnUnsentStockChangeOfAnotherVariantDoesNotTouchThisOne) {
  seed(Db::variants, 7, R"({"qty":5})");
  seed(Db::variants, 8, R"({"qty":5})");
  localStock(8, -4);
  // Were the -4 of variant 8 counted here, the result would be -1.5. The fractional 2.5 also shows
  // that quantities are not rounded to whole numbers.
  run(Sync::_apply(parse(R"({"changes":[{"s":"variants","id":7,"d":{"qty":2.5}}]})"), {}));
  EXPECT_EQ(json(stored(Db::variants, Value(7))), R"({"qty":2.5})");
}

}  // namespace
