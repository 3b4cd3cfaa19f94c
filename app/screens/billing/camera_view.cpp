#include "screens/billing/camera_view.h"

#include <QPainter>
#include <QPointer>

#include "core/platform/host.h"

namespace {

// The registry has one listener; the newest view takes it, and a view that
// goes gives it up only while it is still its own (the scan screen opened
// again may make its view before the last one is destroyed).
QPointer<CameraView>& listeningView() {
  static QPointer<CameraView> view;
  return view;
}

}  // namespace

CameraView::CameraView(QQuickItem* parent) : QQuickPaintedItem(parent) {
  bridge::TextureRegistry* textures = Host::textures();
  if (!textures) return;
  listeningView() = this;
  // The registry calls on the main thread, inside the host's publish.
  textures->setListener([](std::int64_t id) {
    if (CameraView* view = listeningView()) view->onFrame(id);
  });
}

CameraView::~CameraView() {
  if (listeningView() != this) return;
  listeningView() = nullptr;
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
