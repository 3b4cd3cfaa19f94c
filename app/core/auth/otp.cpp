/*
 * Posts JSON requests to a web service that mails and checks one-time codes, and turns each reply
 * into a message or into nothing on success. send and check only build the body; post adds the
 * path to base, waits for the reply and hands it to messageOf. The one value kept between calls is
 * the timeout, which post reads afresh for each request. looksLikeEmail and mask are plain text
 * helpers that need no network.
 */
#include "core/auth/otp.h"

#include <QRegularExpression>
#include <QUrl>

#include "core/data/db.h"
#include "core/platform/http_client.h"
#include "core/platform/site.h"

namespace {

constexpr std::chrono::milliseconds kTimeout = std::chrono::seconds(25);
std::chrono::milliseconds timeout = kTimeout;

std::string normalizedAddress(const QString& email) { return email.trimmed().toLower().toStdString(); }

QString noInternet() { return QStringLiteral("No internet. Email codes need an internet connection."); }

QString badAnswer(int status) {
  return QStringLiteral("The server did not answer properly (%1). Try again.").arg(status);
}

// What the service's reply means for the person; nothing when it succeeded.
std::optional<QString> messageOf(const http::Reply& reply) {
  // The first four outcomes end here without a look at the reply. A failing status or unreadable
  // JSON goes on, since the service may have sent its own "error" text, which tells the person
  // more than a status number.
  switch (reply.failure) {
    case http::Failure::NotAllowed:
    case http::Failure::NoInternet:
    case http::Failure::TimedOut:
    case http::Failure::SinkFailed:
      return noInternet();
    case http::Failure::None:
    case http::Failure::Status:
    case http::Failure::BadJson:
      break;
  }
  const korvan::Value& json = reply.json;
  if (json.isMap()) {
    // "ok" is tested first, so true means success whatever the status. {"ok": false, "error":
    // "Wrong code"} shows "Wrong code"; {"ok": false} alone falls through to badAnswer with the
    // status.
    if (json["ok"].boolOr(false)) return std::nullopt;
    if (const korvan::Value error = json["error"]; error.isText()) return QString::fromUtf8(error.asText());
  }
  return badAnswer(reply.status);
}

}  // namespace

QCoro::Task<std::optional<QString>> Otp::send(QString email) {
  return post(QStringLiteral("otp/send"), korvan::Map{{"email", normalizedAddress(email)}});
}

QCoro::Task<std::optional<QString>> Otp::check(QString email, QString code) {
  return post(QStringLiteral("otp/check"),
              korvan::Map{{"email", normalizedAddress(email)}, {"code", code.trimmed().toStdString()}});
}

bool Otp::looksLikeEmail(const QString& text) {
  static const QRegularExpression form(QStringLiteral(R"(^[^\s@<>",;]+@[^\s@<>",;]+\.[A-Za-z]{2,}$)"),
                                       QRegularExpression::UseUnicodePropertiesOption);
  return form.match(text.trimmed()).hasMatch();
}

QString Otp::mask(const QString& email) {
  const qsizetype local = email.indexOf(QLatin1Char('@'));
  if (local <= 0) return email;
  // The number of stars does not follow very short or long names: 1 to 3 characters give 2 stars,
  // 5 give 4, and 7 or more give 6.
  const qsizetype stars = std::clamp<qsizetype>(local - 1, 2, 6);
  return email.left(1) + QString(stars, QLatin1Char('*')) + email.mid(local);
}

void Otp::setTimeoutForTests(std::chrono::milliseconds shorter) { timeout = shorter.count() > 0 ? shorter : kTimeout; }

QString Otp::base() {
  // Looked up for each request, so a changed sync address applies from the next code on.
  const korvan::Value url = Db::syncConfig.isMap() ? Db::syncConfig["url"] : korvan::Value();
  if (url.isText() && !url.asText().empty()) return QString::fromUtf8(url.asText());
  return site::apiBase();
}

QCoro::Task<std::optional<QString>> Otp::post(QString path, korvan::Value body) {
  http::Options options;
  options.timeout = timeout;
  // Arguments named before the await: GCC 12 mishandles temporaries that live across one.
  QUrl url(base() + QLatin1Char('/') + path);
  const http::Reply reply = co_await http::postJson(std::move(url), std::move(body), options);
  co_return messageOf(reply);
}
