#pragma once

#include <stdexcept>
#include <string>

namespace korvan {

// A failure of the database as a whole, with a stable code; what() is the text
// form "[" + code + "] " + message.
class DatabaseException : public std::runtime_error {
 public:
  static constexpr int codeInvalidCodec = 2;
  static constexpr int codeDatabaseClosed = 3;

  DatabaseException(int code, std::string message)
      : std::runtime_error("[" + std::to_string(code) + "] " + message),
        code_(code),
        message_(std::move(message)) {}

  // A meta line names a content codec, which this engine never reads.
  static DatabaseException invalidCodec() { return {codeInvalidCodec, "Invalid codec signature"}; }
  // Any store access on a database closed after a failed open.
  static DatabaseException databaseClosed() { return {codeDatabaseClosed, "database is closed"}; }

  int code() const noexcept { return code_; }
  const std::string& message() const noexcept { return message_; }

 private:
  int code_;
  std::string message_;
};

}  // namespace korvan
