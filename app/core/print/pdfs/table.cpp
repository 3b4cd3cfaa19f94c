/*
 * Measures and draws a ruled table of text cells. The column widths come first, from the sizing
 * rules and the width on offer, and are remembered for the last width asked for; a row's height
 * then follows from wrapping its cells to those widths. Drawing goes through the same two steps,
 * so measured and drawn heights agree as long as the caller passes the same width to both. A
 * caller can have the table drawn whole, or place the heading and single rows itself, as when
 * laying it over pages.
 */
#include "core/print/pdfs/table.h"

#include <algorithm>

namespace pdfs::layout {
namespace {

// A row may hold fewer cells than there are columns: the missing ones read as empty text. The
// static string keeps the returned reference valid after the call.
const std::string& cellAt(const std::vector<std::string>& cells, std::size_t index) {
  static const std::string empty;
  return index < cells.size() ? cells[index] : empty;
}

// With 40 of room and 30 used, centering shifts by 5 and right alignment by 10. A text wider than
// the room gets an x left of the cell's room, which drawCells then clamps.
double alignedX(double x, double width, double used, Align align) {
  if (align == Align::Center) return x + (width - used) / 2;
  if (align == Align::Right) return x + width - used;
  return x;
}

}  // namespace

Table::Table(std::vector<TableColumn> columns, std::vector<std::string> headings,
             std::vector<std::vector<std::string>> rows, TableStyle style)
    : columns_(std::move(columns)), headings_(std::move(headings)), rows_(std::move(rows)), style_(style) {}

// The returned reference points into the cache, so a call with another width changes what it
// refers to. The cached width starts at -1, which no real width equals, so the first call
// computes.
const std::vector<double>& Table::columnWidths(const Document& doc, double width) const {
  if (cachedWidth_ == width) return cachedColumns_;
  std::vector<double> widths(columns_.size(), 0);
  double contentTotal = 0;
  double left = width;
  int flexible = 0;
  for (std::size_t c = 0; c < columns_.size(); ++c) {
    switch (columns_[c].sizing) {
      case TableColumn::Sizing::Fixed: widths[c] = columns_[c].width; break;
      case TableColumn::Sizing::Flexible: ++flexible; break;
      case TableColumn::Sizing::Content: {
        double widest = doc.textWidth(cellAt(headings_, c), style_.heading);
        for (const auto& cells : rows_) widest = std::max(widest, doc.textWidth(cellAt(cells, c), style_.body));
        widths[c] = widest + 2 * style_.paddingX;
        contentTotal += widths[c];
        break;
      }
    }
    left -= widths[c];
  }
  // Equal shares of what the other columns leave: width 200 with fixed columns of 50 and 30 gives
  // two flexible ones 60 each. When nothing is left they get 0, not a negative width.
  if (flexible > 0) {
    for (std::size_t c = 0; c < columns_.size(); ++c) {
      if (columns_[c].sizing == TableColumn::Sizing::Flexible) widths[c] = std::max(left, 0.0) / flexible;
    }
  } else if (contentTotal > 0) {
    // The sum contentTotal + left is the width less the fixed columns. For width 200, a fixed
    // column of 50 and content columns of 40 and 60, left is 50 and the scale 1.5, giving 60 and
    // 90.
    const double scale = (contentTotal + left) / contentTotal;
    for (std::size_t c = 0; c < columns_.size(); ++c) {
      if (columns_[c].sizing == TableColumn::Sizing::Content) widths[c] = std::max(widths[c] * scale, 0.0);
    }
  }
  cachedWidth_ = width;
  cachedColumns_ = std::move(widths);
  return cachedColumns_;
}

// The cell with the most lines sets the height of the row. Counting starts at 1, so a row of empty
// cells still gets one line.
double Table::cellsHeight(const Document& doc, double width, const std::vector<std::string>& cells,
                          const TextStyle& style) const {
  const std::vector<double>& widths = columnWidths(doc, width);
  std::size_t lines = 1;
  for (std::size_t c = 0; c < columns_.size(); ++c) {
    lines = std::max(lines, wrapText(doc, cellAt(cells, c), style, lineRoom(widths[c])).size());
  }
  return static_cast<double>(lines) * style.lineHeight() + 2 * style_.paddingY;
}

void Table::drawCells(Page& page, double x, double top, double width, const std::vector<std::string>& cells,
                      const TextStyle& style, bool heading, std::optional<Color> fill) const {
  const Document& doc = page.document();
  const std::vector<double> widths = columnWidths(doc, width);
  const double height = cellsHeight(doc, width, cells, style);
  double tableWidth = 0;
  for (const double w : widths) tableWidth += w;
  // The fill goes down first so that text and borders stay visible on top of it.
  if (fill) page.fillRect(x, top, tableWidth, height, *fill);
  double cellX = x;
  for (std::size_t c = 0; c < columns_.size(); ++c) {
    const double inner = std::max(widths[c] - 2 * style_.paddingX, 1.0);
    const Align align = heading ? columns_[c].headingAlign.value_or(columns_[c].align) : columns_[c].align;
    double lineTop = top + style_.paddingY;
    for (const std::string& line : wrapText(doc, cellAt(cells, c), style, lineRoom(widths[c]))) {
      const double lineWidth = doc.encodedWidth(line, style);
      // A line a little wider than the padded room may use half of each padding.
      const double lineX = std::clamp(alignedX(cellX + style_.paddingX, inner, lineWidth, align),
                                      cellX + style_.paddingX / 2,
                                      std::max(cellX + widths[c] - style_.paddingX / 2 - lineWidth, cellX));
      page.encodedText(lineX, lineTop, line, style);
      lineTop += style.lineHeight();
    }
    if (style_.borderWidth > 0) page.strokeRect(cellX, top, widths[c], height, style_.borderWidth, style_.borderColor);
    cellX += widths[c];
  }
}

// Taking off one padding in all leaves half of it on each side: a column of 47 with padding 3
// wraps at 44, while alignment works with 41. The floor of 1 keeps the wrapping width positive.
double Table::lineRoom(double columnWidth) const {
  return std::max(columnWidth - style_.paddingX, 1.0);
}

double Table::headingHeight(const Document& doc, double width) const {
  return cellsHeight(doc, width, headings_, style_.heading);
}

// A row index past the end throws std::out_of_range.
double Table::rowHeight(const Document& doc, double width, std::size_t row) const {
  return cellsHeight(doc, width, rows_.at(row), style_.body);
}

void Table::drawHeading(Page& page, double x, double top, double width) const {
  drawCells(page, x, top, width, headings_, style_.heading, true, style_.headingFill);
}

void Table::drawRow(Page& page, std::size_t row, double x, double top, double width) const {
  const std::optional<Color> fill = row % 2 == 1 ? style_.alternateFill : std::nullopt;
  drawCells(page, x, top, width, rows_.at(row), style_.body, false, fill);
}

double Table::height(const Document& doc, double width) const {
  double total = headingHeight(doc, width);
  for (std::size_t r = 0; r < rows_.size(); ++r) total += rowHeight(doc, width, r);
  return total;
}

// No width is given here, so nothing wraps and the cache is not used; a flexible column counts
// like a content one, by its widest cell plus padding.
double Table::naturalWidth(const Document& doc) const {
  double total = 0;
  for (std::size_t c = 0; c < columns_.size(); ++c) {
    if (columns_[c].sizing == TableColumn::Sizing::Fixed) {
      total += columns_[c].width;
      continue;
    }
    double widest = doc.textWidth(cellAt(headings_, c), style_.heading);
    for (const auto& cells : rows_) widest = std::max(widest, doc.textWidth(cellAt(cells, c), style_.body));
    total += widest + 2 * style_.paddingX;
  }
  return total;
}

// Moves down by the same heights that height() adds up, so the table ends exactly at top + height.
void Table::draw(Page& page, double x, double top, double width) const {
  const Document& doc = page.document();
  drawHeading(page, x, top, width);
  top += headingHeight(doc, width);
  for (std::size_t r = 0; r < rows_.size(); ++r) {
    drawRow(page, r, x, top, width);
    top += rowHeight(doc, width, r);
  }
}

}  // namespace pdfs::layout
