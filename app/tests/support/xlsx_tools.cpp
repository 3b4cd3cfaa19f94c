/*
 * Runs a shell command and collects what it prints; the workbook helpers build on this by passing
 * a file to a Python reader. Failed expectations are recorded without stopping the test, so the
 * text is returned in either case.
 */
#include "support/xlsx_tools.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdio>

namespace xlsxtools {

CommandResult run(const std::string& command) {
  CommandResult result{-1, {}};
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return result;
  char buffer[4096];
  for (std::size_t read; (read = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) result.output.append(buffer, read);
  // Waits for the command to end. The result is a wait status, not the plain exit code: exit 1
  // shows as 256 on Linux, while 0 still means success.
  result.status = pclose(pipe);
  return result;
}

std::string openpyxlCommand(const std::string& path) {
  // XLSX_READER is a string literal set by the build and joined to its neighbours; the quotes keep
  // paths with blanks in one argument.
  return "/usr/bin/python3 '" XLSX_READER "' '" + path + "'";
}

std::string openpyxlViewOf(const std::string& path) {
  const CommandResult read = run(openpyxlCommand(path));
  EXPECT_EQ(read.status, 0) << read.output;
  return read.output;
}

std::string openpyxlView(const QByteArray& bytes) {
  QTemporaryDir folder;
  const QString path = folder.filePath("book.xlsx");
  QFile file(path);
  EXPECT_TRUE(file.open(QIODevice::WriteOnly));
  EXPECT_EQ(file.write(bytes), bytes.size());
  // Flushes the bytes before the reader opens the file; folder must last until it is done.
  file.close();
  return openpyxlViewOf(path.toStdString());
}

}  // namespace xlsxtools
