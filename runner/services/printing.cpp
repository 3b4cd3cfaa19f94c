/*
 * Turns PDF bytes into page images, printed sheets or a shared file. Raster and print requests are
 * answered at once, and their outcome follows as messages on the client channel, tied to the
 * request by its job number; share answers its own request when done. Rendering for raster runs on
 * a pool thread and returns to the main thread to send the pages, while print asks App midway for
 * a document that fits the chosen paper. Both load their PDF through the same temporary-file
 * helper.
 */
#include "services/printing.h"

#include <QCborArray>
#include <QCborMap>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QPageLayout>
#include <QPainter>
#include <QPdfDocument>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QThreadPool>
#include <QUrl>

#include "bridge/channels.h"
#include "services/window_finder.h"

namespace {

// Qt Pdf reads documents from files; the bytes go through a private temporary one.
struct LoadedPdf {
  // Declared before document, so the document is destroyed first and the file is removed after it.
  QTemporaryFile file;
  QPdfDocument document;
  bool ok = false;
};

void loadPdf(LoadedPdf& loaded, const QByteArray& pdf) {
  // The document opens the file by name, so buffered bytes have to be flushed first. An early
  // return leaves ok false; a PDF without pages also counts as not loaded.
  if (!loaded.file.open() || loaded.file.write(pdf) != pdf.size() || !loaded.file.flush()) return;
  loaded.ok = loaded.document.load(loaded.file.fileName()) == QPdfDocument::Error::None &&
              loaded.document.pageCount() > 0;
}

QString baseNameOnly(const QString& name) {
  // Drops folders, so ../x.pdf becomes x.pdf and the file lands in the share folder. A bare . or
  // .. and a name ending in a slash give an empty result, which share refuses.
  const QString base = QFileInfo(name).fileName();
  return base == QStringLiteral(".") || base == QStringLiteral("..") ? QString() : base;
}

}  // namespace

RasterResult rasterPdf(const QByteArray& pdf, const std::vector<int>& pages, double scale) {
  RasterResult result;
  LoadedPdf loaded;
  loadPdf(loaded, pdf);
  // Written as a negation so that NaN is refused too. A bad scale is reported with the same error
  // as a bad PDF.
  if (!loaded.ok || !(scale > 0) || scale > 20) {
    result.error = QString::fromLatin1(kMalformedPdf);
    return result;
  }
  std::vector<int> wanted = pages;
  if (wanted.empty()) {
    for (int page = 0; page < loaded.document.pageCount(); ++page) wanted.push_back(page);
  }
  for (const int page : wanted) {
    // Pages out of range are skipped without an error, so the result can hold fewer images than
    // were asked for.
    if (page < 0 || page >= loaded.document.pageCount()) continue;
    const QSizeF points = loaded.document.pagePointSize(page);
    // At scale 2 a page of 595 by 842 points gives 1190 by 1684 pixels. Fractions are cut off, and
    // the floor of 1 keeps a tiny page from an empty size.
    const QSize pixels(std::max(1, int(points.width() * scale)), std::max(1, int(points.height() * scale)));
    QImage image = loaded.document.render(page, pixels);
    result.pages.push_back(image.convertToFormat(QImage::Format_RGBA8888));
  }
  return result;
}

DesktopOpener systemOpener() {
  // An empty function marks sharing as unavailable; capabilities and share both test for it.
  if (QStandardPaths::findExecutable(QStringLiteral("xdg-open")).isEmpty()) return {};
  return [](const QString& path) { return QDesktopServices::openUrl(QUrl::fromLocalFile(path)); };
}

PrintDialog systemPrintDialog() {
  return [](QPrinter& printer, QWidget* window) {
    QPrintDialog dialog(&printer, window);
    return dialog.exec() == QDialog::Accepted;
  };
}

void PrintingService::registerWith(bridge::Registrar& registrar, DesktopOpener opener, PrintDialog printDialog) {
  registrar.keep(std::unique_ptr<QObject>(new PrintingService(registrar, std::move(opener), std::move(printDialog))));
}

PrintingService::PrintingService(bridge::Registrar& registrar, DesktopOpener opener, PrintDialog printDialog)
    : registrar_(registrar), opener_(std::move(opener)), printDialog_(std::move(printDialog)) {
  registrar.messenger().setRequestHandler(
      QString::fromLatin1(bridge::channels::kPrinting), [this](const bridge::Call& call, bridge::Responder responder) {
        const QCborMap args = call.arguments.toMap();
        if (call.method == QStringLiteral("capabilities")) {
          QCborMap caps;
          caps.insert(QStringLiteral("print"), true);
          caps.insert(QStringLiteral("share"), bool(opener_));
          caps.insert(QStringLiteral("raster"), true);
          responder.succeed(caps);
        } else if (call.method == QStringLiteral("raster")) {
          // Replying first means the answer goes out before the pages and the end message.
          responder.succeed();
          raster(args);
        } else if (call.method == QStringLiteral("print")) {
          responder.succeed();
          print(args);
        } else if (call.method == QStringLiteral("share")) {
          share(args, std::move(responder));
        } else {
          responder.fail(QStringLiteral("not_implemented"), QStringLiteral("Unknown request ") + call.method);
        }
      });
}

void PrintingService::tellApp(const QString& method, const QCborMap& args) {
  registrar_.messenger().send(QString::fromLatin1(bridge::channels::kPrintingClient), method, args,
                              [](const bridge::Reply&) {});
}

void PrintingService::raster(const QCborMap& args) {
  const qint64 job = args.value(QStringLiteral("job")).toInteger();
  const QByteArray pdf = args.value(QStringLiteral("pdf")).toByteArray();
  const double scale = args.value(QStringLiteral("scale")).toDouble(1.0);
  std::vector<int> pages;
  for (const QCborValue& page : args.value(QStringLiteral("pages")).toArray()) pages.push_back(int(page.toInteger()));

  // The service may be gone when rendering ends. The worker just carries this weak pointer along;
  // it is tested on the main thread.
  QPointer<PrintingService> self(this);
  // Rendering can take a while for long documents: off the main thread, with
  // the pages handed back to it.
  QThreadPool::globalInstance()->start([self, job, pdf, pages, scale] {
    RasterResult result = rasterPdf(pdf, pages, scale);
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [self, job, result = std::move(result)] {
          if (!self) return;
          for (const QImage& page : result.pages) {
            QCborMap message;
            message.insert(QStringLiteral("job"), job);
            // Four bytes a pixel leave no padding between rows, so the buffer is exactly width *
            // height * 4 bytes.
            message.insert(QStringLiteral("image"),
                           QByteArray(reinterpret_cast<const char*>(page.constBits()), page.sizeInBytes()));
            message.insert(QStringLiteral("width"), page.width());
            message.insert(QStringLiteral("height"), page.height());
            self->tellApp(QStringLiteral("page"), message);
          }
          // Comes after the last page, and on failure it comes alone with the error.
          QCborMap done;
          done.insert(QStringLiteral("job"), job);
          done.insert(QStringLiteral("error"), result.error ? QCborValue(*result.error) : QCborValue(nullptr));
          self->tellApp(QStringLiteral("rasterEnd"), done);
        },
        Qt::QueuedConnection);
  });
}

void PrintingService::print(const QCborMap& args) {
  const qint64 job = args.value(QStringLiteral("job")).toInteger();
  // The paths without a window, cancelled, failed and finished all report through this closure,
  // which sends an empty error as null.
  auto complete = [this, job](bool printed, const QString& error) {
    QCborMap done;
    done.insert(QStringLiteral("job"), job);
    done.insert(QStringLiteral("printed"), printed);
    done.insert(QStringLiteral("error"), error.isEmpty() ? QCborValue(nullptr) : QCborValue(error));
    tellApp(QStringLiteral("printEnd"), done);
  };
  QWidget* window = visibleWidgetShowing(registrar_.view());
  if (!window) {
    complete(false, QStringLiteral("Unable to find the main window"));
    return;
  }
  // Shared, because the reply handler below still draws on it after print has returned.
  auto printer = std::make_shared<QPrinter>(QPrinter::HighResolution);
  printer->setDocName(args.value(QStringLiteral("name")).toString());
  const QSizeF size(args.value(QStringLiteral("width")).toDouble(595), args.value(QStringLiteral("height")).toDouble(842));
  const QMarginsF margins(args.value(QStringLiteral("marginLeft")).toDouble(), args.value(QStringLiteral("marginTop")).toDouble(),
                          args.value(QStringLiteral("marginRight")).toDouble(), args.value(QStringLiteral("marginBottom")).toDouble());
  // Presets the dialog with App's paper. The user may change it, so the layout is read back from
  // the printer afterwards.
  printer->setPageLayout(QPageLayout(QPageSize(size, QPageSize::Point), QPageLayout::Portrait, margins, QPageLayout::Point));

  if (!printDialog_(*printer, window)) {
    complete(false, {});
    return;
  }
  // Ask App for the document laid out for the paper chosen.
  const QPageLayout chosen = printer->pageLayout();
  const QRectF paper = chosen.fullRect(QPageLayout::Point);
  const QMarginsF chosenMargins = chosen.margins(QPageLayout::Point);
  QCborMap layout;
  layout.insert(QStringLiteral("job"), job);
  layout.insert(QStringLiteral("width"), paper.width());
  layout.insert(QStringLiteral("height"), paper.height());
  layout.insert(QStringLiteral("marginLeft"), chosenMargins.left());
  layout.insert(QStringLiteral("marginTop"), chosenMargins.top());
  layout.insert(QStringLiteral("marginRight"), chosenMargins.right());
  layout.insert(QStringLiteral("marginBottom"), chosenMargins.bottom());
  registrar_.messenger().send(
      QString::fromLatin1(bridge::channels::kPrintingClient), QStringLiteral("layout"), layout,
      [printer, complete](const bridge::Reply& reply) {
        LoadedPdf loaded;
        if (reply.ok()) loadPdf(loaded, reply.result().toByteArray());
        if (!loaded.ok) {
          complete(false, QStringLiteral("Unable to load the PDF document"));
          return;
        }
        // Makes the viewport the whole sheet instead of the area inside the margins; it has to be
        // set before the viewport is read.
        printer->setFullPage(true);
        QPainter painter(printer.get());
        const QRect target = painter.viewport();
        for (int page = 0; page < loaded.document.pageCount(); ++page) {
          // The printer starts on a fresh page, so three pages need two breaks.
          if (page > 0) printer->newPage();
          painter.drawImage(target, loaded.document.render(page, target.size()));
        }
        complete(painter.end(), {});
      });
}

void PrintingService::share(const QCborMap& args, bridge::Responder responder) {
  if (!opener_) {
    responder.fail(QStringLiteral("share_unavailable"), QStringLiteral("Sharing is not available on this computer"));
    return;
  }
  const QString name = baseNameOnly(args.value(QStringLiteral("name")).toString());
  if (name.isEmpty()) {
    responder.fail(QStringLiteral("bad_name"), QStringLiteral("The file to share has no name"));
    return;
  }
  if (!shareFolder_) {
    // Made at the first share and kept by the service, since the program that opens the file may
    // read it after this call; the folder is removed with its QTemporaryDir.
    shareFolder_ = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/zarnik-share-XXXXXX"));
  }
  const QString path = shareFolder_->isValid() ? shareFolder_->filePath(name) : QString();
  QSaveFile file(path);
  const QByteArray pdf = args.value(QStringLiteral("pdf")).toByteArray();
  // The save file replaces the target only on commit, so a short write leaves no partial PDF under
  // that name. An invalid folder gives an empty path and ends here as well.
  if (path.isEmpty() || !file.open(QIODevice::WriteOnly) || file.write(pdf) != pdf.size() || !file.commit()) {
    const QString message = QStringLiteral("Unable to save the pdf file to ") + path;
    qWarning("%s", qPrintable(message));
    responder.fail(QStringLiteral("write_failed"), message);
    return;
  }
  if (!opener_(path)) {
    responder.fail(QStringLiteral("share_unavailable"), QStringLiteral("Sharing is not available on this computer"));
    return;
  }
  responder.succeed(path);
}
