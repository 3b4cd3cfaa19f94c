#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "korvan/value.h"

namespace korvan {

// The meta line: version, format generation, codec.
struct Meta {
  std::optional<std::int64_t> version;
  std::optional<std::int64_t> korvan;
  std::optional<std::string> codec;
};

std::string encodeMetaLine(const Meta& meta);

// A record line: "key", "deleted" (deletions only), "store" (unless the main
// store), "value" (live records only). The first line of a commit of several
// lines also carries "lines": the commit's number of lines, so that a commit
// torn by a power cut is recognised and dropped whole.
std::string encodeRecordLine(const std::string& store, const Value& key, bool deleted, const Value& value,
                             std::int64_t commitLines = 0);

struct DecodedLine {
  enum class Kind { Meta, Record, Stop, Bad };
  Kind kind = Kind::Bad;
  Meta meta;
  std::string store;  // "_main" when absent
  Value key;
  bool deleted = false;
  Value value;
  std::int64_t commitLines = 0;  // 0 when the line opens no commit group
  std::string error;             // why a bad line is bad
};

// The first line: a meta line, or Stop when it is no JSON object with a
// non-null "version". A wrongly typed meta member fails with a type error and
// a codec with the "Invalid codec signature" exception, in any mode.
DecodedLine decodeFirstLine(std::string_view text);
// A later line: meta, record, stop (an object without "key" or "version") or
// bad (not JSON, not an object, a wrongly typed "store", a live line without
// a value). Meta lines fail as for the first line.
DecodedLine decodeLine(std::string_view text);

}  // namespace korvan
