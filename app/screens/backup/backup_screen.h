#pragma once

#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include "screens/shell/screen_state.h"

// The backup screen: the copy in the computer folder, the Google Sheet backup
// and the backup file. Every action runs one at a time through run(): the two
// Sheet fields are stored first (by an admin only: staff see them read-only,
// so a staff login cannot send the shop's data elsewhere), then "Problem: "
// and the failure's text, or the action's done text, as a toast.
class BackupScreenState : public ScreenState {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(bool folderOn READ folderOn NOTIFY changed)
  Q_PROPERTY(QString folderSubtitle READ folderSubtitle NOTIFY changed)
  Q_PROPERTY(bool admin READ admin NOTIFY changed)
  Q_PROPERTY(QString lastBackupText READ lastBackupText NOTIFY changed)
  Q_PROPERTY(QString sheetUrl READ sheetUrl WRITE setSheetUrl NOTIFY changed)
  Q_PROPERTY(QString sheetSecret READ sheetSecret WRITE setSheetSecret NOTIFY changed)
  Q_PROPERTY(QStringList helpLines READ helpLines CONSTANT)

 public:
  explicit BackupScreenState(QObject* parent = nullptr);

  bool folderOn() const;
  QString folderSubtitle() const;
  bool admin() const;
  QString lastBackupText() const;
  QString sheetUrl() const { return sheetUrl_; }
  void setSheetUrl(const QString& text);
  QString sheetSecret() const { return sheetSecret_; }
  void setSheetSecret(const QString& text);
  QStringList helpLines() const;

  // The switch: on through the folder prompt, off at once.
  Q_INVOKABLE void setFolder(bool on);
  Q_INVOKABLE void saveNow();
  Q_INVOKABLE void restoreFolder();
  Q_INVOKABLE void backUpNow();
  Q_INVOKABLE void restoreSheet();
  Q_INVOKABLE void copyScript();
  Q_INVOKABLE void saveToFile();
  Q_INVOKABLE void restoreFromFile();

 protected:
  void showFailure(const QString& text) override;

 private:
  // Stores the Sheet fields (admins), runs the action and toasts its done
  // text; an empty done text (a cancelled dialog) shows nothing.
  template <typename Make>
  void run(Make action);

  QString sheetUrl_;
  QString sheetSecret_;
};
