#include "commit_lines.h"

#include "codec.h"
#include "json_out.h"
#include "korvan/errors.h"
#include "korvan/json.h"

namespace korvan {

std::string commitLineText(const RecordLine& record, std::int64_t commitLines) {
  if (commitLines <= 1) return recordLineText(record);
  Value map = recordLineMap(record);
  map.set(kCommitLinesMember, commitLines);
  return toJson(toJsonEncodable(map));
}

namespace {

// The members in the order of recordLineMap, then "lines"; the line map
// itself is never a one-member map, so the codec leaves it as it is.
void writeCommitLine(JsonOut& out, const Value& key, std::string_view store, bool deleted, const Value& value,
                     std::int64_t commitLines) {
  out.put("{\"key\":");
  writeJson(out, key, false);
  if (deleted) out.put(",\"deleted\":true");
  if (store != kMainStoreName) {
    out.put(",\"store\":");
    writeJsonText(out, store);
  }
  if (!deleted) {
    out.put(",\"value\":");
    writeJson(out, value, true);
  }
  if (commitLines > 1) {
    out.put(",\"");
    out.put(kCommitLinesMember);
    out.put("\":");
    writeJson(out, Value(commitLines), false);
  }
  out.put("}\n");
}

}  // namespace

void appendCommitLine(std::string& out, const Value& key, std::string_view store, bool deleted, const Value& value,
                      std::int64_t commitLines) {
  const std::size_t sizeBefore = out.size();
  try {
    JsonOut sink(out);
    writeCommitLine(sink, key, store, deleted, value, commitLines);
    sink.finish();
  } catch (...) {
    out.resize(sizeBefore);
    throw;
  }
}

void appendCommitLine(ByteBuffer& out, const Value& key, std::string_view store, bool deleted, const Value& value,
                      std::int64_t commitLines) {
  JsonOut sink(out);
  writeCommitLine(sink, key, store, deleted, value, commitLines);
  sink.finish();
}

ReadLine readLine(std::string_view text, bool padded) {
  ReadLine line;
  Value object;
  try {
    // The codec's decoding as the line is read; a line that decodes to
    // something other than a map is read as the plain object.
    object = parseEncodedJson(text, padded);
    if (!object.isMap()) {
      const Value plain = parseJson(text);
      if (!plain.isMap()) {
        line.error = "Invalid line, not a map";
        return line;
      }
      object = plain;
    }
  } catch (const std::exception& error) {
    line.error = error.what();
    return line;
  }
  if (object["key"].isNull()) {
    if (object["version"].isNull()) {
      line.kind = ReadLine::Kind::Stop;
      return line;
    }
    line.kind = ReadLine::Kind::Meta;
    line.meta = Meta::fromMap(object.asMap());
    return line;
  }
  try {
    line.record = recordFromLineMap(object);
  } catch (const std::exception& error) {
    line.error = error.what();
    return line;
  }
  line.kind = ReadLine::Kind::Record;
  const Value count = object[kCommitLinesMember];
  if (count.isInt() && count.asInt() > 1) line.commitLines = count.asInt();
  return line;
}

}  // namespace korvan
