#pragma once

#include <QByteArray>

#include <string>

// Reads written workbooks back with outside tools (openpyxl, xmllint, zipinfo),
// so the checks share no code with the writer.
namespace xlsxtools {

struct CommandResult {
  int status;
  std::string output;  // standard output and standard error together
};

// Runs a shell command; status -1 when it could not be started.
CommandResult run(const std::string& command);

// The command that prints what openpyxl sees in the workbook file at path.
std::string openpyxlCommand(const std::string& path);
// What openpyxl sees in the workbook file at path (app/tests/support/xlsx_read.py).
// Fails the current test when the reader reports an error.
std::string openpyxlViewOf(const std::string& path);
// The same for workbook bytes, saved in a temporary folder first.
std::string openpyxlView(const QByteArray& bytes);

}  // namespace xlsxtools
