/*
 * Converts between ISO-8601 text, microseconds and a point in time held as whole seconds since
 * 1970 plus nanoseconds. The nanoseconds count forward from the second, also before 1970, so half
 * a second before the epoch is -1 s and 500000000 ns. Calendar arithmetic is done on day numbers
 * by civilFromDays and daysFromCivil, with floorDiv keeping remainders non-negative. Parsing
 * splits off the fraction first and leaves the rest to parseIsoSeconds, and results pass through
 * the range checks of the constructor.
 */
#include "korvan/timestamp.h"

#include <QDateTime>
#include <QTimeZone>

#include <array>
#include <cstdio>

#include "korvan/errors.h"

namespace korvan {

namespace {

constexpr std::int64_t kSecondsPerDay = 86400;
// Beyond this no calendar date is formed (the range of the platform's date and time).
constexpr std::int64_t kMaxDateSeconds = 8640000000000;

struct CivilDate {
  std::int64_t year;
  int month;
  int day;
};

// Days since 1970-01-01 to the proleptic Gregorian date (H. Hinnant's algorithm).
CivilDate civilFromDays(std::int64_t days) {
  // Day 0 becomes 0000-03-01. With years starting in March the leap day falls at the end of a
  // year, so month lengths need no leap case.
  days += 719468;
  // Eras are 400 years, or 146097 days. The subtraction makes the division round down for negative
  // days: -1 gives era -1, not 0.
  const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const std::int64_t dayOfEra = days - era * 146097;
  // Takes out the leap days before dividing by 365. On the last day of an era, 146096, this is
  // (146096 - 100 + 4 - 1) / 365 = 399, where a plain division would give 400.
  const std::int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  // Months count from March as 0, so January is 10 and February 11. For 1970-01-01 dayOfYear is
  // 306, which gives index 10 and day 1.
  const std::int64_t monthIndex = (5 * dayOfYear + 2) / 153;
  const int day = static_cast<int>(dayOfYear - (153 * monthIndex + 2) / 5 + 1);
  const int month = static_cast<int>(monthIndex < 10 ? monthIndex + 3 : monthIndex - 9);
  return {yearOfEra + era * 400 + (month <= 2 ? 1 : 0), month, day};
}

// The inverse of civilFromDays; it expects a valid month and day. January and February count to
// the year before: 2000-02-29 becomes day 365 of the March-based year 1999 and gives 11016.
std::int64_t daysFromCivil(std::int64_t year, int month, int day) {
  year -= month <= 2 ? 1 : 0;
  const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
  const std::int64_t yearOfEra = year - era * 400;
  const std::int64_t dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
  const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * 146097 + dayOfEra - 719468;
}

// Rounds toward minus infinity, where the language rounds toward zero: floorDiv(-1, 86400) is -1.
// The remainder the callers compute from it is then never negative for their positive divisors.
std::int64_t floorDiv(std::int64_t value, std::int64_t divisor) {
  const std::int64_t quotient = value / divisor;
  return (value % divisor != 0 && (value < 0) != (divisor < 0)) ? quotient - 1 : quotient;
}

// "YYYY-MM-DDTHH:MM:SS" of whole seconds; years outside 0..9999 keep their sign and digits.
std::string dateTimeText(std::int64_t seconds) {
  // Second -1 is day -1 with 86399 seconds into it, which prints as 1969-12-31T23:59:59.
  const std::int64_t days = floorDiv(seconds, kSecondsPerDay);
  const std::int64_t secondOfDay = seconds - days * kSecondsPerDay;
  const CivilDate date = civilFromDays(days);
  char buffer[64];
  // The signed form has a width of seven with the sign, so year 10000 prints as +010000 and year
  // -1 as -000001.
  const char* yearFormat = (date.year >= 0 && date.year <= 9999) ? "%04lld" : "%+07lld";
  int length = std::snprintf(buffer, sizeof buffer, yearFormat, static_cast<long long>(date.year));
  std::snprintf(buffer + length, sizeof buffer - static_cast<std::size_t>(length), "-%02d-%02dT%02d:%02d:%02d",
                date.month, date.day, static_cast<int>(secondOfDay / 3600),
                static_cast<int>(secondOfDay / 60 % 60), static_cast<int>(secondOfDay % 60));
  return buffer;
}

// The UTC date and time for the bounds messages, microseconds included.
std::string boundsText(std::int64_t seconds, std::int64_t nanoseconds) {
  // The nanoseconds may be outside their range here, as this text serves to report them. With 0 s
  // and -1 ns one second is borrowed and the fraction becomes .999999.
  const std::int64_t carrySeconds = floorDiv(nanoseconds, 1000000000);
  const std::int64_t wholeSeconds = seconds + carrySeconds;
  if (wholeSeconds > kMaxDateSeconds || wholeSeconds < -kMaxDateSeconds) {
    throw rangeError("timestamp seconds " + std::to_string(seconds) + " out of range");
  }
  const std::int64_t micros = (nanoseconds - carrySeconds * 1000000000) / 1000;
  char fraction[32];
  std::snprintf(fraction, sizeof fraction, ".%06lldZ", static_cast<long long>(micros));
  return dateTimeText(wholeSeconds) + fraction;
}

// A small cursor over the text for the ISO-8601 reader.
class IsoReader {
 public:
  explicit IsoReader(std::string_view text) : text_(text) {}

  bool atEnd() const { return position_ == text_.size(); }
  bool take(char wanted) {
    if (atEnd() || text_[position_] != wanted) return false;
    ++position_;
    return true;
  }
  char peek() const { return atEnd() ? '\0' : text_[position_]; }
  // Reads exactly count digits or consumes nothing, so a failed read leaves the position
  // unchanged.
  std::optional<int> digits(std::size_t count) {
    if (text_.size() - position_ < count) return std::nullopt;
    int value = 0;
    for (std::size_t i = 0; i < count; ++i) {
      const char c = text_[position_ + i];
      if (c < '0' || c > '9') return std::nullopt;
      value = value * 10 + (c - '0');
    }
    position_ += count;
    return value;
  }
  // Any run of digits; the fraction's value is taken separately.
  void skipDigits() {
    while (!atEnd() && text_[position_] >= '0' && text_[position_] <= '9') ++position_;
  }

 private:
  std::string_view text_;
  std::size_t position_ = 0;
};

bool daysInMonthValid(int year, int month, int day) {
  // February has 29 here; the leap year test below rejects that day in other years.
  static constexpr std::array<int, 12> days = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12 || day < 1 || day > days[static_cast<std::size_t>(month - 1)]) return false;
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return !(month == 2 && day == 29 && !leap);
}

// Whole seconds since the epoch of an ISO-8601 date and time, or absent. A
// fraction, when present, must be digits only and is not part of the result.
std::optional<std::int64_t> parseIsoSeconds(std::string_view text) {
  IsoReader reader(text);
  const auto year = reader.digits(4);
  if (!year || !reader.take('-')) return std::nullopt;
  const auto month = reader.digits(2);
  if (!month || !reader.take('-')) return std::nullopt;
  const auto day = reader.digits(2);
  if (!day || !daysInMonthValid(*year, *month, *day)) return std::nullopt;
  int hour = 0, minute = 0, second = 0;
  // The time is optional and midnight stands in for it. When present it needs hours and minutes,
  // while the seconds may be left out.
  if (reader.take('T') || reader.take(' ')) {
    const auto hours = reader.digits(2);
    if (!hours || !reader.take(':')) return std::nullopt;
    const auto minutes = reader.digits(2);
    if (!minutes) return std::nullopt;
    hour = *hours;
    minute = *minutes;
    if (reader.take(':')) {
      const auto seconds = reader.digits(2);
      if (!seconds) return std::nullopt;
      second = *seconds;
      if (reader.take('.')) reader.skipDigits();
    }
    if (hour > 23 || minute > 59 || second > 59) return std::nullopt;
  }
  // Stays absent when the text names no zone, which is different from an offset of zero.
  std::optional<std::int64_t> offsetSeconds;
  if (reader.take('Z') || reader.take('z')) {
    offsetSeconds = 0;
  } else if (reader.peek() == '+' || reader.peek() == '-') {
    const int sign = reader.take('-') ? -1 : (reader.take('+'), 1);
    const auto offsetHours = reader.digits(2);
    if (!offsetHours) return std::nullopt;
    int offsetMinutes = 0;
    // Accepts +05, +0530 and +05:30. A colon with no minutes after it is rejected.
    if (!reader.atEnd()) {
      reader.take(':');
      const auto minutes = reader.digits(2);
      if (!minutes) return std::nullopt;
      offsetMinutes = *minutes;
    }
    if (*offsetHours > 23 || offsetMinutes > 59) return std::nullopt;
    offsetSeconds = sign * (*offsetHours * 3600 + offsetMinutes * 60);
  }
  if (!reader.atEnd()) return std::nullopt;
  const std::int64_t wallSeconds =
      daysFromCivil(*year, *month, *day) * kSecondsPerDay + hour * 3600 + minute * 60 + second;
  // The offset is how far the wall clock runs ahead of UTC, so it is subtracted: 05:30 at +05:30
  // is 19800 - 19800 = 0 on the first day of 1970.
  if (offsetSeconds) return wallSeconds - *offsetSeconds;
  // No zone: the wall time is local.
  const QDateTime local(QDate(*year, *month, *day), QTime(hour, minute, second), Qt::LocalTime);
  if (!local.isValid()) return std::nullopt;
  return local.toSecsSinceEpoch();
}

}  // namespace

Timestamp::Timestamp(std::int64_t seconds, std::int64_t nanoseconds) {
  if (seconds < minSeconds || seconds > maxSeconds) {
    throw argumentError("invalid seconds part " + boundsText(seconds, nanoseconds));
  }
  if (nanoseconds < 0 || nanoseconds > 999999999) {
    throw argumentError("invalid nanoseconds part " + boundsText(seconds, nanoseconds));
  }
  seconds_ = seconds;
  nanoseconds_ = static_cast<std::int32_t>(nanoseconds);
}

// Rounding down keeps the second part in range: -1 becomes -1 s and 999999000 ns, and
// toMicroseconds turns that back into -1. In that direction digits below a microsecond are
// dropped.
Timestamp Timestamp::fromMicroseconds(std::int64_t microseconds) {
  const std::int64_t seconds = floorDiv(microseconds, 1000000);
  return Timestamp(seconds, (microseconds - seconds * 1000000) * 1000);
}

std::int64_t Timestamp::toMicroseconds() const { return seconds_ * 1000000 + nanoseconds_ / 1000; }

std::optional<Timestamp> Timestamp::tryParse(std::string_view text) {
  const std::size_t dot = text.rfind('.');
  if (dot == std::string_view::npos) {
    const auto seconds = parseIsoSeconds(text);
    if (!seconds || *seconds < minSeconds || *seconds > maxSeconds) return std::nullopt;
    return Timestamp(*seconds, 0);
  }
  std::size_t end = dot + 1;
  while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
  // Digits after the ninth are cut off, not rounded.
  const std::string_view digits = text.substr(dot + 1, std::min<std::size_t>(end - dot - 1, 9));
  // The fraction is replaced by 000 and the zone kept behind it, so parseIsoSeconds still checks
  // that the dot stands right after the seconds.
  std::string whole(text.substr(0, dot + 1));
  whole.append("000");
  whole.append(text.substr(end));
  const auto seconds = parseIsoSeconds(whole);
  if (!seconds || *seconds < minSeconds || *seconds > maxSeconds) return std::nullopt;
  std::int64_t nanoseconds = 0;
  // Missing digits count as zeros on the right: .5 gives 500000000. A dot with no digits after it
  // gives 0.
  for (std::size_t i = 0; i < 9; ++i) nanoseconds = nanoseconds * 10 + (i < digits.size() ? digits[i] - '0' : 0);
  return Timestamp(*seconds, nanoseconds);
}

Timestamp Timestamp::parse(std::string_view text) {
  if (auto timestamp = tryParse(text)) return *timestamp;
  throw formatError("timestamp " + std::string(text));
}

std::string Timestamp::toIso8601String() const {
  char fraction[32];
  const int millis = nanoseconds_ / 1000000;
  const int micros = nanoseconds_ / 1000 % 1000;
  // Writes the shortest of three, six or nine digits that loses nothing: 250000000 ns gives .250,
  // 250001000 gives .250001 and 1500 gives .000001500.
  if (nanoseconds_ % 1000 != 0) {
    std::snprintf(fraction, sizeof fraction, ".%09dZ", static_cast<int>(nanoseconds_));
  } else if (micros != 0) {
    std::snprintf(fraction, sizeof fraction, ".%03d%03dZ", millis, micros);
  } else {
    std::snprintf(fraction, sizeof fraction, ".%03dZ", millis);
  }
  return dateTimeText(seconds_) + fraction;
}

std::string Timestamp::toString() const { return "Timestamp(" + toIso8601String() + ")"; }

// Seconds decide first, which is right before 1970 too because the nanoseconds always count
// forward.
int Timestamp::compareTo(const Timestamp& other) const {
  if (seconds_ != other.seconds_) return seconds_ < other.seconds_ ? -1 : 1;
  if (nanoseconds_ != other.nanoseconds_) return nanoseconds_ < other.nanoseconds_ ? -1 : 1;
  return 0;
}

}  // namespace korvan
