/*
 * Turns image files into small base64 JPEG texts, and such texts back into pictures on screen.
 * pickPhotoBase64 gets a path from the host's dialog and passes the file's bytes to shrinkPhoto.
 * PhotoView goes the other way: a new text or cache setting runs reload, which decodes, and paint
 * draws the result. Views with caching on share one map from text to picture.
 */
#include "core/platform/photo.h"

#include <QBuffer>
#include <QCborMap>
#include <QFile>
#include <QHash>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

#include "bridge/channels.h"
#include "core/platform/host.h"
#include "core/shell/shell.h"

namespace {

// _decoded: one map for the run from a photo's text to its picture; never
// emptied, so lists that show the same photos again do not decode again.
QHash<QString, QImage>& decodedMap() {
  // No lock guards the map, so its users must stay on one thread.
  static QHash<QString, QImage> map;
  return map;
}

// JPEG has no transparency; without the white ground, see-through areas would show whatever colour
// their pixels hold.
QImage onWhite(const QImage& image) {
  if (!image.hasAlphaChannel()) return image.convertToFormat(QImage::Format_RGB32);
  QImage canvas(image.size(), QImage::Format_RGB32);
  canvas.fill(Qt::white);
  QPainter painter(&canvas);
  painter.drawImage(0, 0, image);
  return canvas;
}

}  // namespace

QSize storedPhotoSize(QSize size) {
  const int longer = std::max(size.width(), size.height());
  if (longer <= 0) return {};
  // Capped at 1, so a small picture is not enlarged. If kPhotoMaxSide were 1000, 4000 x 3000 would
  // give 0.25 and 1000 x 750. The lower bound of 1 below keeps a very thin strip from rounding to
  // no width or height.
  const double scale = std::min(1.0, double(kPhotoMaxSide) / longer);
  return {std::max(1, int(std::lround(size.width() * scale))), std::max(1, int(std::lround(size.height() * scale)))};
}

QString shrinkPhoto(const QByteArray& bytes) {
  QBuffer buffer;
  buffer.setData(bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  reader.setAutoTransform(true);  // a phone picture's orientation tag turns it upright
  const QSize raw = reader.size();
  // This size is from before the orientation turn, which does no harm: the limit is on the longer
  // side, whichever that is.
  if (raw.isValid()) reader.setScaledSize(storedPhotoSize(raw));  // decode straight to the target size
  QImage image = reader.read();  // the first frame only
  if (image.isNull()) throw PhotoError(reader.errorString().toStdString());
  image = image.convertToFormat(QImage::Format_RGBA8888);
  // Catches pictures whose size the reader could not tell beforehand and which were therefore
  // decoded in full.
  if (std::max(image.width(), image.height()) > kPhotoMaxSide) {
    // The aspect ratio can be ignored because storedPhotoSize has already worked out both sides.
    image = image.scaled(storedPhotoSize(image.size()), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  }
  QByteArray jpeg;
  QBuffer out(&jpeg);
  out.open(QIODevice::WriteOnly);
  if (!onWhite(image).save(&out, "JPEG", kPhotoQuality)) throw PhotoError("the JPEG encoder failed");
  return QString::fromLatin1(jpeg.toBase64());
}

QCoro::Task<std::optional<QString>> pickPhotoBase64() {
  bridge::Messenger* messenger = Host::messenger();
  if (!messenger) throw PhotoError("the host program is not connected");
  QCborMap args;
  args.insert(QStringLiteral("kind"), QStringLiteral("image"));
  args.insert(QStringLiteral("quality"), 0);
  const bridge::Reply reply =
      co_await messenger->request(QString::fromLatin1(bridge::channels::kFileDialogs), QStringLiteral("open"), args);
  if (!reply.ok()) throw PhotoError(reply.error().message.toStdString());
  if (reply.result().isNull()) co_return std::nullopt;
  QFile file(reply.result().toMap().value(QStringLiteral("path")).toString());
  if (!file.open(QIODevice::ReadOnly)) throw PhotoError(file.errorString().toStdString());
  co_return shrinkPhoto(file.readAll());
}

// Text that is no picture gives a null image and no exception; paint then draws nothing.
QImage decodePhoto(const QString& photo) {
  if (photo.isEmpty()) return {};
  QImage image;
  image.loadFromData(QByteArray::fromBase64(photo.toLatin1()));
  return image;
}

QImage decodedPhoto(const QString& photo) {
  if (photo.isEmpty()) return {};
  auto& map = decodedMap();
  const auto found = map.constFind(photo);
  if (found != map.constEnd()) return *found;
  const QImage image = decodePhoto(photo);
  // A null image from a failed decode is stored too, so broken text is not decoded again at each
  // use.
  map.insert(photo, image);
  return image;
}

void showPhoto(QObject*, const QString& photo) { emit Shell::instance().photoRequested(photo); }

PhotoView::PhotoView(QQuickItem* parent) : QQuickPaintedItem(parent) { setAntialiasing(true); }

void PhotoView::setPhoto(const QString& photo) {
  if (photo == photo_) return;
  photo_ = photo;
  // Sent before reload, so its handlers still find the old picture; pictureChanged tells when the
  // new one is there.
  emit photoChanged();
  reload();
}

void PhotoView::setRadius(qreal radius) {
  if (qFuzzyCompare(radius, radius_)) return;
  radius_ = radius;
  emit radiusChanged();
  update();
}

void PhotoView::setFit(bool fit) {
  if (fit == fit_) return;
  fit_ = fit;
  emit fitChanged();
  update();
}

void PhotoView::setCached(bool cached) {
  if (cached == cached_) return;
  cached_ = cached;
  emit cachedChanged();
  reload();
}

void PhotoView::reload() {
  picture_ = cached_ ? decodedPhoto(photo_) : decodePhoto(photo_);
  emit pictureChanged();
  update();
}

void PhotoView::paint(QPainter* painter) {
  if (picture_.isNull()) return;
  const QRectF box = boundingRect();
  // A 200 x 100 picture in a 100 x 100 box is drawn as 100 x 50 with fit, leaving 25 free above
  // and below; without fit it stays 200 x 100 and loses 50 on each side.
  QSizeF drawn = QSizeF(picture_.size()).scaled(box.size(), fit_ ? Qt::KeepAspectRatio : Qt::KeepAspectRatioByExpanding);
  QRectF target(QPointF(box.center().x() - drawn.width() / 2, box.center().y() - drawn.height() / 2), drawn);
  painter->setRenderHint(QPainter::Antialiasing);
  painter->setRenderHint(QPainter::SmoothPixmapTransform);
  QPainterPath clip;
  // With fit the corners of the picture are rounded, not those of the box around it; without fit
  // the clip also cuts off what overhangs the box.
  clip.addRoundedRect(fit_ ? target.intersected(box) : box, radius_, radius_);
  painter->setClipPath(clip);
  painter->drawImage(target, picture_);
}
