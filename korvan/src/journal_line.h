#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "korvan/value.h"

namespace korvan {

// The store of a line without a "store" member.
inline constexpr std::string_view kMainStoreName = "_main";

// The meta of a database file, as its meta line holds it.
struct Meta {
  std::int64_t version = 0;
  std::optional<std::int64_t> korvan = 1;  // format generation
  std::optional<std::string> codec;        // never set by this engine

  // {"version", "korvan", "codec"} in that order, each left out when absent.
  Value toMap() const;
  // Reads a meta line's map. Fails with a type error when "version" or "korvan"
  // is not an integer or "codec" not a text, and with
  // DatabaseException::invalidCodec() when a codec is named at all.
  static Meta fromMap(const Map& map);
};

// Nothing for an absent codec; a named codec fails with
// DatabaseException::invalidCodec(), since this engine reads no encoded content.
void checkCodecEncodedSignature(const std::optional<std::string>& codec);

// One record as a journal line states it.
struct RecordLine {
  Value key;                                 // an integer or a text
  std::string store{kMainStoreName};
  bool deleted = false;
  Value value;                               // null for a deletion

  bool operator==(const RecordLine& other) const {
    return key.sameAs(other.key) && store == other.store && deleted == other.deleted && value.sameAs(other.value);
  }
};

// The line map of a record: "key"; "deleted": true for a deletion; "store"
// unless the main store; "value" when live (left out for a deletion).
Value recordLineMap(const RecordLine& record);

// Reads a record from a decoded line map. Fails with the state error "Invalid
// map key in map" without a non-null "key", a type error when the key is not
// an integer or a text or "store" is not a text, and the state error "Invalid
// map value in " + the map's text form for a live line without a non-null
// "value". "deleted" counts only when it is true.
RecordLine recordFromLineMap(const Value& lineMap);

// The text of a record's line, without the line feed: its line map through
// the JSON-encodable codec, as compact JSON. Fails as toJson does.
std::string recordLineText(const RecordLine& record);
// The text of a meta line, without the line feed: Meta::toMap as compact JSON.
std::string metaLineText(const Meta& meta);

// The first line of a file: plain JSON, no codec. Absent when it is no meta
// line (not JSON, not an object, or without a non-null "version"); fails as
// Meta::fromMap for a meta line with wrong members.
std::optional<Meta> readFirstLine(std::string_view line);

// A later line of a file, decoded with JSON and then the JSON-encodable codec.
struct JournalLine {
  enum class Kind {
    Meta,    // an object without a non-null "key" but with a non-null "version"
    Record,  // an object with a non-null "key"
    Stop,    // any other object: reading ends here
  };
  Kind kind = Kind::Stop;
  Meta meta;          // for Kind::Meta
  RecordLine record;  // for Kind::Record
};

// Classifies a later line. A bad line fails: the format error of parseJson for
// a line that is not JSON, the format error "Invalid line, not a map" for
// JSON that is not an object, and the errors of Meta::fromMap and
// recordFromLineMap.
JournalLine readJournalLine(std::string_view line);

}  // namespace korvan
