/*
 * Declares the QML item that shows one page by its index; it keeps no image itself and reads the
 * page from the shared PdfPreviewState when painting.
 */
#pragma once

#include <QPointer>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

#include "core/print/pdf_preview.h"

// Draws one rastered page of a PdfPreviewState, scaled to the item.
class PdfPageView : public QQuickPaintedItem {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(PdfPreviewState* preview READ preview WRITE setPreview NOTIFY previewChanged)
  Q_PROPERTY(int index READ index WRITE setIndex NOTIFY indexChanged)

 public:
  explicit PdfPageView(QQuickItem* parent = nullptr);

  PdfPreviewState* preview() const { return preview_; }
  void setPreview(PdfPreviewState* preview);
  int index() const { return index_; }
  void setIndex(int index);

  void paint(QPainter* painter) override;

 signals:
  void previewChanged();
  void indexChanged();

 private:
  // Not owned: it turns null when the preview is destroyed, which paint() checks for.
  QPointer<PdfPreviewState> preview_;
  // The one link to the current preview's pagesChanged, kept so that setPreview can cut it.
  QMetaObject::Connection pagesConnection_;
  int index_ = -1;
};
