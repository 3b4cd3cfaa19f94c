#pragma once

#include <QByteArray>
#include <QImage>
#include <QQuickPaintedItem>
#include <QSize>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <optional>
#include <stdexcept>

#include <qcoro/qcorotask.h>

// Product photos: picked through the host's open dialog, stored as base64
// text of a JPEG of at most 480 pixels on its longer side (quality 65), shown
// by ProductPhoto / ProductImage (decoded once per run) and by showPhoto.

inline constexpr int kPhotoMaxSide = 480;
inline constexpr int kPhotoQuality = 65;

// What went wrong reading a picture, in the decoder's or the dialog's words.
class PhotoError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The stored size of a w x h picture: scaled down to 480 on the longer side,
// never up, and never below 1 pixel on either side.
QSize storedPhotoSize(QSize size);

// The stored form of any image file's bytes: first frame only, turned upright
// by its orientation tag, transparent parts on white. Throws PhotoError when
// the bytes are no picture the decoder reads.
QString shrinkPhoto(const QByteArray& bytes);

// Asks the host's open dialog for one image and shrinks it; nothing when the
// user cancels. Throws PhotoError when the dialog, the file or the decoder fails.
QCoro::Task<std::optional<QString>> pickPhotoBase64();

// The picture of a stored photo, from the run's one decoded map (the first
// call decodes). A null image when the text is empty or no picture.
QImage decodedPhoto(const QString& photo);
// The same, decoded anew without the map (the full-size dialog).
QImage decodePhoto(const QString& photo);

// Opens the photo full size over the current screen; returns at once.
void showPhoto(QObject* context, const QString& photo);

// Draws a stored photo clipped to a rounded box, covering it or, with `fit`,
// fitted inside it. The previous picture stays until a new one is decoded.
class PhotoView : public QQuickPaintedItem {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QString photo READ photo WRITE setPhoto NOTIFY photoChanged)
  Q_PROPERTY(qreal radius READ radius WRITE setRadius NOTIFY radiusChanged)
  Q_PROPERTY(bool fit READ fit WRITE setFit NOTIFY fitChanged)
  Q_PROPERTY(bool cached READ cached WRITE setCached NOTIFY cachedChanged)
  Q_PROPERTY(bool hasPicture READ hasPicture NOTIFY pictureChanged)
  Q_PROPERTY(QSize pictureSize READ pictureSize NOTIFY pictureChanged)

 public:
  explicit PhotoView(QQuickItem* parent = nullptr);

  QString photo() const { return photo_; }
  void setPhoto(const QString& photo);
  qreal radius() const { return radius_; }
  void setRadius(qreal radius);
  bool fit() const { return fit_; }
  void setFit(bool fit);
  bool cached() const { return cached_; }
  void setCached(bool cached);
  bool hasPicture() const { return !picture_.isNull(); }
  QSize pictureSize() const { return picture_.size(); }

  void paint(QPainter* painter) override;

 signals:
  void photoChanged();
  void radiusChanged();
  void fitChanged();
  void cachedChanged();
  void pictureChanged();

 private:
  void reload();
  QString photo_;
  QImage picture_;
  qreal radius_ = 0;
  bool fit_ = false;
  bool cached_ = true;
};

// showPhoto for QML.
class Photos : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON
 public:
  using QObject::QObject;
  Q_INVOKABLE void show(const QString& photo) { showPhoto(this, photo); }
};
