/*
 * Splits a byte stream into lines, reusing one block buffer and copying text only when a line runs
 * past the end of a block. next() takes raw lines from nextChunk() and applies the mode's rules to
 * empty and malformed ones, while nextChunk() calls fill() whenever the block is used up. The view
 * handed out points into the block or into carry_, and the following call may overwrite either.
 */
#include "line_reader.h"

#include <cstring>

#include "korvan/errors.h"

namespace korvan {
namespace {

constexpr std::size_t kBlockBytes = 256 * 1024;

// The first "\n" or "\r" at or after from, or npos.
std::size_t findLineEnd(std::string_view text, std::size_t from) {
  // The search for "\r" stops at the "\n" already found, so the nearer one wins: "ab\rcd\n" from 0
  // gives feedAt 5, then end 2.
  const char* start = text.data() + from;
  const std::size_t length = text.size() - from;
  const void* feed = std::memchr(start, '\n', length);
  const std::size_t feedAt = feed ? static_cast<const char*>(feed) - start : length;
  const void* ret = std::memchr(start, '\r', feedAt);
  const std::size_t end = ret ? static_cast<const char*>(ret) - start : feedAt;
  return end == length ? std::string::npos : from + end;
}

}  // namespace

LineReader::LineReader(std::unique_ptr<ReadStream> stream, Mode mode)
    : stream_(std::move(stream)), mode_(mode), blockData_(new char[kBlockBytes + kJsonReadPadding]) {}

bool LineReader::fill() {
  if (atEnd_) return false;
  blockSize_ = stream_->read(blockData_.get(), kBlockBytes);
  offset_ = 0;
  if (blockSize_ == 0) atEnd_ = true;
  return blockSize_ > 0;
}

bool LineReader::nextChunk(std::string_view& line) {
  carry_.clear();
  bool carrying = false;
  // A line kept in carry_ gets the padding after it too.
  const auto carried = [this] {
    // Reserving can move the text, so the view is taken afterwards.
    carry_.reserve(carry_.size() + kJsonReadPadding);
    return std::string_view(carry_);
  };
  for (;;) {
    if (offset_ == blockSize_ && !fill()) {
      line = carried();
      if (!line.empty()) endedWithoutLineEnd_ = true;
      return false;
    }
    const std::string_view block = this->block();
    // The flag outlives the block, so a "\r\n" split between two reads is still one line end.
    if (skipLineFeed_) {
      skipLineFeed_ = false;
      if (block[offset_] == '\n') {
        ++offset_;
        continue;
      }
    }
    const std::size_t end = findLineEnd(block, offset_);
    if (end == std::string::npos) {
      carry_.append(block.substr(offset_));
      carrying = true;
      offset_ = blockSize_;
      continue;
    }
    if (carrying) {
      carry_.append(block.substr(offset_, end - offset_));
      line = carried();
    } else {
      line = block.substr(offset_, end - offset_);
    }
    skipLineFeed_ = mode_ == Mode::Strict && block[end] == '\r';
    offset_ = end + 1;
    return true;
  }
}

std::optional<std::string_view> LineReader::next() {
  for (;;) {
    std::string_view line;
    const bool ended = nextChunk(line);
    // Text left at the end of the stream goes through the checks below like any other line; the
    // call after it finds nothing and ends.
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
