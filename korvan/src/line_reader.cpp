#include "line_reader.h"

#include <cstring>

#include "korvan/errors.h"

namespace korvan {
namespace {

constexpr std::size_t kBlockBytes = 256 * 1024;

// The first "\n" or "\r" at or after from, or npos.
std::size_t findLineEnd(const std::string& text, std::size_t from) {
  const char* start = text.data() + from;
  const std::size_t length = text.size() - from;
  const void* feed = std::memchr(start, '\n', length);
  const std::size_t feedAt = feed ? static_cast<const char*>(feed) - start : length;
  const void* ret = std::memchr(start, '\r', feedAt);
  const std::size_t end = ret ? static_cast<const char*>(ret) - start : feedAt;
  return end == length ? std::string::npos : from + end;
}

}  // namespace

LineReader::LineReader(std::unique_ptr<ReadStream> stream, Mode mode) : stream_(std::move(stream)), mode_(mode) {}

bool LineReader::fill() {
  if (atEnd_) return false;
  block_.resize(kBlockBytes);
  const std::size_t count = stream_->read(block_.data(), block_.size());
  block_.resize(count);
  offset_ = 0;
  if (count == 0) atEnd_ = true;
  return count > 0;
}

bool LineReader::nextChunk(std::string_view& line) {
  carry_.clear();
  bool carrying = false;
  for (;;) {
    if (offset_ == block_.size() && !fill()) {
      line = carry_;
      if (!line.empty()) endedWithoutLineEnd_ = true;
      return false;
    }
    if (skipLineFeed_) {
      skipLineFeed_ = false;
      if (block_[offset_] == '\n') {
        ++offset_;
        continue;
      }
    }
    const std::size_t end = findLineEnd(block_, offset_);
    if (end == std::string::npos) {
      carry_.append(block_, offset_);
      carrying = true;
      offset_ = block_.size();
      continue;
    }
    if (carrying) {
      carry_.append(block_, offset_, end - offset_);
      line = carry_;
    } else {
      line = std::string_view(block_).substr(offset_, end - offset_);
    }
    skipLineFeed_ = mode_ == Mode::Strict && block_[end] == '\r';
    offset_ = end + 1;
    return true;
  }
}

std::optional<std::string_view> LineReader::next() {
  for (;;) {
    std::string_view line;
    const bool ended = nextChunk(line);
    if (!ended && line.empty()) return std::nullopt;
    if (mode_ == Mode::Strict) {
      if (!isValidUtf8(line)) throw formatError("Invalid UTF-8 in the database file");
      return line;
    }
    if (line.empty()) continue;
    if (isValidUtf8(line)) return line;
    ++dropped_;
  }
}

}  // namespace korvan
