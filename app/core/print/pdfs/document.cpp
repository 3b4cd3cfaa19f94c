/*
 * Writes PDF files through the libharu C library, turning coordinates measured down from the top
 * of the page into PDF's, which run up from the bottom. The library reports failures to a callback
 * that stores the first code, and checkError turns it into a PdfError. Page's drawing methods do
 * not check, so an error there surfaces at the next Document call that does, at the latest in
 * save. Character widths are read once in the constructor, so measuring text afterwards is a table
 * lookup.
 */
#include "core/print/pdfs/document.h"

#include <hpdf.h>

#include <QImage>

#include <algorithm>
#include <cstdio>

#include "core/print/pdfs/winansi.h"

namespace pdfs::layout {
namespace {

// Must match the encoding toWinAnsi produces, since those bytes are written unchanged and also
// index the width tables.
constexpr const char* kEncoding = "WinAnsiEncoding";
// A logo is never printed larger than about 60 mm; more pixels only make the file big.
constexpr int kMaxImagePixels = 1200;

// The header holds library handles as void* and so needs no library header; these casts restore
// the type.
HPDF_Page pageOf(void* handle) { return static_cast<HPDF_Page>(handle); }
HPDF_Font fontOf(void* handle) { return static_cast<HPDF_Font>(handle); }

void setFill(HPDF_Page page, Color color) {
  HPDF_Page_SetRGBFill(page, static_cast<HPDF_REAL>(color.r), static_cast<HPDF_REAL>(color.g),
                       static_cast<HPDF_REAL>(color.b));
}

// Colour and line width stay in the page's graphics state until changed, so each stroke sets both
// first.
void setStroke(HPDF_Page page, Color color, double lineWidth) {
  HPDF_Page_SetRGBStroke(page, static_cast<HPDF_REAL>(color.r), static_cast<HPDF_REAL>(color.g),
                         static_cast<HPDF_REAL>(color.b));
  HPDF_Page_SetLineWidth(page, static_cast<HPDF_REAL>(lineWidth));
}

HPDF_REAL real(double value) { return static_cast<HPDF_REAL>(value); }

// Packs a picture into tight RGB rows, laid over white where it is transparent.
std::vector<HPDF_BYTE> rgbOverWhite(const QImage& source) {
  QImage flat(source.size(), QImage::Format_RGB888);
  flat.fill(Qt::white);
  {
    const QImage argb = source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < argb.height(); ++y) {
      const auto* in = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
      auto* out = flat.scanLine(y);
      for (int x = 0; x < argb.width(); ++x) {
        const QRgb px = in[x];
        // A premultiplied channel is at most its alpha, so the sums stay within 255.
        // Half-transparent red with alpha 128 is stored as (128, 0, 0); white adds 127, giving
        // (255, 127, 127).
        const int white = 255 - qAlpha(px);  // premultiplied: colour + (1 - alpha) * white
        out[3 * x] = static_cast<uchar>(qRed(px) + white);
        out[3 * x + 1] = static_cast<uchar>(qGreen(px) + white);
        out[3 * x + 2] = static_cast<uchar>(qBlue(px) + white);
      }
    }
  }
  // QImage pads scan lines to a multiple of 4 bytes, while the writer takes rows without padding:
  // 5 pixels use 15 bytes of a 16-byte line. Copying row by row leaves the padding out.
  const auto rowBytes = static_cast<std::size_t>(flat.width()) * 3;
  std::vector<HPDF_BYTE> packed(rowBytes * static_cast<std::size_t>(flat.height()));
  for (int y = 0; y < flat.height(); ++y) {
    std::copy_n(flat.constScanLine(y), rowBytes, packed.begin() + static_cast<std::ptrdiff_t>(rowBytes * y));
  }
  return packed;
}

}  // namespace

// Owns the library's document. As a member it is destroyed even when the Document constructor
// throws after HPDF_New, so the library's memory is freed then too.
struct Document::Writer {
  HPDF_Doc doc = nullptr;
  ~Writer() {
    if (doc != nullptr) HPDF_Free(doc);
  }
};

// Called by the C library, with the pointer given to HPDF_New as `self`. It only records the code,
// as an exception must not unwind through C frames, and it keeps the first one because later
// errors may just follow from it.
void Document::onError(unsigned long code, unsigned long /*detail*/, void* self) {
  auto* document = static_cast<Document*>(self);
  if (document->error_ == 0) document->error_ = code;
}

Document::Document() : writer_(std::make_unique<Writer>()) {
  // The library keeps `this` for its callback, so the object must stay at its address. Member
  // initializers run before this body, so error_ is already 0 if the callback fires here.
  writer_->doc = HPDF_New(&Document::onError, this);
  if (writer_->doc == nullptr) throw PdfError("the PDF writer could not start");
  HPDF_SetCompressionMode(writer_->doc, HPDF_COMP_ALL);
  regular_ = HPDF_GetFont(writer_->doc, "Helvetica", kEncoding);
  bold_ = HPDF_GetFont(writer_->doc, "Helvetica-Bold", kEncoding);
  checkError("loading the standard fonts");
  for (int weight = 0; weight < 2; ++weight) {
    const HPDF_Font font = fontOf(weight == 0 ? regular_ : bold_);
    // Byte 0 ends a C string and keeps width 0; the other 255 are measured one at a time, in
    // thousandths of the font size.
    for (int byte = 1; byte < 256; ++byte) {
      const auto c = static_cast<HPDF_BYTE>(byte);
      widths_[weight][byte] = HPDF_Font_TextWidth(font, &c, 1).width;
    }
  }
}

// Defaulted here, where Writer is complete, because unique_ptr needs the full type to delete it.
Document::~Document() = default;

// The stored code is not cleared, so after one error each later check throws as well, with its own
// `during` text but the first code.
void Document::checkError(std::string_view during) const {
  if (error_ == 0) return;
  char code[24];
  std::snprintf(code, sizeof code, "0x%04lX", error_);
  throw PdfError("PDF writer error " + std::string(code) + " while " + std::string(during));
}

void Document::setTitle(std::string_view utf8) {
  HPDF_SetInfoAttr(writer_->doc, HPDF_INFO_TITLE, toWinAnsi(utf8).c_str());
  checkError("setting the title");
}

Page& Document::addPage(double width, double height) {
  const HPDF_Page handle = HPDF_AddPage(writer_->doc);
  if (handle != nullptr) {
    HPDF_Page_SetWidth(handle, real(width));
    HPDF_Page_SetHeight(handle, real(height));
  }
  // Checked before the page is registered, so a refused size throws and pages_ stays as it was.
  checkError("adding a page");
  // Page's constructor is private to this friend class, so make_unique could not call it. Holding
  // pointers keeps returned references valid when the vector grows.
  pages_.push_back(std::unique_ptr<Page>(new Page(*this, handle, width, height)));
  return *pages_.back();
}

double Document::encodedWidth(std::string_view winAnsi, const TextStyle& style) const {
  const auto& table = widths_[style.weight == Weight::Bold ? 1 : 0];
  double units = 0;
  // Where char is signed, bytes above 127 would be negative indexes without the cast.
  for (const char c : winAnsi) units += table[static_cast<unsigned char>(c)];
  // Two characters of 500 and 250 units at size 12 give 750 * 12 / 1000 = 9 points.
  return units * style.size / 1000.0;
}

double Document::textWidth(std::string_view utf8, const TextStyle& style) const {
  return encodedWidth(toWinAnsi(utf8), style);
}

std::optional<Image> Document::loadImage(const QByteArray& bytes) {
  QImage decoded;
  // Unreadable bytes yield nothing, whereas a failure of the PDF writer further down throws.
  if (bytes.isEmpty() || !decoded.loadFromData(bytes) || decoded.isNull()) return std::nullopt;
  if (decoded.width() > kMaxImagePixels || decoded.height() > kMaxImagePixels) {
    decoded = decoded.scaled(kMaxImagePixels, kMaxImagePixels, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  }
  const std::vector<HPDF_BYTE> rgb = rgbOverWhite(decoded);
  const HPDF_Image handle =
      HPDF_LoadRawImageFromMem(writer_->doc, rgb.data(), static_cast<HPDF_UINT>(decoded.width()),
                               static_cast<HPDF_UINT>(decoded.height()), HPDF_CS_DEVICE_RGB, 8);
  checkError("adding a picture");
  // The sizes are those after any reduction: a 2400 x 600 picture is reported as 1200 x 300.
  return Image{handle, decoded.width(), decoded.height()};
}

QByteArray Document::save() {
  HPDF_SaveToStream(writer_->doc);
  checkError("writing the file");
  const HPDF_UINT32 size = HPDF_GetStreamSize(writer_->doc);
  QByteArray bytes(static_cast<qsizetype>(size), '\0');
  // Reading has to start from the beginning of the stream that was just written.
  HPDF_ResetStream(writer_->doc);
  // Goes in as the number of bytes wanted and comes back as the number read.
  HPDF_UINT32 read = size;
  HPDF_ReadFromStream(writer_->doc, reinterpret_cast<HPDF_BYTE*>(bytes.data()), &read);
  // Reading to the end reports "end of stream"; only a short read is a failure.
  if (read != size) throw PdfError("PDF writer returned a short file");
  return bytes;
}

void Page::text(double x, double top, std::string_view utf8, const TextStyle& style) {
  encodedText(x, top, toWinAnsi(utf8), style);
}

void Page::encodedText(double x, double top, std::string_view winAnsi, const TextStyle& style) {
  if (winAnsi.empty()) return;
  const std::string encoded(winAnsi);  // the writer wants a terminated text
  const HPDF_Page page = pageOf(handle_);
  // Baseline: half the extra line space, then the font's ascent (718/1000 for Helvetica).
  const double baseline = top + (style.lineHeight() - style.size * 0.925) / 2 + style.size * 0.718;
  HPDF_Page_BeginText(page);
  HPDF_Page_SetFontAndSize(page, fontOf(doc_->fontHandle(style.weight)), real(style.size));
  setFill(page, style.color);
  // At size 10 the baseline lies (12 - 9.25) / 2 + 7.18 = 8.555 below `top`; with top 100 on a
  // page 800 high, y is 691.445.
  HPDF_Page_TextOut(page, real(x), real(height_ - baseline), encoded.c_str());
  HPDF_Page_EndText(page);
}

void Page::fillRect(double x, double top, double w, double h, Color color) {
  fillRects({{x, top, w, h}}, color);
}

void Page::fillRects(const std::vector<Rect>& rects, Color color) {
  if (rects.empty()) return;
  const HPDF_Page page = pageOf(handle_);
  setFill(page, color);
  // PDF places a rectangle by its lower left corner, so the height is subtracted too: top 100 and
  // h 20 on a page 800 high give y = 680.
  for (const Rect& r : rects) HPDF_Page_Rectangle(page, real(r.x), real(height_ - r.top - r.h), real(r.w), real(r.h));
  HPDF_Page_Fill(page);
}

// The stroke is centered on the outline, so half of lineWidth falls outside the given box.
void Page::strokeRect(double x, double top, double w, double h, double lineWidth, Color color) {
  const HPDF_Page page = pageOf(handle_);
  setStroke(page, color, lineWidth);
  HPDF_Page_Rectangle(page, real(x), real(height_ - top - h), real(w), real(h));
  HPDF_Page_Stroke(page);
}

void Page::line(double x1, double y1, double x2, double y2, double lineWidth, Color color) {
  const HPDF_Page page = pageOf(handle_);
  setStroke(page, color, lineWidth);
  HPDF_Page_MoveTo(page, real(x1), real(height_ - y1));
  HPDF_Page_LineTo(page, real(x2), real(height_ - y2));
  HPDF_Page_Stroke(page);
}

// Stretches the picture to exactly w by h; keeping its proportions is up to the caller.
void Page::image(const Image& image, double x, double top, double w, double h) {
  HPDF_Page_DrawImage(pageOf(handle_), static_cast<HPDF_Image>(image.handle), real(x), real(height_ - top - h),
                      real(w), real(h));
}

}  // namespace pdfs::layout
