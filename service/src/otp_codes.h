#pragma once

#include <QByteArray>
#include <string>

#include "clock.h"
#include "korvan/value.h"
#include "storage.h"

namespace service {

// One-time e-mail codes: six digits from the system's secure random source,
// valid for ten minutes, at most five wrong tries, used once. Only an HMAC of
// the address and the code under the service's code key is stored, so the
// database alone does not give a live code away.
class OtpCodes {
 public:
  // key: the secret of the keyed hash (see loadCodeKey).
  OtpCodes(Storage& storage, const Clock& clock, QByteArray key)
      : storage_(storage), clock_(clock), key_(std::move(key)) {}

  // The body's "email", trimmed and lower-cased; fails with RequestError (400)
  // when it does not look like an e-mail address.
  static std::string emailOf(const korvan::Value& body);
  // The body's "code", trimmed; fails with RequestError (400) unless it is six digits.
  static std::string codeOf(const korvan::Value& body);

  static std::string newCode();

  // Counts a mail about to go to email; fails with RequestError (429) when the
  // address had a code less than a minute ago or five in its current hour.
  void countMail(const std::string& email);

  // Keeps code for email (replacing an earlier one), in one transaction.
  void store(const std::string& email, const std::string& code);

  // Returns when code is the live code of email, which is then used up. Fails
  // with RequestError carrying the text the user sees; a wrong code counts a try.
  void check(const std::string& email, const std::string& code);

 private:
  QString hashOf(const std::string& email, const std::string& code) const;

  Storage& storage_;
  const Clock& clock_;
  const QByteArray key_;
};

// The code key in the data folder's "code.key" (32 random bytes, mode 0600),
// made on first start. Service processes that share one database must share it.
QByteArray loadCodeKey(const QString& dataFolder);

}  // namespace service
