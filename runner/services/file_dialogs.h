#pragma once

#include <QObject>
#include <QString>
#include <memory>
#include <optional>

#include "bridge/plugin_registry.h"

// Shows the system's file dialogs; a seam so that tests answer for the user.
class DialogPresenter {
 public:
  virtual ~DialogPresenter() = default;
  // The chosen path, or nothing when the user cancels.
  virtual std::optional<QString> save(QWidget* parent, const QString& suggestedName, const QString& filter) = 0;
  virtual std::optional<QString> open(QWidget* parent, const QString& filter) = 0;
};

std::unique_ptr<DialogPresenter> systemDialogs();

// The file-dialog service: "save" and "open" on bridge::channels::kFileDialogs.
// It writes and reads nothing itself; App does.
class FileDialogsService : public QObject {
 public:
  static void registerWith(bridge::Registrar& registrar, std::unique_ptr<DialogPresenter> presenter);

 private:
  FileDialogsService(bridge::Registrar& registrar, std::unique_ptr<DialogPresenter> presenter);
  bridge::Registrar& registrar_;
  std::unique_ptr<DialogPresenter> presenter_;
};
