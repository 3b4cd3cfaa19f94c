/*
 * Opens a database on whichever file system a test passes in, and turns a stored file into lines
 * and back. The two text helpers undo each other for a file that ends in a line feed.
 */
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "korvan/database.h"
#include "korvan/store_ref.h"
#include "korvan/testing/memory_file_system.h"
#include "korvan/testing/run_task.h"

namespace korvan::testing {

inline const std::string kDbPath = "/shop/tillora.db";

inline std::shared_ptr<Database> openOn(FileSystem& fs, const std::string& path = kDbPath) {
  OpenOptions options;
  // Only the address goes into the options, so the caller goes on owning the file system.
  options.fileSystem = &fs;
  return run(Database::open(path, options));
}

// The file's lines, without their line ends.
inline std::vector<std::string> linesOf(const MemoryFileSystem& disk, const std::string& path = kDbPath) {
  std::vector<std::string> lines;
  const auto content = disk.content(path);
  if (!content) return lines;
  std::size_t start = 0;
  while (start < content->size()) {
    const std::size_t end = content->find('\n', start);
    // An unfinished last line still counts: "a\nb" gives a and b.
    if (end == std::string::npos) {
      lines.push_back(content->substr(start));
      break;
    }
    lines.push_back(content->substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

inline std::string joinLines(const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& line : lines) text += line + "\n";
  return text;
}

}  // namespace korvan::testing
