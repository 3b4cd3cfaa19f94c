#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "korvan/value.h"

namespace korvan {

// A growing run of bytes whose room is never filled ahead of use (unlike a
// std::string's resize): the buffer of the journal's writes.
class ByteBuffer {
 public:
  std::string_view view() const noexcept { return {data_.get(), size_}; }
  std::size_t size() const noexcept { return size_; }
  bool empty() const noexcept { return size_ == 0; }
  void clear() noexcept { size_ = 0; }

 private:
  friend class JsonOut;
  // Room for `needed` bytes, keeping the first `kept`.
  void grow(std::size_t needed, std::size_t kept) {
    const std::size_t capacity = std::max({needed, 2 * capacity_, std::size_t{4096}});
    std::unique_ptr<char[]> fresh(new char[capacity]);  // not zeroed
    if (kept > 0) std::memcpy(fresh.get(), data_.get(), kept);
    data_ = std::move(fresh);
    capacity_ = capacity;
  }

  std::unique_ptr<char[]> data_;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

// The JSON writer's output: bytes go straight into the target's storage,
// which is grown ahead of them, so that each token costs a bounds check and
// fixed-size stores instead of a call to append. finish() ends the target at
// what was written; until then the bytes past it are scratch room, and a
// writer that fails leaves the target as it was by not calling it.
class JsonOut {
 public:
  explicit JsonOut(std::string& target) : text_(&target), used_(target.size()), start_(used_) {
    data_ = target.data();
    capacity_ = target.size();
  }
  explicit JsonOut(ByteBuffer& target) : bytes_(&target), used_(target.size_), start_(used_) {
    data_ = target.data_.get();
    capacity_ = target.capacity_;
  }
  JsonOut(const JsonOut&) = delete;
  JsonOut& operator=(const JsonOut&) = delete;

  // At least `size` writable bytes at the returned place.
  [[gnu::always_inline]] char* room(std::size_t size) {
    if (capacity_ - used_ < size) grow(size);
    return data_ + used_;
  }
  void advance(std::size_t size) noexcept { used_ += size; }
  void endAt(const char* end) noexcept { used_ = static_cast<std::size_t>(end - data_); }
  [[gnu::always_inline]] void put(char byte) {
    *room(1) = byte;
    ++used_;
  }
  [[gnu::always_inline]] void put(std::string_view bytes) {
    std::memcpy(room(bytes.size()), bytes.data(), bytes.size());
    used_ += bytes.size();
  }
  void finish() {
    if (text_ != nullptr) {
      text_->resize(used_);
    } else {
      bytes_->size_ = used_;
    }
  }

 private:
  [[gnu::noinline]] void grow(std::size_t size);

  std::string* text_ = nullptr;
  ByteBuffer* bytes_ = nullptr;
  char* data_ = nullptr;
  std::size_t capacity_ = 0;
  std::size_t used_;
  std::size_t start_;
};

// The writer of json.cpp on an output: the value as JSON, with `encoded`
// the JSON-encodable codec's encoding of it (as appendEncodedJson), and a
// text as a JSON string. They fail as toJson does, leaving partial bytes
// in the output's scratch room.
void writeJson(JsonOut& out, const Value& value, bool encoded);
void writeJsonText(JsonOut& out, std::string_view text);

}  // namespace korvan
