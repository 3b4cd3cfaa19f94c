#include "otp_codes.h"

#include <openssl/crypto.h>

#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QVariant>

#include "request_error.h"

namespace service {
namespace {

constexpr qint64 kValidMs = 10 * 60 * 1000;
constexpr int kMaxTries = 5;
constexpr qsizetype kMaxEmailLength = 254;

std::string trimmedText(const korvan::Value& value) {
  return value.isText() ? QString::fromUtf8(value.asText().data(), static_cast<qsizetype>(value.asText().size()))
                              .trimmed()
                              .toStdString()
                        : std::string();
}

void deleteCode(Storage& storage, const std::string& email) {
  QSqlQuery& remove = storage.statement(QStringLiteral("DELETE FROM email_codes WHERE email = ?"));
  remove.bindValue(0, QString::fromStdString(email));
  Storage::run(remove);
}

}  // namespace

std::string OtpCodes::emailOf(const korvan::Value& body) {
  static const QRegularExpression pattern(QStringLiteral(R"(^[^\s@<>",;]+@[^\s@<>",;]+\.[A-Za-z]{2,}$)"));
  const QString email = QString::fromStdString(trimmedText(body["email"])).toLower();
  if (email.size() > kMaxEmailLength || !pattern.match(email).hasMatch())
    throw badRequest("Enter a correct email address");
  return email.toStdString();
}

std::string OtpCodes::codeOf(const korvan::Value& body) {
  static const QRegularExpression pattern(QStringLiteral("^[0-9]{6}$"));
  const std::string code = trimmedText(body["code"]);
  if (!pattern.match(QString::fromStdString(code)).hasMatch()) throw badRequest("Enter the 6-digit code from the email");
  return code;
}

std::string OtpCodes::newCode() {
  const quint32 number = QRandomGenerator::system()->bounded(1000000u);
  return QStringLiteral("%1").arg(number, 6, 10, QLatin1Char('0')).toStdString();
}

void OtpCodes::store(const std::string& email, const std::string& code) {
  storage_.inTransaction([&] {
    deleteCode(storage_, email);
    QSqlQuery& insert = storage_.statement(
        QStringLiteral("INSERT INTO email_codes (email, code, expires_at, tries) VALUES (?, ?, ?, 0)"));
    insert.bindValue(0, QString::fromStdString(email));
    insert.bindValue(1, QString::fromStdString(code));
    insert.bindValue(2, QVariant::fromValue<qint64>(clock_.nowMs() + kValidMs));
    Storage::run(insert);
  });
}

void OtpCodes::check(const std::string& email, const std::string& code) {
  // A refusal still commits what it counted (a try, an expired code removed),
  // so the refusal leaves the transaction as a value rather than an exception.
  const std::optional<RequestError> refusal = storage_.inTransaction([&]() -> std::optional<RequestError> {
    QSqlQuery& find = storage_.statement(QStringLiteral("SELECT code, expires_at, tries FROM email_codes WHERE email = ?"));
    find.bindValue(0, QString::fromStdString(email));
    Storage::run(find);
    if (!find.next()) return RequestError(Status::BadRequest, "No code is waiting for this email. Ask for a new code.");
    const std::string want = find.value(0).toString().toStdString();
    const qint64 expiresAt = find.value(1).toLongLong();
    const int tries = find.value(2).toInt();
    find.finish();

    if (clock_.nowMs() >= expiresAt || tries >= kMaxTries) {
      deleteCode(storage_, email);
      return RequestError(Status::BadRequest, "This code has expired. Ask for a new code.");
    }
    if (want.size() == code.size() && CRYPTO_memcmp(want.data(), code.data(), code.size()) == 0) {
      deleteCode(storage_, email);
      return std::nullopt;
    }
    if (tries + 1 >= kMaxTries) {
      deleteCode(storage_, email);
      return RequestError(Status::BadRequest, "Wrong code, tried too often. Ask for a new code.");
    }
    QSqlQuery& count = storage_.statement(QStringLiteral("UPDATE email_codes SET tries = tries + 1 WHERE email = ?"));
    count.bindValue(0, QString::fromStdString(email));
    Storage::run(count);
    return RequestError(Status::BadRequest, "Wrong code. Check the email and try again.");
  });
  if (refusal) throw *refusal;
}

}  // namespace service
