#pragma once

#include <QString>
#include <QtHttpServer/QHttpServerResponder>
#include <QtHttpServer/QHttpServerResponse>

namespace service {

// The update files the maker publishes in one folder: "version.json" (the
// version document, served as it stands) and "ZARNIK.dmg" (the disk image).
class Updates {
 public:
  explicit Updates(QString folder) : folder_(std::move(folder)) {}

  // The version document, or 404 when no folder is configured or no file is there.
  QHttpServerResponse versionDocument() const;

  // Streams the disk image with its length, or answers 404.
  void sendDiskImage(QHttpServerResponder&& responder) const;

 private:
  QString pathOf(const QString& name) const;

  QString folder_;
};

}  // namespace service
