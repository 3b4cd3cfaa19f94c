#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <QByteArray>
#include <QString>

#include "korvan/value.h"

// The government portal's bulk-upload file for e-way bills, made from a sale
// record and the "eway" map that the e-way bill screen keeps in it. The portal
// is never contacted: the user uploads the file by hand. Stateless; the shop
// block is read from the settings map passed to each call.
class Eway {
 public:
  // One bill of a file: the sale record and its "eway" form map.
  using Pair = std::pair<korvan::Value, korvan::Value>;

  struct State {
    std::int64_t code;
    std::string_view name;
  };
  // The GST state codes in table order (36 codes, no 25 and no 28).
  static const std::vector<State>& states();
  // The state's name for a code, or the empty view when the code is not in the table.
  static std::string_view stateName(std::int64_t code);
  // "Road", "Rail", "Air", "Ship" for modes 1 to 4; the empty view otherwise.
  static std::string_view modeName(std::int64_t mode);

  // The consignor (the shop) from the settings: {"gstin", "name", "addr1", "addr2",
  // "place", "pincode", "state"} in that order.
  static korvan::Value from(const korvan::Value& settings);

  // The problems that would make the portal refuse the file, in order, each once;
  // empty when the file may be made. The only guard before json and excel.
  static std::vector<std::string> check(const korvan::Value& settings, const korvan::Value& sale,
                                        const korvan::Value& eway);

  // The portal's bulk JSON file of the bills: {"version": "1.0.0621", "billLists":
  // [...]}, indented by two blanks, UTF-8. Writes whatever it is given (a missing PIN
  // code becomes null, an unreadable date the empty text): run check first. Fails
  // with an argument error on an amount that is not a finite number.
  static QByteArray json(const korvan::Value& settings, const std::vector<Pair>& bills);

  // The same bills as a workbook with one sheet "eWayBill": a header row, then one
  // row per item. Every entry of the archive is stamped with `modified`. Fails with
  // XlsxError when the archive cannot be made.
  static QByteArray excel(const korvan::Value& settings, const std::vector<Pair>& bills,
                          std::chrono::system_clock::time_point modified = std::chrono::system_clock::now());

  // A day key or ISO time stamp (2026-12-05, 2026-12-05T10:30:00) as 05/12/2026;
  // the empty text when the part before any "T" is not three parts split at "-".
  static std::string portalDate(std::string_view text);

 private:
  friend struct EwayInternals;  // the tests' view of the private steps

  // {"version", "billLists"}: the JSON file's content before it is written out.
  static korvan::Value document(const korvan::Value& settings, const std::vector<Pair>& bills);
  // The rows of the sheet "eWayBill": the 44 headers, then one row per item of each bill.
  static korvan::List sheetRows(const korvan::Value& settings, const std::vector<Pair>& bills);
  static korvan::List itemRow(const korvan::Value& bill, const korvan::Value& item);
  static korvan::Value bill(const korvan::Value& settings, const korvan::Value& sale, const korvan::Value& eway);
  static korvan::Value item(const korvan::Value& line, std::size_t position, bool interState);
  // The value's text with characters other than ASCII letters, digits and `extra`
  // made spaces, runs of white space made one, trimmed and cut to `max`.
  static QString only(const korvan::Value& value, std::string_view extra, qsizetype max);
  // The value's text with all white space removed, read as an optional sign and
  // digits; none when it is not such a number or does not fit 64 bits.
  static std::optional<std::int64_t> toInt(const korvan::Value& value);
  // The portal's published rules that the form's own checks let through: the
  // forms of GSTINs, PIN codes and dates, and texts that cleaning would empty
  // or change. Messages in order, after those of check.
  static std::vector<std::string> portalRules(const korvan::Value& shop, const korvan::Value& sale,
                                              const korvan::Value& eway);
};
