#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "journal_line.h"
#include "json_out.h"

namespace korvan {

// The first line of a commit of several lines carries, after the record
// line's own members, "lines": the commit's number of lines. Readers that do
// not know it ignore it; the open applies such a commit only when all of its
// lines were read, so a commit torn by a power cut is dropped whole.
inline constexpr std::string_view kCommitLinesMember = "lines";

// The text of a record line (no line feed), with the commit's line count
// when it opens a commit of more than one line.
std::string commitLineText(const RecordLine& record, std::int64_t commitLines);

// Appends commitLineText(RecordLine{key, store, deleted, value}, commitLines)
// and a line feed, written straight into out without building the line's
// map; on failure out is left as it was.
void appendCommitLine(std::string& out, const Value& key, std::string_view store, bool deleted, const Value& value,
                      std::int64_t commitLines);
void appendCommitLine(ByteBuffer& out, const Value& key, std::string_view store, bool deleted, const Value& value,
                      std::int64_t commitLines);

// A later line of the file as the open reads it.
struct ReadLine {
  enum class Kind { Meta, Record, Stop, Bad };
  Kind kind = Kind::Bad;
  Meta meta;
  RecordLine record;
  std::int64_t commitLines = 0;  // > 1 on the first line of a commit of several lines
  std::string error;             // why a bad line is bad
};

// Classifies a later line. Meta lines with wrong members fail (type error,
// or the invalid-codec DatabaseException) in any reading mode; every other
// failure makes a bad line. With padded, kJsonReadPadding readable bytes
// follow the text (as after a LineReader's lines).
ReadLine readLine(std::string_view text, bool padded = false);

}  // namespace korvan
