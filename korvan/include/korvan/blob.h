#pragma once

#include <compare>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace korvan {

// An immutable byte sequence; copies share the bytes.
class Blob {
 public:
  Blob();
  explicit Blob(std::vector<std::uint8_t> bytes);

  // Fails with a format error when the text is not standard base64 with padding.
  static Blob fromBase64(std::string_view text);
  std::string toBase64() const;

  const std::vector<std::uint8_t>& bytes() const { return *bytes_; }
  std::size_t size() const { return bytes_->size(); }
  std::uint8_t operator[](std::size_t index) const { return bytes_->at(index); }

  // Byte by byte as unsigned values; a prefix orders first.
  int compareTo(const Blob& other) const;
  bool operator==(const Blob& other) const { return *bytes_ == *other.bytes_; }

  // "Blob(len: N)"
  std::string toString() const;

 private:
  std::shared_ptr<const std::vector<std::uint8_t>> bytes_;
};

}  // namespace korvan
