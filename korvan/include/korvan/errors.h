#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace korvan {

// The engine raises these as exceptions; each carries the kind of failure that
// the file format and the store contracts name (argument, state, type, format,
// range), so callers and tests can tell them apart.
class Error : public std::runtime_error {
 public:
  enum class Kind { Argument, State, Type, Format, Range };

  Error(Kind kind, std::string message)
      : std::runtime_error(std::move(message)), kind_(kind) {}

  Kind kind() const noexcept { return kind_; }

 private:
  Kind kind_;
};

inline Error argumentError(std::string message) { return {Error::Kind::Argument, std::move(message)}; }
inline Error stateError(std::string message) { return {Error::Kind::State, std::move(message)}; }
inline Error typeError(std::string message) { return {Error::Kind::Type, std::move(message)}; }
inline Error formatError(std::string message) { return {Error::Kind::Format, std::move(message)}; }
inline Error rangeError(std::string message) { return {Error::Kind::Range, std::move(message)}; }

}  // namespace korvan
