/*
 * Feeds bytes from an in-memory file through the line reader and compares the lines that come out
 * in its two modes. Strict mode keeps empty lines and throws on malformed UTF-8; tolerant mode
 * skips empty lines and drops and counts malformed ones. Large inputs check that block ends do not
 * show in the result.
 */
#include "line_reader.h"

#include <gtest/gtest.h>

#include "codec.h"
#include "korvan/errors.h"
#include "korvan/testing/memory_file_system.h"

namespace korvan {
namespace {

std::vector<std::string> readAllLines(const std::string& bytes, LineReader::Mode mode) {
  MemoryFileSystem fs;
  fs.setContent("/f", bytes);
  LineReader reader(fs.openRead("/f"), mode);
  std::vector<std::string> lines;
  while (auto line = reader.next()) lines.emplace_back(*line);
  return lines;
}

using Lines = std::vector<std::string>;

TEST(LineReader, SplitsAtLineFeedCarriageReturnAndBoth) {
  struct Case {
    std::string bytes;
    Lines strict;
    Lines tolerant;
  };
  // In "b\r\r\nc" the first CR ends b, and the CR LF pair then ends one empty line, not two. A
  // line break at the very end starts no further line.
  const Case cases[] = {
      {"a\r\nb\n\nc", {"a", "b", "", "c"}, {"a", "b", "c"}},
      {"a\rb\r\r\nc\n", {"a", "b", "", "c"}, {"a", "b", "c"}},
      {"\n\na", {"", "", "a"}, {"a"}},
      {"a\n", {"a"}, {"a"}},
      {"", {}, {}},
      {"only", {"only"}, {"only"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(readAllLines(c.bytes, LineReader::Mode::Strict), c.strict) << c.bytes;
    EXPECT_EQ(readAllLines(c.bytes, LineReader::Mode::Tolerant), c.tolerant) << c.bytes;
  }
}

TEST(LineReader, CarriageReturnAtABlockEndStillPairsWithTheLineFeed) {
  // The CR becomes the last byte of the first 256 KiB and the LF the first byte after it. A reader
  // that forgot the CR would return an extra empty line, making three.
  std::string bytes(256 * 1024 - 1, 'x');
  bytes += "\r\nnext\n";
  const auto lines = readAllLines(bytes, LineReader::Mode::Strict);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1], "next");
}

TEST(LineReader, LinesAcrossBlocksComeWholeAndEachIsPaddedForTheParser) {
  // Lines of many lengths, so that block ends fall inside lines, at their
  // ends and between a CR and its LF; one line spans several blocks.
  std::vector<std::string> written;
  std::string bytes;
  for (int i = 0; bytes.size() < 3 * 256 * 1024; ++i) {
    std::string line = "{\"key\":" + std::to_string(i) + ",\"value\":\"" + std::string(static_cast<std::size_t>(i * 37 % 1500), 'v') + "\"}";
    // 600 KiB is more than two blocks, so this line touches at least three.
    if (i == 40) line = "{\"key\":40,\"value\":\"" + std::string(600 * 1024, 'w') + "\"}";
    written.push_back(line);
    bytes += line + (i % 3 == 0 ? "\r\n" : "\n");
  }
  MemoryFileSystem fs;
  fs.setContent("/f", bytes);
  LineReader reader(fs.openRead("/f"), LineReader::Mode::Strict);
  std::size_t count = 0;
  while (auto line = reader.next()) {
    // The bound is checked first, since an extra line would otherwise index past the expected
    // ones.
    ASSERT_LT(count, written.size());
    ASSERT_EQ(*line, written[count]) << count;
    // The parser reads in place, past the end into the padding.
    ASSERT_EQ(parseEncodedJson(*line, true)["key"].asInt(), static_cast<std::int64_t>(count));
    ++count;
  }
  // The loop alone would accept a reader that stops early.
  EXPECT_EQ(count, written.size());
}

TEST(LineReader, MalformedUtf8FailsStrictAndIsDroppedAndCountedByTolerant) {
  // C3 opens a two-byte character, but the "w" after it cannot continue one.
  const std::string bytes = "one\nt\xC3wo\nthree\n";
  MemoryFileSystem fs;
  fs.setContent("/f", bytes);
  LineReader strict(fs.openRead("/f"), LineReader::Mode::Strict);
  // The good line before the bad one is still delivered.
  EXPECT_EQ(strict.next(), "one");
  EXPECT_THROW(strict.next(), Error);

  LineReader tolerant(fs.openRead("/f"), LineReader::Mode::Tolerant);
  Lines lines;
  while (auto line = tolerant.next()) lines.emplace_back(*line);
  EXPECT_EQ(lines, (Lines{"one", "three"}));
  EXPECT_EQ(tolerant.droppedLines(), 1u);
}

}  // namespace
}  // namespace korvan
