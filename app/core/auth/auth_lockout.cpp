// The growing wait after wrong passwords on this device, as pure functions of
// the record "loginFails" and the time; auth.cpp reads and writes the record.

#include <algorithm>

#include <QString>

#include "core/auth/auth.h"

namespace {

constexpr std::int64_t firstCountedTry = 5;
constexpr std::int64_t shortestWait = 30;
constexpr std::int64_t longestWait = 900;

std::optional<QDateTime> readUntil(const korvan::Value& fails) {
  const korvan::Value until = fails["until"];
  if (!until.isText()) return std::nullopt;
  const std::string_view text = until.asText();
  // No zone in the text: it is read as local time, as it was written.
  const QDateTime moment =
      QDateTime::fromString(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())), Qt::ISODateWithMs);
  if (!moment.isValid()) return std::nullopt;
  return moment;
}

}  // namespace

std::int64_t Auth::waitSeconds(std::int64_t n) {
  if (n < firstCountedTry) return 0;
  const std::int64_t doublings = std::min<std::int64_t>(n - firstCountedTry, 5);
  return std::clamp<std::int64_t>(shortestWait << doublings, shortestWait, longestWait);
}

korvan::Value Auth::failedRecord(const korvan::Value& previous, const QDateTime& now) {
  const std::int64_t n = previous["n"].intOr(0) + 1;
  korvan::Map record{{"n", n}};
  if (const std::int64_t wait = waitSeconds(n); wait > 0) {
    record.append("until", now.addSecs(wait).toLocalTime().toString(Qt::ISODateWithMs).toStdString());
  }
  return record;
}

std::optional<std::string> Auth::lockedMessage(const korvan::Value& fails, const QDateTime& now) {
  const std::optional<QDateTime> until = readUntil(fails);
  if (!until) return std::nullopt;
  // Whole seconds left, the fraction dropped.
  const std::int64_t seconds = now.msecsTo(*until) / 1000;
  if (seconds <= 0) return std::nullopt;
  if (seconds < 120) return "Too many wrong tries. Try again in " + std::to_string(seconds) + " seconds.";
  const std::int64_t minutes = (seconds + 59) / 60;
  return "Too many wrong tries. Try again in " + std::to_string(minutes) + " minutes.";
}
