#pragma once

#include <string>

#include "clock.h"
#include "korvan/value.h"
#include "storage.h"

namespace service {

// One-time e-mail codes: six digits from the system's secure random source,
// valid for ten minutes, at most five wrong tries, used once.
class OtpCodes {
 public:
  OtpCodes(Storage& storage, const Clock& clock) : storage_(storage), clock_(clock) {}

  // The body's "email", trimmed and lower-cased; fails with RequestError (400)
  // when it does not look like an e-mail address.
  static std::string emailOf(const korvan::Value& body);
  // The body's "code", trimmed; fails with RequestError (400) unless it is six digits.
  static std::string codeOf(const korvan::Value& body);

  static std::string newCode();

  // Keeps code for email (replacing an earlier one), in one transaction.
  void store(const std::string& email, const std::string& code);

  // Returns when code is the live code of email, which is then used up. Fails
  // with RequestError carrying the text the user sees; a wrong code counts a try.
  void check(const std::string& email, const std::string& code);

 private:
  Storage& storage_;
  const Clock& clock_;
};

}  // namespace service
