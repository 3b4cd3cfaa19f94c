#pragma once

#include <QHash>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <string>

#include "korvan/value.h"
#include "screens/shell/screen_state.h"

// "Shop Settings": a working copy of the shop's settings, taken when the
// screen opens, changed by its switches, drop-downs and logo buttons and,
// at "Save", by its text fields, then stored together. The owner's password
// and the recovery e-mail are stored at once by their own screens.
class SettingsScreenState : public ScreenState {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(bool showSummary READ showSummary NOTIFY changed)
  // The text fields' texts by setting key, as typed.
  Q_PROPERTY(QVariantMap texts READ texts NOTIFY changed)
  // The logo shown, as base64 text; empty when there is none.
  Q_PROPERTY(QString logo READ logo NOTIFY changed)
  Q_PROPERTY(bool hasLogo READ hasLogo NOTIFY changed)
  // The working "logo" is not null, so the shipped logo can be chosen again.
  Q_PROPERTY(bool ownLogo READ ownLogo NOTIFY changed)
  // Each drop-down's choices ({"text", "value"}) and the index shown (-1: none).
  Q_PROPERTY(QVariantList billChoices READ billChoices CONSTANT)
  Q_PROPERTY(int billIndex READ billIndex NOTIFY changed)
  Q_PROPERTY(QVariantList lockChoices READ lockChoices CONSTANT)
  Q_PROPERTY(int lockIndex READ lockIndex NOTIFY changed)
  Q_PROPERTY(QVariantList labelChoices READ labelChoices CONSTANT)
  Q_PROPERTY(int labelIndex READ labelIndex NOTIFY changed)
  Q_PROPERTY(bool pricesIncludeGst READ pricesIncludeGst NOTIFY changed)
  Q_PROPERTY(bool storeOn READ storeOn NOTIFY changed)
  Q_PROPERTY(bool connected READ connected NOTIFY changed)
  Q_PROPERTY(bool storeSwitchEnabled READ storeSwitchEnabled NOTIFY changed)
  Q_PROPERTY(QString storeLine READ storeLine NOTIFY changed)
  Q_PROPERTY(QString shopLink READ shopLink NOTIFY changed)
  Q_PROPERTY(QString emailLine READ emailLine NOTIFY changed)
  Q_PROPERTY(bool emailMissing READ emailMissing NOTIFY changed)
  Q_PROPERTY(bool ownerLineShown READ ownerLineShown NOTIFY changed)
  Q_PROPERTY(bool ownerOnFirstPassword READ ownerOnFirstPassword NOTIFY changed)
  Q_PROPERTY(QString ownerLine READ ownerLine NOTIFY changed)

 public:
  explicit SettingsScreenState(QObject* parent = nullptr);

  bool showSummary() const;
  QVariantMap texts() const;
  QString logo() const;
  bool hasLogo() const;
  bool ownLogo() const { return !working_["logo"].isNull(); }
  QVariantList billChoices() const;
  int billIndex() const;
  QVariantList lockChoices() const;
  int lockIndex() const;
  QVariantList labelChoices() const;
  int labelIndex() const;
  bool pricesIncludeGst() const;
  bool storeOn() const;
  bool connected() const;
  bool storeSwitchEnabled() const { return connected() || storeOn(); }
  QString storeLine() const;
  QString shopLink() const;
  QString emailLine() const;
  bool emailMissing() const;
  bool ownerLineShown() const;
  bool ownerOnFirstPassword() const;
  QString ownerLine() const;

  Q_INVOKABLE void setText(const QString& key, const QString& text);
  // "Choose new logo" (and a tap on the logo box): an image file from the
  // host's open dialog, taken as it is when under 400 KB.
  Q_INVOKABLE void pickLogo();
  // "ZARNIK logo": the logo shipped with the program.
  Q_INVOKABLE void useShippedLogo();
  // "Remove logo": bills print none.
  Q_INVOKABLE void removeLogo();
  Q_INVOKABLE void chooseBill(int index);
  Q_INVOKABLE void chooseLock(int index);
  Q_INVOKABLE void chooseLabel(int index);
  Q_INVOKABLE void setPricesIncludeGst(bool on);
  Q_INVOKABLE void setStoreOn(bool on);
  // "Copy link": the shop link on the clipboard.
  Q_INVOKABLE void copyLink();
  // "My recovery email": the e-mail setup screen; redraws when it closes.
  Q_INVOKABLE void openEmailSetup();
  // "Change owner password": the owner password dialog.
  Q_INVOKABLE void openOwnerPassword();
  // "Save": stores the working copy and closes; a failure keeps the screen.
  Q_INVOKABLE void save();

 private:
  // Failures (a refused logo, a failed save) show as toasts; the edits stay.
  void showFailure(const QString& text) override { toast(text); }
  void setWorking(std::string_view key, korvan::Value value);
  void takeLogo(const QByteArray& bytes);
  static QCoro::Task<> emailSetup(QPointer<SettingsScreenState> self);
  static QCoro::Task<> ownerPassword(QPointer<SettingsScreenState> self);

  // The settings as the screen opened them, to save only what was changed here.
  const korvan::Value opened_;
  korvan::Value working_;
  QHash<QString, QString> texts_;
  // The e-mail screen or the owner dialog is open (a second tap opens no second one).
  bool opening_ = false;
};
