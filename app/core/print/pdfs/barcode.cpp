/*
 * Encodes a text as Code 128 and draws it as filled bars with the text beneath. code128Modules
 * gives one bool per module, quiet zones included, and drawCode128 stretches that row over the
 * whole width asked for.
 */
#include "core/print/pdfs/barcode.h"

#include "core/print/pdfs/blocks.h"

#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>

#include <algorithm>
#include <string>

namespace pdfs::layout {
namespace {

// In modules, on each side of the bars.
constexpr int kQuietZone = 10;

// The cast matters where char is signed: bytes from 0x80 up would be negative and pass as ASCII.
bool isAscii(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

}  // namespace

std::optional<std::vector<bool>> code128Modules(std::string_view text) {
  // The writer throws for these; checking first keeps exceptions for real faults.
  if (text.empty() || text.size() > 80 || !isAscii(text)) return std::nullopt;
  try {
    // Width 0 and height 1 ask for the smallest row, one matrix column per module.
    const ZXing::BitMatrix matrix = ZXing::MultiFormatWriter(ZXing::BarcodeFormat::Code128)
                                        .setMargin(2 * kQuietZone)  // the writer's margin counts both sides
                                        .encode(std::string(text), 0, 1);
    std::vector<bool> modules(static_cast<std::size_t>(matrix.width()));
    for (int x = 0; x < matrix.width(); ++x) modules[static_cast<std::size_t>(x)] = matrix.get(x, 0);
    return modules;
  } catch (const std::exception&) {
    return std::nullopt;  // a character the writer refuses
  }
}

void drawCode128(Page& page, double x, double top, double width, double height, std::string_view code,
                 const TextStyle& textStyle, double gap) {
  const double textHeight = textStyle.lineHeight() + 2 * gap;
  // The text keeps its room and the bars get the rest: height 20 with 6 for text leaves 14. Too
  // small a height leaves no bars.
  const double barHeight = std::max(height - textHeight, 0.0);
  if (const auto modules = code128Modules(code); modules && barHeight > 0) {
    const double moduleWidth = width / static_cast<double>(modules->size());
    std::vector<Page::Rect> bars;
    // Joins neighbouring dark modules into one rectangle, so no seam can show inside a bar: 0 1 1
    // 0 gives a single bar, two modules wide, starting at module 1.
    for (std::size_t i = 0; i < modules->size();) {
      if (!(*modules)[i]) {
        ++i;
        continue;
      }
      std::size_t end = i;
      while (end < modules->size() && (*modules)[end]) ++end;
      bars.push_back({x + moduleWidth * static_cast<double>(i), top, moduleWidth * static_cast<double>(end - i),
                      barHeight});
      i = end;
    }
    page.fillRects(bars, kBlack);
  }
  // Drawn even when the code has no bars, at the same place below their empty space.
  text(code, textStyle, Align::Center, 1)->draw(page, x, top + barHeight + gap, width);
}

}  // namespace pdfs::layout
