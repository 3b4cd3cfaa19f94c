#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "core/print/pdfs/document.h"

namespace pdfs::layout {

// The modules of a Code 128 symbol (true = bar), code sets A, B and C chosen
// automatically, with the standard quiet zone of 10 modules on each side.
// Nothing when the text cannot be encoded: empty, longer than 80 characters,
// or holding characters outside ASCII.
std::optional<std::vector<bool>> code128Modules(std::string_view text);

// Draws `code` as black vector bars over the box, quiet zones included, with
// the code in `textStyle` centered under the bars, `gap` points of space above
// and below it. A code that cannot be encoded shows only its text.
void drawCode128(Page& page, double x, double top, double width, double height, std::string_view code,
                 const TextStyle& textStyle, double gap = 1);

}  // namespace pdfs::layout
