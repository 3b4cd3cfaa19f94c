#pragma once

#include <QByteArray>
#include <QImage>
#include <QObject>
#include <QSizeF>
#include <QString>
#include <QTimer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <vector>

// The state behind PdfPreview: shows a finished PDF (or the error that kept
// it from being made) as pages rastered by the host, with print and share
// when the host offers them. It takes only the bytes, the build's error text
// and a file name, so bills and label sheets share it.
class PdfPreviewState : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QByteArray document READ document WRITE setDocument NOTIFY changed)
  Q_PROPERTY(QString buildError READ buildError WRITE setBuildError NOTIFY changed)
  Q_PROPERTY(QString fileName READ fileName WRITE setFileName NOTIFY changed)
  // The width the pages may take, in logical pixels, and the screen's pixels per logical pixel.
  Q_PROPERTY(qreal viewWidth READ viewWidth WRITE setViewWidth NOTIFY changed)
  Q_PROPERTY(qreal pixelRatio READ pixelRatio WRITE setPixelRatio NOTIFY changed)
  // The pages shown, each {width, height} in logical pixels.
  Q_PROPERTY(QVariantList pages READ pages NOTIFY pagesChanged)
  // What shows in place of the pages: the build's or the raster's error.
  Q_PROPERTY(QString error READ error NOTIFY changed)
  Q_PROPERTY(bool canPrint READ canPrint NOTIFY changed)
  Q_PROPERTY(bool canShare READ canShare NOTIFY changed)
  Q_PROPERTY(bool printing READ printing NOTIFY changed)
  Q_PROPERTY(bool sharing READ sharing NOTIFY changed)

 public:
  explicit PdfPreviewState(QObject* parent = nullptr);
  ~PdfPreviewState() override;

  QByteArray document() const { return document_; }
  void setDocument(const QByteArray& bytes);
  QString buildError() const { return buildError_; }
  void setBuildError(const QString& text);
  QString fileName() const { return fileName_; }
  void setFileName(const QString& name);
  qreal viewWidth() const { return viewWidth_; }
  void setViewWidth(qreal width);
  qreal pixelRatio() const { return pixelRatio_; }
  void setPixelRatio(qreal ratio);

  QVariantList pages() const;
  QImage page(int index) const;
  QString error() const { return buildError_.isEmpty() ? rasterError_ : buildError_; }
  bool canPrint() const { return caps_.canPrint && hasDocument(); }
  bool canShare() const { return caps_.canShare && hasDocument(); }
  bool printing() const { return printJob_ != 0; }
  bool sharing() const { return sharing_; }

  // Sends the document to the host's print dialog, in the size of its own
  // first page; a second tap while one print runs does nothing.
  Q_INVOKABLE void print();
  // Hands the document to the desktop under fileName; the rectangle is the
  // share button's, in the window. A second tap while one runs does nothing.
  Q_INVOKABLE void share(qreal x, qreal y, qreal width, qreal height);

  // The first page's size in points, as the file's first page box gives it;
  // A4 when none can be read.
  static QSizeF firstPageSize(const QByteArray& pdf);

 signals:
  void changed();
  void pagesChanged();

 private:
  struct Caps {
    bool known = false;
    bool canPrint = false;
    bool canShare = false;
    bool canRaster = false;
  };
  bool hasDocument() const { return !document_.isEmpty() && error().isEmpty(); }
  double wantedScale() const;
  void askCapabilities();
  void rasterSoon();
  void raster();
  void endRaster();
  void takePage(qint64 job, const QImage& image);
  void rasterEnded(qint64 job, const QString& error);
  void printEnded(qint64 job, const QString& error);

  QByteArray document_;
  QString buildError_;
  QString fileName_;
  QSizeF pageSize_;  // points, of the first page
  qreal viewWidth_ = 0;
  qreal pixelRatio_ = 1;
  Caps caps_;
  std::vector<QImage> pages_;
  QString rasterError_;
  qint64 rasterJob_ = 0;  // the job whose pages count; 0 when none runs
  bool rasterFresh_ = false;  // no page of rasterJob_ came yet
  double rasterScale_ = 0;  // of the pages coming; 0 before the first raster
  qreal comingRatio_ = 1;  // the pixel ratio of the pages coming
  qreal shownRatio_ = 1;  // and of those shown
  qint64 printJob_ = 0;
  bool sharing_ = false;
  QTimer rasterTimer_;
};
