/*
 * Supplies whole-file reading and durable writing on top of the file system's own stream, file and
 * folder calls, along with the error type and the path helpers.
 */
#include "korvan/file_system.h"

#include <QDir>
#include <QFileInfo>

namespace korvan {

// The base is initialized first, so the message is built from the strings before the members move
// them away.
FileError::FileError(std::string operation, std::string path, std::string reason)
    : std::runtime_error(operation + " " + path + ": " + reason),
      operation_(std::move(operation)),
      path_(std::move(path)),
      reason_(std::move(reason)) {}

std::string FileSystem::readAll(const std::string& path) {
  const auto stream = openRead(path);
  std::string content;
  char buffer[64 * 1024];
  while (const std::size_t count = stream->read(buffer, sizeof buffer)) content.append(buffer, count);
  return content;
}

void FileSystem::writeDurably(const std::string& path, std::string_view bytes) {
  const auto file = createEmpty(path);
  file->append(bytes);
  file->syncData();
  // Syncing the data does not cover the new name in its folder, so the folder is synced too, after
  // the content is on disk.
  syncFolder(folderOf(path));
}

// "a.db" gives ".", "/a.db" gives "/" and "/x/a.db" gives "/x".
std::string folderOf(std::string_view path) {
  const auto slash = path.rfind('/');
  if (slash == std::string_view::npos) return ".";
  if (slash == 0) return "/";
  return std::string(path.substr(0, slash));
}

std::string fileNameOf(std::string_view path) {
  const auto slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string absolutePath(std::string_view path) {
  const QString given = QString::fromUtf8(path.data(), static_cast<qsizetype>(path.size()));
  return QDir::cleanPath(QFileInfo(given).absoluteFilePath()).toStdString();
}

}  // namespace korvan
