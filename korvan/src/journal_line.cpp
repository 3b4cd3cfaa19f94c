/*
 * Converts between the text of journal lines and the structs for metas and records. Writing builds
 * a map in a fixed member order and prints it as JSON, with record lines passing through the
 * JSON-encodable codec first. Reading parses the text, picks the kind of line by its non-null
 * members and then validates them. An unparsable first line gives an empty result, while an
 * unparsable later line throws.
 */
#include "journal_line.h"

#include "codec.h"
#include "database_exception.h"
#include "korvan/errors.h"
#include "korvan/json.h"

namespace korvan {

namespace {

std::int64_t requireInt(const Value& value, std::string_view member) {
  if (!value.isInt()) {
    throw typeError("meta \"" + std::string(member) + "\" must be an integer, found " + std::string(value.typeName()));
  }
  return value.asInt();
}

bool hasNonNull(const Map& map, std::string_view member) {
  const Value* found = map.find(member);
  return found != nullptr && !found->isNull();
}

}  // namespace

Value Meta::toMap() const {
  Map map;
  map.append("version", version);
  if (korvan) map.append("korvan", *korvan);
  if (codec) map.append("codec", *codec);
  return Value(std::move(map));
}

Meta Meta::fromMap(const Map& map) {
  Meta meta;
  meta.version = requireInt(map.get("version"), "version");
  const Value generation = map.get("korvan");
  // Overwrites the default of 1, so a line without "korvan" yields an absent generation rather
  // than generation 1.
  meta.korvan = generation.isNull() ? std::nullopt : std::optional(requireInt(generation, "korvan"));
  const Value codec = map.get("codec");
  if (!codec.isNull()) {
    // The type is checked before the codec is refused, so a number here gives a type error and a
    // text gives invalidCodec(). A Meta returned from here therefore has no codec.
    if (!codec.isText()) throw typeError("meta \"codec\" must be a text, found " + std::string(codec.typeName()));
    meta.codec = std::string(codec.asText());
  }
  checkCodecEncodedSignature(meta.codec);
  return meta;
}

void checkCodecEncodedSignature(const std::optional<std::string>& codec) {
  if (codec) throw DatabaseException::invalidCodec();
}

Value recordLineMap(const RecordLine& record) {
  Map map;
  map.reserve(3);
  map.append("key", record.key);
  // A live record with key 1 and value true in store "a" becomes
  // {"key":1,"store":"a","value":true}; its deletion becomes {"key":1,"deleted":true,"store":"a"}.
  if (record.deleted) map.append("deleted", true);
  if (record.store != kMainStoreName) map.append("store", record.store);
  if (!record.deleted) map.append("value", record.value);
  return Value(std::move(map));
}

RecordLine recordFromLineMap(const Value& lineMap) {
  const Map& map = lineMap.asMap();
  RecordLine record;
  record.key = map.get("key");
  if (record.key.isNull()) throw stateError("Invalid map key in map");
  if (!record.key.isInt() && !record.key.isText()) {
    throw typeError("record key must be an integer or a text, found " + std::string(record.key.typeName()));
  }
  // A missing "store" keeps the default main store, but an explicit null is not a text and fails.
  if (const Value* store = map.find("store"); store != nullptr) {
    if (!store->isText()) throw typeError("record store must be a text, found " + std::string(store->typeName()));
    record.store = store->asText();
  }
  const Value* deleted = map.find("deleted");
  // Checking isBool first means that "deleted": 1 is no deletion; such a line is live and must
  // carry a value.
  record.deleted = deleted != nullptr && deleted->isBool() && deleted->asBool();
  if (!record.deleted) {
    record.value = map.get("value");
    if (record.value.isNull()) throw stateError("Invalid map value in " + lineMap.toString());
  }
  return record;
}

std::string recordLineText(const RecordLine& record) { return toJson(toJsonEncodable(recordLineMap(record))); }

std::string metaLineText(const Meta& meta) { return toJson(meta.toMap()); }

std::optional<Meta> readFirstLine(std::string_view line) {
  Value parsed;
  try {
    parsed = parseJson(line);
  } catch (const Error&) {
    return std::nullopt;
  }
  if (!parsed.isMap() || !hasNonNull(parsed.asMap(), "version")) return std::nullopt;
  // Outside the try block on purpose: once the line counts as a meta, errors about its members
  // must reach the caller instead of reading as "no meta line".
  return Meta::fromMap(parsed.asMap());
}

JournalLine readJournalLine(std::string_view line) {
  const Value parsed = parseJson(line);
  if (!parsed.isMap()) throw formatError("Invalid line, not a map");
  Value decoded = fromJsonEncodable(parsed);
  // A line that decodes to something else (one "@Timestamp" member, say) is read as the plain object.
  if (!decoded.isMap()) decoded = parsed;
  const Map& map = decoded.asMap();
  JournalLine result;
  // "key" is tested before "version", so an object with both is a record. With neither, result
  // keeps its default kind, Stop.
  if (hasNonNull(map, "key")) {
    result.kind = JournalLine::Kind::Record;
    result.record = recordFromLineMap(decoded);
  } else if (hasNonNull(map, "version")) {
    result.kind = JournalLine::Kind::Meta;
    result.meta = Meta::fromMap(map);
  }
  return result;
}

}  // namespace korvan
