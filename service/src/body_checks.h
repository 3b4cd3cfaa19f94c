#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "korvan/value.h"

// Shape checks for request bodies. Each fails with a RequestError (400) whose
// text names the member, so a malformed body is refused before anything changes.
namespace service {

// The parsed body, which must be a JSON object; text that is not JSON, or a
// body longer than maxBytes, is refused.
korvan::Value parseBody(std::string_view body, std::size_t maxBytes);

// A text member of 1 to maxLength bytes after trimming blanks at its ends.
std::string requireText(const korvan::Value& map, std::string_view key, std::size_t maxLength);
// Absent, null or empty gives nothing; otherwise as requireText.
std::optional<std::string> optionalText(const korvan::Value& map, std::string_view key, std::size_t maxLength);
// An integer member within [min, max].
std::int64_t requireInt(const korvan::Value& map, std::string_view key, std::int64_t min, std::int64_t max);
// A number member (integer or real, kept as it came) within [min, max].
korvan::Value requireNumber(const korvan::Value& map, std::string_view key, double min, double max);

}  // namespace service
