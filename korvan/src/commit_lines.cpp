#include "commit_lines.h"

#include "codec.h"
#include "korvan/errors.h"
#include "korvan/json.h"

namespace korvan {

std::string commitLineText(const RecordLine& record, std::int64_t commitLines) {
  if (commitLines <= 1) return recordLineText(record);
  Value map = recordLineMap(record);
  map.set(kCommitLinesMember, commitLines);
  return toJson(toJsonEncodable(map));
}

ReadLine readLine(std::string_view text) {
  ReadLine line;
  Value object;
  try {
    const Value plain = parseJson(text);
    if (!plain.isMap()) {
      line.error = "Invalid line, not a map";
      return line;
    }
    object = fromJsonEncodable(plain);
    if (!object.isMap()) object = plain;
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
