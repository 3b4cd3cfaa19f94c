/*
 * Repaints the item whenever its preview reports new pages or a property changes, and fetches the
 * image from the preview at each paint.
 */
#include "core/print/pdf_page_view.h"

#include <QPainter>

PdfPageView::PdfPageView(QQuickItem* parent) : QQuickPaintedItem(parent) {}

void PdfPageView::setPreview(PdfPreviewState* preview) {
  if (preview == preview_) return;
  // Without this, the former preview would go on triggering repaints of this item.
  disconnect(pagesConnection_);
  preview_ = preview;
  if (preview_) pagesConnection_ = connect(preview_, &PdfPreviewState::pagesChanged, this, [this] { update(); });
  emit previewChanged();
  update();
}

void PdfPageView::setIndex(int index) {
  if (index == index_) return;
  index_ = index;
  emit indexChanged();
  update();
}

void PdfPageView::paint(QPainter* painter) {
  if (!preview_) return;
  // An index outside the pages, such as the initial -1, gives a null image, and the item stays
  // blank.
  const QImage image = preview_->page(index_);
  if (image.isNull()) return;
  painter->setRenderHint(QPainter::SmoothPixmapTransform);
  painter->drawImage(boundingRect(), image);
}
