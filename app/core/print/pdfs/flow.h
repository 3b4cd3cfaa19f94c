#pragma once

#include <functional>
#include <vector>

#include "core/print/pdfs/blocks.h"
#include "core/print/pdfs/table.h"

namespace pdfs::layout {

// What every page of a flow carries besides its content: a heading drawn at
// the top of each page, and room kept free at the bottom for a footing.
struct PageFrame {
  BlockPtr heading;
  double footingHeight = 0;
};

// Lays blocks one under another on pages of a fixed size, starting a new
// page whenever the next block does not fit on the current one.
class Flow {
 public:
  Flow(Document& doc, double pageWidth, double pageHeight, double margin, PageFrame frame = {});

  double contentWidth() const { return pageWidth_ - 2 * margin_; }
  // Height left below the cursor on the current page.
  double remaining() const { return bottom() - cursor_; }

  // Keeps the block whole: when it does not fit below the cursor it goes to
  // the top of a new page (a block taller than a whole page is cut there).
  void add(const BlockPtr& block);
  // Starts a new page unless `height` fits below the cursor (or the page is
  // still empty), to keep a title with what follows it.
  void ensureRoom(double height);
  // Space that ends at the bottom of a page instead of carrying over.
  void addSpace(double height);
  // Row by row; a row that does not fit starts a new page, which repeats the
  // heading row first.
  void addTable(const Table& table);
  // Puts the block against the bottom margin of the current page, or of a new
  // page when it does not fit below what is already there.
  void addAtBottom(const BlockPtr& block);

  // Draws a footing in the room kept for it on every page of the flow, once
  // the content is laid out; `footing` gets the page number from 1 and the
  // number of pages ("Page 2 of 3").
  void drawFootings(const std::function<BlockPtr(std::size_t number, std::size_t count)>& footing);

 private:
  void newPage();
  bool pageIsFresh() const { return cursor_ == contentTop_; }
  double bottom() const { return pageHeight_ - margin_ - frame_.footingHeight; }

  Document& doc_;
  double pageWidth_;
  double pageHeight_;
  double margin_;
  PageFrame frame_;
  std::vector<Page*> pages_;
  Page* page_ = nullptr;
  double contentTop_ = 0;  // below the heading
  double cursor_ = 0;
};

// The tallest page the writer makes (200 inches).
inline constexpr double kMaxPageHeight = 14400;

// One page `width` wide and exactly as tall as `content` plus the margins
// (the receipt roll), with the content drawn on it.
Page& addFittedPage(Document& doc, double width, double margin, const Block& content);

// The blocks one under another on one fitted page, or, when they are taller
// than the tallest page, on as few fitted pages as hold them, each block whole.
void addFittedPages(Document& doc, double width, double margin, const std::vector<BlockPtr>& blocks);

}  // namespace pdfs::layout
