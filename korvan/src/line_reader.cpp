#include "line_reader.h"

#include "korvan/errors.h"

namespace korvan {

LineReader::LineReader(std::unique_ptr<ReadStream> stream, Mode mode) : stream_(std::move(stream)), mode_(mode) {}

bool LineReader::fill() {
  if (atEnd_) return false;
  block_.resize(256 * 1024);
  const std::size_t count = stream_->read(block_.data(), block_.size());
  block_.resize(count);
  offset_ = 0;
  if (count == 0) atEnd_ = true;
  return count > 0;
}

std::optional<std::string> LineReader::next() { return mode_ == Mode::Strict ? nextStrict() : nextTolerant(); }

std::optional<std::string> LineReader::nextStrict() {
  std::string line;
  for (;;) {
    if (offset_ == block_.size() && !fill()) {
      if (line.empty()) return std::nullopt;
      break;
    }
    if (skipLineFeed_) {
      skipLineFeed_ = false;
      if (block_[offset_] == '\n') {
        ++offset_;
        continue;
      }
    }
    const std::size_t end = block_.find_first_of("\r\n", offset_);
    if (end == std::string::npos) {
      line.append(block_, offset_);
      offset_ = block_.size();
      continue;
    }
    line.append(block_, offset_, end - offset_);
    skipLineFeed_ = block_[end] == '\r';
    offset_ = end + 1;
    break;
  }
  if (!isValidUtf8(line)) throw formatError("Invalid UTF-8 in the database file");
  return line;
}

std::optional<std::string> LineReader::nextTolerant() {
  std::string line;
  for (;;) {
    if (offset_ == block_.size() && !fill()) {
      if (line.empty()) return std::nullopt;
    } else {
      const std::size_t end = block_.find_first_of("\r\n", offset_);
      if (end == std::string::npos) {
        line.append(block_, offset_);
        offset_ = block_.size();
        continue;
      }
      line.append(block_, offset_, end - offset_);
      offset_ = end + 1;
    }
    if (line.empty()) continue;
    if (isValidUtf8(line)) return line;
    ++dropped_;
    line.clear();
  }
}

}  // namespace korvan
