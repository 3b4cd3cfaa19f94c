#pragma once

// This build's number and version text, in one place.
namespace thisBuild {
inline constexpr int kNumber = 41;
inline constexpr const char* kVersion = "1.0.41";
}  // namespace thisBuild
