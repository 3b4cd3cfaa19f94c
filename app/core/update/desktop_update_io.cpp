/*
 * Fetches the disk image for an offer in one pass: the chunks that arrive are hashed and written
 * to a file in the downloads folder, and only a file whose digest matches the offer's goes on to
 * the opener. A failure before that match leaves by an exception, and a guard object removes the
 * file on the way out.
 */
#include "core/update/desktop_update_io.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <qcoro/qcoroprocess.h>
#include <QStandardPaths>
#include <stdexcept>

#include "core/platform/http_client.h"
#include "core/platform/site.h"

using korvan::Value;

namespace {

// A value of another type gives an empty string, which callers treat like a missing one.
QString textOf(const Value& value) {
  return value.isText() ? QString::fromStdString(std::string(value.asText())) : QString();
}

// Falls back to the temporary folder when the system names no downloads folder or it can't be
// created.
QString downloadFolder() {
  const QString downloads = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
  if (!downloads.isEmpty() && (QDir(downloads).exists() || QDir().mkpath(downloads))) return downloads;
  return QDir::tempPath();
}

QCoro::Task<int> systemOpener(QString path) {
#ifdef Q_OS_MACOS
  const QString program = QStringLiteral("open");
#else
  const QString program = QStringLiteral("xdg-open");
#endif
  // Lives in the coroutine's frame, so the process object outlasts both waits below.
  QProcess process;
  process.start(program, {path});
  if (!co_await qCoro(process).waitForStarted()) co_return -1;
  // -1 turns off the default time limit of this wait.
  co_await qCoro(process).waitForFinished(-1);
  // After a crash the exit code means nothing, so -1 is given instead.
  co_return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

// Removes the file unless the install got to its end.
struct RemoveUnlessKept {
  QString path;
  bool keep = false;
  ~RemoveUnlessKept() {
    if (!keep) QFile::remove(path);
  }
};

}  // namespace

QString desktopUpdate::fileName(const Value& offer) {
  QString version = textOf(offer["version"]);
  // With no version text and a build of 42 the name becomes "ZARNIK-1.0.42.dmg".
  if (version.isEmpty()) version = QStringLiteral("1.0.") + QString::number(offer["build"].intOr(0));
  // No slash survives, so the name stays a single path component: "1.1/2 b" gives "1.1_2_b".
  for (QChar& c : version) {
    const bool kept = (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') ||
                      c == u'_' || c == u'.' || c == u'-';
    if (!kept) c = u'_';
  }
  return QStringLiteral("ZARNIK-") + version + QStringLiteral(".dmg");
}

QCoro::Task<QString> installDesktopUpdate(Value offer, std::function<void(std::optional<double>)> onProgress) {
  // toHex below writes lower-case digits, so a digest announced in upper case has to be lowered to
  // match.
  const QString want = textOf(offer["macSha256"]).toLower();
  const QString path = downloadFolder() + QStringLiteral("/") + desktopUpdate::fileName(offer);
  // Declared before the file, so it is destroyed after it: the file is already closed when it gets
  // removed.
  RemoveUnlessKept cleanup{path};
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
    throw std::runtime_error(("could not write " + path + ": " + file.errorString()).toStdString());
  }
  QCryptographicHash digest(QCryptographicHash::Sha256);
  http::Options options;
  // No limit on the whole transfer, so a slow but steady download can finish; only a silent
  // stretch ends it.
  options.timeout.reset();
  options.idleTimeout = desktopUpdate::stallTimeout;
  // Identity: the announced length is the length of what arrives, so the
  // fraction never passes 1.
  options.headers.append(qMakePair(QByteArray("Accept-Encoding"), QByteArray("identity")));
  const http::Reply reply = co_await http::download(
      QUrl(site::root() + QStringLiteral("/download/ZARNIK.dmg")),
      [&file, &digest](QByteArrayView chunk) {
        digest.addData(chunk);
        // A short write, as on a full disk, counts as a failure of the sink.
        return file.write(chunk.data(), chunk.size()) == chunk.size();
      },
      [&onProgress](qint64 received, std::optional<qint64> total) {
        if (!onProgress) return;
        // A total of at least 1 also rules out a division by zero; 50 of 200 bytes reports 0.25.
        if (total && *total >= 1) {
          onProgress(std::min(1.0, static_cast<double>(received) / static_cast<double>(*total)));
        } else {
          onProgress(std::nullopt);
        }
      },
      options);
  // Buffered bytes may fail to reach the disk only here, so the result is kept and tested along
  // with the sink's.
  const bool flushed = file.flush();
  file.close();
  if (reply.failure == http::Failure::Status) {
    throw std::runtime_error("download failed (code " + std::to_string(reply.status) + ")");
  }
  if (reply.failure == http::Failure::SinkFailed || !flushed) {
    throw std::runtime_error(("could not write " + path).toStdString());
  }
  if (!reply.ok()) throw std::runtime_error(reply.errorText().toStdString());
  if (QString::fromLatin1(digest.result().toHex()) != want) {
    throw std::runtime_error("the downloaded file was damaged, please try again");
  }
  cleanup.keep = true;  // checked: it stays, whatever the opener does
  // The replaceable opener is empty unless someone set it, and then the system's one is used.
  const auto open = desktopUpdate::opener ? desktopUpdate::opener : systemOpener;
  if (co_await open(path) != 0) throw std::runtime_error(("could not open " + path).toStdString());
  co_return QStringLiteral(
      "The new version opened in a window. Close this app, drag ZARNIK onto Applications there, choose Replace, and "
      "open it again.");
}
