/*
 * Builds the visual parts of a page, which are measured first and drawn afterwards: a caller asks
 * a block for its height at a width, then draws it at a position with that same width. Blocks keep
 * no layout between the two calls but work it out again in each, so the results agree only for an
 * equal width. Container blocks hand narrowed or divided widths to their children and add up or
 * compare the heights that come back. Wrapped text is converted to WinAnsi in wrapText and stays
 * in that encoding for measuring, aligning and drawing. The concrete classes are private to this
 * unit and are made through the factory functions at the end.
 */
#include "core/print/pdfs/blocks.h"

#include <algorithm>

#include "core/print/pdfs/winansi.h"

namespace pdfs::layout {
namespace {

// Left edge for content `used` wide in a box of `width`: with x = 50, width 200 and used 80,
// Center gives 110 and Right 170. Content wider than the box starts left of x when centered or
// right-aligned.
double alignedX(double x, double width, double used, Align align) {
  switch (align) {
    case Align::Left: return x;
    case Align::Center: return x + (width - used) / 2;
    case Align::Right: return x + width - used;
  }
  return x;
}

// Appends `word` (after the blanks `gap` that led to it) to the lines,
// breaking it between characters when it is wider than a whole line. Blanks
// inside a line are kept as typed; at a line break they are dropped.
void placeWord(const Document& doc, const std::string& gap, const std::string& word, const TextStyle& style,
               double width, std::vector<std::string>& lines, std::string& current) {
  // Measured with the gap included, so the blanks count toward the line they would sit in.
  const std::string joined = current + gap + word;
  // Equality counts as fitting, so text given exactly its natural width stays on one line.
  if (doc.encodedWidth(joined, style) <= width) {
    current = joined;
    return;
  }
  // The finished line goes out without the gap. `current` is still empty when the opening word
  // does not fit together with its indent; then no blank line is pushed, and the indent is
  // dropped.
  if (!current.empty()) lines.push_back(std::move(current));
  // A moved-from string has an unspecified value, so it must be emptied before reuse.
  current.clear();
  for (const char c : word) {
    // Asking for a non-empty line first puts at least one character on each line, even when the
    // width is less than one character. With characters 5 points wide and a width of 22,
    // "abcdefghij" gives "abcd" and "efgh", while "ij" stays in `current` for the next word to
    // join. WinAnsi has one byte per character, so a break between bytes cannot split one.
    if (!current.empty() && doc.encodedWidth(current + c, style) > width) {
      lines.push_back(std::move(current));
      current.clear();
    }
    current.push_back(c);
  }
}

// Walks the paragraph as pairs of a blank run and the word after it. For " ab  c " the pairs are
// one blank with "ab" and two blanks with "c"; the last blank has no word after it and is dropped.
void wrapParagraph(const Document& doc, std::string_view paragraph, const TextStyle& style, double width,
                   std::vector<std::string>& lines) {
  const std::string encoded = toWinAnsi(paragraph);
  std::string current;
  std::size_t pos = encoded.find_first_not_of(' ');
  // Blanks that open a paragraph stay, so an indented row shows indented.
  std::string gap = encoded.substr(0, std::min(pos, encoded.size()));
  while (pos != std::string::npos) {
    // The last word has no blank after it; min turns the npos of that search into the end of the
    // text.
    const std::size_t end = std::min(encoded.find(' ', pos), encoded.size());
    placeWord(doc, gap, encoded.substr(pos, end - pos), style, width, lines, current);
    const std::size_t next = encoded.find_first_not_of(' ', end);
    gap = encoded.substr(end, (next == std::string::npos ? encoded.size() : next) - end);
    pos = next;
  }
  // Pushed even when empty, so an empty or all-blank paragraph still takes up one line.
  lines.push_back(std::move(current));
}

// Text that is wrapped anew through lines() for both height and drawing, so the line limit affects
// both alike. It keeps its own copy of the text, because the view passed in may not live as long
// as the block.
class TextBlock final : public Block {
 public:
  TextBlock(std::string_view utf8, TextStyle style, Align align, int maxLines)
      : text_(utf8), style_(style), align_(align), maxLines_(maxLines) {}

  double height(const Document& doc, double width) const override {
    return static_cast<double>(lines(doc, width).size()) * style_.lineHeight();
  }
  // Splits at newlines as wrapText does but without wrapping, and takes the widest piece. The line
  // limit plays no part here.
  double naturalWidth(const Document& doc) const override {
    double widest = 0;
    std::size_t start = 0;
    while (start <= text_.size()) {
      const std::size_t end = std::min(text_.find('\n', start), text_.size());
      widest = std::max(widest, doc.textWidth(std::string_view(text_).substr(start, end - start), style_));
      start = end + 1;
    }
    return widest;
  }
  void draw(Page& page, double x, double top, double width) const override {
    const Document& doc = page.document();
    for (const std::string& line : lines(doc, width)) {
      // Each line is aligned by its own width, so centered lines of different length start at
      // different x.
      page.encodedText(alignedX(x, width, doc.encodedWidth(line, style_), align_), top, line, style_);
      top += style_.lineHeight();
    }
  }

 private:
  std::vector<std::string> lines(const Document& doc, double width) const {
    std::vector<std::string> all = wrapText(doc, text_, style_, width);
    // Zero or a negative limit means no limit. The size check keeps resize from adding empty lines
    // to a short text.
    if (maxLines_ > 0 && all.size() > static_cast<std::size_t>(maxLines_)) all.resize(maxLines_);
    return all;
  }

  std::string text_;
  TextStyle style_;
  Align align_;
  int maxLines_;
};

class SpaceBlock final : public Block {
 public:
  explicit SpaceBlock(double height) : height_(height) {}
  double height(const Document&, double) const override { return height_; }
  // Zero, so a space does not widen the column or row cell that holds it.
  double naturalWidth(const Document&) const override { return 0; }
  void draw(Page&, double, double, double) const override {}

 private:
  double height_;
};

class RuleBlock final : public Block {
 public:
  RuleBlock(double thickness, Color color, double margin) : thickness_(thickness), color_(color), margin_(margin) {}
  double height(const Document&, double) const override { return thickness_ + 2 * margin_; }
  // A rule fills whatever width it is given and asks for none, so alone in a Natural row cell it
  // would get a width of 0.
  double naturalWidth(const Document&) const override { return 0; }
  void draw(Page& page, double x, double top, double width) const override {
    // A stroke is centered on its path, hence half the thickness. With top 100, margin 2 and
    // thickness 1 the line runs at 102.5 and covers 102 to 103, in the middle of a block 5 high.
    const double y = top + margin_ + thickness_ / 2;
    page.line(x, y, x + width, y, thickness_, color_);
  }

 private:
  double thickness_;
  Color color_;
  double margin_;
};

class BandBlock final : public Block {
 public:
  BandBlock(BlockPtr child, Color fill, double paddingX, double paddingY)
      : child_(std::move(child)), fill_(fill), paddingX_(paddingX), paddingY_(paddingY) {}
  double height(const Document& doc, double width) const override {
    // The child is measured at the padded width that draw also gives it; if the two differed, its
    // text could wrap to another number of lines than the band has room for.
    return child_->height(doc, width - 2 * paddingX_) + 2 * paddingY_;
  }
  double naturalWidth(const Document& doc) const override { return child_->naturalWidth(doc) + 2 * paddingX_; }
  void draw(Page& page, double x, double top, double width) const override {
    // The fill goes first, since later painting on a PDF page covers earlier painting.
    page.fillRect(x, top, width, height(page.document(), width), fill_);
    child_->draw(page, x + paddingX_, top + paddingY_, width - 2 * paddingX_);
  }

 private:
  BlockPtr child_;
  Color fill_;
  double paddingX_;
  double paddingY_;
};

class PictureBlock final : public Block {
 public:
  PictureBlock(Image image, double boxWidth, double boxHeight, Align align)
      : image_(image), boxWidth_(boxWidth), boxHeight_(boxHeight), align_(align) {}
  double height(const Document&, double width) const override { return fitted(width).second; }
  // Passing the box width itself leaves the box as the only limit.
  double naturalWidth(const Document&) const override { return fitted(boxWidth_).first; }
  void draw(Page& page, double x, double top, double width) const override {
    const auto [w, h] = fitted(width);
    page.image(image_, alignedX(x, width, w, align_), top, w, h);
  }

 private:
  // Uses the smaller of the two scales, so neither side exceeds the box. A 400 x 200 pixel picture
  // in a 100 x 80 box with 60 points available gets scale min(60/400, 80/200) = 0.15 and comes out
  // 60 x 30. Small pictures are enlarged by the same rule. Both pixel sizes must be above zero, as
  // they divide.
  std::pair<double, double> fitted(double width) const {
    const double boxW = std::min(boxWidth_, width);
    const double scale = std::min(boxW / image_.pixelWidth, boxHeight_ / image_.pixelHeight);
    return {image_.pixelWidth * scale, image_.pixelHeight * scale};
  }

  // The handle belongs to the document that loaded the picture, so the block can be drawn only on
  // pages of that document, while it exists.
  Image image_;
  double boxWidth_;
  double boxHeight_;
  Align align_;
};

class ColumnBlock final : public Block {
 public:
  explicit ColumnBlock(std::vector<BlockPtr> children) : children_(std::move(children)) {}
  double height(const Document& doc, double width) const override {
    double total = 0;
    for (const auto& child : children_) total += child->height(doc, width);
    return total;
  }
  double naturalWidth(const Document& doc) const override {
    double widest = 0;
    for (const auto& child : children_) widest = std::max(widest, child->naturalWidth(doc));
    return widest;
  }
  void draw(Page& page, double x, double top, double width) const override {
    // Advances by the same heights that height() sums, so the last child ends where the column
    // does.
    for (const auto& child : children_) {
      child->draw(page, x, top, width);
      top += child->height(page.document(), width);
    }
  }

 private:
  std::vector<BlockPtr> children_;
};

class LeftRightBlock final : public Block {
 public:
  LeftRightBlock(std::string_view left, std::string_view right, TextStyle style, double padding)
      : left_(text(left, style)), right_(right), style_(style), padding_(padding) {}
  double height(const Document& doc, double width) const override {
    // The left text alone sets the height: the right one takes a single line, and wrapping yields
    // at least one line even for an empty left text.
    return left_->height(doc, leftWidth(doc, width)) + 2 * padding_;
  }
  double naturalWidth(const Document& doc) const override {
    return left_->naturalWidth(doc) + kGap + doc.textWidth(right_, style_);
  }
  void draw(Page& page, double x, double top, double width) const override {
    const Document& doc = page.document();
    left_->draw(page, x, top + padding_, leftWidth(doc, width));
    // Shares the top of the first left line, also when the left text wraps.
    page.text(x + width - doc.textWidth(right_, style_), top + padding_, right_, style_);
  }

 private:
  static constexpr double kGap = 6;
  double leftWidth(const Document& doc, double width) const {
    // The left text gets what the right one and the gap leave, but at least a third of the width.
    // At width 300 a right text of 90 leaves 204; one of 250 would leave 44, so the left text gets
    // 100.
    return std::max(width - doc.textWidth(right_, style_) - kGap, width / 3);
  }

  BlockPtr left_;
  std::string right_;
  TextStyle style_;
  double padding_;
};

class RowBlock final : public Block {
 public:
  RowBlock(std::vector<RowCell> cells, double gap, VAlign valign)
      : cells_(std::move(cells)), gap_(gap), valign_(valign) {}

  double height(const Document& doc, double width) const override {
    const std::vector<double> widths = cellWidths(doc, width);
    double tallest = 0;
    for (std::size_t i = 0; i < cells_.size(); ++i) tallest = std::max(tallest, cells_[i].block->height(doc, widths[i]));
    return tallest;
  }
  double naturalWidth(const Document& doc) const override {
    // The empty case is tested first because size() - 1 on an unsigned zero would wrap to a huge
    // number.
    double total = gap_ * static_cast<double>(cells_.empty() ? 0 : cells_.size() - 1);
    for (const auto& cell : cells_) {
      total += cell.sizing == RowCell::Sizing::Fixed ? cell.width : cell.block->naturalWidth(doc);
    }
    return total;
  }
  void draw(Page& page, double x, double top, double width) const override {
    const Document& doc = page.document();
    const std::vector<double> widths = cellWidths(doc, width);
    const double rowHeight = height(doc, width);
    for (std::size_t i = 0; i < cells_.size(); ++i) {
      // Bottom alignment pushes a cell down by the difference between the row's height and its
      // own: in a row 40 high, a cell of 12 starts 28 below the top.
      const double cellTop =
          valign_ == VAlign::Top ? top : top + rowHeight - cells_[i].block->height(doc, widths[i]);
      cells_[i].block->draw(page, x, cellTop, widths[i]);
      x += widths[i] + gap_;
    }
  }

 private:
  // Shares out the width in three passes: Fixed cells, then Natural ones from left to right, then
  // Flexible ones. At width 300 and gap 10, with cells Fixed 50, Natural 80 and two Flexible, the
  // gaps leave 270, the fixed cell 220 and the natural one 140, so each flexible cell gets 70.
  std::vector<double> cellWidths(const Document& doc, double width) const {
    std::vector<double> widths(cells_.size(), 0);
    double left = width - gap_ * static_cast<double>(cells_.empty() ? 0 : cells_.size() - 1);
    int flexible = 0;
    for (std::size_t i = 0; i < cells_.size(); ++i) {
      if (cells_[i].sizing == RowCell::Sizing::Fixed) widths[i] = cells_[i].width;
      // Still 0 here for cells that are not Fixed, so subtracting it changes nothing for them.
      left -= widths[i];
      if (cells_[i].sizing == RowCell::Sizing::Flexible) ++flexible;
    }
    for (std::size_t i = 0; i < cells_.size(); ++i) {
      if (cells_[i].sizing != RowCell::Sizing::Natural) continue;
      // Fixed cells and gaps can exceed the row and make `left` negative; std::clamp needs an
      // upper bound not below the lower one, hence the inner max. Earlier natural cells take their
      // room first.
      widths[i] = std::clamp(cells_[i].block->naturalWidth(doc), 0.0, std::max(left, 0.0));
      left -= widths[i];
    }
    for (std::size_t i = 0; i < cells_.size(); ++i) {
      // `left` is not reduced here, so the shares are equal. The division is reached only for a
      // Flexible cell, when the count is at least 1.
      if (cells_[i].sizing == RowCell::Sizing::Flexible) widths[i] = std::max(left, 0.0) / flexible;
    }
    return widths;
  }

  std::vector<RowCell> cells_;
  double gap_;
  VAlign valign_;
};

}  // namespace

std::vector<std::string> wrapText(const Document& doc, std::string_view utf8, const TextStyle& style,
                                  double width) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  // `<=` lets the empty piece after a final newline through: "a\n" gives two lines, and an empty
  // text gives one.
  while (start <= utf8.size()) {
    const std::size_t end = std::min(utf8.find('\n', start), utf8.size());
    wrapParagraph(doc, utf8.substr(start, end - start), style, width, lines);
    start = end + 1;
  }
  return lines;
}

BlockPtr text(std::string_view utf8, TextStyle style, Align align, int maxLines) {
  return std::make_shared<TextBlock>(utf8, style, align, maxLines);
}
BlockPtr space(double height) { return std::make_shared<SpaceBlock>(height); }
BlockPtr rule(double thickness, Color color, double margin) {
  return std::make_shared<RuleBlock>(thickness, color, margin);
}
BlockPtr band(BlockPtr child, Color fill, double padding) { return band(std::move(child), fill, padding, padding); }
BlockPtr band(BlockPtr child, Color fill, double paddingX, double paddingY) {
  return std::make_shared<BandBlock>(std::move(child), fill, paddingX, paddingY);
}
BlockPtr picture(Image image, double boxWidth, double boxHeight, Align align) {
  return std::make_shared<PictureBlock>(image, boxWidth, boxHeight, align);
}
BlockPtr column(std::vector<BlockPtr> children) { return std::make_shared<ColumnBlock>(std::move(children)); }
BlockPtr leftRight(std::string_view left, std::string_view right, TextStyle style, double padding) {
  return std::make_shared<LeftRightBlock>(left, right, style, padding);
}
BlockPtr row(std::vector<RowCell> cells, double gap, VAlign valign) {
  return std::make_shared<RowBlock>(std::move(cells), gap, valign);
}

}  // namespace pdfs::layout
