#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/print/pdfs/blocks.h"

namespace pdfs::layout {

struct TableColumn {
  enum class Sizing { Fixed, Flexible, Content };
  Sizing sizing = Sizing::Content;
  double width = 0;  // for Fixed
  Align align = Align::Left;
  std::optional<Align> headingAlign;  // the body's alignment when not given

  static TableColumn fixed(double width, Align align = Align::Left) {
    return {Sizing::Fixed, width, align, std::nullopt};
  }
  static TableColumn flexible(Align align = Align::Left) { return {Sizing::Flexible, 0, align, std::nullopt}; }
  static TableColumn content(Align align = Align::Left) { return {Sizing::Content, 0, align, std::nullopt}; }
  TableColumn withHeadingAlign(Align align) const {
    TableColumn copy = *this;
    copy.headingAlign = align;
    return copy;
  }
};

struct TableStyle {
  TextStyle body{9};
  TextStyle heading{9, Weight::Bold};
  std::optional<Color> headingFill;
  std::optional<Color> alternateFill;  // shades body rows 1, 3, 5 ... (counted from 0)
  double paddingX = 3;
  double paddingY = 3;
  double borderWidth = 0.5;
  Color borderColor = Color::hex(0x757575);
};

// A ruled table of texts with a heading row. As a block it is drawn whole;
// Flow::addTable lays it over pages, repeating the heading row on each.
// Columns: fixed width; flexible (sharing what the others leave); content
// (as wide as its widest cell, and, when no column is flexible, all content
// columns stretched or shrunk in proportion so the table fills its width).
class Table final : public Block {
 public:
  Table(std::vector<TableColumn> columns, std::vector<std::string> headings,
        std::vector<std::vector<std::string>> rows, TableStyle style);

  std::size_t rowCount() const { return rows_.size(); }
  double headingHeight(const Document& doc, double width) const;
  double rowHeight(const Document& doc, double width, std::size_t row) const;
  void drawHeading(Page& page, double x, double top, double width) const;
  void drawRow(Page& page, std::size_t row, double x, double top, double width) const;

  double height(const Document& doc, double width) const override;
  double naturalWidth(const Document& doc) const override;
  void draw(Page& page, double x, double top, double width) const override;

 private:
  const std::vector<double>& columnWidths(const Document& doc, double width) const;
  // The widest a line of a cell may be: the width less half the padding on each side.
  double lineRoom(double columnWidth) const;
  double cellsHeight(const Document& doc, double width, const std::vector<std::string>& cells,
                     const TextStyle& style) const;
  void drawCells(Page& page, double x, double top, double width, const std::vector<std::string>& cells,
                 const TextStyle& style, bool heading, std::optional<Color> fill) const;

  std::vector<TableColumn> columns_;
  std::vector<std::string> headings_;
  std::vector<std::vector<std::string>> rows_;
  TableStyle style_;
  mutable double cachedWidth_ = -1;
  mutable std::vector<double> cachedColumns_;
};

}  // namespace pdfs::layout
