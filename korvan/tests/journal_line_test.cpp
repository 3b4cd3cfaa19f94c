/*
 * Checks the JSON lines of the journal in both directions: records and meta data are turned into
 * text, and text is read back and sorted into record, meta or stop. Two readers and several
 * writers handle the same format, so each sample record is sent through them and must give the
 * same result. The rest pins down the limits: which lines end the reading quietly, which raise an
 * error and of what kind, and which odd members are tolerated.
 */
#include "journal_line.h"

#include <gtest/gtest.h>

#include "commit_lines.h"
#include "database_exception.h"
#include "korvan/errors.h"
#include "korvan/json.h"

namespace korvan {
namespace {

TEST(JournalLine, RecordLinesHaveTheirMembersInOrder) {
  // The store "_main" is left out of the text and filled in again on reading. A deleted record has
  // no value member. A map with the key "@x" is wrapped in a map under "@", which keeps it apart
  // from encoded values such as {"@Timestamp":...}.
  const struct {
    RecordLine record;
    const char* line;
  } cases[] = {
      {{3, "sales", false, Map{{"a", 1}}}, R"({"key":3,"store":"sales","value":{"a":1}})"},
      {{3, "_main", false, Map{{"a", 1}}}, R"({"key":3,"value":{"a":1}})"},
      {{3, "sales", true, {}}, R"({"key":3,"deleted":true,"store":"sales"})"},
      {{"k", "_main", false, 2.0}, R"({"key":"k","value":2.0})"},
      {{"k", "_main", false, 2}, R"({"key":"k","value":2})"},
      {{1, "t", false, Map{{"@x", 1}}}, R"({"key":1,"store":"t","value":{"@":{"@x":1}}})"},
      {{1, "t", false, Map{{"at", Timestamp(1, 0)}}},
       R"({"key":1,"store":"t","value":{"at":{"@Timestamp":"1970-01-01T00:00:01.000Z"}}})"},
  };
  for (const auto& row : cases) {
    EXPECT_EQ(recordLineText(row.record), row.line);
    const JournalLine read = readJournalLine(row.line);
    ASSERT_EQ(read.kind, JournalLine::Kind::Record) << row.line;
    EXPECT_TRUE(read.record == row.record) << row.line;
    // The open's reader and the commit's writer, which build no line map.
    const ReadLine opened = readLine(row.line);
    ASSERT_EQ(opened.kind, ReadLine::Kind::Record) << row.line;
    EXPECT_TRUE(opened.record == row.record) << row.line;
    // A count of 0 adds no "lines" member, as the deletion line written to the buffer below shows.
    for (const std::int64_t commitLines : {0, 1, 3}) {
      // The text already there shows that the writer appends and does not replace.
      std::string written = "before\n";
      appendCommitLine(written, row.record.key, row.record.store, row.record.deleted, row.record.value, commitLines);
      EXPECT_EQ(written, "before\n" + commitLineText(row.record, commitLines) + "\n");
      ByteBuffer buffer;
      appendCommitLine(buffer, 0, "_main", true, {}, 0);
      appendCommitLine(buffer, row.record.key, row.record.store, row.record.deleted, row.record.value, commitLines);
      EXPECT_EQ(buffer.view(), "{\"key\":0,\"deleted\":true}\n" + commitLineText(row.record, commitLines) + "\n");
    }
  }
  EXPECT_EQ(readLine(R"({"key":1,"value":2,"lines":3})").commitLines, 3);
  // A line that decodes to no map is read as the plain object.
  const ReadLine plain = readLine(R"({"@Timestamp":"1970-01-01T00:00:01.000Z"})");
  EXPECT_EQ(plain.kind, ReadLine::Kind::Stop);
  // This reader hands the message back in a field, where readJournalLine throws the same text.
  EXPECT_EQ(readLine("[1]").error, "Invalid line, not a map");
  // 2.0 reads back as a double, 2 as an integer
  EXPECT_TRUE(readJournalLine(R"({"key":1,"value":2.0})").record.value.isDouble());
  EXPECT_TRUE(readJournalLine(R"({"key":1,"value":2})").record.value.isInt());
}

TEST(JournalLine, MetaLines) {
  // An absent codec leaves no member behind, not a null.
  EXPECT_EQ(metaLineText(Meta{1, 1, std::nullopt}), R"({"version":1,"korvan":1})");
  EXPECT_EQ(toJson(Meta{2, 1, "x"}.toMap()), R"({"version":2,"korvan":1,"codec":"x"})");

  // Members may come in either order, although the writer puts the version first.
  const auto first = readFirstLine(R"({"korvan":1,"version":4})");
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(first->version, 4);
  EXPECT_EQ(first->korvan, 1);
  // A first line that is no meta line gives an empty result, even when it is broken JSON. A
  // version of null counts as no version.
  for (const char* notMeta : {"", "not json", "[1]", R"({"x":1})", R"({"version":null})"}) {
    EXPECT_FALSE(readFirstLine(notMeta).has_value()) << notMeta;
  }
  const JournalLine later = readJournalLine(R"({"version":1,"korvan":1})");
  EXPECT_EQ(later.kind, JournalLine::Kind::Meta);
  EXPECT_EQ(later.meta.version, 1);
}

TEST(JournalLine, LinesWithoutKeyOrVersionStopTheReading) {
  // A null key counts as no key, even with a value beside it.
  for (const char* line : {R"({"x":1})", R"({"key":null,"value":1})", R"({"@Timestamp":"1970-01-01T00:00:00.000Z"})"}) {
    EXPECT_EQ(readJournalLine(line).kind, JournalLine::Kind::Stop) << line;
  }
}

TEST(JournalLine, BadLinesFailWithTheirErrors) {
  // The kind tells the cause apart: Format for text that is no JSON or no map, Type for a member
  // of the wrong type, State for a live record whose value is missing or null. The State messages
  // print the map with a space after each colon and comma, unlike the compact writer.
  const struct {
    const char* line;
    Error::Kind kind;
    const char* message;  // null: the reader's own text
  } cases[] = {
      {"{\"key\":1,", Error::Kind::Format, nullptr},
      {"[1,2]", Error::Kind::Format, "Invalid line, not a map"},
      {"3", Error::Kind::Format, "Invalid line, not a map"},
      {R"({"key":1,"store":5,"value":1})", Error::Kind::Type, nullptr},
      {R"({"key":1.5,"value":1})", Error::Kind::Type, nullptr},
      {R"({"key":1})", Error::Kind::State, "Invalid map value in {\"key\": 1}"},
      {R"({"key":1,"value":null,"store":"s"})", Error::Kind::State,
       "Invalid map value in {\"key\": 1, \"value\": null, \"store\": \"s\"}"},
      {R"({"key":1,"deleted":false})", Error::Kind::State, "Invalid map value in {\"key\": 1, \"deleted\": false}"},
      {R"({"version":"1"})", Error::Kind::Type, nullptr},
      {R"({"version":1,"korvan":1.0})", Error::Kind::Type, nullptr},
      {R"({"version":1,"codec":7})", Error::Kind::Type, nullptr},
  };
  for (const auto& row : cases) {
    try {
      readJournalLine(row.line);
      // This records the failure and goes on, so one bad row does not hide the others.
      ADD_FAILURE() << row.line;
    } catch (const Error& error) {
      EXPECT_EQ(error.kind(), row.kind) << row.line;
      if (row.message) {
        EXPECT_STREQ(error.what(), row.message) << row.line;
      }
    }
  }
  try {
    // A codec of the right type with a refused value ends in a DatabaseException, while the number
    // 7 above is a type error.
    readFirstLine(R"({"version":1,"korvan":1,"codec":"abc"})");
    FAIL();
  } catch (const DatabaseException& exception) {
    EXPECT_STREQ(exception.what(), "[2] Invalid codec signature");
  }
  EXPECT_THROW(readJournalLine(R"({"version":1,"codec":"abc"})"), DatabaseException);
  // A version that is present but a double throws here; it is not treated as an ordinary non-meta
  // line.
  EXPECT_THROW(readFirstLine(R"({"version":1.0})"), Error);
}

TEST(JournalLine, DeletionCountsOnlyWhenTrueAndExtraMembersAreIgnored) {
  const JournalLine deleted = readJournalLine(R"({"store":"s","deleted":true,"key":"a","extra":[1]})");
  EXPECT_TRUE(deleted.record.deleted);
  EXPECT_EQ(deleted.record.store, "s");
  // "yes" is not true, so the record stays live and its value is read. Taking off the "@" wrapper
  // leaves a plain map with the member "@Blob", not a Blob, which toJson would refuse.
  const JournalLine live = readJournalLine(R"({"key":2,"deleted":"yes","value":{"@":{"@Blob":"AQ=="}}})");
  EXPECT_FALSE(live.record.deleted);
  EXPECT_EQ(toJson(live.record.value), R"({"@Blob":"AQ=="})");
}

}  // namespace
}  // namespace korvan
