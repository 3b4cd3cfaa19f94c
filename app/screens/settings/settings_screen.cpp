/*
 * Edits a copy of the settings and stores only the differences. Switches, drop-downs and logo
 * buttons write to working_ through setWorking, which notifies; typed texts wait in texts_ until
 * save merges them and compares the result with opened_. The e-mail screen and the owner dialog
 * run as detached coroutines that share the opening_ flag and hold this screen by QPointer,
 * because it may be gone when they resume.
 */
#include "screens/settings/settings_screen.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPointer>
#include <algorithm>
#include <stdexcept>

#include "core/auth/auth.h"
#include "core/data/db.h"
#include "core/platform/files.h"
#include "core/shell/ui.h"
#include "screens/settings/settings_form.h"

using korvan::Value;

namespace {

// The text is shown and the value is stored. The position in its array is the drop-down's index,
// so reordering moves the entries on screen but leaves stored values valid.
struct Choice {
  const char* text;
  const char* value;
};

constexpr Choice kBillChoices[] = {
    {"A4 (full-size printer)", "a4"}, {"80mm thermal roll", "80mm"}, {"58mm thermal roll", "58mm"}};
constexpr Choice kLabelChoices[] = {
    {"Label roll printer (one page = one sticker)", "roll"}, {"A4 sticker sheet (3 x 8)", "a4"}};

// N is deduced from the array, so a new choice needs no count changed anywhere.
template <std::size_t N>
QVariantList choiceList(const Choice (&choices)[N]) {
  QVariantList list;
  for (const Choice& choice : choices) {
    list.append(QVariantMap{{QStringLiteral("text"), QString::fromUtf8(choice.text)},
                            {QStringLiteral("value"), QString::fromUtf8(choice.value)}});
  }
  return list;
}

// Gives -1 for a missing, non-text or unknown value. The stored value itself stays until the user
// picks another.
template <std::size_t N>
int indexOf(const Choice (&choices)[N], const Value& value) {
  if (!value.isText()) return -1;
  for (std::size_t i = 0; i < N; ++i) {
    if (value.asText() == choices[i].value) return static_cast<int>(i);
  }
  return -1;
}

QString lockText(int minutes) {
  if (minutes == 0) return QStringLiteral("Never lock");
  if (minutes == 1) return QStringLiteral("1 minute");
  return QString::number(minutes) + QStringLiteral(" minutes");
}

QString emailPage() { return QStringLiteral("screens/auth/EmailSetupScreen.qml"); }
QString ownerDialog() { return QStringLiteral("screens/settings/OwnerPasswordDialog.qml"); }
QString ownerChanged() {
  return QStringLiteral("Owner password changed. Turn fingerprint login on again from the menu if you use it.");
}

// Each task is made in a statement of its own and then awaited: GCC 12 may
// destroy temporaries of an awaited expression twice.
QCoro::Task<> store(Value copy) {
  try {
    QCoro::Task<> saving = Db::saveSettings(std::move(copy));
    co_await std::move(saving);
  } catch (const std::exception& error) {
    throw std::runtime_error(std::string("Settings not saved: ") + error.what());
  }
}

}  // namespace

// opened_ stays fixed as the baseline that save compares with, while working_ takes the edits.
SettingsScreenState::SettingsScreenState(QObject* parent) : ScreenState(parent), opened_(Db::settings), working_(Db::settings.writable()) {
  // Every field key gets an entry, if only an empty text; setText relies on this to recognise the
  // screen's keys.
  for (const std::string& key : settingsForm::fieldKeys()) {
    texts_.insert(QString::fromStdString(key), settingsForm::fieldText(working_[key]));
  }
}

void SettingsScreenState::setWorking(std::string_view key, Value value) {
  working_.set(key, std::move(value));
  notify();
}

bool SettingsScreenState::showSummary() const { return Auth::can("reports"); }

// Copies the hash into a QVariantMap, the type the property hands to QML.
QVariantMap SettingsScreenState::texts() const {
  QVariantMap map;
  for (auto it = texts_.cbegin(); it != texts_.cend(); ++it) map.insert(it.key(), it.value());
  return map;
}

// Sends no change signal, as the text comes from the field that already shows it.
void SettingsScreenState::setText(const QString& key, const QString& text) {
  // Only the screen's fields; their texts are taken into the copy at "Save".
  if (texts_.contains(key)) texts_.insert(key, text);
}

// Decoded and encoded again, so that the shipped logo's raw bytes and a stored text leave in the
// same form and an undecodable text gives an empty string.
QString SettingsScreenState::logo() const {
  const std::optional<QByteArray> bytes = settingsForm::logoOf(working_["logo"], Db::assetLogo);
  return bytes ? QString::fromLatin1(bytes->toBase64()) : QString();
}

// Bytes can be present yet empty, for instance from an empty shipped logo; that also counts as
// none.
bool SettingsScreenState::hasLogo() const {
  const std::optional<QByteArray> bytes = settingsForm::logoOf(working_["logo"], Db::assetLogo);
  return bytes && !bytes->isEmpty();
}

void SettingsScreenState::pickLogo() {
  runAction([] { return openFileBytes(QStringLiteral("image"), 60); },
            [this](const std::optional<QByteArray>& bytes) {
              // Without bytes the logo stays as it was.
              if (bytes) takeLogo(*bytes);
            });
}

void SettingsScreenState::takeLogo(const QByteArray& bytes) {
  // The limit applies to the file's bytes, before base64 adds about a third: 409600 bytes pass and
  // become 546136 characters, 409601 are refused.
  if (bytes.size() > settingsForm::kMaxLogoBytes) {
    toast(QStringLiteral("Keep the logo under 400 KB"));
    return;
  }
  // The file's own bytes: a logo is never re-encoded.
  setWorking("logo", bytes.toBase64().toStdString());
}

// Null, not empty text: logoOf answers null with the shipped logo, and ownLogo turns false.
void SettingsScreenState::useShippedLogo() { setWorking("logo", Value()); }

// Empty text, not null, because null would bring the shipped logo back.
void SettingsScreenState::removeLogo() { setWorking("logo", ""); }

QVariantList SettingsScreenState::billChoices() const { return choiceList(kBillChoices); }
int SettingsScreenState::billIndex() const { return indexOf(kBillChoices, working_["billFormat"]); }
void SettingsScreenState::chooseBill(int index) {
  // Ignores -1, the index shown when nothing matches, as well as anything past the end.
  if (index >= 0 && index < static_cast<int>(std::size(kBillChoices))) setWorking("billFormat", kBillChoices[index].value);
}

QVariantList SettingsScreenState::labelChoices() const { return choiceList(kLabelChoices); }
int SettingsScreenState::labelIndex() const { return indexOf(kLabelChoices, working_["labelFormat"]); }
void SettingsScreenState::chooseLabel(int index) {
  if (index >= 0 && index < static_cast<int>(std::size(kLabelChoices))) {
    setWorking("labelFormat", kLabelChoices[index].value);
  }
}

QVariantList SettingsScreenState::lockChoices() const {
  QVariantList list;
  for (const int minutes : settingsForm::lockMinutes()) {
    list.append(QVariantMap{{QStringLiteral("text"), lockText(minutes)}, {QStringLiteral("value"), minutes}});
  }
  return list;
}

// shownLockMinutes returns only values from this list, so the search succeeds: a stored 10 is
// shown as 5, which gives index 1.
int SettingsScreenState::lockIndex() const {
  const std::vector<int>& minutes = settingsForm::lockMinutes();
  const auto shown = std::find(minutes.begin(), minutes.end(), settingsForm::shownLockMinutes(working_["autoLock"]));
  return static_cast<int>(shown - minutes.begin());
}

// Stores the minutes, not the index: index 2 stores 15.
void SettingsScreenState::chooseLock(int index) {
  const std::vector<int>& minutes = settingsForm::lockMinutes();
  if (index >= 0 && index < static_cast<int>(minutes.size())) setWorking("autoLock", minutes[index]);
}

// Counts as on when the setting is missing, whereas storeOn below counts as off.
bool SettingsScreenState::pricesIncludeGst() const { return working_["pricesIncludeGst"].boolOr(true); }
void SettingsScreenState::setPricesIncludeGst(bool on) { setWorking("pricesIncludeGst", on); }

bool SettingsScreenState::storeOn() const { return working_["storeOn"].boolOr(false); }
void SettingsScreenState::setStoreOn(bool on) {
  // Without sync the shop can be switched off but not on: the switch is enabled while connected or
  // while already on.
  if (storeSwitchEnabled()) setWorking("storeOn", on);
}

// A device number of 0 means that sync is not set up.
bool SettingsScreenState::connected() const { return Db::device() != 0; }

QString SettingsScreenState::storeLine() const {
  return connected() ? QStringLiteral("Your products with photo and sale price show on the shop page. Orders come to "
                                      "\"Online Orders\". Payment is taken on delivery.")
                     : QStringLiteral("Needs Sync: turn on Sync first (menu > Sync), then switch this on.");
}

QString SettingsScreenState::shopLink() const { return connected() ? settingsForm::shopLink(Db::syncConfig) : QString(); }

void SettingsScreenState::copyLink() {
  // Without a connection shopLink is empty, and copying it would wipe the clipboard's text.
  if (!connected()) return;
  QGuiApplication::clipboard()->setText(shopLink());
  toast(QStringLiteral("Link copied"));
}

// Read from Auth each time and not from working_, so a notify after the e-mail screen closes is
// enough to refresh it.
QString SettingsScreenState::emailLine() const {
  const std::string email = Auth::myEmail();
  return email.empty() ? QStringLiteral("Not added. Without it a forgotten password cannot be reset.")
                       : QString::fromStdString(email);
}

bool SettingsScreenState::emailMissing() const { return Auth::myEmail().empty(); }

void SettingsScreenState::openEmailSetup() {
  // The flag is shared with the owner dialog, so while one of the two is open neither can be
  // opened again.
  if (opening_) return;
  opening_ = true;
  runDetached(emailSetup(this), "recovery e-mail");
}

// Static with a guarded pointer, since a member coroutine would resume on a dangling this if the
// screen were destroyed while waiting.
QCoro::Task<> SettingsScreenState::emailSetup(QPointer<SettingsScreenState> self) {
  QCoro::Task<QVariant> shown = self->push(emailPage());
  co_await std::move(shown);
  if (!self) co_return;
  self->opening_ = false;
  self->notify();
}

bool SettingsScreenState::ownerLineShown() const { return Auth::isSuper(); }
bool SettingsScreenState::ownerOnFirstPassword() const { return !Auth::ownerPasswordChanged(); }

QString SettingsScreenState::ownerLine() const {
  return ownerOnFirstPassword() ? QStringLiteral(
                                      "You are still on the first password, which is short and easy to guess. Change "
                                      "it now.")
                                : QStringLiteral("You are using your own password.");
}

void SettingsScreenState::openOwnerPassword() {
  // The right is checked here as well, because QML can call this even when the line is hidden.
  if (!ownerLineShown() || opening_) return;
  opening_ = true;
  runDetached(ownerPassword(this), "owner password");
}

QCoro::Task<> SettingsScreenState::ownerPassword(QPointer<SettingsScreenState> self) {
  QCoro::Task<QVariant> shown = showDialog(self.data(), ownerDialog());
  const QVariant changed = co_await std::move(shown);
  if (!self) co_return;
  // Reset before the result is looked at, so a cancelled dialog can be opened again.
  self->opening_ = false;
  if (!changed.toBool()) co_return;
  self->notify();
  self->toast(ownerChanged());
}

void SettingsScreenState::save() {
  // The patch is worked out when "Save" is pressed; edits made while storing are not part of it.
  // Without any edits the patch may be empty, and it is stored all the same.
  runAction([patch = settingsForm::changesFrom(opened_, settingsForm::savedCopy(working_, texts_))] {
              return store(patch);
            },
            [this] {
              toast(QStringLiteral("Settings saved"));
              close();
            });
}
