#include "updates.h"

#include <QDir>
#include <QFile>
#include <memory>

namespace service {
namespace {

constexpr qint64 kMaxVersionDocumentBytes = 64 * 1024;

QHttpServerResponse notPublished() {
  return QHttpServerResponse(QByteArrayLiteral("application/json"),
                             QByteArrayLiteral(R"({"ok":false,"error":"No update is published."})"),
                             QHttpServerResponse::StatusCode::NotFound);
}

}  // namespace

QString Updates::pathOf(const QString& name) const {
  return folder_.isEmpty() ? QString() : QDir(folder_).filePath(name);
}

QHttpServerResponse Updates::versionDocument() const {
  QFile file(pathOf(QStringLiteral("version.json")));
  if (folder_.isEmpty() || !file.open(QIODevice::ReadOnly) || file.size() > kMaxVersionDocumentBytes) return notPublished();
  QHttpServerResponse response(QByteArrayLiteral("application/json"), file.readAll());
  response.addHeader(QByteArrayLiteral("Cache-Control"), QByteArrayLiteral("no-store"));
  return response;
}

void Updates::sendDiskImage(QHttpServerResponder&& responder) const {
  auto file = std::make_unique<QFile>(pathOf(QStringLiteral("ZARNIK.dmg")));
  if (folder_.isEmpty() || !file->open(QIODevice::ReadOnly)) {
    notPublished().write(std::move(responder));
    return;
  }
  // The responder takes the file and reads it in chunks as the socket drains.
  responder.write(file.release(), QByteArrayLiteral("application/x-apple-diskimage"));
}

}  // namespace service
