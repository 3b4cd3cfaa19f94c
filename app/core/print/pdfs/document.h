#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <QByteArray>

namespace pdfs::layout {

// 1 mm in points (the PDF unit, 1/72 inch).
inline constexpr double kMm = 72.0 / 25.4;
inline constexpr double kA4Width = 210 * kMm;
inline constexpr double kA4Height = 297 * kMm;

// A failure of the PDF writer, with its error code in the message.
class PdfError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct Color {
  double r = 0, g = 0, b = 0;
  // From 0xRRGGBB.
  static constexpr Color hex(std::uint32_t rgb) {
    return {((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0};
  }
};
inline constexpr Color kBlack{0, 0, 0};

enum class Weight { Regular, Bold };

struct TextStyle {
  double size = 12;
  Weight weight = Weight::Regular;
  Color color = kBlack;
  // Height of one line of text: 1.2 times the size.
  double lineHeight() const { return size * 1.2; }
};

// A decoded picture owned by its document.
struct Image {
  void* handle = nullptr;  // the writer's image object
  int pixelWidth = 0;
  int pixelHeight = 0;
};

class Document;

// One page. Coordinates are in points from the top left corner; text is
// positioned by the top of its line box. Texts are UTF-8 and are converted to
// what the standard fonts can show.
class Page {
 public:
  double width() const { return width_; }
  double height() const { return height_; }
  const Document& document() const { return *doc_; }

  void text(double x, double top, std::string_view utf8, const TextStyle& style);
  // Same for text already converted with toWinAnsi.
  void encodedText(double x, double top, std::string_view winAnsi, const TextStyle& style);
  void fillRect(double x, double top, double w, double h, Color color);
  void strokeRect(double x, double top, double w, double h, double lineWidth, Color color);
  void line(double x1, double y1, double x2, double y2, double lineWidth, Color color);
  void image(const Image& image, double x, double top, double w, double h);
  // Fills many rectangles of one colour in one path (barcode bars).
  struct Rect {
    double x, top, w, h;
  };
  void fillRects(const std::vector<Rect>& rects, Color color);

 private:
  friend class Document;
  Page(Document& doc, void* handle, double width, double height)
      : doc_(&doc), handle_(handle), width_(width), height_(height) {}

  Document* doc_;
  void* handle_;
  double width_;
  double height_;
};

// A PDF document in the standard Helvetica fonts (not embedded). Owns the
// writer and every page and image it hands out. Not copyable.
class Document {
 public:
  Document();
  ~Document();
  Document(const Document&) = delete;
  Document& operator=(const Document&) = delete;

  void setTitle(std::string_view utf8);
  // Fails with PdfError when the writer refuses the size (it takes 3 to 14400 points).
  Page& addPage(double width, double height);
  std::size_t pageCount() const { return pages_.size(); }
  Page& page(std::size_t index) { return *pages_.at(index); }

  // Width of a UTF-8 text in points, as it will be written.
  double textWidth(std::string_view utf8, const TextStyle& style) const;
  // Same for text already converted with toWinAnsi.
  double encodedWidth(std::string_view winAnsi, const TextStyle& style) const;

  // Decodes PNG or JPEG bytes (and the other formats Qt reads); transparency
  // is laid over white. Returns nothing when the bytes are not a readable
  // picture, so that a broken logo is left out instead of failing the document.
  std::optional<Image> loadImage(const QByteArray& bytes);

  // The finished file. Fails with PdfError when the writer reported an error.
  QByteArray save();

  // The first error the writer reported, 0 when none.
  unsigned long errorCode() const { return error_; }
  void checkError(std::string_view during) const;

 private:
  friend class Page;
  void* fontHandle(Weight weight) const { return weight == Weight::Bold ? bold_ : regular_; }
  static void onError(unsigned long code, unsigned long detail, void* self);

  struct Writer;
  std::unique_ptr<Writer> writer_;
  void* regular_ = nullptr;
  void* bold_ = nullptr;
  std::array<std::array<double, 256>, 2> widths_{};  // per weight, in 1/1000 of the size
  std::vector<std::unique_ptr<Page>> pages_;
  unsigned long error_ = 0;
};

}  // namespace pdfs::layout
