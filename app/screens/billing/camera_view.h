#pragma once

#include <QImage>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

// The camera's picture: the latest frame the host published under the
// texture id, scaled to cover the item (cut at the sides that stick out).
// The view listens to the host's texture registry while it exists.
class CameraView : public QQuickPaintedItem {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(qint64 textureId READ textureId WRITE setTextureId NOTIFY textureIdChanged)
  // Frames drawn so far (tests wait on it).
  Q_PROPERTY(int frames READ frames NOTIFY framesChanged)

 public:
  explicit CameraView(QQuickItem* parent = nullptr);
  ~CameraView() override;

  qint64 textureId() const { return textureId_; }
  void setTextureId(qint64 id);
  int frames() const { return frames_; }

  void paint(QPainter* painter) override;

 signals:
  void textureIdChanged();
  void framesChanged();

 private:
  void onFrame(std::int64_t id);

  qint64 textureId_ = 0;
  QImage frame_;
  int frames_ = 0;
};
