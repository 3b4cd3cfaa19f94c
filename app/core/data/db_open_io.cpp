/*
 * Readies the per-user data folder, then gives the engine a path inside it; a folder that cannot
 * be named or made throws before the engine is asked.
 */
#include "core/data/db_open_io.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include "korvan/errors.h"

QCoro::Task<std::shared_ptr<korvan::Database>> openAppDb() {
  const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
  // mkpath also succeeds when the folder already exists.
  if (folder.isEmpty() || !QDir().mkpath(folder)) {
    throw korvan::stateError("the folder for the shop's data could not be made: " + folder.toStdString());
  }
  // The shop's data is for its owner's account alone.
  QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  const QString path = QDir(folder).filePath(QStringLiteral("tillora.db"));
  co_return co_await korvan::Database::open(path.toStdString());
}
