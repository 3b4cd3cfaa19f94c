/*
 * Makes, limits, stores and checks the one-time codes sent by e-mail. emailOf and codeOf bring
 * request input into one fixed form, and that form of the address is the key of both tables:
 * code_requests counts mails, pending_codes holds the one code waiting per address. Only a keyed
 * hash of the code is stored, so checking hashes the typed code again with the same key. Limits
 * and expiry follow the service's clock, and each change of the tables runs in a transaction.
 */
#include "otp_codes.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QVariant>

#include "request_error.h"

namespace service {
namespace {

// The mail text states these 10 minutes in words, so the two must change together.
constexpr qint64 kValidMs = 10 * 60 * 1000;
// The fifth wrong code removes the stored one.
constexpr int kMaxTries = 5;
constexpr qsizetype kMaxEmailLength = 254;
constexpr qint64 kMailGapMs = 60 * 1000;
constexpr qint64 kMailWindowMs = 60 * 60 * 1000;
constexpr int kMailsPerWindow = 5;
constexpr qsizetype kKeyBytes = 32;

// A missing or non-text member becomes empty text, which the patterns of the callers then refuse
// as a bad request.
std::string trimmedText(const korvan::Value& value) {
  return value.isText() ? QString::fromUtf8(value.asText().data(), static_cast<qsizetype>(value.asText().size()))
                              .trimmed()
                              .toStdString()
                        : std::string();
}

// Does nothing when no code is waiting. Callers run it inside their own transaction.
void deleteCode(Storage& storage, const std::string& email) {
  QSqlQuery& remove = storage.statement(QStringLiteral("DELETE FROM pending_codes WHERE email = ?"));
  remove.bindValue(0, QString::fromStdString(email));
  storage.run(remove);
}

// Rounds up at both steps, so that whoever waits as long as told is not refused again: 1 ms gives
// "1 second", 60000 ms "60 seconds", and 60001 ms becomes 61 seconds and then "2 minutes".
std::string waitText(qint64 ms) {
  const qint64 seconds = (ms + 999) / 1000;
  if (seconds <= 60) return seconds == 1 ? "1 second" : std::to_string(seconds) + " seconds";
  const qint64 minutes = (seconds + 59) / 60;
  return minutes == 1 ? "1 minute" : std::to_string(minutes) + " minutes";
}

}  // namespace

// Reads the key, or creates it on first start. It has to survive restarts, since codes hashed
// under another key would no longer match.
QByteArray loadCodeKey(const QString& dataFolder) {
  QFile file(QDir(dataFolder).filePath(QStringLiteral("code.key")));
  if (file.open(QIODevice::ReadOnly)) {
    const QByteArray key = file.readAll();
    // A file of the wrong length stops the start instead of being replaced.
    if (key.size() != kKeyBytes) throw std::runtime_error("the code key " + file.fileName().toStdString() + " is damaged");
    return key;
  }
  QByteArray key(kKeyBytes, '\0');
  if (RAND_bytes(reinterpret_cast<unsigned char*>(key.data()), kKeyBytes) != 1)
    throw std::runtime_error("no secure random bytes");
  // The folder must exist before the file is opened. NewOnly fails if the file is already there,
  // so a key that exists but could not be read is not overwritten. The flush brings out write
  // errors before the key is used.
  if (!QDir().mkpath(dataFolder) || !file.open(QIODevice::WriteOnly | QIODevice::NewOnly) || file.write(key) != kKeyBytes ||
      !file.flush())
    throw std::runtime_error("cannot write the code key " + file.fileName().toStdString());
  file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
  return key;
}

// The key matters because six digits allow just a million codes: a plain hash could be undone by
// trying them all. Including the address ties a code to its receiver.
QString OtpCodes::hashOf(const std::string& email, const std::string& code) const {
  // An address from emailOf holds no white space, so the line break keeps the two parts apart.
  const std::string message = email + '\n' + code;
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  HMAC(EVP_sha256(), key_.constData(), static_cast<int>(key_.size()),
       reinterpret_cast<const unsigned char*>(message.data()), message.size(), digest, &length);
  return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(digest), static_cast<qsizetype>(length)).toHex());
}

std::string OtpCodes::emailOf(const korvan::Value& body) {
  static const QRegularExpression pattern(QStringLiteral(R"(^[^\s@<>",;]+@[^\s@<>",;]+\.[A-Za-z]{2,}$)"));
  const QString email = QString::fromStdString(trimmedText(body["email"])).toLower();
  if (email.size() > kMaxEmailLength || !pattern.match(email).hasMatch())
    throw badRequest("Enter a correct email address");
  return email.toStdString();
}

std::string OtpCodes::codeOf(const korvan::Value& body) {
  // [0-9] admits ASCII digits only, the same ones newCode produces.
  static const QRegularExpression pattern(QStringLiteral("^[0-9]{6}$"));
  const std::string code = trimmedText(body["code"]);
  if (!pattern.match(QString::fromStdString(code)).hasMatch()) throw badRequest("Enter the 6-digit code from the email");
  return code;
}

std::string OtpCodes::newCode() {
  // The bound is exclusive, giving 0 to 999999 from the system's secure source; 42 is padded to
  // "000042", which codeOf accepts.
  const quint32 number = QRandomGenerator::system()->bounded(1000000u);
  return QStringLiteral("%1").arg(number, 6, 10, QLatin1Char('0')).toStdString();
}

// Allows or refuses one more mail to an address and counts it when allowed. The count goes up
// before anything is known about the sending, so a mail that fails still uses up a place.
void OtpCodes::countMail(const std::string& email) {
  const std::optional<RequestError> refusal = storage_.inTransaction([&]() -> std::optional<RequestError> {
    const qint64 now = clock_.nowMs();
    QSqlQuery& find =
        storage_.statement(QStringLiteral("SELECT window_start, sent, last_sent FROM code_requests WHERE email = ?"));
    find.bindValue(0, QString::fromStdString(email));
    storage_.run(find);
    const bool known = find.next();
    // An address without a row starts a new window now with nothing sent.
    qint64 windowStart = known ? find.value(0).toLongLong() : now;
    int sent = known ? find.value(1).toInt() : 0;
    const qint64 lastSent = known ? find.value(2).toLongLong() : 0;
    find.finish();
    // With the last mail at 100 s and now at 130 s, the answer is to wait 30 seconds.
    if (known && now < lastSent + kMailGapMs)
      return RequestError(Status::TooManyRequests,
                          "A code was sent just now. Wait " + waitText(lastSent + kMailGapMs - now) + " and ask again.");
    // The window is fixed from its first mail, not sliding: after mails at minutes 0, 2, 4, 6 and
    // 8, a sixth is refused until minute 60, when the count restarts.
    if (now >= windowStart + kMailWindowMs) {
      windowStart = now;
      sent = 0;
    }
    if (sent >= kMailsPerWindow)
      return RequestError(Status::TooManyRequests, "Too many codes were sent to this email. Try again in " +
                                                       waitText(windowStart + kMailWindowMs - now) + ".");
    // Both statements take their values in the same order, with the address last, so the four
    // bindings below fit either one.
    QSqlQuery& write = storage_.statement(
        known ? QStringLiteral("UPDATE code_requests SET window_start = ?, sent = ?, last_sent = ? WHERE email = ?")
              : QStringLiteral("INSERT INTO code_requests (window_start, sent, last_sent, email) VALUES (?, ?, ?, ?)"));
    write.bindValue(0, QVariant::fromValue<qint64>(windowStart));
    write.bindValue(1, sent + 1);
    write.bindValue(2, QVariant::fromValue<qint64>(now));
    write.bindValue(3, QString::fromStdString(email));
    storage_.run(write);
    // Rows of addresses quiet for an hour say nothing any more.
    QSqlQuery& forget = storage_.statement(QStringLiteral("DELETE FROM code_requests WHERE last_sent < ?"));
    // A window never starts after the last mail, so a row this old has an ended window, and
    // deleting it lifts no limit.
    forget.bindValue(0, QVariant::fromValue<qint64>(now - kMailWindowMs));
    storage_.run(forget);
    return std::nullopt;
  });
  if (refusal) throw *refusal;
}

void OtpCodes::store(const std::string& email, const std::string& code) {
  storage_.inTransaction([&] {
    // Asking again replaces the earlier code and starts its tries at zero; the transaction keeps
    // the old code if the insert fails.
    deleteCode(storage_, email);
    QSqlQuery& insert = storage_.statement(
        QStringLiteral("INSERT INTO pending_codes (email, code_hash, expires_at, tries) VALUES (?, ?, ?, 0)"));
    insert.bindValue(0, QString::fromStdString(email));
    insert.bindValue(1, hashOf(email, code));
    insert.bindValue(2, QVariant::fromValue<qint64>(clock_.nowMs() + kValidMs));
    storage_.run(insert);
  });
}

void OtpCodes::check(const std::string& email, const std::string& code) {
  // A refusal still commits what it counted (a try, an expired code removed),
  // so the refusal leaves the transaction as a value rather than an exception.
  const std::optional<RequestError> refusal = storage_.inTransaction([&]() -> std::optional<RequestError> {
    QSqlQuery& find = storage_.statement(QStringLiteral("SELECT code_hash, expires_at, tries FROM pending_codes WHERE email = ?"));
    find.bindValue(0, QString::fromStdString(email));
    storage_.run(find);
    if (!find.next()) return RequestError(Status::BadRequest, "No code is waiting for this email. Ask for a new code.");
    const std::string want = find.value(0).toString().toStdString();
    const qint64 expiresAt = find.value(1).toLongLong();
    const int tries = find.value(2).toInt();
    // Ends the read before the statements below change the same row.
    find.finish();

    // The end is exclusive: a code stored at time 0 works until 599999 ms and is refused at 600000
    // ms, even when it is right.
    if (clock_.nowMs() >= expiresAt || tries >= kMaxTries) {
      deleteCode(storage_, email);
      return RequestError(Status::BadRequest, "This code has expired. Ask for a new code.");
    }
    const std::string have = hashOf(email, code).toStdString();
    // CRYPTO_memcmp takes the same time wherever the texts differ, so timing does not tell how
    // much matched. It reads the given length from both, which is why the sizes are compared
    // first.
    if (want.size() == have.size() && CRYPTO_memcmp(want.data(), have.data(), have.size()) == 0) {
      // A right code is removed at once, so it works a single time.
      deleteCode(storage_, email);
      return std::nullopt;
    }
    // Four wrong tries are stored as 4; the fifth makes 4 + 1 reach the limit and deletes the code
    // instead of counting on.
    if (tries + 1 >= kMaxTries) {
      deleteCode(storage_, email);
      return RequestError(Status::BadRequest, "Wrong code, tried too often. Ask for a new code.");
    }
    QSqlQuery& count = storage_.statement(QStringLiteral("UPDATE pending_codes SET tries = tries + 1 WHERE email = ?"));
    count.bindValue(0, QString::fromStdString(email));
    storage_.run(count);
    return RequestError(Status::BadRequest, "Wrong code. Check the email and try again.");
  });
  // Thrown only after the transaction has ended, so the counted try or the removal stays.
  if (refusal) throw *refusal;
}

}  // namespace service
