/*
 * Drives the host's printing service for one document and keeps what the preview shows. Setters
 * store their value and lead to raster(), which starts a job only once capabilities, document and
 * width are all there; the host then delivers pages through takePage and the end through
 * rasterEnded. Every job has a number, and a callback whose number is no longer the current one is
 * ignored, so replacing a job needs no waiting. Requests run as detached coroutines that hold the
 * object by QPointer, since it may be destroyed before the reply.
 */
#include "core/print/pdf_preview.h"

#include <QCborMap>
#include <QPointer>
#include <QRegularExpression>
#include <QVariantMap>
#include <algorithm>
#include <cmath>
#include <memory>

#include "core/platform/detached.h"
#include "core/print/printing_client.h"
#include "core/shell/ui.h"

namespace {

// Pages are shown at most one and a half times their size in points, and at
// least a quarter of it on a narrow window.
constexpr double kMaxZoom = 1.5;
constexpr double kMinZoom = 0.25;
// A new width re-rasters only when it changes the scale noticeably, and only
// once the window has stopped changing.
constexpr double kRescaleStep = 0.03;
constexpr int kRescaleDelayMs = 150;
// 210 x 297 mm at 72 points to the inch.
const QSizeF kA4Points(595.276, 841.89);

// `failed` may capture a bare pointer to the preview, so it is called only after `self` is found
// alive. The arguments are taken by value to live in the coroutine's frame across the wait.
QCoro::Task<> sendRaster(QPointer<PdfPreviewState> self, QCborMap args,
                         std::function<void(const QString&)> failed) {
  const bridge::Reply reply = co_await printing::request(QStringLiteral("raster"), std::move(args));
  if (self && !reply.ok()) failed(reply.error().message);
}

}  // namespace

PdfPreviewState::PdfPreviewState(QObject* parent) : QObject(parent) {
  rasterTimer_.setSingleShot(true);
  rasterTimer_.setInterval(kRescaleDelayMs);
  connect(&rasterTimer_, &QTimer::timeout, this, &PdfPreviewState::raster);
  askCapabilities();
}

PdfPreviewState::~PdfPreviewState() { endRaster(); }

// Searches the raw file text for the first box in file order: [0 0 595 842] gives 595 x 842.
// Latin-1 maps each byte to one character, so binary parts cannot upset the search. Swapped
// corners give a negative side and fall back to A4.
QSizeF PdfPreviewState::firstPageSize(const QByteArray& pdf) {
  static const QRegularExpression box(QStringLiteral(
      R"(/MediaBox\s*\[\s*(-?[\d.]+)\s+(-?[\d.]+)\s+(-?[\d.]+)\s+(-?[\d.]+)\s*\])"));
  const QRegularExpressionMatch match = box.match(QString::fromLatin1(pdf));
  if (!match.hasMatch()) return kA4Points;
  const double width = match.captured(3).toDouble() - match.captured(1).toDouble();
  const double height = match.captured(4).toDouble() - match.captured(2).toDouble();
  // PDF pages are between 3 and 14,400 units on a side.
  if (!(width >= 3 && width <= 14400 && height >= 3 && height <= 14400)) return kA4Points;
  return {width, height};
}

void PdfPreviewState::askCapabilities() {
  // The lambda captures nothing and takes `self` as a parameter: parameters are kept in the
  // coroutine's frame, while captures would die with the temporary lambda at the first suspension.
  runDetached(
      [](QPointer<PdfPreviewState> self) -> QCoro::Task<> {
        const printing::Capabilities caps = co_await printing::capabilities();
        if (!self) co_return;
        self->caps_ = {true, caps.canPrint, caps.canShare, caps.canRaster};
        emit self->changed();
        // Document and width may have been set before this answer, when raster() had to give up,
        // so it is tried again.
        self->raster();
      }(QPointer<PdfPreviewState>(this)),
      "printing capabilities");
}

void PdfPreviewState::setDocument(const QByteArray& bytes) {
  if (bytes == document_) return;
  document_ = bytes;
  pageSize_ = firstPageSize(bytes);
  // Ending the job first makes its late pages stale, so none of the old document's can land in the
  // cleared list.
  endRaster();
  pages_.clear();
  rasterError_.clear();
  // Back to "nothing asked for", so the next width or ratio change rasters at once if the call
  // below cannot.
  rasterScale_ = 0;
  emit changed();
  emit pagesChanged();
  raster();
}

void PdfPreviewState::setBuildError(const QString& text) {
  if (text == buildError_) return;
  buildError_ = text;
  emit changed();
  // Once the error is cleared, this starts the raster that raster() refuses while an error stands.
  raster();
}

void PdfPreviewState::setFileName(const QString& name) {
  if (name == fileName_) return;
  fileName_ = name;
  emit changed();
}

void PdfPreviewState::setViewWidth(qreal width) {
  if (width == viewWidth_) return;
  viewWidth_ = width;
  emit changed();
  rasterSoon();
}

void PdfPreviewState::setPixelRatio(qreal ratio) {
  // Written as a negation so that NaN is refused along with zero and negatives; pages() divides by
  // this ratio.
  if (ratio == pixelRatio_ || !(ratio > 0)) return;
  pixelRatio_ = ratio;
  emit changed();
  rasterSoon();
}

// Fits the page to the view, limits the zoom, then converts to device pixels. For an A4 page at
// ratio 2, a view of 400 gives 0.672 * 2 = 1.344, and one of 1200 would give 2.016, held to 1.5,
// so 3.0.
double PdfPreviewState::wantedScale() const {
  const double fit = viewWidth_ / pageSize_.width();
  return std::clamp(fit, kMinZoom, kMaxZoom) * pixelRatio_;
}

void PdfPreviewState::rasterSoon() {
  if (rasterScale_ == 0) {
    raster();  // nothing asked for yet: at once
    return;
  }
  // At scale 1.344 the change must exceed about 0.04. Each start() restarts the delay, so a window
  // being dragged rasters once it rests.
  if (std::abs(wantedScale() - rasterScale_) > rasterScale_ * kRescaleStep) rasterTimer_.start();
}

void PdfPreviewState::raster() {
  // A pending delayed raster is covered by this call.
  rasterTimer_.stop();
  if (!caps_.known || !caps_.canRaster || document_.isEmpty() || !buildError_.isEmpty() || viewWidth_ <= 0) return;
  endRaster();
  rasterScale_ = wantedScale();
  comingRatio_ = pixelRatio_;
  // The old pages stay on show until the new job's first page replaces them.
  rasterFresh_ = true;
  // The callbacks need the job's number, but openJob gives it only after taking them. They share
  // this cell, which is filled right after the job is opened.
  auto number = std::make_shared<qint64>(0);
  printing::Job job;
  job.owner = this;
  job.page = [this, number](const QImage& image) { takePage(*number, image); };
  job.rasterEnd = [this, number](const QString& error) { rasterEnded(*number, error); };
  *number = printing::openJob(std::move(job));
  rasterJob_ = *number;

  QCborMap args;
  args.insert(QStringLiteral("job"), *number);
  args.insert(QStringLiteral("pdf"), document_);
  args.insert(QStringLiteral("pages"), QCborValue(nullptr));
  args.insert(QStringLiteral("scale"), rasterScale_);
  runDetached(sendRaster(QPointer<PdfPreviewState>(this), std::move(args),
                         [this, number](const QString& error) { rasterEnded(*number, error); }),
              "raster request");
}

// Zeroing the number is what makes takePage and rasterEnded ignore anything the job still sends.
// Calling it with no job running does nothing.
void PdfPreviewState::endRaster() {
  if (rasterJob_ == 0) return;
  printing::endJob(rasterJob_);
  rasterJob_ = 0;
}

void PdfPreviewState::takePage(qint64 job, const QImage& image) {
  if (job != rasterJob_ || image.isNull()) return;  // a stale job's page
  // The first page swaps out the old set together with its pixel ratio, so pages() never divides
  // new images by the old ratio.
  if (rasterFresh_) {
    pages_.clear();
    rasterFresh_ = false;
    shownRatio_ = comingRatio_;
  }
  pages_.push_back(image);
  emit pagesChanged();
}

// Reached both by the job's own end and by a failed request; whichever comes first ends the job,
// and the other then fails the number check.
void PdfPreviewState::rasterEnded(qint64 job, const QString& error) {
  if (job != rasterJob_) return;
  endRaster();
  // Must be read before the flag is reset. An end without any page clears the old pages even when
  // no error came, and an error after some pages drops those too.
  const bool noPageCame = rasterFresh_;
  rasterFresh_ = false;
  if (error.isEmpty() && !noPageCame) return;
  pages_.clear();
  rasterError_ = error;
  emit changed();
  emit pagesChanged();
}

// Turns device pixels back into logical ones: an image 1200 pixels wide rastered at ratio 2 is
// listed as 600.
QVariantList PdfPreviewState::pages() const {
  QVariantList sizes;
  for (const QImage& image : pages_) {
    sizes.push_back(QVariantMap{{QStringLiteral("width"), image.width() / shownRatio_},
                                {QStringLiteral("height"), image.height() / shownRatio_}});
  }
  return sizes;
}

QImage PdfPreviewState::page(int index) const {
  return index >= 0 && index < int(pages_.size()) ? pages_[std::size_t(index)] : QImage();
}

void PdfPreviewState::print() {
  // printJob_ doubles as the busy flag behind printing(); it stays set until printEnded.
  if (printJob_ != 0 || !canPrint()) return;
  auto number = std::make_shared<qint64>(0);
  printing::Job job;
  job.owner = this;
  // The host asks for the document laid out for the chosen paper: a finished
  // PDF keeps its own pages, so it gets the same bytes.
  job.layoutBytes = document_;
  job.printEnd = [this, number](bool, const QString& error) { printEnded(*number, error); };
  *number = printing::openJob(std::move(job));
  printJob_ = *number;
  emit changed();

  QCborMap args;
  args.insert(QStringLiteral("job"), *number);
  args.insert(QStringLiteral("name"), fileName_);
  args.insert(QStringLiteral("width"), pageSize_.width());
  args.insert(QStringLiteral("height"), pageSize_.height());
  for (const char* margin : {"marginLeft", "marginTop", "marginRight", "marginBottom"}) {
    args.insert(QString::fromLatin1(margin), 0.0);
  }
  runDetached(
      [](QPointer<PdfPreviewState> self, qint64 job, QCborMap args) -> QCoro::Task<> {
        const bridge::Reply reply = co_await printing::request(QStringLiteral("print"), std::move(args));
        if (reply.ok()) co_return;  // "printEnd" follows
        if (self) {
          self->printEnded(job, reply.error().message);
        } else {
          // With the object gone nobody can run printEnded, so the refused job is closed here by
          // its number.
          printing::endJob(job);
        }
      }(QPointer<PdfPreviewState>(this), *number, std::move(args)),
      "print request");
}

// Called from the host's "printEnd" or from a refused request; the number check lets only the
// first of them through, so an error is shown once.
void PdfPreviewState::printEnded(qint64 job, const QString& error) {
  if (job != printJob_) return;
  printing::endJob(job);
  printJob_ = 0;
  emit changed();
  // Printed, or the dialog cancelled: nothing to say. An error is never a print.
  if (!error.isEmpty()) toast(this, error);
}

void PdfPreviewState::share(qreal x, qreal y, qreal width, qreal height) {
  if (sharing_ || !canShare()) return;
  sharing_ = true;
  emit changed();
  QCborMap args;
  args.insert(QStringLiteral("pdf"), document_);
  args.insert(QStringLiteral("name"), fileName_);
  args.insert(QStringLiteral("x"), x);
  args.insert(QStringLiteral("y"), y);
  args.insert(QStringLiteral("w"), width);
  args.insert(QStringLiteral("h"), height);
  runDetached(
      [](QPointer<PdfPreviewState> self, QCborMap args) -> QCoro::Task<> {
        const bridge::Reply reply = co_await printing::request(QStringLiteral("share"), std::move(args));
        if (!self) co_return;
        // Reset on success and failure alike; otherwise share() would refuse every later tap.
        self->sharing_ = false;
        emit self->changed();
        // A file that could not be written, or no way to hand it over: say so.
        if (!reply.ok()) toast(self.data(), reply.error().message);
      }(QPointer<PdfPreviewState>(this), std::move(args)),
      "share request");
}
