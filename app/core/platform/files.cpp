/*
 * Writes files so that the old one survives a failure, and asks the host where to save or what to
 * open. Both writers fill and sync a temporary file, rename it over the target, then sync the
 * folder so that the rename itself lasts. The dialog functions send a request through Host's
 * messenger and await the reply. saveBytes joins both halves and turns their failures into toasts:
 * the file functions return error text, the dialog functions throw.
 */
#include "core/platform/files.h"

#include <QCborMap>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <stdexcept>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "bridge/channels.h"
#include "core/platform/host.h"
#include "core/shell/ui.h"

namespace {

// Takes the reason from errno, which a later system call may overwrite. In writeFileReplacing the
// returned text is built before TemporaryFile's destructor closes and unlinks.
QString systemError(const QString& what, const QString& path) {
  return what + QStringLiteral(" ") + path + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno));
}

// Closes the descriptor and removes the temporary file unless it was renamed.
class TemporaryFile {
 public:
  explicit TemporaryFile(QByteArray pathTemplate) : path_(std::move(pathTemplate)) {
    // mkstemp writes the real name over the X's in path_ itself, so path() gives the created file
    // afterwards.
    descriptor_ = ::mkstemp(path_.data());
  }
  // A copy would close the same descriptor and unlink the same file a second time.
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  ~TemporaryFile() {
    if (descriptor_ >= 0) ::close(descriptor_);
    if (!renamed_) ::unlink(path_.constData());
  }
  int descriptor() const { return descriptor_; }
  const QByteArray& path() const { return path_; }
  bool close() {
    const int result = ::close(descriptor_);
    // Cleared even when close fails, so that the destructor does not close a number that may by
    // then belong to another file.
    descriptor_ = -1;
    return result == 0;
  }
  void markRenamed() { renamed_ = true; }

 private:
  QByteArray path_;
  int descriptor_ = -1;
  bool renamed_ = false;
};

bool writeAll(int descriptor, const QByteArray& bytes) {
  qsizetype done = 0;
  while (done < bytes.size()) {
    // write may take fewer bytes than asked: if the first call takes 6 of 10, the next one offers
    // the remaining 4 from offset 6.
    const ssize_t written = ::write(descriptor, bytes.constData() + done, size_t(bytes.size() - done));
    if (written < 0) {
      // A signal came before anything was written; the same bytes are tried again.
      if (errno == EINTR) continue;
      return false;
    }
    done += written;
  }
  return true;
}

// Best effort: the callers run it after the files have their new names, so a failure here is not
// reported.
void syncFolder(const QByteArray& folder) {
  const int descriptor = ::open(folder.constData(), O_RDONLY | O_DIRECTORY);
  if (descriptor < 0) return;
  ::fsync(descriptor);
  ::close(descriptor);
}

}  // namespace

std::optional<QString> writeFileReplacing(const QString& path, const QByteArray& bytes) {
  const QFileInfo target(path);
  const QByteArray folder = QFile::encodeName(target.absolutePath());
  const QByteArray finalPath = QFile::encodeName(target.absoluteFilePath());
  // It has to be in the target's folder because rename cannot cross file systems. For
  // "/data/a.json" the template is "/data/.a.json.XXXXXX".
  TemporaryFile temporary(folder + "/." + QFile::encodeName(target.fileName()) + ".XXXXXX");
  if (temporary.descriptor() < 0) return systemError(QStringLiteral("Cannot create a file in"), target.absolutePath());

  struct stat existing {};
  // The rename puts the temporary file's mode in place of the old one, so the old mode is copied
  // first. The mask 07777 keeps the permission bits and drops the file type.
  const mode_t mode = ::stat(finalPath.constData(), &existing) == 0 ? (existing.st_mode & 07777) : 0600;
  if (::fchmod(temporary.descriptor(), mode) != 0) return systemError(QStringLiteral("Cannot set the mode of"), path);
  if (!writeAll(temporary.descriptor(), bytes)) return systemError(QStringLiteral("Cannot write"), path);
  if (::fsync(temporary.descriptor()) != 0) return systemError(QStringLiteral("Cannot sync"), path);
  // Closing can still report a write error, so it comes before the rename, while the old file is
  // untouched.
  if (!temporary.close()) return systemError(QStringLiteral("Cannot close"), path);
  if (::rename(temporary.path().constData(), finalPath.constData()) != 0) {
    return systemError(QStringLiteral("Cannot replace"), path);
  }
  // The temporary name is gone now; this keeps the destructor from unlinking it.
  temporary.markRenamed();
  syncFolder(folder);
  return std::nullopt;
}

// temporaryPath must be on the same file system as path for the rename to work. A failure leaves
// the temporary file behind; O_TRUNC empties it when the name is used again.
std::optional<QString> writeFileVia(const QString& path, const QString& temporaryPath, const QByteArray& bytes) {
  const QFileInfo target(path);
  const QByteArray folder = QFile::encodeName(target.absolutePath());
  const QByteArray temporary = QFile::encodeName(QFileInfo(temporaryPath).absoluteFilePath());
  const int descriptor = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (descriptor < 0) return systemError(QStringLiteral("Cannot write"), temporaryPath);
  const bool written = writeAll(descriptor, bytes) && ::fsync(descriptor) == 0;
  // Runs after a failed write too, so that the descriptor is not leaked.
  const bool closed = ::close(descriptor) == 0;
  if (!written || !closed) return systemError(QStringLiteral("Cannot write"), temporaryPath);
  if (::rename(temporary.constData(), QFile::encodeName(target.absoluteFilePath()).constData()) != 0) {
    return systemError(QStringLiteral("Cannot replace"), path);
  }
  syncFolder(folder);
  return std::nullopt;
}

std::optional<QString> moveToFreeName(const QString& from, const QString& to) {
  const QFileInfo wanted(to);
  QString target = to;
  for (int n = 2; QFileInfo::exists(target); ++n) {
    const QString suffix = wanted.suffix().isEmpty() ? QString() : QStringLiteral(".") + wanted.suffix();
    // Built from the wanted name each time, not from the last try: "bill.pdf" leads to
    // "bill-2.pdf", then "bill-3.pdf".
    target = wanted.path() + QStringLiteral("/") + wanted.completeBaseName() + QStringLiteral("-%1").arg(n) + suffix;
  }
  // link + unlink: a file that appears at the name meanwhile is never replaced.
  if (::link(QFile::encodeName(from).constData(), QFile::encodeName(target).constData()) != 0) return std::nullopt;
  ::unlink(QFile::encodeName(from).constData());
  // Both folders changed: one gained a name, the other lost one.
  syncFolder(QFile::encodeName(wanted.absolutePath()));
  syncFolder(QFile::encodeName(QFileInfo(from).absolutePath()));
  return target;
}

QCoro::Task<std::optional<QString>> askSavePath(QString name, QString type) {
  bridge::Messenger* messenger = Host::messenger();
  if (!messenger) throw std::runtime_error("the host program is not connected");
  QCborMap args;
  args.insert(QStringLiteral("name"), name);
  args.insert(QStringLiteral("type"), type);
  const bridge::Reply reply =
      co_await messenger->request(QString::fromLatin1(bridge::channels::kFileDialogs), QStringLiteral("save"), args);
  if (!reply.ok()) throw std::runtime_error(reply.error().message.toStdString());
  // A null result is a cancelled dialog, kept apart from an error reply, which throws above.
  if (reply.result().isNull()) co_return std::nullopt;
  co_return reply.result().toString();
}

QCoro::Task<std::optional<QByteArray>> openFileBytes(QString kind, std::optional<int> quality) {
  bridge::Messenger* messenger = Host::messenger();
  if (!messenger) throw std::runtime_error("the host program is not connected");
  QCborMap args;
  args.insert(QStringLiteral("kind"), kind);
  if (quality) args.insert(QStringLiteral("quality"), *quality);
  const bridge::Reply reply =
      co_await messenger->request(QString::fromLatin1(bridge::channels::kFileDialogs), QStringLiteral("open"), args);
  if (!reply.ok()) throw std::runtime_error(reply.error().message.toStdString());
  if (reply.result().isNull()) co_return std::nullopt;
  // This reply is a map with the path under "path", while the save dialog's is the path itself.
  QFile file(reply.result().toMap().value(QStringLiteral("path")).toString());
  if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error(file.errorString().toStdString());
  co_return file.readAll();
}

QCoro::Task<void> saveBytes(QObject* context, QString name, QByteArray bytes, QString type) {
  // Turns null if the object is destroyed while the dialog is open. The file is then still
  // written, but tell shows nothing.
  const QPointer<QObject> screen(context);
  auto tell = [&screen](const QString& text) {
    if (screen) toast(screen.data(), text);
  };
  std::optional<QString> path;
  try {
    path = co_await askSavePath(name, type);
  } catch (const std::exception& error) {
    tell(QStringLiteral("Could not save the file: ") + QString::fromUtf8(error.what()));
    co_return;
  }
  if (!path) co_return;  // cancelled: no file, no message
  if (const auto error = writeFileReplacing(*path, bytes)) {
    tell(QStringLiteral("Could not save the file: ") + *error);
    co_return;
  }
  tell(QStringLiteral("Saved: ") + name);
}
