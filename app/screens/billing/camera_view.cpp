#include "screens/billing/camera_view.h"

#include <QPainter>
#include <QPointer>

#include "core/platform/host.h"

CameraView::CameraView(QQuickItem* parent) : QQuickPaintedItem(parent) {
  if (bridge::TextureRegistry* textures = Host::textures()) {
    // The registry calls on the main thread, inside the host's publish.
    QPointer<CameraView> self(this);
    textures->setListener([self](std::int64_t id) {
      if (self) self->onFrame(id);
    });
  }
}

CameraView::~CameraView() {
  if (bridge::TextureRegistry* textures = Host::textures()) textures->setListener({});
}

void CameraView::setTextureId(qint64 id) {
  if (textureId_ == id) return;
  textureId_ = id;
  emit textureIdChanged();
  onFrame(id);
}

void CameraView::onFrame(std::int64_t id) {
  if (id != textureId_ || id == 0) return;
  bridge::TextureRegistry* textures = Host::textures();
  if (!textures) return;
  const QImage frame = textures->frame(id);
  if (frame.isNull()) return;
  frame_ = frame;
  ++frames_;
  emit framesChanged();
  update();
}

void CameraView::paint(QPainter* painter) {
  if (frame_.isNull()) return;
  const QRectF box = boundingRect();
  const QSizeF drawn = QSizeF(frame_.size()).scaled(box.size(), Qt::KeepAspectRatioByExpanding);
  const QRectF target(QPointF(box.center().x() - drawn.width() / 2, box.center().y() - drawn.height() / 2), drawn);
  painter->setClipRect(box);
  painter->setRenderHint(QPainter::SmoothPixmapTransform);
  painter->drawImage(target, frame_);
}
