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

  // Fails with an argument error "invalid seconds part ..." or
  // "invalid nanoseconds part ..." outside the bounds.
  Timestamp(std::int64_t seconds, std::int64_t nanoseconds);

  // From microseconds since the epoch (floor division; the remainder is non-negative).
  static Timestamp fromMicroseconds(std::int64_t microseconds);
  std::int64_t toMicroseconds() const;

  // Absent when the text is no timestamp.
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
  std::size_t hashCode() const { return static_cast<std::size_t>(seconds_ * 17 + nanoseconds_); }

 private:
  std::int64_t seconds_;
  std::int32_t nanoseconds_;
};

}  // namespace korvan
