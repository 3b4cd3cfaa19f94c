/*
 * Encodes meta and record lines and decodes them into one tagged struct. Damage in a later line
 * mostly comes back as a Bad result with an error text, so the caller can decide how to go on;
 * wrong meta members and a named codec throw instead. The first line has no Bad result: text that
 * is no meta gives Stop.
 */
#include "journal_lines.h"

#include "engine_deps.h"
#include "korvan/errors.h"

namespace korvan {
namespace {

Meta readMeta(const Value& object) {
  Meta meta;
  const Value version = object["version"];
  const Value generation = object["korvan"];
  const Value codec = object["codec"];
  if (!version.isNull() && !version.isInt()) throw typeError("meta \"version\" is not an integer");
  if (!generation.isNull() && !generation.isInt()) throw typeError("meta \"korvan\" is not an integer");
  if (!codec.isNull() && !codec.isText()) throw typeError("meta \"codec\" is not a text");
  if (version.isInt()) meta.version = version.asInt();
  if (generation.isInt()) meta.korvan = generation.asInt();
  // Reached only after all three type checks, so a wrongly typed member is reported before the
  // codec is refused.
  if (codec.isText()) deps::throwInvalidCodec();
  return meta;
}

DecodedLine bad(std::string error) {
  DecodedLine line;
  line.kind = DecodedLine::Kind::Bad;
  line.error = std::move(error);
  return line;
}

}  // namespace

std::string encodeMetaLine(const Meta& meta) {
  Map map;
  // An absent version or generation is written as null, while an absent codec is left out. A null
  // version makes decodeFirstLine return Stop for the line.
  map.append("version", meta.version ? Value(*meta.version) : Value());
  map.append("korvan", meta.korvan ? Value(*meta.korvan) : Value());
  if (meta.codec) map.append("codec", *meta.codec);
  return toJson(Value(std::move(map)));
}

std::string encodeRecordLine(const std::string& store, const Value& key, bool deleted, const Value& value,
                             std::int64_t commitLines) {
  Map map;
  map.reserve(5);
  map.append("key", key);
  if (deleted) map.append("deleted", true);
  if (store != "_main") map.append("store", store);
  if (!deleted) map.append("value", value);
  // A commit of 3 lines puts "lines":3 on the line given that count; 0 and 1 write nothing, and
  // decodeLine then reports 0.
  if (commitLines > 1) map.append("lines", commitLines);
  return toJson(deps::toJsonEncodable(Value(std::move(map))));
}

DecodedLine decodeFirstLine(std::string_view text) {
  DecodedLine line;
  line.kind = DecodedLine::Kind::Stop;
  Value object;
  try {
    object = parseJson(text);
  } catch (const Error&) {
    return line;
  }
  if (!object.isMap() || object["version"].isNull()) return line;
  line.kind = DecodedLine::Kind::Meta;
  line.meta = readMeta(object);
  return line;
}

DecodedLine decodeLine(std::string_view text) {
  Value plain;
  try {
    plain = parseJson(text);
  } catch (const Error& error) {
    return bad(error.what());
  }
  if (!plain.isMap()) return bad("Invalid line, not a map");
  Value object = deps::fromJsonEncodable(plain);
  if (!object.isMap()) object = plain;

  const Value key = object["key"];
  if (key.isNull()) {
    DecodedLine line;
    if (object["version"].isNull()) {
      line.kind = DecodedLine::Kind::Stop;
      return line;
    }
    line.kind = DecodedLine::Kind::Meta;
    line.meta = readMeta(object);
    return line;
  }

  DecodedLine line;
  line.kind = DecodedLine::Kind::Record;
  line.key = key;
  const Value store = object["store"];
  // A null "store" is treated like a missing one and means the main store.
  if (!store.isNull() && !store.isText()) return bad("record \"store\" is not a text");
  line.store = store.isText() ? std::string(store.asText()) : "_main";
  line.deleted = object["deleted"].isBool() && object["deleted"].asBool();
  if (!line.deleted) {
    line.value = object["value"];
    // bad() builds a fresh line, so the key and store read so far are dropped and only the error
    // remains.
    if (line.value.isNull()) return bad("Invalid map value in " + std::string(text));
  }
  const Value lines = object["lines"];
  // A count of 1 or less, or one that is no integer, is ignored: the line stays a record that
  // opens no group.
  if (lines.isInt() && lines.asInt() > 1) line.commitLines = lines.asInt();
  return line;
}

}  // namespace korvan
