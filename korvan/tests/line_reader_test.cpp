#include "line_reader.h"

#include <gtest/gtest.h>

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
  std::string bytes(256 * 1024 - 1, 'x');
  bytes += "\r\nnext\n";
  const auto lines = readAllLines(bytes, LineReader::Mode::Strict);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1], "next");
}

TEST(LineReader, MalformedUtf8FailsStrictAndIsDroppedAndCountedByTolerant) {
  const std::string bytes = "one\nt\xC3wo\nthree\n";
  MemoryFileSystem fs;
  fs.setContent("/f", bytes);
  LineReader strict(fs.openRead("/f"), LineReader::Mode::Strict);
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
