#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "korvan/file_system.h"
#include "codec.h"
#include "korvan/json.h"

namespace korvan {

// Reads a journal line by line from a stream of blocks, never holding the
// whole file.
//  Strict: a line ends at "\n", "\r" or "\r\n"; empty lines between two line
//  ends are delivered; text after the last line end is delivered when not
//  empty; malformed UTF-8 fails with a format error.
//  Tolerant: every "\n" and "\r" byte ends a line; empty lines and lines of
//  malformed UTF-8 are dropped and counted.
// A delivered line stays valid until the next call, and at least
// kJsonReadPadding readable bytes follow it, so that it can be parsed in place.
class LineReader {
 public:
  enum class Mode { Strict, Tolerant };

  LineReader(std::unique_ptr<ReadStream> stream, Mode mode);

  std::optional<std::string_view> next();
  // Lines of malformed UTF-8 that the tolerant reader dropped so far.
  std::size_t droppedLines() const { return dropped_; }
  // True once the end was read and the file's last line had no line end.
  bool endedWithoutLineEnd() const { return endedWithoutLineEnd_; }

 private:
  bool fill();
  // The next stretch of text up to a line end: true with the line in line_
  // when one ended, false at the end of the file (line_ holds the rest).
  bool nextChunk(std::string_view& line);

  // The block read last; allocated once, with room for the padding after it.
  std::string_view block() const { return {blockData_.get(), blockSize_}; }

  std::unique_ptr<ReadStream> stream_;
  Mode mode_;
  std::unique_ptr<char[]> blockData_;
  std::size_t blockSize_ = 0;
  std::size_t offset_ = 0;
  bool atEnd_ = false;
  bool skipLineFeed_ = false;  // a "\r" ended the last line; a "\n" right after it belongs to it
  std::string carry_;          // a line that runs across blocks
  std::size_t dropped_ = 0;
  bool endedWithoutLineEnd_ = false;
};

}  // namespace korvan
