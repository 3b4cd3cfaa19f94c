/*
 * Checks that a value hands back what was put in, whatever storage it uses: texts held inline or
 * in a node, maps on their own or inside a value, names interned or copied. The tests build a
 * value, then copy, move or change it and read both sides, so a change that leaks through shared
 * storage shows up as a wrong original. Map order and read-only views are pinned down the same
 * way.
 */
#include "korvan/value.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "korvan/errors.h"

namespace korvan {
namespace {

TEST(Value, IntegersAndDoublesStayApart) {
  EXPECT_TRUE(Value(5).isInt());
  EXPECT_TRUE(Value(5.0).isDouble());
  EXPECT_FALSE(Value(5).sameAs(Value(5.0)));
  EXPECT_EQ(Value(5).toDouble(), Value(5.0).toDouble());
  EXPECT_THROW(Value(5).asDouble(), Error);
}

TEST(Value, InlineAndSharedTextsReadBack) {
  const std::string shortText = "thirteen byte";  // the longest inline text
  const std::string longText = "a text long enough to need its own node";
  EXPECT_EQ(Value(shortText).asText(), shortText);
  EXPECT_EQ(Value(longText).asText(), longText);
  EXPECT_EQ(Value("").asText(), "");
  // The explicit length carries the zero byte; a text measured up to its first zero would read
  // back with size 1.
  EXPECT_EQ(Value(std::string_view("a\0b", 3)).asText().size(), 3u);
}

std::string toNames(const Map& map) {
  std::string names;
  for (const Map::Entry& entry : map) names += (names.empty() ? "" : ",") + std::string(entry.name());
  return names;
}

TEST(Map, MemberNamesOfEveryLengthKeepTheirBytesAndOrder) {
  // The second name is the third plus a zero byte, so lookup must compare lengths as well as
  // bytes. From index 3 on the names come in pairs: bcde at 9, and at 10 the same with 0x80 added.
  std::vector<std::string> names{"", std::string("a\0", 2), "a"};
  std::string name;
  for (int length = 1; length <= 24; ++length) {
    name.push_back(static_cast<char>('a' + length));
    names.push_back(name);
    names.push_back(name + "\x80");
  }
  Map map;
  for (std::size_t i = 0; i < names.size(); ++i) map.append(names[i], static_cast<std::int64_t>(i));
  Map copy = map;
  Map moved = std::move(copy);
  for (const Map* each : {&map, &moved}) {
    ASSERT_EQ(each->size(), names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
      EXPECT_EQ(each->entryAt(i).name(), names[i]) << i;
      ASSERT_NE(each->find(names[i]), nullptr) << i;
      EXPECT_EQ(each->find(names[i])->asInt(), static_cast<std::int64_t>(i)) << i;
    }
  }
  // The literal is split because c is a hex digit and would be read as part of the escape.
  EXPECT_EQ(map.find("ab\x80" "c"), nullptr);
  EXPECT_EQ(map.find("bcdefghiz"), nullptr);  // differs from a name only in its last byte
  // Entry 10 goes and the later ones move down a place, so bcdef, which was names[11], is now at
  // index 10.
  EXPECT_TRUE(map.remove(names[10]));
  EXPECT_EQ(map.find(names[10]), nullptr);
  EXPECT_EQ(map.entryAt(10).name(), names[11]);
}

// A map held by a value keeps its members in the value's node; it must
// behave as any map when it outgrows that room, is moved out or copied.
TEST(Map, AMapInAValueGrowsMovesAndCopiesAsAnyMap) {
  Value held = Value::newMap(2);
  held.set("a", 1);
  held.set("a long member name", 2);
  const Value shared = held;  // the next change copies the node first
  for (int i = 0; i < 20; ++i) held.set("m" + std::to_string(i), i);  // past the room it was made with
  EXPECT_EQ(shared.size(), 2u);
  ASSERT_EQ(held.size(), 22u);
  EXPECT_EQ(held["m19"].asInt(), 19);
  EXPECT_EQ(held["a long member name"].asInt(), 2);

  Value fresh(Map{{"x", 1}, {"y", Value::list({1, 2})}, {"z", "a text long enough for its own node"}});
  Map moved = std::move(fresh.mutableMap());  // members in the node move out one by one
  EXPECT_EQ(fresh.size(), 0u);
  ASSERT_EQ(moved.size(), 3u);
  EXPECT_EQ(moved.entryAt(2).value.asText(), "a text long enough for its own node");
  moved.append("w", 4);
  fresh.mutableMap() = moved;  // and back in by a copy
  fresh.mutableMap().remove("x");
  EXPECT_EQ(toNames(fresh.asMap()), "y,z,w");
  EXPECT_EQ(toNames(moved), "x,y,z,w");
  Map assigned;
  assigned = fresh.asMap();
  assigned = std::move(assigned);  // NOLINT: moving onto itself keeps the map
  EXPECT_TRUE(assigned == fresh.asMap());
  EXPECT_THROW(assigned.entryAt(3), std::out_of_range);
}

TEST(Map, NamesBeyondTheInternedOnesStillWork) {
  // More distinct long names than the process interns: the later ones are counted copies.
  std::vector<Value> maps;
  for (int i = 0; i < 70000; ++i) {
    Map map;
    map.append("a long member name " + std::to_string(i), i);
    maps.push_back(Value(std::move(map)));
  }
  for (int i = 0; i < 70000; i += 997) {
    const Value copy = maps[static_cast<std::size_t>(i)];
    // Dropping the original leaves the copy as the holder of the map, so a name freed along with
    // it would show in the next checks.
    maps[static_cast<std::size_t>(i)] = Value();
    EXPECT_EQ(copy.asMap().entryAt(0).name(), "a long member name " + std::to_string(i));
    EXPECT_EQ(copy["a long member name " + std::to_string(i)].asInt(), i);
  }
}

TEST(Value, TextsOfEveryLengthKeepTheirBytes) {
  std::string text;
  for (int length = 0; length <= 40; ++length) {
    const Value value(text);
    const Value copy = value;  // NOLINT: the copy is what is checked
    Value moved = Value(text);
    // Starts as an integer, so the move has to replace a value of another kind.
    Value target(7);
    target = std::move(moved);
    EXPECT_EQ(value.asText(), text) << length;
    EXPECT_EQ(copy.asText(), text) << length;
    EXPECT_EQ(target.asText(), text) << length;
    EXPECT_EQ(value.readOnly().asText(), text) << length;
    // The bytes run upward from 0x80, so length 2 checks 0x80 0x81: high bytes must pass through
    // unchanged, with no text encoding assumed.
    text.push_back(static_cast<char>(0x80 + length));
  }
}

TEST(Value, MapKeepsInsertionOrderAndReplacesInPlace) {
  Map map{{"b", 1}, {"a", 2}};
  map.set("c", 3);
  map.set("b", 4);
  std::vector<std::string> keys;
  for (const auto& entry : map) keys.emplace_back(entry.name());
  EXPECT_EQ(keys, (std::vector<std::string>{"b", "a", "c"}));
  EXPECT_EQ(map.get("b").asInt(), 4);
  EXPECT_TRUE(map.remove("a"));
  EXPECT_FALSE(map.contains("a"));
}

TEST(Value, ChangingACopyLeavesTheOriginalAlone) {
  Value original(Map{{"qty", 5}, {"items", Value::list({1, 2})}});
  Value copy = original;
  copy.set("qty", 4);
  // The list inside the copied map is changed too: copying just the outer map would leave both
  // sides on one list, and the original would count 3.
  copy.mutableMap().find("items")->mutableList().push_back(3);
  EXPECT_EQ(original["qty"].asInt(), 5);
  EXPECT_EQ(original["items"].size(), 2u);
  EXPECT_EQ(copy["items"].size(), 3u);
}

TEST(Value, ReadOnlyViewsRefuseChangesAtEveryDepth) {
  const Value stored(Map{{"a", Map{{"b", 1}}}, {"list", Value::list({1})}});
  const Value view = stored.readOnly();
  try {
    // Reading a member out of the view gives a separate Value, which must still carry the refusal.
    Value nested = view["a"];
    nested.set("b", 2);
    FAIL() << "a nested map of a view changed";
  } catch (const Error& error) {
    EXPECT_EQ(error.kind(), Error::Kind::State);
    EXPECT_STREQ(error.what(), "read only");
  }
  Value list = view["list"];
  EXPECT_THROW(list.mutableList(), Error);
  Value copy = view.writable();
  copy.set("a", 3);
  EXPECT_TRUE(stored["a"].isMap());
}

}  // namespace
}  // namespace korvan
