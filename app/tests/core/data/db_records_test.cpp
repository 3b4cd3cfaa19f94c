/*
 * Checks how Db copies records, shapes outbox operations, labels and expires bin entries, and
 * judges a backup document before it is restored. Records are korvan Values, and several tests
 * compare their JSON text, which fixes the order of keys as well as their contents. The backup
 * cases start from one accepted document, or from a very small one, and change a single thing to
 * provoke a given message.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "core/data/db.h"
#include "korvan/errors.h"
#include "korvan/json.h"
#include "support/show_value.h"

namespace {

using korvan::List;
using korvan::Map;
using korvan::Value;

TEST(RecordCopies, DeepChangeableAndKeyed) {
  const Value stored = Value(Map{{"id", 99}, {"name", "Kurta"}, {"tags", List{Map{{"a", 1}}}}}).readOnly();
  // The given id replaces the stored 99 but keeps its place as the first key, as the JSON below
  // shows.
  Value copy = Db::withId(Value(7), stored);
  EXPECT_EQ(korvan::toJson(copy), R"({"id":7,"name":"Kurta","tags":[{"a":1}]})");
  // Every level is changeable and changing it leaves the stored value alone.
  copy.mutableMap().find("tags")->mutableList()[0].set("a", 2);
  EXPECT_EQ(korvan::toJson(stored), R"({"id":99,"name":"Kurta","tags":[{"a":1}]})");
  // Read-only reaches the nested levels: a map inside the "tags" list refuses the change as well.
  EXPECT_THROW(stored["tags"].at(0).set("a", 3), korvan::Error);

  // The id is dropped and the rest stays, including the 2 written into the copy above.
  EXPECT_EQ(korvan::toJson(Db::clean(copy)), R"({"name":"Kurta","tags":[{"a":2}]})");
  // A value that is not a map clones to an empty map and does not throw.
  EXPECT_TRUE(Db::cloneMap(Value(5)).sameAs(Value(Map{})));
  EXPECT_TRUE(Db::deep(Value(List{1, "x"}).readOnly()).sameAs(Value(List{1, "x"})));
  // The copy is changeable even though its source is read-only.
  EXPECT_FALSE(Db::deep(Value(List{1}).readOnly()).isReadOnly());
}

TEST(OutboxOps, Shapes) {
  const Value record = Map{{"name", "A"}};
  // The number is added last under "n", and the record sits whole under "d", so its own fields
  // cannot collide with the operation's keys.
  EXPECT_EQ(korvan::toJson(Db::numberedOp(Db::putOp("sales", 5, record), 3)),
            R"({"t":"put","s":"sales","id":5,"d":{"name":"A"},"n":3})");
  EXPECT_EQ(korvan::toJson(Db::numberedOp(Db::delOp("variants", 2), 4)), R"({"t":"del","s":"variants","id":2,"n":4})");
  EXPECT_EQ(korvan::toJson(Db::numberedOp(Db::qtyOp(2, Value(-1.5)), 5)), R"({"t":"qty","id":2,"q":-1.5,"n":5})");
  // Without numberedOp the operation carries no "n" at all.
  EXPECT_EQ(korvan::toJson(Db::putOp("settings", 0, Map{{"autoLock", 5}})),
            R"({"t":"put","s":"settings","id":0,"d":{"autoLock":5}})");
}

TEST(BinLabels, Table) {
  struct Case {
    const char* kind;
    Value first;
    std::int64_t extra;
    // Given only for a variant, whose label starts with its product's name; without one the label
    // starts with the word "Product".
    std::optional<std::string> product;
    std::string expected;
  };
  // Whole amounts lose their fraction, so 1250.0 reads "1250" while 99.5 stays as it is. A
  // customer name of spaces is dropped together with its separator, and a count of 0 leaves out
  // the sizes part. A missing quantity still leaves the word "stock" with nothing after it, and a
  // kind without a label of its own gives its bare name.
  const std::vector<Case> cases = {
      {"sales", Map{{"invoiceNo", "INV-12"}, {"grandTotal", 1250.0}, {"customerName", "Asha"}}, 0, {},
       "Bill INV-12 \u00b7 Rs 1250 \u00b7 Asha"},
      {"sales", Map{{"invoiceNo", "INV-12"}, {"grandTotal", 99.5}, {"customerName", "  "}}, 0, {},
       "Bill INV-12 \u00b7 Rs 99.5"},
      {"purchases", Map{{"billNo", "P7"}, {"supplierName", "Mill"}, {"total", 300}}, 0, {},
       "Purchase P7 \u00b7 Mill \u00b7 Rs 300"},
      {"products", Map{{"name", "Kurta"}}, 3, {}, "Product Kurta \u00b7 3 sizes/colors"},
      {"products", Map{{"name", "Kurta"}}, 0, {}, "Product Kurta"},
      {"variants", Map{{"size", "M"}, {"color", ""}, {"qty", 4.0}}, 0, std::string("Kurta"),
       "Kurta M \u00b7 stock 4"},
      {"variants", Map{{"size", "L"}, {"color", "Red"}}, 0, {}, "Product L Red \u00b7 stock "},
      {"expenses", Map{{"category", "Tea"}, {"amount", 40}, {"date", "2026-03-05"}}, 0, {},
       "Expense Tea \u00b7 Rs 40 \u00b7 2026-03-05"},
      {"general_purchases", Map{{"item", "Hangers"}, {"amount", 120.25}}, 0, {},
       "General purchase Hangers \u00b7 Rs 120.25"},
      {"suppliers", Map{}, 0, {}, "Supplier "},
      {"users", Map{{"username", "ravi"}}, 0, {}, "User ravi"},
      {"orders", Map{}, 0, {}, "orders"},
  };
  for (const Case& c : cases) EXPECT_EQ(Db::binLabel(c.kind, c.first, c.extra, c.product), c.expected) << c.kind;
  // NaN and texts give an empty text, even a text that looks like a number.
  EXPECT_EQ(Db::numberText(Value(std::numeric_limits<double>::quiet_NaN())), "");
  EXPECT_EQ(Db::numberText(Value("5")), "");
}

TEST(BinPurgeRule, OldAndUnreadableEntriesExpire) {
  const std::string cutoff = "2026-03-05T10:00:00.000";
  struct Case {
    Value at;
    bool expired;
  };
  // An entry expires only when it is strictly older than the cutoff, so an equal stamp stays.
  // Plain text comparison is not enough: "garbage" sorts after the cutoff and would be kept for
  // good, yet it must expire. The stamp with six decimals stays, since it is not before the
  // cutoff.
  const std::vector<Case> cases = {
      {"2026-03-05T09:59:59.999", true}, {"2026-03-05T10:00:00.000", false}, {"2026-04-01T00:00:00.000", false},
      {"2026-03-05T10:00:00.000001", false}, {"2020-01-01T00:00:00", true}, {"garbage", true},
      {Value(), true}, {Value(12), true}, {"", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Db::binEntryExpired(Map{{"at", c.at}}, cutoff), c.expired) << show(c.at);
  }
}

Value goodBackup() {
  Map document{{"app", "tillora"}, {"version", 1}, {"exportedAt", "2026-03-05T10:00:00.000"},
               {"settings", Db::defaultSettings()}};
  // Each store starts as an empty list. The sales record is set after the loop so that no empty
  // list can replace it.
  for (const std::string_view name : Db::dataStoreNames()) document.set(name, List{});
  document.set("sales", List{Map{{"id", 1}, {"invoiceNo", "INV-1"}}});
  document.set("counters", Map{{"counter_invoice", 1}, {"counter_barcode", 0}});
  return document;
}

// Each use below passes a fresh goodBackup(), so a case differs from the accepted document in one
// key only.
Value changed(Value document, std::string_view key, Value value) {
  document.set(key, std::move(value));
  return document;
}

TEST(BackupCheck, RefusesCraftedDocumentsWithAMessage) {
  struct Case {
    const char* name;
    Value document;
    std::string message;  // empty: accepted
  };
  // Shared start of the messages about bad contents. A wrong app tag or version is refused with a
  // message of its own, without this start.
  const std::string damaged = "This backup file is damaged and was not restored: ";
  Value withoutVersion = goodBackup();
  withoutVersion.mutableMap().remove("version");
  Value bare = Map{{"app", "tillora"}};
  // Records are counted from 1 in the messages, and a repeated id is reported at its later place:
  // ids 7, 8, 7 name record 3. The search for non-finite numbers goes into nested lists and into
  // settings keys that have no default. The largest 64-bit id is refused because no next id could
  // follow it, while one below it is accepted.
  const std::vector<Case> cases = {
      {"a good one", goodBackup(), ""},
      {"no version is accepted", withoutVersion, ""},
      {"only the tag: every store empty", bare, ""},
      {"another app", changed(goodBackup(), "app", "other"), "This is not a backup file of this app"},
      {"no app", Map{{"version", 1}}, "This is not a backup file of this app"},
      {"not a map", Value(List{}), "This is not a backup file of this app"},
      {"version 2", changed(goodBackup(), "version", 2),
       "This backup was made by another version of the app and cannot be restored"},
      {"a counter named sync", changed(goodBackup(), "counters", Map{{"sync", Map{{"url", "x"}}}}),
       damaged + "\"sync\" in \"counters\" is not a counter"},
      {"a counter named settings", changed(goodBackup(), "counters", Map{{"settings", Map{}}}),
       damaged + "\"settings\" in \"counters\" is not a counter"},
      {"a counter that is not whole", changed(goodBackup(), "counters", Map{{"counter_id", 4.5}}),
       damaged + "the counter \"counter_id\" is not a whole number"},
      {"counters not a map", changed(goodBackup(), "counters", List{}), damaged + "\"counters\" is not a map"},
      {"a store that is not a list", changed(goodBackup(), "variants", Map{}),
       damaged + "\"variants\" is not a list of records"},
      {"an element that is not a map", changed(goodBackup(), "sales", List{Map{{"id", 1}}, 5}),
       damaged + "record 2 of \"sales\" is not a record"},
      {"a record without an id", changed(goodBackup(), "sales", List{Map{{"id", 1}}, Map{{"x", 1}}}),
       damaged + "record 2 of \"sales\" has no whole-number id"},
      {"an id that is a text", changed(goodBackup(), "users", List{Map{{"id", "1"}}}),
       damaged + "record 1 of \"users\" has no whole-number id"},
      {"a NaN in a record",
       changed(goodBackup(), "sales",
               List{Map{{"id", 1}, {"items", List{Map{{"qty", std::numeric_limits<double>::quiet_NaN()}}}}}}),
       damaged + "record 1 of \"sales\" holds a number that is not finite"},
      {"a NaN in the settings",
       changed(goodBackup(), "settings", Map{{"extra", std::numeric_limits<double>::infinity()}}),
       damaged + "\"settings\" hold a number that is not finite"},
      {"settings of the wrong type", changed(goodBackup(), "settings", Map{{"autoLock", "5"}}),
       damaged + "the setting \"autoLock\" is not a number"},
      {"settings not a map", changed(goodBackup(), "settings", "x"), damaged + "\"settings\" is not a map"},
      {"two records under one id", changed(goodBackup(), "sales", List{Map{{"id", 7}}, Map{{"id", 8}}, Map{{"id", 7}}}),
       damaged + "record 3 of \"sales\" repeats the id 7"},
      {"an id at the 64-bit limit",
       changed(goodBackup(), "expenses", List{Map{{"id", std::numeric_limits<std::int64_t>::max()}}}),
       damaged + "record 1 of \"expenses\" has an id too large to go on from"},
      {"an id one below the limit is the largest taken",
       changed(goodBackup(), "expenses", List{Map{{"id", std::numeric_limits<std::int64_t>::max() - 1}}}), ""},
      {"a counter at the 64-bit limit",
       changed(goodBackup(), "counters", Map{{"counter_invoice", std::numeric_limits<std::int64_t>::max()}}),
       damaged + "the counter \"counter_invoice\" is too large to go on from"},
  };
  for (const Case& c : cases) {
    // An empty optional means the document is accepted, which the table writes as an empty
    // message.
    const std::optional<std::string> problem = Db::checkBackup(c.document);
    EXPECT_EQ(problem.value_or(""), c.message) << c.name;
  }
}

}  // namespace
