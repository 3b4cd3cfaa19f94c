/*
 * Each button that changes or copies data becomes a coroutine that ends in a done text, and run()
 * starts it after copying the two Sheet fields. withFieldsStored() saves those copies for an
 * admin, awaits the action and hands its text back for the toast. An empty text means there is
 * nothing to report, and a failure travels as an exception. Since an action can outlast its page,
 * the ones that show a dialog hold the screen through a QPointer and test it after a wait.
 */
#include "screens/backup/backup_screen.h"

#include <QClipboard>
#include <QGuiApplication>

#include "core/auth/auth.h"
#include "core/backup/backup.h"
#include "core/backup/vault.h"
#include "core/data/db.h"
#include "core/platform/files.h"
#include "core/shell/ui.h"
#include "screens/backup/folder_prompts.h"

namespace {

// A key that is not set reads as an empty string, and blanks around a value are dropped, so
// isEmpty() is enough to tell that there is no value.
QString setting(std::string_view key) { return QString::fromStdString(Db::settingText(key, "")).trimmed(); }

// Gives an action without a result the done text that run() expects. An exception from the action
// leaves through the co_await, so the text is returned only after success.
QCoro::Task<QString> saved(QCoro::Task<> action, QString done) {
  co_await std::move(action);
  co_return done;
}

// The outcome of the save is read from Vault::lastError() afterwards; throwing it sends the text
// down the failure path instead of showing "Saved".
QCoro::Task<QString> saveNowChecked() {
  co_await Vault::saveNow();
  if (const auto error = Vault::lastError()) throw DbError(error->toStdString());
  co_return QStringLiteral("Saved to the ZARNIK folder");
}

QCoro::Task<QString> exportFile() {
  // The content is built before the user is asked for a place, so a failure here ends the export
  // before any dialog opens or any file is touched.
  const QByteArray bytes = co_await Backup::fileBytes();
  const std::optional<QString> path = co_await askSavePath(Backup::fileName(), QStringLiteral("application/json"));
  if (!path) co_return QString();
  if (const auto error = writeFileReplacing(*path, bytes)) throw DbError(error->toStdString());
  co_return QStringLiteral("File saved");
}

QCoro::Task<QString> importFile(QPointer<QObject> screen) {
  const std::optional<QByteArray> bytes = co_await openFileBytes(QStringLiteral("json"));
  // Either no file was picked or the page went away behind the file dialog; the question below
  // needs a living screen to stand on.
  if (!bytes || !screen) co_return QString();
  if (!co_await confirm(screen.data(), QStringLiteral("Restore?"),
                        QStringLiteral("All current data on this phone will be replaced by the backup data."))) {
    co_return QString();
  }
  // From here the screen is not looked at again: once confirmed, the import runs to its end even
  // if the user leaves the page.
  co_await Backup::importFile(*bytes);
  co_return QStringLiteral("Data restored");
}

// Every action stores the two Sheet fields first (an admin's only).
template <typename Action>
QCoro::Task<QString> withFieldsStored(bool store, QString url, QString secret, Action action) {
  // The Sheet actions get no URL or secret as arguments, so what was typed has to be in the
  // settings before they start. If this save throws, the action never begins.
  if (store) {
    korvan::Value patch = korvan::Map{{"sheetUrl", url.toStdString()}, {"sheetSecret", secret.toStdString()}};
    co_await Db::saveSettings(std::move(patch));
  }
  // The action is a by-value parameter and so lives in this coroutine's frame until it finishes.
  // That matters for the lambdas that are coroutines themselves: their captures belong to the
  // lambda object and would dangle if it died at the first wait.
  QString done = co_await action();
  co_return done;
}

}  // namespace

// The fields are read from the settings once, here. Later edits stay in the members until an admin
// starts an action.
BackupScreenState::BackupScreenState(QObject* parent)
    : ScreenState(parent), sheetUrl_(setting("sheetUrl")), sheetSecret_(setting("sheetSecret")) {}

bool BackupScreenState::folderOn() const { return Vault::on(); }

QString BackupScreenState::folderSubtitle() const {
  if (!Vault::on()) return QStringLiteral("Off. When on, the data stays in the ZARNIK folder even if the app is removed.");
  // A save error takes the place of the folder path and the last saved time, even when an earlier
  // save succeeded.
  if (const auto error = Vault::lastError()) return QStringLiteral("Problem saving: ") + *error;
  const std::optional<std::string> last = Vault::lastSaved();
  return QStringLiteral("Folder: ") + Vault::path() + QStringLiteral("\nLast saved: ") +
         (last ? dateText(QString::fromStdString(*last)) : QStringLiteral("not yet"));
}

bool BackupScreenState::admin() const { return Auth::isAdmin(); }

QString BackupScreenState::lastBackupText() const {
  const QString last = setting("lastBackup");
  return last.isEmpty() ? QStringLiteral("No backup yet") : QStringLiteral("Last backup: ") + dateText(last);
}

void BackupScreenState::setSheetUrl(const QString& text) {
  // The right to edit is tested here too, so the rule does not depend on how the page draws the
  // field.
  if (sheetUrl_ == text || !admin()) return;
  sheetUrl_ = text;
  notify();
}

void BackupScreenState::setSheetSecret(const QString& text) {
  if (sheetSecret_ == text || !admin()) return;
  sheetSecret_ = text;
  notify();
}

QStringList BackupScreenState::helpLines() const {
  return {QStringLiteral("1. Create a new blank Sheet at sheets.google.com."),
          QStringLiteral("2. Open the menu: Extensions > Apps Script."),
          QStringLiteral("3. Delete all the code there and paste the code given below."),
          QStringLiteral("4. In the code, replace YOUR_SECRET_HERE with a secret word (e.g. kelp7391). Type the same "
                         "word in \"Secret\" above."),
          QStringLiteral("5. Deploy > New deployment > choose type \"Web app\".\n   Execute as: Me,  Who has access: Anyone"),
          QStringLiteral("6. Press Deploy, and choose Allow if Google asks for permission."),
          QStringLiteral("7. Paste the Web app URL you get (…/exec) into the URL box above."),
          QStringLiteral("8. Press \"Back up now\". Tabs like Sales, Stock, Expenses will be created in the Sheet.")};
}

void BackupScreenState::showFailure(const QString& text) {
  toast(QStringLiteral("Problem: ") + text);
  // An action may fail after it has already changed something, such as the stored fields or the
  // folder switch, so the page reads its properties again.
  notify();
}

template <typename Make>
void BackupScreenState::run(Make action) {
  const bool store = admin();
  // Copies are taken at the start, so typing during the action does not change what is stored.
  // Only the copies are trimmed: " abc " is saved as "abc" while the box keeps its blanks.
  const QString url = sheetUrl_.trimmed();
  const QString secret = sheetSecret_.trimmed();
  runAction(
      [store, url, secret, action = std::move(action)]() mutable -> QCoro::Task<QString> {
        // Moving the action out makes this lambda good for a single call.
        return withFieldsStored(store, url, secret, std::move(action));
      },
      [this](const QString& done) {
        if (!done.isEmpty()) toast(done);
        // The folder state and the last backup text come from outside this class, so no setter
        // announces their change.
        notify();
      });
}

void BackupScreenState::setFolder(bool on) {
  if (on == Vault::on()) return;
  run([on, screen = QPointer<QObject>(this)]() -> QCoro::Task<QString> {
    if (on) {
      // phoneFolderOn() shows its own messages, hence the empty done text below. The switch then
      // follows Vault::on(), whatever the user answered.
      co_await phoneFolderOn(screen.data());
    } else {
      co_await Vault::turnOff();
    }
    co_return QString();
  });
}

void BackupScreenState::saveNow() { run([] { return saveNowChecked(); }); }

void BackupScreenState::restoreFolder() {
  if (!admin()) return;
  run([screen = QPointer<QObject>(this)]() -> QCoro::Task<QString> {
    const std::optional<korvan::Value> info = co_await Vault::backupInfo();
    if (!info) {
      // The lambda captures no `this`, as the screen may be gone after the wait. The leading `::`
      // picks the free function that takes a screen, not the member toast().
      if (screen) ::toast(screen.data(), QStringLiteral("No data found in the ZARNIK folder"));
      co_return QString();
    }
    // The date may be stored as text or as another kind of value, and both are turned into a
    // string below. Missing counts read as 0, giving "(0 bills, 0 products)".
    const korvan::Value at = (*info)["at"];
    const QString message =
        QStringLiteral("All current data on this phone will be replaced by the folder data saved on ") +
        dateText(QString::fromStdString(at.isText() ? std::string(at.asText()) : at.toString())) + QStringLiteral(" (") +
        QString::number((*info)["bills"].intOr(0)) + QStringLiteral(" bills, ") +
        QString::number((*info)["products"].intOr(0)) + QStringLiteral(" products).");
    // The null test must come first, because the dialog is opened on screen.data().
    if (!screen || !co_await ::confirm(screen.data(), QStringLiteral("Restore?"), message)) co_return QString();
    co_await Vault::restore();
    co_return QStringLiteral("Data restored");
  });
}

void BackupScreenState::backUpNow() {
  run([] { return saved(Backup::toSheet(), QStringLiteral("Backed up to Google Sheet")); });
}

void BackupScreenState::restoreSheet() {
  if (!admin()) return;
  run([screen = QPointer<QObject>(this)]() -> QCoro::Task<QString> {
    if (!screen || !co_await ::confirm(screen.data(), QStringLiteral("Restore?"),
                                       QStringLiteral("All current data on this phone will be replaced by the data "
                                                      "from the Sheet."))) {
      co_return QString();
    }
    co_await Backup::restoreFromSheet();
    co_return QStringLiteral("Data restored");
  });
}

void BackupScreenState::copyScript() {
  // This does not go through run(): no fields are stored, and the code can be copied while another
  // action is running.
  QGuiApplication::clipboard()->setText(Backup::scriptText());
  toast(QStringLiteral("Code copied"));
}

void BackupScreenState::saveToFile() { run([] { return exportFile(); }); }

void BackupScreenState::restoreFromFile() {
  if (!admin()) return;
  run([screen = QPointer<QObject>(this)] { return importFile(screen); });
}
