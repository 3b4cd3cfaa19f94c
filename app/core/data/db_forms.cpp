// Day keys, time stamps, record ids, invoice numbers and in-house barcodes.
#include <cmath>
#include <cstdio>
#include <limits>

#include "core/platform/clock.h"
#include "core/data/db.h"
#include "core/data/numbers.h"
#include "korvan/errors.h"

std::function<std::string()> Db::userName = [] { return std::string(); };

std::string Db::dayKey(const QDate& date) {
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", date.year(), date.month(), date.day());
  return text;
}

std::string Db::dayKey(const QDateTime& moment) { return dayKey(moment.toLocalTime().date()); }

std::pair<std::string, std::string> Db::dayBounds(const QDateTime& from, const QDateTime& to) {
  // The next calendar day, not to + 24 hours: on the day the clock goes back
  // 24 hours would end inside the same day and lose its last hour's records.
  return {dayKey(from), dayKey(to.toLocalTime().date().addDays(1))};
}

std::string Db::stamp(const QDateTime& moment) {
  const QDateTime local = moment.toLocalTime();
  const QDate date = local.date();
  const QTime time = local.time();
  char text[48];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03d", date.year(), date.month(), date.day(),
                time.hour(), time.minute(), time.second(), time.msec());
  return text;
}

std::string Db::nowStamp() { return stamp(Clock::now()); }

std::optional<QDateTime> Db::readStamp(std::string_view text) {
  const QString iso = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
  QDateTime moment = QDateTime::fromString(iso, Qt::ISODateWithMs);
  if (!moment.isValid()) moment = QDateTime::fromString(iso, Qt::ISODate);
  if (!moment.isValid()) return std::nullopt;
  return moment;
}

std::int64_t Db::deviceOf(const korvan::Value& syncConfig) {
  const std::optional<double> device = finiteNumber(syncConfig["device"]);
  // Beyond this a device's ids would not fit 64 bits; such a number is no device.
  constexpr double largest = static_cast<double>(std::numeric_limits<std::int64_t>::max() / idsPerDevice);
  if (!device || std::fabs(*device) >= largest) return 0;
  return static_cast<std::int64_t>(std::trunc(*device));
}

std::int64_t Db::syncedId(std::int64_t device, std::int64_t counter) {
  if (counter < 1 || counter >= idsPerDevice) {
    throw korvan::rangeError("the id counter " + std::to_string(counter) + " is outside 1 to 999,999,999");
  }
  return device * idsPerDevice + counter;
}

std::string Db::invoiceNumber(std::string_view prefix, std::int64_t device, std::int64_t n) {
  std::string number(prefix);
  if (device >= 2) number += std::to_string(device) + "-";
  return number + std::to_string(n);
}

namespace {

std::string padded(std::int64_t value, std::size_t width) {
  std::string digits = std::to_string(value);
  if (digits.size() < width) digits.insert(0, width - digits.size(), '0');
  return digits;
}

}  // namespace

std::string Db::barcodeOf(std::int64_t device, std::int64_t c) {
  if (device == 0) return "2" + padded(c, 7);
  return "2" + padded(device, 2) + padded(c, 5);
}
