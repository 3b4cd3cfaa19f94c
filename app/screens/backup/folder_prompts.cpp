/*
 * Turning the folder copy on runs in a fixed order: switch it on, offer to bring back data already
 * in the folder, then save once and report the result. The asking screen is held in a QPointer and
 * tested after the waits, since the user can leave during any of them.
 */
#include "screens/backup/folder_prompts.h"

#include <QPointer>
#include <exception>

#include "core/backup/vault.h"
#include "core/data/db.h"
#include "core/shell/ui.h"

namespace {

QString number(const korvan::Value& value) { return QString::fromStdString(value.toString()); }

QString text(const korvan::Value& value) {
  return value.isText() ? QString::fromStdString(std::string(value.asText())) : number(value);
}

// Offers the copy found in the folder back into an empty, unconnected database.
QCoro::Task<> offerRestore(QPointer<QObject> screen) {
  const std::optional<korvan::Value> info = co_await Vault::backupInfo();
  // The screen is tested last because the check for an empty database waits, and the page may
  // close meanwhile.
  if (!info || Db::device() != 0 || !(co_await Vault::dbEmpty()) || !screen) co_return;
  const QString message = QStringLiteral("The ZARNIK folder has shop data saved on ") + dateText(text((*info)["at"])) +
                          QStringLiteral(": ") + number((*info)["bills"]) + QStringLiteral(" bills, ") +
                          number((*info)["products"]) + QStringLiteral(" products.\n\nBring it back into the app?");
  if (!co_await confirm(screen.data(), QStringLiteral("Old data found"), message)) co_return;
  QString outcome;
  try {
    co_await Vault::restore();
    outcome = QStringLiteral("Data restored from the ZARNIK folder");
  } catch (const std::exception& error) {
    // A failed restore becomes a message here, so the exception does not reach the caller.
    outcome = QStringLiteral("Could not restore: ") + QString::fromUtf8(error.what());
  }
  if (screen) toast(screen.data(), outcome);
}

}  // namespace

QCoro::Task<bool> phoneFolderOn(QObject* context) {
  const QPointer<QObject> screen(context);
  const std::optional<QString> message = co_await Vault::turnOn();
  // Without a screen the offer and the save are skipped; a missing message still means the copy
  // was turned on.
  if (!screen) co_return !message.has_value();
  if (message) {
    toast(screen.data(), *message + QStringLiteral(". You can turn it on later in Backup."));
    co_return false;
  }
  // The offer comes before the save, so that data brought back is part of what gets written.
  co_await offerRestore(screen);
  co_await Vault::saveNow();
  if (screen) {
    const std::optional<QString> error = Vault::lastError();
    toast(screen.data(), error ? QStringLiteral("Could not save to the folder: ") + *error
                               : QStringLiteral("Data is now kept in ") + Vault::path());
  }
  co_return true;
}

QCoro::Task<> phoneFolderFirstOpen(QObject* context) {
  if (!Vault::asked()) co_await phoneFolderOn(context);
}
