/*
 * Tests how values become JSON and come back, how commit lines are appended to a buffer, and which
 * input values are refused. Timestamps and Blobs are written as one-member maps under a key
 * beginning with "@", and ordinary one-member maps with such a key are wrapped under "@" so that
 * reading can tell the two apart. Most tests run a table of cases through one loop. The one-walk
 * writer and reader are compared with the codec and JSON steps run separately, so a change to one
 * route must be matched in the other.
 */
#include "codec.h"
#include "commit_lines.h"

#include <gtest/gtest.h>

#include <limits>

#include "korvan/errors.h"
#include "korvan/json.h"
#include "sanitize.h"

namespace korvan {
namespace {

Value parsed(std::string_view json) { return parseJson(json); }

TEST(JsonEncodableCodec, EncodesSpecialValuesAndEscapesOneAtKeyMaps) {
  // Each row is checked both ways, as exact text and back to the same value. Timestamp(1, 1500000)
  // is 1 second and 1,500,000 nanoseconds, hence 01.001500. The map with both "@x" and "y" needs
  // no wrapping, because only a map with a single member can be mistaken for a special value.
  const struct {
    Value value;
    const char* json;
  } cases[] = {
      {Value(Timestamp(1, 1500000)), R"({"@Timestamp":"1970-01-01T00:00:01.001500Z"})"},
      {Value(Blob({1, 2, 3})), R"({"@Blob":"AQID"})"},
      {Value(Map{{"@x", 1}}), R"({"@":{"@x":1}})"},
      {Value(Map{{"@", 1}}), R"({"@":{"@":1}})"},
      {Value(Map{{"@x", 1}, {"y", 2}}), R"({"@x":1,"y":2})"},
      {Value(Map{{"@Timestamp", "not a time"}}), R"({"@":{"@Timestamp":"not a time"}})"},
      // an escaped map's content is kept as it is
      {Value(Map{{"@x", Map{{"@y", 2}}}}), R"({"@":{"@x":{"@y":2}}})"},
      {Value::list({1, Map{{"at", Timestamp(0, 0)}}}), R"([1,{"at":{"@Timestamp":"1970-01-01T00:00:00.000Z"}}])"},
  };
  for (const auto& row : cases) {
    const Value encoded = toJsonEncodable(row.value);
    EXPECT_EQ(toJson(encoded), row.json);
    EXPECT_TRUE(fromJsonEncodable(parsed(row.json)).sameAs(row.value)) << row.json;
  }
}

// A special key with a payload that does not decode is no error: the map stays as it stands. Under
// an unknown key the content is still decoded, so the inner wrapper disappears, and a wrapper
// around a list gives the list itself.
TEST(JsonEncodableCodec, DecodesWhatWasNeverEncodedAsPlainMaps) {
  const struct {
    const char* json;
    const char* expected;  // as toJson of the decoded value
  } cases[] = {
      {R"({"@Timestamp":"not a time"})", R"({"@Timestamp":"not a time"})"},
      {R"({"@Blob":"***"})", R"({"@Blob":"***"})"},
      {R"({"@Timestamp":5})", R"({"@Timestamp":5})"},
      {R"({"@Unknown":"x"})", R"({"@Unknown":"x"})"},
      {R"({"@Unknown":{"@":{"@a":1}}})", R"({"@Unknown":{"@a":1}})"},
      {R"({"@":[1,2]})", R"([1,2])"},
  };
  for (const auto& row : cases) {
    EXPECT_EQ(toJson(fromJsonEncodable(parsed(row.json))), row.expected) << row.json;
  }
}

TEST(JsonEncodableCodec, CopiesNothingWhenNothingChanges) {
  // Equal identities show that the very same node came back, which equal content alone would not
  // prove.
  const Value plain = parsed(R"({"a":[1,{"b":"text long enough for a node"}],"c":{"d":2.5}})");
  EXPECT_EQ(toJsonEncodable(plain).identity(), plain.identity());
  EXPECT_EQ(fromJsonEncodable(plain).identity(), plain.identity());

  // Setting "t" changes the outer map, while the branch under "a" stays shared with plain; the
  // identity check on "a" below depends on that.
  Value withTime = plain.writable();
  withTime.set("t", Timestamp(0, 0));
  const Value encoded = toJsonEncodable(withTime);
  // One Timestamp is enough to force a new outer map.
  EXPECT_NE(encoded.identity(), withTime.identity());
  EXPECT_EQ(encoded["a"].identity(), plain["a"].identity());  // untouched branches are shared
  EXPECT_TRUE(withTime["t"].isTimestamp());                   // the input is left alone
}

TEST(JsonEncodableCodec, ACodecWithoutAdaptersRefusesSpecialValues) {
  // With an empty adapter list even the built-in special kinds are refused, whereas the default
  // codec accepts a Blob.
  const JsonEncodableCodec bare({});
  EXPECT_FALSE(bare.supportsType(Value(Timestamp(0, 0))));
  EXPECT_TRUE(defaultJsonEncodableCodec().supportsType(Value(Blob())));
  try {
    bare.encode(Value(Map{{"b", Blob({1})}}));
    FAIL();
  } catch (const Error& error) {
    EXPECT_EQ(error.kind(), Error::Kind::Argument);
    // The message names the kind that failed and then shows the whole value passed in, with the
    // Blob given by its length.
    EXPECT_STREQ(error.what(), "Blob in {\"b\": Blob(len: 1)}: not supported");
  }
  EXPECT_EQ(timestampAdapter().toString(), "TypeAdapter(Timestamp)");
}

// The one-walk forms against the two-walk definitions they stand for.
TEST(JsonEncodableCodec, OneWalkWritingAndReadingMatchTheCodecThenJson) {
  // Covers special values at the top, inside maps and inside lists, wrapped maps at several
  // depths, an empty map and a bare text.
  const Value values[] = {
      Value(Map{{"at", Timestamp(1, 1500000)}, {"photo", Blob({1, 2, 3})}, {"qty", 2}, {"rate", 2.0}}),
      Value(Map{{"@x", 1}}),
      Value(Map{{"outer", Map{{"@x", Map{{"@y", 2}}}}}, {"tags", Value::list({nullptr, true, "₹", Map{{"@", 1}}})}}),
      Value(Map{{"@Timestamp", "not a time"}}),
      Value::list({1, Map{{"at", Timestamp(0, 0)}}, Value::list({Blob()})}),
      Value(Timestamp(3, 0)),
      Value(Map{}),
      Value("plain text, long enough for a node"),
  };
  for (const Value& value : values) {
    const std::string expected = toJson(toJsonEncodable(value));
    // Starting from a filled string shows that the writer appends and leaves earlier content in
    // place.
    std::string written = "prefix";
    appendEncodedJson(written, value);
    EXPECT_EQ(written, "prefix" + expected);
    EXPECT_TRUE(parseEncodedJson(expected).sameAs(fromJsonEncodable(parseJson(expected)))) << expected;
  }
  // Both readers get the same text and must agree, so no expected value is spelled out. Repeated
  // keys are the hard case for one walk: the text {"@Blob":"x","@Blob":"AQID"} has two members but
  // the parsed map has one, so the choice can be made only at the closing brace.
  const char* texts[] = {
      R"({"@Timestamp":"1970-01-01T00:00:01.001500Z"})",
      R"({"@Timestamp":"not a time"})",
      R"({"@Blob":"***"})",
      R"({"@Timestamp":5})",
      R"({"@Unknown":{"@":{"@a":1}}})",
      R"({"@":[1,{"@Blob":"AQID"}]})",
      R"({"a":{"@Blob":"AQID"},"b":[{"@":{"@c":{"@Timestamp":"1970-01-01T00:00:00.000Z"}}}]})",
      // repeated keys that leave one member beginning with "@"
      R"({"@Blob":"x","@Blob":"AQID"})",
      R"({"@":1,"@":{"@Blob":"AQID"}})",
      R"([{"@Blob":"AQID"},{"@Blob":"AQID","x":1}])",
  };
  for (const char* text : texts) {
    EXPECT_TRUE(parseEncodedJson(text).sameAs(fromJsonEncodable(parseJson(text)))) << text;
  }
  // Malformed text must surface as the library's own error type.
  EXPECT_THROW(parseEncodedJson("{not json"), Error);
}

TEST(JsonEncodableCodec, OneWalkWritingFailsAsTheTwoWalksDoAndKeepsTheBuffer) {
  // Each value fails for its own reason: infinity has no JSON form, the Timestamp sits in a
  // wrapped map and reaches the JSON writer unencoded, and the byte 0xff is not valid UTF-8.
  const Value values[] = {
      Value(Map{{"a", std::numeric_limits<double>::infinity()}}),
      Value(Map{{"@x", Timestamp(0, 0)}}),  // an escaped map's content is not encoded
      Value(Map{{"name", std::string_view("\xff")}}),
  };
  for (const Value& value : values) {
    std::string expected;
    // This call is meant to throw, and its message becomes the expectation for the one-walk
    // writer, so the two must fail with the same words.
    try {
      expected = toJson(toJsonEncodable(value));
      ADD_FAILURE() << "no failure for " << value.toString();
    } catch (const Error& error) {
      expected = error.what();
    }
    std::string written = "kept";
    try {
      appendEncodedJson(written, value);
      ADD_FAILURE() << "no failure for " << value.toString();
    } catch (const Error& error) {
      EXPECT_EQ(error.what(), expected);
    }
    // A failed write must take back whatever it had already appended.
    EXPECT_EQ(written, "kept");
  }
  // A line that fails after its buffer grew leaves the buffer as it was.
  Map large;
  // The 500 members come to more than 16,000 bytes of JSON ahead of the NaN, so the failure
  // strikes late, when much of the line is already written.
  for (int i = 0; i < 500; ++i) large.append("member" + std::to_string(i), "a text of some length");
  large.append("last", std::numeric_limits<double>::quiet_NaN());
  ByteBuffer buffer;
  appendCommitLine(buffer, 1, "_main", false, 2, 0);
  // A copy, because the view refers to the buffer's own bytes, which the next appends may move.
  const std::string before(buffer.view());
  EXPECT_THROW(appendCommitLine(buffer, 2, "sales", false, Value(std::move(large)), 0), Error);
  EXPECT_EQ(buffer.view(), before);
  // The buffer must still be usable after the failure. The expected line holds just the key and
  // the value; the name "_main", the false and the 0 leave no trace in it.
  appendCommitLine(buffer, 3, "_main", false, 4, 0);
  EXPECT_EQ(buffer.view(), before + "{\"key\":3,\"value\":4}\n");
}

TEST(SanitizeInputValue, RefusesWhatTheJournalCannotHold) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double infinity = std::numeric_limits<double>::infinity();
  Value deep(1);
  // Wraps the number in kMaxRecordDepth + 1 lists, one level more than is allowed.
  for (std::size_t i = 0; i < kMaxRecordDepth + 1; ++i) deep = Value(List{deep});
  // The requested type matters as much as the value: a list given for Map is an Argument error,
  // while an int given for Map is a Type error. Bad numbers and bad UTF-8 are found inside nested
  // values and in member names as well.
  const struct {
    Value value;
    StoreValueType type;
    Error::Kind kind;
    std::string message;
  } cases[] = {
      {Value(Map{{"a", Value::list({1, Map{{"b", nan}}})}}), StoreValueType::Map, Error::Kind::Argument,
       "non finite double NaN not supported"},
      {Value(-infinity), StoreValueType::Any, Error::Kind::Argument, "non finite double -Infinity not supported"},
      {Value(Map{{"name", std::string_view("kurta \xff")}}), StoreValueType::Map, Error::Kind::Argument,
       "invalid UTF-8 text not supported"},
      {Value(Map{{std::string_view("\xc3"), 1}}), StoreValueType::Map, Error::Kind::Argument,
       "invalid UTF-8 text not supported"},
      {deep, StoreValueType::Any, Error::Kind::Argument,
       "nesting deeper than " + std::to_string(kMaxRecordDepth) + " levels not supported"},
      {Value::list({1, "a"}), StoreValueType::Map, Error::Kind::Argument,
       "type Map<String, Object?> not supported: List must be of type List<Object?> for type List value [1, \"a\"]"},
      {Value(5), StoreValueType::Map, Error::Kind::Type, "type int is not a subtype of type Map<String, Object?>"},
  };
  for (const auto& row : cases) {
    try {
      sanitizeInputValue(row.value, row.type);
      // ADD_FAILURE records the case and lets the loop go on, so one accepted value does not hide
      // the rows after it.
      ADD_FAILURE() << row.message;
    } catch (const Error& error) {
      EXPECT_EQ(error.kind(), row.kind) << row.message;
      EXPECT_EQ(error.what(), row.message);
    }
  }
}

TEST(SanitizeInputValue, PassesRecordValuesUnchanged) {
  const Value record(Map{{"at", Timestamp(5, 0)}, {"photo", Blob({1})}, {"qty", 2}, {"rate", 2.0},
                         {"tags", Value::list({nullptr, true, "₹"})}});
  // The same identity means that a valid record is handed back without a copy.
  EXPECT_EQ(sanitizeInputValue(record, StoreValueType::Map).identity(), record.identity());
  // A list passes under Any, although the test above has one refused under Map.
  EXPECT_TRUE(sanitizeInputValue(Value::list({1}), StoreValueType::Any).isList());
  EXPECT_EQ(sanitizeInputValue(Value(7), StoreValueType::Any).asInt(), 7);
}

}  // namespace
}  // namespace korvan
