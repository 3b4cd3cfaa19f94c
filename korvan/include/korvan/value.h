#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "korvan/blob.h"
#include "korvan/timestamp.h"

namespace korvan {

class Value;
class Map;
using List = std::vector<Value>;

// A JSON-like value: null, truth value, 64-bit integer, double, UTF-8 text,
// list, insertion-ordered map, Timestamp or Blob. Integers and doubles never
// mix: 5 and 5.0 are different values.
//
// A Value is 16 bytes. Texts of up to 13 bytes live inline; longer texts,
// lists, maps and the special types live in shared, reference-counted nodes,
// so copies are cheap and a change copies the node first (copy on write) when
// it is shared. Values handed out by the database are read-only views: every
// change through them fails with the state error "read only", and so does a
// change through any value reached from them with operator[] or at().
class Value {
 public:
  enum class Type : std::uint8_t { Null, Bool, Int, Double, Text, Timestamp, Blob, List, Map };

  Value() noexcept { clearRaw(); }
  Value(std::nullptr_t) noexcept : Value() {}
  Value(bool value) noexcept { storeWords(value ? 1 : 0, highWord(Type::Bool)); }
  template <typename T>
    requires(std::is_integral_v<T> && !std::is_same_v<T, bool> && !std::is_same_v<T, char>)
  Value(T value) noexcept : Value(static_cast<std::int64_t>(value), IntTag{}) {}
  Value(double value) noexcept { storeWords(std::bit_cast<std::uint64_t>(value), highWord(Type::Double)); }
  Value(float value) noexcept : Value(static_cast<double>(value)) {}
  Value(std::string_view text) {
    if (text.size() <= kInlineTextMax) {
      storeInlineText(text);
    } else {
      setTextNode(text);
    }
  }
  Value(const std::string& text) : Value(std::string_view(text)) {}
  Value(const char* text) : Value(std::string_view(text)) {}
  Value(Timestamp timestamp);
  Value(Blob blob);
  Value(List list);
  Value(Map map);

  static Value list(std::initializer_list<Value> elements);
  // An empty, changeable map with room for capacity members in its own node:
  // appending that many through mutableMap() allocates nothing more.
  static Value newMap(std::size_t capacity);

  Value(const Value& other) noexcept {
    copyWords(other);
    retain();
  }
  Value(Value&& other) noexcept {
    copyWords(other);
    other.clearRaw();
  }
  Value& operator=(const Value& other) noexcept;
  Value& operator=(Value&& other) noexcept;
  ~Value() {
    if (hasNode()) releaseNode();
  }

  Type type() const noexcept { return static_cast<Type>(raw_[kTagByte]); }
  bool isNull() const noexcept { return type() == Type::Null; }
  bool isBool() const noexcept { return type() == Type::Bool; }
  bool isInt() const noexcept { return type() == Type::Int; }
  bool isDouble() const noexcept { return type() == Type::Double; }
  bool isNumber() const noexcept { return isInt() || isDouble(); }
  bool isText() const noexcept { return type() == Type::Text; }
  bool isTimestamp() const noexcept { return type() == Type::Timestamp; }
  bool isBlob() const noexcept { return type() == Type::Blob; }
  bool isList() const noexcept { return type() == Type::List; }
  bool isMap() const noexcept { return type() == Type::Map; }

  // Each fails with a type error when the value is of another type.
  bool asBool() const;
  std::int64_t asInt() const;
  double asDouble() const;
  // The numeric value of an integer or a double.
  double toDouble() const;
  // The view is valid while this value lives unchanged.
  std::string_view asText() const {
    if (!isText()) throwType("String");
    if (!hasNode()) return {reinterpret_cast<const char*>(raw_), raw_[kInlineTextMax]};
    return nodeText();
  }
  const Timestamp& asTimestamp() const;
  const Blob& asBlob() const;
  const List& asList() const;
  const Map& asMap() const;

  // Lenient readers for shop code: the fallback when the type differs.
  bool boolOr(bool fallback) const noexcept { return isBool() ? asBoolUnchecked() : fallback; }
  std::int64_t intOr(std::int64_t fallback) const noexcept;
  double numberOr(double fallback) const noexcept;
  std::string textOr(std::string_view fallback) const;

  // The member of a map, or null when absent or when this is not a map.
  // A read-only value hands out read-only members.
  Value operator[](std::string_view key) const;
  Value operator[](const char* key) const { return (*this)[std::string_view(key)]; }
  // The element of a list, or null when out of range or when this is not a list.
  Value at(std::size_t index) const;
  // Number of entries of a map or elements of a list, else 0.
  std::size_t size() const noexcept;

  // Changeable access, copying a shared node first. Fails with the state
  // error "read only" on a read-only view, and with a type error on another type.
  List& mutableList();
  Map& mutableMap();
  // Sets a member of a map (appended when new, replaced in place otherwise).
  void set(std::string_view key, Value value);

  bool isReadOnly() const noexcept { return (raw_[kFlagByte] & kReadOnlyFlag) != 0; }
  // The same value as a read-only view (no copy).
  Value readOnly() const;
  // A changeable value with the same content (no copy until changed).
  Value writable() const;

  // Structural equality: same types (5 != 5.0), texts byte-equal, lists
  // element-wise, maps with the same members in the same order.
  bool sameAs(const Value& other) const noexcept;

  // Identity of the shared node, for copy-on-change checks; null for inline values.
  const void* identity() const noexcept;

  std::string_view typeName() const noexcept;

  // The text form for messages and diagnostics: JSON-like, with blanks after
  // ":" and ",", texts quoted, Timestamp(...) and Blob(len: N) as their own
  // text forms, and NaN or Infinity for non-finite doubles. Never fails.
  std::string toString() const;

 private:
  struct IntTag {};
  struct Node;
  struct TextNode;
  struct ListNode;
  struct MapNode;
  struct TimestampNode;
  struct BlobNode;

  static constexpr std::size_t kTagByte = 15;
  static constexpr std::size_t kFlagByte = 14;
  static constexpr std::size_t kInlineTextMax = 13;  // byte 13 holds the inline length
  static constexpr std::uint8_t kReadOnlyFlag = 1;
  static constexpr std::uint8_t kNodeFlag = 2;  // raw_[0..7] hold a Node pointer

  Value(std::int64_t value, IntTag) noexcept { storeWords(static_cast<std::uint64_t>(value), highWord(Type::Int)); }

  // The handle is written and copied as two 64-bit words (never byte by byte
  // before a whole copy), so that moves read what one store wrote: building
  // large trees of values spends much of its time in these moves. The high
  // word holds the inline text length (byte 13), the flags (14) and the type (15).
  static_assert(std::endian::native == std::endian::little);
  static constexpr std::uint64_t highWord(Type type, std::uint8_t flags = 0) noexcept {
    return static_cast<std::uint64_t>(type) << 56 | static_cast<std::uint64_t>(flags) << 48;
  }
  std::uint64_t lowWord() const noexcept {
    std::uint64_t word;
    std::memcpy(&word, raw_, sizeof word);
    return word;
  }
  std::uint64_t highWord() const noexcept {
    std::uint64_t word;
    std::memcpy(&word, raw_ + 8, sizeof word);
    return word;
  }
  // One 16-byte store: a later 16-byte copy of the handle can then take its
  // bytes straight from that store.
  using Words = std::uint64_t __attribute__((vector_size(16)));
  void storeWords(std::uint64_t low, std::uint64_t high) noexcept {
    const Words words = {low, high};
    std::memcpy(raw_, &words, sizeof words);
  }
  void copyWords(const Value& other) noexcept { storeWords(other.lowWord(), other.highWord()); }
  void clearRaw() noexcept { storeWords(0, 0); }
  void setFlags(std::uint8_t set, std::uint8_t cleared) noexcept {
    storeWords(lowWord(), (highWord() | std::uint64_t{set} << 48) & ~(std::uint64_t{cleared} << 48));
  }
  // Little-endian loads of up to 8 bytes, by fixed-size copies only.
  static std::uint64_t loadShort(const char* data, std::size_t size) noexcept {
    if (size >= 4) {
      std::uint32_t head, tail;
      std::memcpy(&head, data, sizeof head);
      std::memcpy(&tail, data + size - 4, sizeof tail);
      return head | static_cast<std::uint64_t>(tail) << (8 * (size - 4));
    }
    std::uint64_t word = 0;
    for (std::size_t i = 0; i < size; ++i) word |= static_cast<std::uint64_t>(static_cast<unsigned char>(data[i])) << (8 * i);
    return word;
  }
  void storeInlineText(std::string_view text) noexcept {
    const std::size_t size = text.size();
    std::uint64_t low;
    std::uint64_t high = highWord(Type::Text) | static_cast<std::uint64_t>(size) << 40;
    if (size >= 8) {
      std::memcpy(&low, text.data(), sizeof low);
      high |= loadShort(text.data() + 8, size - 8);
    } else {
      low = loadShort(text.data(), size);
    }
    storeWords(low, high);
  }
  bool hasNode() const noexcept { return (raw_[kFlagByte] & kNodeFlag) != 0; }
  Node* node() const noexcept {
    Node* pointer;
    std::memcpy(&pointer, raw_, sizeof pointer);
    return pointer;
  }
  void setNode(Node* node) noexcept;
  void setTextNode(std::string_view text);
  std::string_view nodeText() const noexcept;
  void retain() const noexcept {
    if (hasNode()) retainNode();
  }
  void retainNode() const noexcept;
  void release() noexcept {
    if (hasNode()) releaseNode();
  }
  void releaseNode() noexcept;
  bool asBoolUnchecked() const noexcept { return raw_[0] != 0; }
  void requireWritable() const;
  void detach();
  [[noreturn]] void throwType(std::string_view wanted) const;

  alignas(8) unsigned char raw_[16];
};

// The name of a map member in 8 bytes: up to 7 bytes inline, a longer name
// as a pointer to its text. Every record repeats the same few names, so
// longer names are interned: the process keeps one copy of each (up to a
// bound of distinct names, beyond which a name gets a counted copy of its own).
class MemberName {
 public:
  explicit MemberName(std::string_view name) {
    word_ = name.size() <= kInlineMax ? inlineWord(name) : longNameWord(name);
  }
  MemberName(const MemberName& other) noexcept : word_(other.word_) { retain(); }
  MemberName(MemberName&& other) noexcept : word_(other.word_) { other.word_ = kInlineTag; }
  MemberName& operator=(const MemberName& other) noexcept {
    if (this != &other) {
      other.retain();
      release();
      word_ = other.word_;
    }
    return *this;
  }
  MemberName& operator=(MemberName&& other) noexcept {
    if (this != &other) {
      release();
      word_ = other.word_;
      other.word_ = kInlineTag;
    }
    return *this;
  }
  ~MemberName() { release(); }

  // Valid while this name lives unchanged.
  std::string_view view() const noexcept {
    if ((word_ & kTagMask) == kInlineTag) return {reinterpret_cast<const char*>(&word_) + 1, (word_ & 0xff) >> 2};
    return textView();
  }
  // For names of up to 7 bytes, which are all in their word: equal names have equal words.
  bool sameShortName(const MemberName& shortName) const noexcept { return word_ == shortName.word_; }

 private:
  static constexpr std::uint64_t kTagMask = 3;
  static constexpr std::uint64_t kInlineTag = 1;   // byte 0: length << 2 | 1, bytes 1 to 7: the name
  static constexpr std::uint64_t kCountedTag = 2;  // a counted text; 0: an interned one
  static constexpr std::size_t kInlineMax = 7;

  // The name's bytes above its length and tag, by fixed-size loads only.
  static std::uint64_t inlineWord(std::string_view name) noexcept {
    const std::size_t size = name.size();
    std::uint64_t bytes = 0;
    if (size >= 4) {
      std::uint32_t head, tail;
      std::memcpy(&head, name.data(), sizeof head);
      std::memcpy(&tail, name.data() + size - 4, sizeof tail);
      bytes = head | static_cast<std::uint64_t>(tail) << (8 * (size - 4));
    } else {
      for (std::size_t i = 0; i < size; ++i) bytes |= static_cast<std::uint64_t>(static_cast<unsigned char>(name[i])) << (8 * i);
    }
    return bytes << 8 | static_cast<std::uint64_t>(size) << 2 | kInlineTag;
  }
  // An interned or counted text for a name of more than 7 bytes.
  static std::uint64_t longNameWord(std::string_view name);
  std::string_view textView() const noexcept;
  void retain() const noexcept {
    if ((word_ & kTagMask) == kCountedTag) retainCounted();
  }
  void release() noexcept {
    if ((word_ & kTagMask) == kCountedTag) releaseCounted();
  }
  void retainCounted() const noexcept;
  void releaseCounted() noexcept;

  std::uint64_t word_;
};

// An insertion-ordered map from texts to values. Lookup is linear: records are
// small, and order matters more than asymptotics here. A map held by a value
// keeps its members in the value's own node (one allocation for both) until
// it outgrows the room it was made with.
class Map {
 public:
  class Entry {
   public:
    Entry(std::string_view name, Value memberValue) : value(std::move(memberValue)), name_(name) {}
    std::string_view name() const noexcept { return name_.view(); }
    Value value;

   private:
    friend class Map;
    MemberName name_;
  };
  using const_iterator = const Entry*;

  Map() noexcept = default;
  Map(std::initializer_list<std::pair<std::string_view, Value>> entries);
  Map(const Map& other);
  Map(Map&& other) noexcept;
  Map& operator=(const Map& other);
  Map& operator=(Map&& other) noexcept;
  ~Map();

  std::size_t size() const noexcept { return size_; }
  bool empty() const noexcept { return size_ == 0; }
  const_iterator begin() const noexcept { return entries_; }
  const_iterator end() const noexcept { return entries_ + size_; }
  // Fail with std::out_of_range past the end.
  const Entry& entryAt(std::size_t index) const {
    checkIndex(index);
    return entries_[index];
  }
  // The value of the member at an index, to change it in place.
  Value& valueAt(std::size_t index) {
    checkIndex(index);
    return entries_[index].value;
  }

  // Null when absent.
  const Value* find(std::string_view key) const noexcept;
  Value* find(std::string_view key) noexcept;
  Value get(std::string_view key) const;
  bool contains(std::string_view key) const noexcept { return find(key) != nullptr; }

  // Appends a new member or replaces the value of an existing one in place.
  void set(std::string_view key, Value value);
  // Appends without looking for an existing member; the caller knows it is new.
  void append(std::string_view key, Value value);
  // Removes a member, keeping the order of the others; false when absent.
  bool remove(std::string_view key);
  void reserve(std::size_t count) {
    if (count > capacity_) grow(count);
  }
  void clear() noexcept;

  bool operator==(const Map& other) const noexcept;

 private:
  friend class Value;
  void checkIndex(std::size_t index) const {
    if (index >= size_) throwIndex(index);
  }
  [[noreturn]] void throwIndex(std::size_t index) const;
  void grow(std::size_t capacity);
  void releaseEntries() noexcept;

  Entry* entries_ = nullptr;
  std::uint32_t size_ = 0;
  std::uint32_t capacity_ = 0;
  bool ownsEntries_ = true;  // false while the members lie in the node that holds this map
};

}  // namespace korvan
