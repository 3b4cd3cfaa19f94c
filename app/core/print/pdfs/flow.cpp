/*
 * Fills pages from top to bottom, moving a cursor past each piece and opening a new page when the
 * next one does not fit. contentTop_ marks where content begins below the repeated heading. A
 * piece too tall for any page is still drawn, on a fresh page. The free functions at the end work
 * the other way round and size each page to its content.
 */
#include "core/print/pdfs/flow.h"

#include <algorithm>

namespace pdfs::layout {

Flow::Flow(Document& doc, double pageWidth, double pageHeight, double margin, PageFrame frame)
    : doc_(doc), pageWidth_(pageWidth), pageHeight_(pageHeight), margin_(margin), frame_(std::move(frame)) {
  // Opens the first page at once, so page_ and cursor_ are set before anything is added.
  newPage();
}

void Flow::newPage() {
  page_ = &doc_.addPage(pageWidth_, pageHeight_);
  pages_.push_back(page_);
  contentTop_ = margin_;
  if (frame_.heading) {
    frame_.heading->draw(*page_, margin_, margin_, contentWidth());
    contentTop_ += frame_.heading->height(doc_, contentWidth());
  }
  cursor_ = contentTop_;
}

// Call this after all content, as the page count must be final and pages opened later get no
// footing. On a page 842 high with margin 40, a footing of 12 starts at 790.
void Flow::drawFootings(const std::function<BlockPtr(std::size_t number, std::size_t count)>& footing) {
  for (std::size_t i = 0; i < pages_.size(); ++i) {
    const BlockPtr block = footing(i + 1, pages_.size());
    const double height = block->height(doc_, contentWidth());
    block->draw(*pages_[i], margin_, pageHeight_ - margin_ - height, contentWidth());
  }
}

void Flow::add(const BlockPtr& block) {
  const double height = block->height(doc_, contentWidth());
  if (height > remaining() && !pageIsFresh()) newPage();
  block->draw(*page_, margin_, cursor_, contentWidth());
  cursor_ += height;
}

void Flow::ensureRoom(double height) {
  if (height > remaining() && !pageIsFresh()) newPage();
}

void Flow::addSpace(double height) { cursor_ = std::min(cursor_ + height, bottom()); }

void Flow::addTable(const Table& table) {
  const double width = contentWidth();
  const double headingHeight = table.headingHeight(doc_, width);
  const auto startPage = [&] {
    newPage();
    table.drawHeading(*page_, margin_, cursor_, width);
    cursor_ += headingHeight;
  };
  // The heading stays with at least the first row.
  const double firstRow = table.rowCount() > 0 ? table.rowHeight(doc_, width, 0) : 0;
  if (headingHeight + firstRow > remaining() && !pageIsFresh()) {
    startPage();
  } else {
    table.drawHeading(*page_, margin_, cursor_, width);
    cursor_ += headingHeight;
  }
  for (std::size_t r = 0; r < table.rowCount(); ++r) {
    const double height = table.rowHeight(doc_, width, r);
    // Right below a heading at the top of a page, the cursor equals this sum, so a row too tall
    // for the page is drawn there instead of leaving a page with only the heading.
    if (height > remaining() && cursor_ > contentTop_ + headingHeight) startPage();
    table.drawRow(*page_, r, margin_, cursor_, width);
    cursor_ += height;
  }
}

void Flow::addAtBottom(const BlockPtr& block) {
  const double height = block->height(doc_, contentWidth());
  if (height > remaining() && !pageIsFresh()) newPage();
  // Sits at the bottom edge, but not above the cursor when the block is taller than the room left.
  const double top = std::max(cursor_, bottom() - height);
  block->draw(*page_, margin_, top, contentWidth());
  cursor_ = top + height;
}

Page& addFittedPage(Document& doc, double width, double margin, const Block& content) {
  const double inner = width - 2 * margin;
  Page& page = doc.addPage(width, content.height(doc, inner) + 2 * margin);
  content.draw(page, margin, margin, inner);
  return page;
}

void addFittedPages(Document& doc, double width, double margin, const std::vector<BlockPtr>& blocks) {
  const double room = kMaxPageHeight - 2 * margin;
  std::vector<BlockPtr> page;
  double used = 0;
  for (const BlockPtr& block : blocks) {
    const double height = block->height(doc, width - 2 * margin);
    // A block taller than the room gets a page of its own, since an empty page is not closed.
    if (used + height > room && !page.empty()) {
      addFittedPage(doc, width, margin, *column(std::move(page)));
      page.clear();
      used = 0;
    }
    page.push_back(block);
    used += height;
  }
  // Writes the last group; an empty list still makes one page, two margins high.
  addFittedPage(doc, width, margin, *column(std::move(page)));
}

}  // namespace pdfs::layout
