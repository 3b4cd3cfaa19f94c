#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>

#include <string>
#include <vector>

// Reads PDFs back with poppler-utils, qpdf and zbarimg, as a viewer or a
// scanner would see them. Each helper fails the current test (and returns an
// empty result) when a tool cannot run or reports an error.
namespace pdftools {

struct PageSize {
  double width = 0;
  double height = 0;
};

// The text of one page (1-based), or of all pages when page is 0.
std::string text(const QByteArray& pdf, int page = 0);
// The file with its streams uncompressed (qpdf --qdf), to find the exact
// strings drawn: "(Kurta  XL) Tj" shows two blanks that pdftotext merges.
std::string uncompressed(const QByteArray& pdf);
// How many pictures pdfimages finds on all pages.
std::size_t imageCount(const QByteArray& pdf);
// Sizes of all pages in points.
std::vector<PageSize> pageSizes(const QByteArray& pdf);
// The "Title:" line of pdfinfo.
std::string title(const QByteArray& pdf);
// The output of qpdf --check; empty when the tool failed the file.
std::string qpdfCheck(const QByteArray& pdf);
// One page (1-based) rendered at the given resolution.
QImage render(const QByteArray& pdf, int page, int dpi);
// The data of every barcode zbarimg finds, one result per image (empty text
// when none was found in that image).
std::vector<std::string> decodeBarcodes(const std::vector<QImage>& images);
// Lines of a text without surrounding blanks, empty lines dropped.
std::vector<std::string> lines(const std::string& text);

}  // namespace pdftools
