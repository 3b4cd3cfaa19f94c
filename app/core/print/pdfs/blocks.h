#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/print/pdfs/document.h"

namespace pdfs::layout {

enum class Align { Left, Center, Right };

// A part of a page that knows its height for a given width and draws itself
// there. Blocks are immutable once made and may be drawn more than once.
class Block {
 public:
  virtual ~Block() = default;
  virtual double height(const Document& doc, double width) const = 0;
  // The widest the block wants to be (its longest unwrapped line).
  virtual double naturalWidth(const Document& doc) const = 0;
  virtual void draw(Page& page, double x, double top, double width) const = 0;
};
using BlockPtr = std::shared_ptr<const Block>;

// Splits text (UTF-8, "\n" for a new line) into lines no wider than `width`,
// breaking at blanks and, inside a word too long for a line, between
// characters; blanks that open a paragraph are kept when its first word
// fits. Returns the lines converted with toWinAnsi.
std::vector<std::string> wrapText(const Document& doc, std::string_view utf8, const TextStyle& style,
                                  double width);

// Wrapped text; `maxLines` > 0 keeps only that many lines (the rest is cut).
BlockPtr text(std::string_view utf8, TextStyle style, Align align = Align::Left, int maxLines = 0);
BlockPtr space(double height);
// A horizontal line across the width, with `margin` of space above and below.
BlockPtr rule(double thickness, Color color, double margin = 2);
// A child on a coloured band, padded on all sides, or across and down apart.
BlockPtr band(BlockPtr child, Color fill, double padding);
BlockPtr band(BlockPtr child, Color fill, double paddingX, double paddingY);
// A picture scaled to fit a box (keeping its proportions), aligned in the width.
BlockPtr picture(Image image, double boxWidth, double boxHeight, Align align);
// Children one under another, each over the whole width.
BlockPtr column(std::vector<BlockPtr> children);
// Two texts on one line: `left` at the left, `right` at the right edge, with
// `padding` of space above and below. The left text wraps if both do not fit.
BlockPtr leftRight(std::string_view left, std::string_view right, TextStyle style, double padding = 0);

// Side by side: each cell is as wide as asked, natural (its natural width,
// capped by the room left) or flexible (shares what remains).
struct RowCell {
  enum class Sizing { Fixed, Natural, Flexible };
  BlockPtr block;
  Sizing sizing = Sizing::Flexible;
  double width = 0;  // for Fixed
};
enum class VAlign { Top, Bottom };
BlockPtr row(std::vector<RowCell> cells, double gap = 0, VAlign valign = VAlign::Top);

}  // namespace pdfs::layout
