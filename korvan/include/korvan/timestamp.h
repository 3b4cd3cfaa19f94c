#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace korvan {

// Seconds and nanoseconds since 1970-01-01T00:00:00Z, within the years 1 to 9999.
class Timestamp {
 public:
  static constexpr std::int64_t minSeconds = -62135596800;
  static constexpr std::int64_t maxSeconds = 253402300799;

  // Fails with an argument error "invalid seconds part " or "invalid nanoseconds
  // part " + the UTC date and time outside the bounds, and with a range error
  // when the seconds are too far out to form a date at all.
  Timestamp(std::int64_t seconds, std::int64_t nanoseconds);

  // From microseconds since the epoch (floor division; the remainder is non-negative).
  static Timestamp fromMicroseconds(std::int64_t microseconds);
  // Microseconds since the epoch, the nanoseconds divided by 1000 towards zero.
  std::int64_t toMicroseconds() const;

  // Reads an ISO-8601 date and time: YYYY-MM-DD, then optionally "T" or a blank
  // and HH:MM[:SS[.digits]], then optionally "Z" or an offset +HH:MM, +HHMM or
  // +HH; without a zone the time is local. Up to nine fraction digits count,
  // further ones are ignored. Absent when the text is no timestamp within the bounds.
  static std::optional<Timestamp> tryParse(std::string_view text);
  // Fails with the format error "timestamp " + text.
  static Timestamp parse(std::string_view text);

  // YYYY-MM-DDTHH:MM:SS.fffZ with 3, 6 or 9 fraction digits.
  std::string toIso8601String() const;
  // "Timestamp(" + ISO text + ")"
  std::string toString() const;

  std::int64_t seconds() const { return seconds_; }
  std::int32_t nanoseconds() const { return nanoseconds_; }

  int compareTo(const Timestamp& other) const;
  bool operator==(const Timestamp& other) const = default;

 private:
  std::int64_t seconds_;
  std::int32_t nanoseconds_;
};

}  // namespace korvan
