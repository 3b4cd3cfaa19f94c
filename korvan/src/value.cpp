/*
 * Implements Value, a dynamically typed value held in raw words, and Map, its ordered list of
 * named members. Text, timestamps, blobs, lists and maps handled here live in reference-counted
 * nodes that copies of a Value share. Writes go through mutableList or mutableMap, which refuse
 * read-only Values and copy a shared node before handing it out. Member names longer than seven
 * bytes are kept out of line, shared through a process-wide table behind a cache per thread, or
 * counted individually once that table is full.
 */
#include "korvan/value.h"

#include <atomic>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <mutex>
#include <new>
#include <span>
#include <stdexcept>
#include <utility>
#include <unordered_map>

#include "korvan/errors.h"
#include "korvan/json.h"

namespace korvan {

// A node starts with one reference, which belongs to the Value that receives it. There is no
// virtual destructor, so releaseNode picks the right one by type, and a new kind of node needs a
// case there.
struct Value::Node {
  explicit Node(Type nodeType) : type(nodeType) {}
  std::atomic<std::uint32_t> references{1};
  Type type;
};

// The characters follow the node in the same allocation.
struct Value::TextNode : Node {
  static TextNode* make(std::string_view text) {
    // One allocation holds the header and the bytes, with no terminating zero; the length alone
    // marks the end.
    void* memory = ::operator new(sizeof(TextNode) + text.size());
    auto* node = new (memory) TextNode(text.size());
    std::memcpy(static_cast<char*>(memory) + sizeof(TextNode), text.data(), text.size());
    return node;
  }
  // The memory came from a plain operator new of a larger size than the type, so the destructor
  // and the release are separate steps.
  static void destroy(TextNode* node) noexcept {
    node->~TextNode();
    ::operator delete(node);
  }
  std::string_view text() const noexcept { return {reinterpret_cast<const char*>(this) + sizeof(TextNode), length}; }

 private:
  explicit TextNode(std::size_t size) : Node(Type::Text), length(size) {}
  std::size_t length;
};

struct Value::ListNode : Node {
  explicit ListNode(List value) : Node(Type::List), list(std::move(value)) {}
  List list;
};

// The members follow the node in the same allocation, room for a given
// number of them; a map that outgrows it moves its members out.
struct Value::MapNode : Node {
  static MapNode* make(std::size_t capacity) {
    // Members start directly behind the node, so its size must leave them correctly aligned.
    static_assert(sizeof(MapNode) % alignof(Map::Entry) == 0);
    void* memory = ::operator new(sizeof(MapNode) + capacity * sizeof(Map::Entry));
    auto* node = new (memory) MapNode();
    if (capacity > 0) {
      node->map.entries_ = reinterpret_cast<Map::Entry*>(static_cast<char*>(memory) + sizeof(MapNode));
      node->map.capacity_ = static_cast<std::uint32_t>(capacity);
      // Tells the map not to free this storage itself: it is part of the node's allocation and
      // goes with it.
      node->map.ownsEntries_ = false;
    }
    return node;
  }
  static void destroy(MapNode* node) noexcept {
    // Destroys the members through the map's destructor while the memory they lie in still exists.
    node->~MapNode();
    ::operator delete(node);
  }
  Map map;

 private:
  MapNode() : Node(Type::Map) {}
};


struct Value::TimestampNode : Node {
  explicit TimestampNode(Timestamp value) : Node(Type::Timestamp), timestamp(value) {}
  Timestamp timestamp;
};

struct Value::BlobNode : Node {
  explicit BlobNode(Blob value) : Node(Type::Blob), blob(std::move(value)) {}
  Blob blob;
};

namespace {

// Indexed by the numeric value of Type, so the order here must follow that enumeration.
constexpr std::string_view typeNames[] = {"Null", "bool", "int", "double", "String",
                                          "Timestamp", "Blob", "List", "Map"};

}  // namespace


void Value::setTextNode(std::string_view text) { setNode(TextNode::make(text)); }

std::string_view Value::nodeText() const noexcept { return static_cast<const TextNode*>(node())->text(); }

Value::Value(Timestamp timestamp) { setNode(new TimestampNode(timestamp)); }

Value::Value(Blob blob) { setNode(new BlobNode(std::move(blob))); }

Value::Value(List list) { setNode(new ListNode(std::move(list))); }

Value::Value(Map map) {
  MapNode* node = MapNode::make(map.size());
  // Moves each member into storage sized exactly for them. The size rises with each one, and the
  // emptied originals are destroyed with the parameter.
  for (Map::Entry& entry : std::span(map.entries_, map.size_)) new (node->map.entries_ + node->map.size_++) Map::Entry(std::move(entry));
  setNode(node);
}

Value Value::newMap(std::size_t capacity) {
  // Map keeps its size and capacity in 32 bits, so a larger request must fail before it is
  // narrowed.
  if (capacity > std::numeric_limits<std::uint32_t>::max()) throw std::length_error("map too large");
  Value value;
  value.setNode(MapNode::make(capacity));
  return value;
}

Value Value::list(std::initializer_list<Value> elements) { return Value(List(elements)); }

Value& Value::operator=(const Value& other) noexcept {
  if (this != &other) {
    other.retain();
    release();
    copyWords(other);
  }
  return *this;
}

Value& Value::operator=(Value&& other) noexcept {
  if (this != &other) {
    release();
    copyWords(other);
    other.clearRaw();
  }
  return *this;
}

// Takes over the reference the node was created with and does not add one. The words held before
// are overwritten without a release, so this Value must not own a node yet.
void Value::setNode(Node* pointer) noexcept {
  storeWords(reinterpret_cast<std::uintptr_t>(pointer), highWord(pointer->type, kNodeFlag));
}

// Relaxed order is enough, because the caller already holds a reference and the count cannot drop
// to zero meanwhile.
void Value::retainNode() const noexcept { node()->references.fetch_add(1, std::memory_order_relaxed); }

void Value::releaseNode() noexcept {
  Node* pointer = node();
  // Only the holder of the last reference goes on. The acquire side makes writes done under the
  // other references visible before the node is destroyed.
  if (pointer->references.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
  switch (pointer->type) {
    case Type::Text: TextNode::destroy(static_cast<TextNode*>(pointer)); break;
    case Type::Timestamp: delete static_cast<TimestampNode*>(pointer); break;
    case Type::Blob: delete static_cast<BlobNode*>(pointer); break;
    // Destroying a list or a map releases the Values inside it, which may free further nodes in
    // turn.
    case Type::List: delete static_cast<ListNode*>(pointer); break;
    case Type::Map: MapNode::destroy(static_cast<MapNode*>(pointer)); break;
    default: break;
  }
  clearRaw();
}

void Value::throwType(std::string_view wanted) const {
  throw typeError("expected " + std::string(wanted) + ", found " + std::string(typeName()));
}

std::string_view Value::typeName() const noexcept {
  return typeNames[static_cast<std::size_t>(type())];
}

bool Value::asBool() const {
  if (!isBool()) throwType("bool");
  return asBoolUnchecked();
}

std::int64_t Value::asInt() const {
  if (!isInt()) throwType("int");
  std::int64_t value;
  // Copies the bytes, as reading raw_ through a pointer of another type would break the aliasing
  // rules.
  std::memcpy(&value, raw_, sizeof value);
  return value;
}

double Value::asDouble() const {
  if (!isDouble()) throwType("double");
  double value;
  std::memcpy(&value, raw_, sizeof value);
  return value;
}

// Takes both number types, where asDouble throws for an int. Integers beyond 2^53 may be rounded.
double Value::toDouble() const {
  if (isInt()) return static_cast<double>(asInt());
  if (isDouble()) return asDouble();
  throwType("num");
}

// A double is not converted, even a whole one: for 2.0 the fallback is returned.
std::int64_t Value::intOr(std::int64_t fallback) const noexcept {
  return isInt() ? asInt() : fallback;
}

double Value::numberOr(double fallback) const noexcept {
  return isNumber() ? toDouble() : fallback;
}

std::string Value::textOr(std::string_view fallback) const {
  return std::string(isText() ? asText() : fallback);
}

// The reference points into the shared node and is valid only while some Value keeps that node
// alive.
const Timestamp& Value::asTimestamp() const {
  if (!isTimestamp()) throwType("Timestamp");
  return static_cast<const TimestampNode*>(node())->timestamp;
}

const Blob& Value::asBlob() const {
  if (!isBlob()) throwType("Blob");
  return static_cast<const BlobNode*>(node())->blob;
}

const List& Value::asList() const {
  if (!isList()) throwType("List");
  return static_cast<const ListNode*>(node())->list;
}

const Map& Value::asMap() const {
  if (!isMap()) throwType("Map");
  return static_cast<const MapNode*>(node())->map;
}

// A missing member, a stored null and a Value that is not a map all give null. The read-only mark
// sits in each Value and not in the node, so it has to be passed on to the member here.
Value Value::operator[](std::string_view key) const {
  if (!isMap()) return {};
  const Value* found = asMap().find(key);
  if (found == nullptr) return {};
  return isReadOnly() ? found->readOnly() : *found;
}

Value Value::at(std::size_t index) const {
  if (!isList()) return {};
  const List& elements = asList();
  if (index >= elements.size()) return {};
  return isReadOnly() ? elements[index].readOnly() : elements[index];
}

std::size_t Value::size() const noexcept {
  if (isMap()) return static_cast<const MapNode*>(node())->map.size();
  if (isList()) return static_cast<const ListNode*>(node())->list.size();
  return 0;
}

void Value::requireWritable() const {
  if (isReadOnly()) throw stateError("read only");
}

// Makes this Value the sole owner of its list or map. The copy is one level deep: when two Values
// share {"x": [1]}, writing to one copies the outer map, while the inner list stays shared until
// it is written itself.
void Value::detach() {
  Node* pointer = node();
  // Acquire pairs with the release of former owners, so their accesses are over before this one
  // writes in place.
  if (pointer->references.load(std::memory_order_acquire) == 1) return;
  Value copy;
  if (isList()) {
    copy = Value(List(asList()));
  } else {
    const Map& source = asMap();
    copy = newMap(source.size());
    Map& target = static_cast<MapNode*>(copy.node())->map;
    // The names are already distinct and the room is exact, so members are built in place without
    // the search that set would do.
    for (const Map::Entry& entry : source) new (target.entries_ + target.size_++) Map::Entry(entry);
  }
  *this = std::move(copy);
}

// Use the reference before copying this Value again: a copy made later shares the node, and writes
// through the old reference would show in both.
List& Value::mutableList() {
  requireWritable();
  if (!isList()) throwType("List");
  detach();
  return static_cast<ListNode*>(node())->list;
}

Map& Value::mutableMap() {
  requireWritable();
  if (!isMap()) throwType("Map");
  detach();
  return static_cast<MapNode*>(node())->map;
}

void Value::set(std::string_view key, Value value) { mutableMap().set(key, std::move(value)); }

// Marks only the returned Value and shares the node. A writer holding another Value of that node
// finds it shared and detaches, so the view keeps its contents.
Value Value::readOnly() const {
  Value view(*this);
  view.setFlags(kReadOnlyFlag, 0);
  return view;
}

// Lifts the mark on a new Value only. Its first write copies the node if another Value still
// shares it.
Value Value::writable() const {
  Value copy(*this);
  copy.setFlags(0, kReadOnlyFlag);
  return copy;
}

const void* Value::identity() const noexcept { return hasNode() ? node() : nullptr; }

// Types must match first, so int 1 and double 1.0 differ. One shared node settles the question
// without walking its contents.
bool Value::sameAs(const Value& other) const noexcept {
  if (type() != other.type()) return false;
  if (hasNode() && other.hasNode() && node() == other.node()) return true;
  switch (type()) {
    case Type::Null: return true;
    case Type::Bool: return asBoolUnchecked() == other.asBoolUnchecked();
    case Type::Int: return asInt() == other.asInt();
    case Type::Double: {
      const double a = asDouble();
      const double b = other.asDouble();
      // NaN counts as the same as NaN, unlike with ==, so a Value always matches its own copy. 0.0
      // and -0.0 are the same too.
      return a == b || (a != a && b != b);
    }
    case Type::Text: return asText() == other.asText();
    case Type::Timestamp: return asTimestamp() == other.asTimestamp();
    case Type::Blob: return asBlob() == other.asBlob();
    case Type::List: {
      const List& a = asList();
      const List& b = other.asList();
      if (a.size() != b.size()) return false;
      for (std::size_t i = 0; i < a.size(); ++i) {
        if (!a[i].sameAs(b[i])) return false;
      }
      return true;
    }
    case Type::Map: return asMap() == other.asMap();
  }
  return false;
}

namespace {

void appendTextForm(std::string& out, const Value& value, std::size_t depth) {
  // Messages stay readable and bounded even for hostile values.
  constexpr std::size_t kDepthShown = 32;
  switch (value.type()) {
    case Value::Type::Null: out += "null"; return;
    case Value::Type::Bool: out += value.asBool() ? "true" : "false"; return;
    case Value::Type::Int: out += std::to_string(value.asInt()); return;
    case Value::Type::Double: {
      const double number = value.asDouble();
      // JSON has no form for NaN and the infinities, so they are written here and only finite
      // numbers reach appendJson.
      if (std::isnan(number)) {
        out += "NaN";
      } else if (std::isinf(number)) {
        out += number > 0 ? "Infinity" : "-Infinity";
      } else {
        appendJson(out, value);
      }
      return;
    }
    case Value::Type::Text:
      out += '"';
      // The text goes in without escapes, so the result is meant for reading and cannot be parsed
      // back reliably.
      out += value.asText();
      out += '"';
      return;
    case Value::Type::Timestamp: out += value.asTimestamp().toString(); return;
    case Value::Type::Blob: out += value.asBlob().toString(); return;
    case Value::Type::List: {
      // The outermost value has depth 0, so 32 levels are written out and a list below them
      // appears as [...]. This bounds the recursion, not the length.
      if (depth >= kDepthShown) {
        out += "[...]";
        return;
      }
      out += '[';
      bool first = true;
      for (const Value& element : value.asList()) {
        if (!first) out += ", ";
        first = false;
        appendTextForm(out, element, depth + 1);
      }
      out += ']';
      return;
    }
    case Value::Type::Map: {
      if (depth >= kDepthShown) {
        out += "{...}";
        return;
      }
      out += '{';
      bool first = true;
      for (const Map::Entry& entry : value.asMap()) {
        if (!first) out += ", ";
        first = false;
        out += '"';
        out += entry.name();
        out += "\": ";
        appendTextForm(out, entry.value, depth + 1);
      }
      out += '}';
      return;
    }
  }
}

}  // namespace

std::string Value::toString() const {
  std::string out;
  appendTextForm(out, *this, 0);
  return out;
}

namespace {

// A member name's text: its length, a count of references (for counted
// names only) and the bytes, in one allocation.
struct NameText {
  std::uint32_t length;
  std::atomic<std::uint32_t> references;

  const char* bytes() const noexcept { return reinterpret_cast<const char*>(this + 1); }
  std::string_view view() const noexcept { return {bytes(), length}; }

  static NameText* make(std::string_view name) {
    // The bytes lie directly behind the header, which is where bytes() looks for them.
    void* memory = ::operator new(sizeof(NameText) + name.size());
    auto* text = new (memory) NameText{static_cast<std::uint32_t>(name.size()), {1}};
    std::memcpy(static_cast<char*>(memory) + sizeof(NameText), name.data(), name.size());
    return text;
  }
  static void destroy(NameText* text) noexcept {
    text->~NameText();
    ::operator delete(text);
  }
};

static_assert(alignof(NameText) >= 4, "the low two bits of a name's word are its tag");

// The interned names of the process, never freed, up to a bound so that
// names made from data (keys of a map by id, say) cannot grow it without
// end; beyond it names are counted copies.
class NameTable {
 public:
  static constexpr std::size_t kMaxNames = 1 << 16;

  // Null once the table is full and the name is not in it.
  const NameText* intern(std::string_view name) {
    const std::lock_guard lock(mutex_);
    // The lookup comes before the bound, so names already known are still found when the table is
    // full.
    if (const auto found = names_.find(name); found != names_.end()) return found->second;
    if (names_.size() >= kMaxNames) return nullptr;
    const NameText* text = NameText::make(name);
    // The key is a view of the stored text and not of the argument, whose characters may be gone
    // after the call.
    names_.emplace(text->view(), text);
    return text;
  }

 private:
  std::mutex mutex_;
  std::unordered_map<std::string_view, const NameText*> names_;
};

NameTable& nameTable() {
  static NameTable* table = new NameTable();  // lives as long as the names it hands out
  return *table;
}

// A small cache per thread in front of the table, so that reading a journal
// finds each repeated name without a lock: the name's first and last eight
// bytes and its length identify it for names of up to 16 bytes, longer ones
// are compared whole.
const NameText* internedName(std::string_view name) {
  struct Slot {
    std::uint64_t head = 0;
    std::uint64_t tail = 0;
    std::size_t length = 0;
    // Null marks a slot not yet filled, as zeros in the other fields could not be told from real
    // contents.
    const NameText* text = nullptr;
  };
  constexpr std::size_t kSlots = 512;
  thread_local Slot slots[kSlots];
  std::uint64_t head, tail;
  std::memcpy(&head, name.data(), sizeof head);  // names here are longer than 7 bytes
  // Up to 16 bytes the two reads meet or overlap and cover the whole name: with ten bytes they
  // take 0 to 7 and 2 to 9.
  std::memcpy(&tail, name.data() + name.size() - sizeof tail, sizeof tail);
  const std::uint64_t mixed = (head * 0x9e3779b97f4a7c15) ^ (tail * 0xc2b2ae3d27d4eb4f) ^ name.size();
  // Shifting a 64-bit product by 55 leaves nine bits, 0 to 511. The shift and kSlots must change
  // together.
  Slot& slot = slots[(mixed * 0xff51afd7ed558ccd) >> 55];
  if (slot.head == head && slot.tail == tail && slot.length == name.size() && slot.text != nullptr &&
      (name.size() <= 2 * sizeof head || slot.text->view() == name))
    return slot.text;
  const NameText* text = nameTable().intern(name);
  // A name refused by the full table is not cached and takes the lock again next time. Overwriting
  // a slot leaks nothing, since the table keeps the text.
  if (text != nullptr) slot = Slot{head, tail, name.size(), text};
  return text;
}

}  // namespace

// An interned pointer is stored with its two low bits clear, which the alignment of NameText
// guarantees. A counted copy carries kCountedTag, and its first reference belongs to the word
// returned.
std::uint64_t MemberName::longNameWord(std::string_view name) {
  if (const NameText* interned = internedName(name)) return reinterpret_cast<std::uintptr_t>(interned);
  return reinterpret_cast<std::uintptr_t>(NameText::make(name)) | kCountedTag;
}

std::string_view MemberName::textView() const noexcept {
  // Masking the tag off serves interned and counted names alike.
  return reinterpret_cast<const NameText*>(word_ & ~kTagMask)->view();
}

void MemberName::retainCounted() const noexcept {
  reinterpret_cast<NameText*>(word_ & ~kTagMask)->references.fetch_add(1, std::memory_order_relaxed);
}

void MemberName::releaseCounted() noexcept {
  auto* text = reinterpret_cast<NameText*>(word_ & ~kTagMask);
  if (text->references.fetch_sub(1, std::memory_order_acq_rel) == 1) NameText::destroy(text);
  // Drops the pointer from the word, so the same reference cannot be given back twice.
  word_ = kInlineTag;
}

Map::Map(std::initializer_list<std::pair<std::string_view, Value>> entries) {
  reserve(entries.size());
  // Goes through set, so a repeated name keeps its first position and takes the last value: a=1,
  // b=2, a=3 gives a=3, b=2.
  for (const auto& [key, value] : entries) set(key, value);
}

Map::Map(const Map& other) {
  reserve(other.size_);
  // The size rises only after a member has been built. The values are copied as Values and share
  // their nodes.
  for (const Entry& entry : other) new (entries_ + size_++) Entry(entry);
}

Map::Map(Map&& other) noexcept {
  if (other.ownsEntries_) {
    // Storage of its own changes hands as a whole, leaving the other map empty and usable.
    entries_ = std::exchange(other.entries_, nullptr);
    size_ = std::exchange(other.size_, 0);
    capacity_ = std::exchange(other.capacity_, 0);
    return;
  }
  // The members lie in the other map's node: they move one by one.
  if (other.size_ > 0) {
    entries_ = static_cast<Entry*>(::operator new(other.size_ * sizeof(Entry)));
    capacity_ = other.size_;
    for (Entry& entry : std::span(other.entries_, other.size_)) new (entries_ + size_++) Entry(std::move(entry));
  }
  // Destroys the moved-from members but leaves their storage to the node that contains it.
  other.clear();
}

Map& Map::operator=(const Map& other) {
  // The copy is complete before this map gives anything up, so a failed allocation leaves it
  // unchanged.
  if (this != &other) *this = Map(other);
  return *this;
}

Map& Map::operator=(Map&& other) noexcept {
  if (this != &other) {
    releaseEntries();
    // releaseEntries has left nothing to destroy, so the move constructor can build the map anew
    // in place.
    new (this) Map(std::move(other));
  }
  return *this;
}

Map::~Map() { releaseEntries(); }

// Members are destroyed before their storage is freed. Storage inside a node is only let go, and
// the map ends up empty and ready to allocate its own.
void Map::releaseEntries() noexcept {
  clear();
  if (ownsEntries_) ::operator delete(entries_);
  entries_ = nullptr;
  capacity_ = 0;
  ownsEntries_ = true;
}

void Map::clear() noexcept {
  for (Entry& entry : std::span(entries_, size_)) entry.~Entry();
  size_ = 0;
}

// The capacity must be at least the present size. Pointers to members, such as those from find,
// are invalid afterwards.
void Map::grow(std::size_t capacity) {
  if (capacity > std::numeric_limits<std::uint32_t>::max()) throw std::length_error("map too large");
  auto* fresh = static_cast<Entry*>(::operator new(capacity * sizeof(Entry)));
  for (std::size_t i = 0; i < size_; ++i) {
    new (fresh + i) Entry(std::move(entries_[i]));
    entries_[i].~Entry();
  }
  // Room inside a node cannot be freed separately; it stays unused until the node goes.
  if (ownsEntries_) ::operator delete(entries_);
  entries_ = fresh;
  capacity_ = static_cast<std::uint32_t>(capacity);
  ownsEntries_ = true;
}

void Map::throwIndex(std::size_t index) const {
  throw std::out_of_range("map member " + std::to_string(index) + " of " + std::to_string(size_));
}

// Does not look for the name, so the caller must know it is new. Capacity goes from 0 to 4 and
// then doubles, which keeps the cost of repeated appends low.
void Map::append(std::string_view key, Value value) {
  if (size_ == capacity_) grow(capacity_ == 0 ? 4 : 2 * static_cast<std::size_t>(capacity_));
  new (entries_ + size_) Entry(key, std::move(value));
  ++size_;
}

const Value* Map::find(std::string_view key) const noexcept {
  return const_cast<Map*>(this)->find(key);
}

Value* Map::find(std::string_view key) noexcept {
  const std::span<Entry> entries(entries_, size_);
  // Seven bytes is the longest name that fits in the word itself. Longer names are compared by
  // their text, as equal ones may be separate counted copies.
  if (key.size() <= 7) {
    // A short name is all in its word: one comparison per member.
    const MemberName probe(key);
    for (Entry& entry : entries) {
      if (entry.name_.sameShortName(probe)) return &entry.value;
    }
    return nullptr;
  }
  for (Entry& entry : entries) {
    if (entry.name() == key) return &entry.value;
  }
  return nullptr;
}

// A missing member and a stored null look the same here; find tells them apart.
Value Map::get(std::string_view key) const {
  const Value* found = find(key);
  return found ? *found : Value();
}

// Replacing a value keeps the member's position, and a new name goes to the end.
void Map::set(std::string_view key, Value value) {
  if (Value* existing = find(key)) {
    *existing = std::move(value);
    return;
  }
  append(key, std::move(value));
}

bool Map::remove(std::string_view key) {
  for (std::size_t at = 0; at < size_; ++at) {
    if (entries_[at].name() != key) continue;
    // Later members move down by one, so their order is kept. The last place is then left
    // moved-from and is destroyed.
    for (std::size_t i = at; i + 1 < size_; ++i) entries_[i] = std::move(entries_[i + 1]);
    entries_[--size_].~Entry();
    return true;
  }
  return false;
}

// Members are compared by position, so maps with the same members in a different order are not
// equal.
bool Map::operator==(const Map& other) const noexcept {
  if (size_ != other.size_) return false;
  for (std::size_t i = 0; i < size_; ++i) {
    if (entries_[i].name() != other.entries_[i].name()) return false;
    if (!entries_[i].value.sameAs(other.entries_[i].value)) return false;
  }
  return true;
}

}  // namespace korvan
