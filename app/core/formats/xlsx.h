#pragma once

#include <QByteArray>
#include <chrono>
#include <stdexcept>

#include "korvan/value.h"

// Raised when the ZIP container cannot be made (libzip failed, e.g. out of
// memory); the message names the step that failed.
class XlsxError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Turns a table of tables into the bytes of a minimal spreadsheet workbook
// (.xlsx). `sheets` maps each sheet's name to its rows, in sheet order; a
// sheet is a list of rows and a row a list of cell values (a sheet or row
// that is not a list counts as empty). Null and the empty text leave their
// cell out; texts become inline text cells, integers plain number cells,
// finite doubles number cells shown with two decimals, anything else a text
// cell with its text form. Row 1 of every sheet is the bold, shaded header
// and stays frozen; column widths fit the longest value.
//
// Sheet names lose what the format forbids ([ ] * ? / \ : become spaces,
// white space is trimmed, at most 31 UTF-16 units, never half a character);
// an empty or repeated name becomes "Sheet" + position, or the next free
// "Sheet" + number when that one is taken. An empty map gives one empty sheet
// "Sheet1". Characters that XML 1.0 cannot hold never reach the file: control
// characters other than tab, line feed and carriage return become spaces;
// surrogates, U+FFFE, U+FFFF and bytes that are not UTF-8 are dropped.
//
// Every ZIP entry is stamped with `modified` (local time, as ZIP keeps it),
// so equal input and time give equal bytes. Does not touch the file system.
// Throws XlsxError when the archive cannot be made.
QByteArray buildXlsx(const korvan::Map& sheets, std::chrono::system_clock::time_point modified =
                                                    std::chrono::system_clock::now());
