/*
 * Writes the PDF bytes to a temporary file, runs a command-line tool on it and picks the answer
 * out of the tool's standard output. The calls block until the tool ends. Failures are recorded
 * with ADD_FAILURE, which does not stop the test, so callers go on with whatever text came back.
 */
#include "support/pdf_tools.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace pdftools {
namespace {

// An exitCode of -1 stands for a program that did not start or finish.
struct Run {
  int exitCode = -1;
  std::string out;
};

Run run(const QString& program, const QStringList& args) {
  QProcess process;
  process.start(program, args);
  // False both when the program cannot be started and when it runs longer than 60 seconds;
  // destroying the QProcess on return then kills it.
  if (!process.waitForFinished(60000)) {
    ADD_FAILURE() << program.toStdString() << " did not run: " << process.errorString().toStdString();
    return {};
  }
  // Error output is added only after a failing exit, so warnings of a successful run do not get
  // into the text that is parsed.
  return {process.exitCode(), process.readAllStandardOutput().toStdString() +
                                  (process.exitCode() != 0 ? process.readAllStandardError().toStdString() : "")};
}

// The output is returned even after a failure, so the parsing that follows must cope with empty or
// partial text.
Run runOk(const QString& program, const QStringList& args) {
  Run result = run(program, args);
  if (result.exitCode != 0) {
    ADD_FAILURE() << program.toStdString() << " failed (" << result.exitCode << "): " << result.out;
  }
  return result;
}

// Keeps a PDF in a private temporary folder while the tools read it.
struct TempPdf {
  // Declared before path, because path is initialised from it. The folder goes with the object, so
  // a TempPdf has to live until the tool has run.
  QTemporaryDir dir;
  QString path;
  explicit TempPdf(const QByteArray& pdf) : path(dir.filePath("doc.pdf")) {
    // The file closes at the end of the constructor, which flushes it before a tool opens it.
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(pdf) != pdf.size()) ADD_FAILURE() << "cannot write " << path.toStdString();
  }
};

}  // namespace

std::string text(const QByteArray& pdf, int page) {
  TempPdf file(pdf);
  QStringList args{"-layout", "-enc", "UTF-8"};
  // Page 3 becomes -f 3 -l 3; without the options pdftotext takes the whole document.
  if (page > 0) args << "-f" << QString::number(page) << "-l" << QString::number(page);
  return runOk("pdftotext", args << file.path << "-").out;
}

std::string uncompressed(const QByteArray& pdf) {
  TempPdf file(pdf);
  return runOk("qpdf", {"--qdf", "--object-streams=disable", file.path, "-"}).out;
}

std::size_t imageCount(const QByteArray& pdf) {
  TempPdf file(pdf);
  const std::vector<std::string> list = lines(runOk("pdfimages", {"-list", file.path}).out);
  // Three pictures give five lines, so 3. The check keeps the unsigned subtraction from wrapping
  // when there is no output.
  return list.size() < 2 ? 0 : list.size() - 2;  // two lines of column headings
}

std::vector<PageSize> pageSizes(const QByteArray& pdf) {
  TempPdf file(pdf);
  // The page range makes pdfinfo print a numbered size line for each page, such as "Page    1
  // size: 595.28 x 841.89 pts", which is the form the pattern needs. The high last page covers
  // documents of any usual length.
  const std::string info = runOk("pdfinfo", {"-f", "1", "-l", "100000", file.path}).out;
  std::vector<PageSize> sizes;
  static const QRegularExpression pattern(R"(Page\s+\d+ size:\s+([\d.]+) x ([\d.]+) pts)");
  auto it = pattern.globalMatch(QString::fromStdString(info));
  while (it.hasNext()) {
    const auto match = it.next();
    sizes.push_back({match.captured(1).toDouble(), match.captured(2).toDouble()});
  }
  return sizes;
}

std::string title(const QByteArray& pdf) {
  TempPdf file(pdf);
  const std::string info = runOk("pdfinfo", {file.path}).out;
  for (const std::string& line : lines(info)) {
    // Six characters are "Title:"; lines() trims the rest and gives an empty list for a blank
    // title.
    if (line.rfind("Title:", 0) == 0) return lines(line.substr(6)).empty() ? "" : lines(line.substr(6))[0];
  }
  return "";
}

std::string qpdfCheck(const QByteArray& pdf) {
  TempPdf file(pdf);
  // Uses run rather than runOk so that a failed check is reported once and its output is not
  // returned.
  const Run result = run("qpdf", {"--check", file.path});
  if (result.exitCode != 0) {
    ADD_FAILURE() << "qpdf --check: " << result.out;
    return "";
  }
  return result.out;
}

QImage render(const QByteArray& pdf, int page, int dpi) {
  TempPdf file(pdf);
  const QString prefix = file.dir.filePath("page");
  // With -singlefile the picture is named prefix.png without a page number, so the name is known
  // beforehand. It is loaded into memory before the folder is removed.
  runOk("pdftoppm", {"-png", "-r", QString::number(dpi), "-f", QString::number(page), "-l", QString::number(page),
                     "-singlefile", file.path, prefix});
  QImage image(prefix + ".png");
  if (image.isNull()) ADD_FAILURE() << "pdftoppm gave no picture of page " << page;
  return image;
}

std::vector<std::string> decodeBarcodes(const std::vector<QImage>& images) {
  QTemporaryDir dir;
  std::vector<std::string> results;
  for (std::size_t i = 0; i < images.size(); ++i) {
    const QString path = dir.filePath(QString("label%1.png").arg(i));
    if (!images[i].save(path)) ADD_FAILURE() << "cannot save " << path.toStdString();
    // One run per picture: zbarimg merges equal codes within a picture.
    const Run result = run("zbarimg", {"--raw", "-q", "-Sdisable", "-Scode128.enable", path});
    // A non-zero exit is not a failure here, since zbarimg also exits that way when it finds no
    // code. A picture with two or more codes gives an empty text too, and results keep the order
    // of the images.
    const std::vector<std::string> found = lines(result.out);
    results.push_back(found.size() == 1 ? found[0] : std::string());
  }
  return results;
}

// The trimming includes the form feed pdftotext puts between pages: "a \n\n\f b" gives "a" and
// "b". A last line without a newline counts as well.
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    const auto first = line.find_first_not_of(" \t\f\r");
    if (first != std::string::npos) {
      const auto last = line.find_last_not_of(" \t\f\r");
      out.push_back(line.substr(first, last - first + 1));
    }
    start = end + 1;
  }
  return out;
}

}  // namespace pdftools
