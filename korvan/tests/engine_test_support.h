#pragma once

#include <QCoreApplication>
#include <QEventLoop>
#include <qcoro/qcorotask.h>

#include <exception>
#include <memory>
#include <optional>
#include <type_traits>
#include <string>
#include <vector>

#include "korvan/database.h"
#include "korvan/memory_file_system.h"
#include "korvan/store_ref.h"

namespace korvan::testing {

inline const std::string kDbPath = "/shop/tillora.db";

// Runs a task on the event loop until it completes, passing its error on
// (QCoro's own waitFor never returns when the task fails).
template <typename T>
T run(QCoro::Task<T> task) {
  QEventLoop loop;
  bool done = false;
  std::exception_ptr error;
  std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> result;
  // A named closure: the coroutine reads its captures for as long as it runs.
  const auto wait = [&]() -> QCoro::Task<> {
    try {
      if constexpr (std::is_void_v<T>) {
        co_await task;
      } else {
        result.emplace(co_await task);
      }
    } catch (...) {
      error = std::current_exception();
    }
    done = true;
    loop.quit();
  };
  auto waiter = wait();
  if (!done) loop.exec();
  if (error) std::rethrow_exception(error);
  if constexpr (!std::is_void_v<T>) return std::move(*result);
}

inline std::shared_ptr<Database> openOn(FileSystem& fs, const std::string& path = kDbPath) {
  OpenOptions options;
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
