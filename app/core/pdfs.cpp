/*
 * Formats amounts with two decimals after "Rs. ", and ISO date texts as day, month, year and time.
 */
#include "core/pdfs.h"

#include <QDateTime>

#include <cmath>
#include <cstdio>

namespace pdfs {

std::string rs(double amount) {
  char text[64];
  std::snprintf(text, sizeof text, "%.2f", amount);
  std::string out = text;
  // An amount such as -0.004 prints as "-0.00"; this drops the sign.
  if (out == "-0.00") out = "0.00";
  return "Rs. " + out;
}

std::string fmtDate(std::string_view isoText) {
  const QString text = QString::fromUtf8(isoText.data(), static_cast<qsizetype>(isoText.size()));
  QDateTime when = QDateTime::fromString(text, Qt::ISODateWithMs);
  if (!when.isValid()) when = QDateTime::fromString(text, Qt::ISODate);
  // Text that is no date comes back unchanged.
  if (!when.isValid()) return std::string(isoText);
  return when.toString("dd-MM-yyyy HH:mm").toStdString();
}

}  // namespace pdfs
