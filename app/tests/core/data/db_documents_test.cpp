/*
 * Runs the database's operations on whole documents against a small seeded shop: bills, purchases,
 * the recycle bin, variants, lookups, export and import. putRaw plants records directly in a
 * transaction, while the operations under test go through Db, and the checks then read the stores,
 * the bin, the counters and, once connect() has made this a synced device, the outbox of changes.
 * Tests of refused operations compare a whole export from before with one from after, which shows
 * that the failed transaction left nothing behind. The time and the user that appear in bin
 * entries come from the base fixture unless a test sets the clock.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "core/platform/clock.h"
#include "core/data/db.h"
#include "support/db_fixture.h"
#include "korvan/errors.h"
#include "support/show_value.h"

namespace {

using korvan::List;
using korvan::Map;
using korvan::StoreRef;
using korvan::Transaction;
using korvan::Value;

// A small shop: product 1 "Kurta" with variants 11 (M, stock 10) and 12 (L, stock 4).
class DbDocs : public DbFixture {
 public:
  // The stock figures below start from these quantities, 10 for variant 11 and 4 for variant 12.
  void SetUp() override {
    DbFixture::SetUp();
    putRaw(Db::products, 1, Map{{"name", "Kurta"}});
    putRaw(Db::variants, 11, Map{{"productId", 1}, {"size", "M"}, {"qty", 10}, {"barcode", "20000001"}});
    putRaw(Db::variants, 12, Map{{"productId", 1}, {"size", "L"}, {"qty", 4}, {"barcode", "20000002"}});
  }

  static void putRaw(const StoreRef& store, std::int64_t id, const Value& value) {
    // inTxn finishes the transaction before it returns, so capturing the arguments by reference is
    // enough.
    inTxn([&](Transaction& txn) -> QCoro::Task<> { co_await store.record(Value(id)).put(txn, value); });
  }
  static Value stock(std::int64_t variant) { return stored(Db::variants, Value(variant))["qty"]; }
  static Value line(Value variantId, Value qty) { return Map{{"variantId", variantId}, {"qty", qty}}; }
  static Value bill(List lines) {
    return Map{{"customerName", "Ravi"}, {"grandTotal", 1250.0}, {"items", std::move(lines)}};
  }
  static Value purchase(List lines) {
    return Map{{"billNo", "P-7"}, {"supplierName", "Mill"}, {"total", 1500}, {"items", std::move(lines)}};
  }
  // The middle line names no variant and so must not touch any stock. Saving this bill takes
  // variant 11 from 10 to 8 and variant 12 from 4 to 3.
  static Value saleOfTwo() {
    return bill(List{line(11, 2), line(nullptr, 1), line(12, 1)});
  }
  static List bin() { return run(Db::binList()); }
  // The document without its time, to compare two exports.
  static std::string exported() {
    Value document = run(Db::exportAll());
    document.mutableMap().remove("exportedAt");
    return json(document);
  }
};

TEST_F(DbDocs, BillsTakeTheNextInvoiceNumber) {
  Value first = saleOfTwo();
  const Value saved = run(Db::saveSale(first));
  EXPECT_EQ(first["invoiceNo"].asText(), "INV-1") << "the caller's bill carries its number";
  EXPECT_TRUE(first["id"].sameAs(Value(1))) << "and its id";
  EXPECT_EQ(saved["invoiceNo"].asText(), "INV-1");
  EXPECT_TRUE(saved["id"].sameAs(Value(1)));
  Value second = bill(List{});
  EXPECT_EQ(run(Db::saveSale(second))["invoiceNo"].asText(), "INV-2");

  struct Case {
    std::int64_t device;
    std::string expected;
  };
  // Device 1 writes plain numbers and device 2 puts its own number in between, so that two devices
  // cannot issue the same invoice number.
  for (const Case& c : std::vector<Case>{{2, "INV-2-10"}, {1, "INV-10"}}) {
    connect(c.device);
    inTxn([](Transaction& txn) -> QCoro::Task<> {
      // Set back to 9 for each case, so both devices take number 10.
      co_await Db::meta.record(Value("counter_invoice")).put(txn, Value(9));
    });
    Value next = bill(List{});
    EXPECT_EQ(run(Db::saveSale(next))["invoiceNo"].asText(), c.expected) << c.device;
  }
}

TEST_F(DbDocs, ASaleLowersStockOfStockedLinesOnly) {
  putRaw(Db::variants, 13, Map{{"productId", 1}, {"qty", 1.5}});
  // Four kinds of line: whole stock (10 - 2 = 8), no variant, fractional stock (1.5 - 0.5 = 1.0)
  // and a variant that does not exist.
  Value sale = bill(List{line(11, 2), line(nullptr, 5), line(13, 0.5), line(99, 1)});
  const Value saved = run(Db::saveSale(sale));
  EXPECT_TRUE(stock(11).sameAs(Value(8)));
  EXPECT_TRUE(stock(12).sameAs(Value(4)));
  EXPECT_TRUE(stock(13).sameAs(Value(1.0)));
  // A line whose variant is gone changes nothing, and the bill is stored anyway.
  EXPECT_TRUE(stored(Db::variants, Value(99)).isNull());
  // The lines are stored as given, including those that moved no stock.
  EXPECT_EQ(json(stored(Db::sales, saved["id"])["items"]), json(sale["items"]));
}

TEST_F(DbDocs, DeletingABillTwiceGivesItsStockBackOnce) {
  Value sale = saleOfTwo();
  const Value saved = run(Db::saveSale(sale));
  ASSERT_TRUE(stock(11).sameAs(Value(8)));
  run(Db::deleteSale(saved));
  // The second call finds no bill and must stop there. Giving the stock back again would make
  // variant 11 stand at 12 and add a second bin entry.
  run(Db::deleteSale(saved));  // a double click, or deleted elsewhere already
  EXPECT_TRUE(stock(11).sameAs(Value(10)));
  EXPECT_TRUE(stock(12).sameAs(Value(4)));
  EXPECT_TRUE(stored(Db::sales, saved["id"]).isNull());
  const List entries = bin();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0]["kind"].asText(), "sales");
  EXPECT_EQ(entries[0]["label"].asText(), "Bill INV-1 \u00b7 Rs 1250 \u00b7 Ravi");
  EXPECT_EQ(entries[0]["by"].asText(), "Asha");
  EXPECT_EQ(entries[0]["at"].asText(), "2026-03-05T10:00:00.000");
  // The entry keeps the record itself under "d", which is what a restore has to work from.
  EXPECT_EQ(json(entries[0]["items"].at(0)["d"]), json(Db::clean(saved)));
}

TEST_F(DbDocs, APurchaseRaisesStockSetsThePriceAndIsTakenOutOnce) {
  run(Db::savePurchase(purchase(List{Map{{"variantId", 11}, {"qty", 5}, {"rate", 300.0}}})));
  EXPECT_TRUE(stock(11).sameAs(Value(15)));
  // The rate of the purchase line becomes the variant's purchase price.
  EXPECT_TRUE(stored(Db::variants, Value(11))["purchasePrice"].sameAs(Value(300.0)));
  const Value stored1 = run(Db::get(Db::purchases, 1));
  ASSERT_FALSE(stored1.isNull());
  // Sold meanwhile: the purchase's deletion may take the stock below zero.
  Value sale = bill(List{line(11, 14)});
  run(Db::saveSale(sale));
  run(Db::deletePurchase(stored1));
  run(Db::deletePurchase(stored1));
  // 10 + 5 bought - 14 sold = 1, and taking the purchase out removes 5 again. The result is not
  // held at zero, and the second deletion takes nothing more.
  EXPECT_TRUE(stock(11).sameAs(Value(-4)));
  // Deleting the purchase does not bring back the earlier purchase price.
  EXPECT_TRUE(stored(Db::variants, Value(11))["purchasePrice"].sameAs(Value(300.0)));
  EXPECT_EQ(bin().size(), 1u);
}

TEST_F(DbDocs, AFailedPurchaseLeavesNothing) {
  connect(2);
  // The first line is valid and would raise the stock to 15; the second lacks both variant and
  // rate. The failure must therefore undo work that belongs to a good line.
  const Value bad = purchase(List{Map{{"variantId", 11}, {"qty", 5}, {"rate", 300.0}}, Map{{"qty", 1}}});
  EXPECT_THROW(run(Db::savePurchase(bad)), korvan::Error);
  EXPECT_TRUE(stock(11).sameAs(Value(10)));
  EXPECT_TRUE(outbox().empty());
  // The counters go back with the rest, so the failed attempt uses up neither an operation number
  // nor an id.
  EXPECT_TRUE(counter("op").isNull());
  EXPECT_TRUE(counter("id").isNull());
}

TEST_F(DbDocs, ConnectedJournalsOfEachOperation) {
  connect(2);
  struct Step {
    const char* name;
    std::function<void()> run;
    std::vector<std::string> entries;  // "t" or "t s" of each new outbox entry
  };
  Value sale = saleOfTwo();
  Value saved;
  // The steps build on each other: the deletion uses the bill that the first step put into saved.
  // A bill of three lines makes only two "qty" entries because one line has no variant. The
  // deleted product and its two variants share a single bin entry, so "put trash" appears once.
  const std::vector<Step> steps = {
      {"save a bill", [&] { saved = run(Db::saveSale(sale)); }, {"qty", "qty", "put sales"}},
      {"delete it", [&] { run(Db::deleteSale(saved)); }, {"qty", "qty", "put trash", "del sales"}},
      {"a purchase", [&] { run(Db::savePurchase(purchase(List{Map{{"variantId", 12}, {"qty", 1}, {"rate", 9}}}))); },
       {"qty", "put variants", "put purchases"}},
      {"save a supplier", [&] { run(Db::save(Db::suppliers, Map{{"name", "Mill"}})); }, {"put suppliers"}},
      {"delete the product", [&] { run(Db::deleteProduct(1)); },
       {"put trash", "del variants", "del variants", "del products"}},
  };
  std::size_t seen = 0;
  for (const Step& step : steps) {
    step.run();
    const List ops = outbox();
    std::vector<std::string> entries;
    for (std::size_t i = seen; i < ops.size(); ++i) {
      std::string entry(ops[i]["t"].asText());
      // A stock change carries no store name and is therefore listed as plain "qty".
      if (ops[i]["s"].isText()) entry += " " + std::string(ops[i]["s"].asText());
      entries.push_back(entry);
      // Entries are numbered from 1 without gaps, across all steps.
      EXPECT_TRUE(ops[i]["n"].sameAs(Value(static_cast<std::int64_t>(i + 1)))) << step.name;
    }
    EXPECT_EQ(entries, step.entries) << step.name;
    // The outbox keeps growing, so the next step looks only at what was added after this point.
    seen = ops.size();
  }
}

TEST_F(DbDocs, RestoringABillTakesItsStockOutAgain) {
  Value sale = saleOfTwo();
  const Value saved = run(Db::saveSale(sale));
  run(Db::deleteSale(saved));
  const std::int64_t entry = bin().at(0)["id"].asInt();
  // The restore puts the bill back under its old id, takes its quantities out of stock again (10
  // to 8) and removes the bin entry.
  run(Db::restoreFromBin(entry));
  EXPECT_EQ(json(run(Db::get(Db::sales, saved["id"].asInt()))), json(saved));
  EXPECT_TRUE(stock(11).sameAs(Value(8)));
  EXPECT_TRUE(bin().empty());
  try {
    // The entry went with the first restore, so a second one is refused and cannot lower the stock
    // twice.
    run(Db::restoreFromBin(entry));
    ADD_FAILURE() << "restored twice";
  } catch (const DbError& error) {
    EXPECT_STREQ(error.what(), "This is no longer in the recycle bin");
  }
}

TEST_F(DbDocs, AProductAndItsVariantsGoToOneEntryAndComeBack) {
  run(Db::deleteProduct(1));
  EXPECT_TRUE(run(Db::all(Db::variants)).empty());
  List entries = bin();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0]["label"].asText(), "Product Kurta \u00b7 2 sizes/colors");
  std::vector<std::string> items;
  for (const Value& item : entries[0]["items"].asList()) {
    items.push_back(std::string(item["s"].asText()) + "/" + std::to_string(item["id"].asInt()));
  }
  // One entry holds the product first and then its variants, each item with its store and its old
  // id.
  EXPECT_EQ(items, (std::vector<std::string>{"products/1", "variants/11", "variants/12"}));

  // Meanwhile product id 1 was taken: the product comes back under a new
  // id and its variants follow it there.
  putRaw(Db::products, 1, Map{{"name", "Other"}});
  run(Db::restoreFromBin(entries[0]["id"].asInt()));
  const List products = run(Db::all(Db::products));
  ASSERT_EQ(products.size(), 2u);
  // Records come in key order, so the product under its new id follows the one that now has id 1.
  const Value restored = products[1];
  EXPECT_EQ(restored["name"].asText(), "Kurta");
  EXPECT_NE(restored["id"].asInt(), 1);
  // The variants return under their own ids, 11 and 12; only their productId changes.
  for (const std::int64_t variant : {11, 12}) {
    EXPECT_TRUE(stored(Db::variants, Value(variant))["productId"].sameAs(restored["id"])) << variant;
  }
}

TEST_F(DbDocs, RestoreFailuresChangeNothing) {
  // Deleted on its own before the product, so variant 12 has a separate entry and the product's
  // entry holds only variant 11.
  run(Db::deleteRecord(Db::variants, 12));
  run(Db::deleteProduct(1));
  const List entries = bin();
  ASSERT_EQ(entries.size(), 2u);
  // Both deletions carry the same time because the clock stands still, so the entry is picked by
  // kind and not by position.
  const Value variantEntry = entries[0]["kind"].asText() == "variants" ? entries[0] : entries[1];
  // The label names the product as it was at the time of deletion, since by now the product is
  // gone too.
  EXPECT_EQ(variantEntry["label"].asText(), "Kurta L \u00b7 stock 4");
  const std::string before = exported();
  try {
    run(Db::restoreFromBin(variantEntry["id"].asInt()));
    ADD_FAILURE() << "restored a variant without its product";
  } catch (const DbError& error) {
    EXPECT_STREQ(error.what(), "Its product was deleted too. Restore the product first.");
  }
  // The refused restore also leaves the entry in the bin, so it can be tried again after the
  // product is back.
  EXPECT_EQ(exported(), before);

  const std::int64_t ravi = run(Db::save(Db::users, Map{{"username", "ravi"}}));
  run(Db::deleteRecord(Db::users, ravi));
  // Takes the user ID again while its first owner is in the bin; a restore would give two users
  // the same one.
  run(Db::save(Db::users, Map{{"username", "ravi"}, {"name", "Another Ravi"}}));
  Value userEntry;
  for (const Value& entry : bin()) {
    if (entry["kind"].asText() == "users") userEntry = entry;
  }
  EXPECT_EQ(userEntry["label"].asText(), "User ravi");
  try {
    run(Db::restoreFromBin(userEntry["id"].asInt()));
    ADD_FAILURE() << "two users with one user ID";
  } catch (const DbError& error) {
    EXPECT_STREQ(error.what(), "Another user already has the user ID ravi");
  }
}

TEST_F(DbDocs, AnEntryWithAnItemWithoutAWholeIdIsKeptAndNothingRestored) {
  // The first item is sound, the second has its id as text. Restoring item by item would bring
  // supplier 3 back before the failure, so the unchanged export shows that the entry is handled as
  // a whole.
  const List items{Db::binItem("suppliers", 3, Map{{"id", 3}, {"name", "Kept"}}),
                   Map{{"s", "suppliers"}, {"id", "4"}, {"d", Map{{"name", "No id"}}}}};
  putRaw(Db::trash, 600, Db::binEntry("suppliers", "Supplier Kept", Db::nowStamp(), "", items));
  const std::string before = exported();
  try {
    run(Db::restoreFromBin(600));
    ADD_FAILURE() << "restored an entry with an item that has no id";
  } catch (const DbError& error) {
    EXPECT_STREQ(error.what(), "This entry is damaged (an item has no whole-number id) and was kept in the bin");
  }
  EXPECT_EQ(exported(), before);
}

TEST_F(DbDocs, ACounterAtTheLimitRefusesTheNextNumber) {
  inTxn([](Transaction& txn) -> QCoro::Task<> {
    // The largest 64-bit value: one more step would overflow, so the call has to refuse before
    // adding.
    co_await Db::meta.record(Value("counter_invoice")).put(txn, Value(std::numeric_limits<std::int64_t>::max()));
  });
  try {
    inTxn([](Transaction& txn) -> QCoro::Task<> { co_await Db::nextCounter(txn, "invoice"); });
    ADD_FAILURE() << "stepped past the limit";
  } catch (const DbError& error) {
    EXPECT_STREQ(error.what(), "The counter \"invoice\" has reached its limit");
  }
}

TEST_F(DbDocs, PurgeKeepsTwentyNineDaysAndDropsOlderAndUnreadableEntries) {
  const QDateTime now(QDate(2026, 3, 5), QTime(10, 0));
  // The bin entry takes its time from the clock, so the clock is moved before the record is
  // deleted.
  const auto deleteAt = [](const QDateTime& when, const StoreRef& store, std::int64_t id) {
    Clock::set([when] { return when; });
    run(Db::deleteRecord(store, id));
  };
  const std::int64_t a = run(Db::save(Db::suppliers, Map{{"name", "29 days"}}));
  const std::int64_t b = run(Db::save(Db::suppliers, Map{{"name", "31 days"}}));
  const std::int64_t c = run(Db::save(Db::suppliers, Map{{"name", "30 days and a second"}}));
  deleteAt(now.addDays(-29), Db::suppliers, a);
  deleteAt(now.addDays(-31), Db::suppliers, b);
  // One second past thirty days, to test the limit closely.
  deleteAt(now.addDays(-30).addSecs(-1), Db::suppliers, c);
  // Two entries whose age cannot be told: one has a time that does not parse, the other has none.
  // The purge drops both.
  putRaw(Db::trash, 500, Db::binEntry("expenses", "Expense", "some day", "", List{}));
  putRaw(Db::trash, 501, Map{{"kind", "expenses"}});

  // The clock still stands at the last deletion, so it is brought back for the purge to measure
  // ages from here.
  Clock::set([now] { return now; });
  run(Db::purgeBin());
  const List left = bin();
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0]["label"].asText(), "Supplier 29 days");
}

TEST_F(DbDocs, BinListIsNewestFirstAndEmptyingClearsIt) {
  const QDateTime now(QDate(2026, 3, 5), QTime(10, 0));
  for (int day = 0; day < 3; ++day) {
    const std::int64_t id = run(Db::save(Db::expenses, Map{{"category", std::to_string(day)}, {"amount", 10}}));
    // Moved between saving and deleting, so the three entries are stamped one day apart and their
    // order is certain.
    Clock::set([now, day] { return now.addDays(day); });
    run(Db::deleteRecord(Db::expenses, id));
  }
  std::vector<std::string> order;
  for (const Value& entry : bin()) order.emplace_back(entry["label"].asText());
  EXPECT_EQ(order, (std::vector<std::string>{"Expense 2 \u00b7 Rs 10", "Expense 1 \u00b7 Rs 10", "Expense 0 \u00b7 Rs 10"}));
  // Without an id the call clears the whole bin.
  run(Db::deleteFromBin());
  EXPECT_TRUE(bin().empty());
}

TEST_F(DbDocs, SaveAndVariants) {
  // An id given as text is an error and is not converted, so no record is written under it.
  EXPECT_THROW(run(Db::save(Db::suppliers, Map{{"id", "7"}, {"name", "x"}})), korvan::Error);
  EXPECT_TRUE(run(Db::all(Db::suppliers)).empty());
  // A null id counts as none and gets a new key; saving again with that id replaces the record
  // instead of adding one.
  const std::int64_t id = run(Db::save(Db::suppliers, Map{{"id", nullptr}, {"name", "Mill"}}));
  run(Db::save(Db::suppliers, Map{{"id", id}, {"name", "Mill & Sons"}}));
  EXPECT_EQ(json(run(Db::all(Db::suppliers))), R"([{"name":"Mill & Sons","id":1}])");

  connect(2);
  const Value eight = Map{{"productId", 1}, {"size", "M"}, {"qty", 8}, {"barcode", "20000001"}};
  const Value pricier = Map{{"productId", 1}, {"size", "M"}, {"qty", 8}, {"barcode", "20000001"}, {"price", 99}};
  // Both saves share one transaction, so the second is compared with what the first has just
  // written, not with the seeded record.
  inTxn([&](Transaction& txn) -> QCoro::Task<> {
    co_await Db::saveVariant(txn, 11, eight);
    co_await Db::saveVariant(txn, 11, pricier);
  });
  const List ops = outbox();
  // The first save makes two entries, the record and the stock change 8 - 10 = -2. The second
  // leaves the stock at 8 and changes only the price, so it adds just the record.
  ASSERT_EQ(ops.size(), 3u);
  EXPECT_TRUE(ops[0]["d"]["qty"].sameAs(Value(8)));
  EXPECT_EQ(json(ops[1]), R"({"t":"qty","id":11,"q":-2,"n":2})");
  EXPECT_EQ(ops[2]["t"].asText(), "put");
}

TEST_F(DbDocs, BarcodesAndLookups) {
  const std::string first = inTxn([](Transaction& txn) -> QCoro::Task<std::string> {
    co_return co_await Db::newBarcode(txn);
  });
  // The number comes from the counter, not from the barcodes in the store: the seeded variants did
  // not move the counter.
  EXPECT_EQ(first, "20000001");
  connect(3);
  inTxn([](Transaction& txn) -> QCoro::Task<> { co_await Db::meta.record(Value("counter_barcode")).put(txn, Value(41)); });
  // Device 3 shows in the third digit, followed by the counter's next value, 42, filled up to five
  // digits. Devices with different numbers so make different barcodes.
  EXPECT_EQ(inTxn([](Transaction& txn) -> QCoro::Task<std::string> { co_return co_await Db::newBarcode(txn); }),
            "20300042");

  EXPECT_TRUE(run(Db::variantByBarcode("  20000001 "))["id"].sameAs(Value(11)));
  // Barcodes are compared as text: spaces around them do not matter, but a leading zero makes
  // another code. An empty one finds nothing.
  EXPECT_TRUE(run(Db::variantByBarcode("020000001")).isNull());
  EXPECT_TRUE(run(Db::variantByBarcode("")).isNull());

  putRaw(Db::variants, 20, Map{{"productId", 77}, {"qty", 1}});  // its product is gone
  const List joined = run(Db::variantsWithProduct());
  // The variant without a product is left out of the joined list and not returned with an empty
  // product.
  ASSERT_EQ(joined.size(), 2u);
  EXPECT_TRUE(joined[0]["id"].sameAs(Value(11)));
  EXPECT_EQ(json(joined[0]["product"]), R"({"name":"Kurta","id":1})");
}

TEST_F(DbDocs, DateRangeSelectsWholeDays) {
  for (const char* date : {"2026-03-04", "2026-03-05", "2026-03-05", "2026-03-06"}) {
    run(Db::save(Db::expenses, Map{{"date", date}}));
  }
  run(Db::save(Db::expenses, Map{{"category", "undated"}}));
  const QDateTime day(QDate(2026, 3, 5), QTime(15, 30));
  // The time 15:30 plays no part: the same moment at both ends selects the whole day, here two
  // records. The undated record falls in no range.
  const List found = run(Db::all(Db::expenses, Db::dateRange(day, day)));
  ASSERT_EQ(found.size(), 2u);
  for (const Value& record : found) EXPECT_EQ(record["date"].asText(), "2026-03-05");
  EXPECT_EQ(run(Db::all(Db::expenses, Db::dateRange(day.addDays(-1), day))).size(), 3u);
}

TEST_F(DbDocs, ViewsAreTheSortedRecordsWithTheirIdsAndCannotBeChanged) {
  for (const char* at : {"2026-03-05T09:00:00.000", "2026-03-05T11:00:00.000", "2026-03-04T12:00:00.000"}) {
    // The date is the first ten characters of the time stamp.
    run(Db::save(Db::sales, Map{{"date", std::string(at, 10)}, {"createdAt", at}, {"items", korvan::List{Map{{"qty", 1}}}}}));
  }
  const QDateTime day(QDate(2026, 3, 5), QTime(8, 0));
  // Sorted by createdAt with the latest first, so bill 2 of 11:00 comes before bill 1 of 09:00;
  // bill 3 belongs to the day before and is filtered out.
  const List views = run(Db::views(Db::sales, Db::dateRange(day, day), {korvan::SortOrder("createdAt", false)}));
  ASSERT_EQ(views.size(), 2u);
  EXPECT_TRUE(views[0]["id"].sameAs(Value(2)));
  EXPECT_TRUE(views[1]["id"].sameAs(Value(1)));
  // Copying the value out of the list does not make it changeable.
  Value first = views[0];
  EXPECT_THROW(first.set("customerName", "changed"), korvan::Error);
  Value line = views[0]["items"].at(0);
  EXPECT_THROW(line.set("qty", 5), korvan::Error) << "nor anything reached from it";
  EXPECT_EQ(json(run(Db::get(Db::sales, 2))["items"]), R"([{"qty":1}])") << "the stored bill is untouched";
}

TEST_F(DbDocs, ExportThenImportIntoAnEmptyDatabaseGivesTheSameStores) {
  Value sale = saleOfTwo();
  const Value saved = run(Db::saveSale(sale));
  run(Db::save(Db::users, Map{{"username", "ravi"}}));
  // Deleting the bill fills the bin as well, so the export has something in several stores and a
  // counter that was used.
  run(Db::deleteSale(saved));
  run(Db::saveSettings(Map{{"shopName", "Exported"}}));
  // Goes through text and back, as a backup written to a file would, so a value that JSON cannot
  // carry unchanged would show up as a difference.
  const Value document = korvan::parseJson(korvan::toJson(run(Db::exportAll())));
  EXPECT_EQ(document["exportedAt"].asText(), "2026-03-05T10:00:00.000");

  path = "/shop/empty.db";
  // Opens a database under the new path; nothing of the old one is left to make the import look
  // right.
  reopen();
  run(Db::importAll(document));
  const Value again = run(Db::exportAll());
  for (const std::string_view name : Db::dataStoreNames()) {
    EXPECT_EQ(json(again[name]), json(document[name])) << name;
  }
  EXPECT_EQ(json(again["counters"]), json(document["counters"]));
  // The import also refreshes the settings held in memory, not only the stored ones.
  EXPECT_EQ(Db::settings["shopName"].asText(), "Exported");
  // New records on this device still take keys above the imported ones.
  EXPECT_EQ(run(Db::save(Db::sales, Map{})), 2);
}

TEST_F(DbDocs, CraftedBackupsAreRefusedAndChangeNothing) {
  Value sale = saleOfTwo();
  run(Db::saveSale(sale));
  const Value good = run(Db::exportAll());
  const std::string before = exported();
  int writes = 0;
  // Counts announced writes, to show at the end that a refused import announces none.
  Db::onWrite = [&writes] { ++writes; };

  // Copies the good export and replaces one key, so each case has exactly one thing wrong with it.
  const auto with = [&good](std::string_view key, Value value) {
    Value document = good;
    document.set(key, std::move(value));
    return document;
  };
  Value counters = good["counters"];
  // Counters are kept in the meta store, next to the "sync" record. An import that wrote each
  // entry under its name would set up a connection on this device, which is why the last check
  // looks for that record.
  counters.set("sync", Map{{"url", "https://evil.example"}, {"device", 9}});
  struct Case {
    const char* name;
    Value document;
    std::string message;
  };
  const std::string damaged = "This backup file is damaged and was not restored: ";
  const std::vector<Case> cases = {
      {"a counter named sync", with("counters", counters), damaged + "\"sync\" in \"counters\" is not a counter"},
      {"a store that is not a list", with("variants", Map{{"11", Map{}}}),
       damaged + "\"variants\" is not a list of records"},
      {"a NaN", with("sales", List{Map{{"id", 1}, {"grandTotal", std::numeric_limits<double>::quiet_NaN()}}}),
       damaged + "record 1 of \"sales\" holds a number that is not finite"},
      {"another program", with("app", "other"), "This is not a backup file of this app"},
  };
  for (const Case& c : cases) {
    try {
      run(Db::importAll(c.document));
      ADD_FAILURE() << c.name << " was imported";
    } catch (const DbError& error) {
      EXPECT_EQ(error.what(), c.message) << c.name;
    }
    // Checked after each case, so a document refused halfway through would be noticed with the
    // case that caused it.
    EXPECT_EQ(exported(), before) << c.name;
  }
  connect(2);
  // On a connected device the refusal comes right after the "app" test, for a
  // damaged backup too.
  for (const Value& document : {good, with("counters", counters)}) {
    // The sound export is refused here too, so the reason is the connection and not the content.
    try {
      run(Db::importAll(document));
      ADD_FAILURE() << "imported on a connected device";
    } catch (const DbError& error) {
      EXPECT_STREQ(error.what(), "Turn off Sync on this device before restoring a backup");
    }
  }
  EXPECT_EQ(writes, 0);
  EXPECT_TRUE(stored(Db::meta, Value("sync")).isNull());
}

TEST_F(DbDocs, AnImportNeverWindsACounterBack) {
  Value sale = bill(List{});
  run(Db::saveSale(sale));
  Value document = run(Db::exportAll());  // counter "invoice" at 1
  inTxn([](Transaction& txn) -> QCoro::Task<> {
    // Stands for invoices issued after the export was made.
    co_await Db::meta.record(Value("counter_invoice")).put(txn, Value(57));
  });
  run(Db::importAll(document));
  // The higher of the two values stays, 57 and not the 1 in the document, so the next bill is
  // INV-58 and no issued number comes up again.
  EXPECT_TRUE(counter("invoice").sameAs(Value(57)));
  Value next = bill(List{});
  EXPECT_EQ(run(Db::saveSale(next))["invoiceNo"].asText(), "INV-58");
}

// The export and a bill that is saved while it runs: the export is one
// snapshot, so the bill and its invoice counter are both in it or both out.
TEST_F(DbDocs, AnExportIsOneSnapshot) {
  // Copying these records out takes longer than the engine's time budget, so
  // an export that was not one transaction would pause in each later store's
  // scan (the scans check the time every 64 records), and the bill, saved
  // between the reads of "sales" and of the counters, would be half in it.
  List sizes;
  for (int i = 0; i < 3000; ++i) sizes.push_back(Value(i));
  const Value heavy = Map{{"sizes", sizes}};
  // Five stores with 100 heavy records each, which the export reads after "sales" and before the
  // counters.
  const std::vector<StoreRef> later = {Db::purchases, Db::expenses, Db::general, Db::trash, Db::orders};
  inTxn([&](Transaction& txn) -> QCoro::Task<> {
    for (const StoreRef& store : later) {
      for (std::int64_t key = 1; key <= 100; ++key) co_await store.record(Value(key)).put(txn, heavy);
    }
  });
  const Value sale = bill(List{});
  const auto exportWhileABillIsSaved = [&sale]() -> QCoro::Task<Value> {
    QCoro::Task<Value> exporting = Db::exportAll();  // runs until its first pause
    // Started while the export is paused, so the two overlap. Bill and counter are written in one
    // transaction, so only an export made of separate reads could see one without the other.
    QCoro::Task<> saving = Db::db->transaction([&sale](Transaction& txn) -> QCoro::Task<> {
      co_await Db::sales.record(Value(500)).put(txn, sale);
      co_await Db::meta.record(Value("counter_invoice")).put(txn, Value(1));
    });
    // The export is awaited first, but the bill's transaction must finish as well before its task
    // goes out of scope.
    Value document = co_await std::move(exporting);
    co_await std::move(saving);
    co_return document;
  };
  // A read after a rest makes the engine pause now, so the export starts
  // with a whole time budget.
  std::this_thread::sleep_for(std::chrono::milliseconds(10));
  run(Db::get(Db::products, 1));
  const Value document = run(exportWhileABillIsSaved());
  const bool billIn = document["sales"].size() == 1;
  const bool counterIn = document["counters"]["counter_invoice"].sameAs(Value(1));
  // Either outcome is right, both in or both out; which one occurs depends on the order in which
  // the engine takes the two.
  EXPECT_EQ(billIn, counterIn);
  // Shows that the bill really was saved; without it the comparison above would also hold if
  // nothing had been written.
  EXPECT_TRUE(stored(Db::sales, Value(500)).isMap());
}

}  // namespace
