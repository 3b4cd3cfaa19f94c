/*
 * Passes login and unlock on to Auth, converting texts between QString and std::string, and
 * supplies the start-up steps and a few shop details. It keeps no state of its own: who is logged
 * in is Auth::currentUser, and the shop's name and lock time come from Db's settings.
 */
#include "core/auth/session.h"

#include "core/auth/auth.h"
#include "core/backup/vault.h"
#include "core/data/db.h"
#include "core/sync/sync.h"

namespace {

// None must stay none, because it means success; an empty text would count as a message.
std::optional<QString> toQString(const std::optional<std::string>& message) {
  if (!message) return std::nullopt;
  return QString::fromStdString(*message);
}

// The open keeps a damaged file whole beside it before it drops bad lines;
// the shop must hear of it and where that copy is.
QCoro::Task<> openShopData() {
  co_await Db::init();
  if (const auto& setAside = Db::db->setAsideLines()) {
    Startup::instance().setNotice(QStringLiteral("%1 damaged line(s) of the shop's data were set aside. A copy of the whole file is kept at %2")
                                      .arg(setAside->count)
                                      .arg(QString::fromStdString(setAside->copyPath)));
  }
}

}  // namespace

// Building the list starts nothing: each step is a function whose work begins when it is called.
// Opening the data must stay first, since emptying the bin works on the opened database.
std::vector<Startup::Step> Session::startSteps() {
  return {
      {QStringLiteral("Opening the shop's data"), [] { return openShopData(); }},
      {QStringLiteral("Reading the state of the folder copy"), [] { return Vault::start(); }},
      {QStringLiteral("Emptying old entries from the recycle bin"), [] { return Db::purgeBin(); }},
      {QStringLiteral("Starting sync"), [] { return Sync::start(); }},
  };
}

QCoro::Task<std::optional<QString>> Session::login(QString userId, QString password) {
  co_return toQString(co_await Auth::login(userId.toStdString(), password.toStdString()));
}

QCoro::Task<std::optional<QString>> Session::unlock(QString password) {
  co_return toQString(co_await Auth::unlock(password.toStdString()));
}

// Clears only the user in memory. The wrong-password record stays, so logging out does not end a
// running wait.
void Session::logOut() { Auth::currentUser = korvan::Value(); }

bool Session::loggedIn() { return !Auth::currentUser.isNull(); }

QString Session::userName() { return QString::fromStdString(Auth::name()); }

// "Shop" stands in only when the setting is missing or not a text; a stored empty name is returned
// empty.
QString Session::shopName() {
  const korvan::Value name = Db::settings["shopName"];
  return name.isText() ? QString::fromStdString(std::string(name.asText())) : QStringLiteral("Shop");
}

QString Session::logoBase64() {
  const std::optional<QByteArray> logo = Db::logoBytes();
  // This is the standard base64 alphabet, unlike the URL form used for salts. Its output is plain
  // ASCII, so reading it as Latin-1 loses nothing.
  return logo ? QString::fromLatin1(logo->toBase64()) : QString();
}

// Absent, null or no finite number: the default.
double Session::autoLockMinutes() { return Db::settingNumber("autoLock", 5); }
