/*
 * Formats the amounts, numbers and dates of the printed documents as text, without using the
 * system's locale for dates or grouping digits.
 */
#include "core/print/pdfs.h"

#include <QDateTime>

#include <charconv>
#include <cmath>
#include <cstdio>

#include "core/print/pdfs/format.h"

namespace pdfs {

std::string fixed2(double amount) {
  char text[400];  // room for the largest double written in full
  std::snprintf(text, sizeof text, "%.2f", amount);
  std::string out = text;
  // Compared after rounding: -0.004 prints as "-0.00" and loses its sign, while -0.01 keeps it.
  if (out == "-0.00") out = "0.00";
  return out;
}

std::string rs(double amount) { return "Rs. " + fixed2(amount); }

std::string plainNumber(const korvan::Value& number) {
  if (number.isInt()) return std::to_string(number.asInt());
  const double value = number.asDouble();
  // Whole values print without decimals, 2.0 as "2". Below 1e15 the cast is exact and cannot
  // overflow; NaN and infinities fail the test and go on to to_chars.
  if (value == std::trunc(value) && std::fabs(value) < 1e15) {
    return std::to_string(static_cast<long long>(value));
  }
  char text[64];
  const auto result = std::to_chars(text, text + sizeof text, value);
  // to_chars writes no terminating zero, so the end pointer sets the length.
  return std::string(text, result.ptr);
}

std::string fmtDate(std::string_view isoText) {
  const QString text = QString::fromUtf8(isoText.data(), static_cast<qsizetype>(isoText.size()));
  QDateTime when = QDateTime::fromString(text, Qt::ISODateWithMs);
  if (!when.isValid()) when = QDateTime::fromString(text, Qt::ISODate);
  if (!when.isValid()) return std::string(isoText);
  return when.toString("dd-MM-yyyy HH:mm").toStdString();
}

}  // namespace pdfs
