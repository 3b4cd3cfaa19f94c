/*
 * Keeps a fixed run of bytes and converts it to and from padded base64. Both directions work in
 * groups of three bytes to four characters, and only the last group may carry padding. Encoding
 * and comparison read through the shared pointer, which both constructors fill, even when there
 * are no bytes at all.
 */
#include "korvan/blob.h"

#include <algorithm>

#include "korvan/errors.h"

namespace korvan {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Gives -1 for '=' too, so padding passes only where fromBase64 skips this lookup.
int sextet(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

}  // namespace

Blob::Blob() : bytes_(std::make_shared<const std::vector<std::uint8_t>>()) {}

Blob::Blob(std::vector<std::uint8_t> bytes)
    : bytes_(std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes))) {}

Blob Blob::fromBase64(std::string_view text) {
  if (text.size() % 4 != 0) throw formatError("base64 text length not a multiple of 4");
  std::size_t padding = 0;
  // Counts one or two '=' at the end; a third is left to sextet(), which refuses it.
  if (!text.empty() && text.back() == '=') padding = text.size() >= 2 && text[text.size() - 2] == '=' ? 2 : 1;
  std::vector<std::uint8_t> bytes;
  bytes.reserve(text.size() / 4 * 3);
  for (std::size_t at = 0; at < text.size(); at += 4) {
    const bool last = at + 4 == text.size();
    std::uint32_t group = 0;
    for (std::size_t i = 0; i < 4; ++i) {
      const bool padded = last && i >= 4 - padding;
      const int value = padded ? 0 : sextet(text[at + i]);
      if (value < 0) throw formatError("invalid base64 character");
      group = group << 6 | static_cast<std::uint32_t>(value);
    }
    // Two '=' leave one byte: "TQ==" forms the group 0x4D0000, of which only the top byte 0x4D is
    // kept.
    const std::size_t count = last ? 3 - padding : 3;
    for (std::size_t i = 0; i < count; ++i) bytes.push_back(static_cast<std::uint8_t>(group >> (16 - 8 * i)));
  }
  return Blob(std::move(bytes));
}

std::string Blob::toBase64() const {
  const std::vector<std::uint8_t>& data = *bytes_;
  std::string text;
  text.reserve((data.size() + 2) / 3 * 4);
  for (std::size_t at = 0; at < data.size(); at += 3) {
    const std::size_t count = std::min<std::size_t>(3, data.size() - at);
    std::uint32_t group = 0;
    for (std::size_t i = 0; i < 3; ++i) group = group << 8 | (i < count ? data[at + i] : 0);
    for (std::size_t i = 0; i < 4; ++i) {
      // count bytes need count + 1 characters: a single 0x4D gives "TQ", then two '='.
      text.push_back(i <= count ? kAlphabet[group >> (18 - 6 * i) & 63] : '=');
    }
  }
  return text;
}

// Orders by unsigned bytes; a blob that is a prefix of a longer one comes first.
int Blob::compareTo(const Blob& other) const {
  const auto& a = *bytes_;
  const auto& b = *other.bytes_;
  const std::size_t common = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < common; ++i) {
    if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

std::string Blob::toString() const { return "Blob(len: " + std::to_string(size()) + ")"; }

}  // namespace korvan
