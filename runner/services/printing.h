#pragma once

#include <QByteArray>
#include <QImage>
#include <QObject>
#include <QString>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "bridge/plugin_registry.h"

// One rasterised page, or the reason a document could not be read.
struct RasterResult {
  std::vector<QImage> pages;  // RGBA 8 bits a channel
  std::optional<QString> error;
};

inline constexpr char kMalformedPdf[] = "Cannot raster a malformed PDF file";

// Renders the wanted pages (all when empty) at `scale` pixels per PDF point.
RasterResult rasterPdf(const QByteArray& pdf, const std::vector<int>& pages, double scale);

// How a shared file reaches the desktop; true when it was handed over.
using DesktopOpener = std::function<bool(const QString& path)>;
DesktopOpener systemOpener();  // empty when this desktop has no opener

class QPrinter;
class QWidget;

// Shows the print dialog for the printer; true when the user prints. A seam
// so that tests choose the paper and print into a file.
using PrintDialog = std::function<bool(QPrinter& printer, QWidget* window)>;
PrintDialog systemPrintDialog();

// Printing and sharing on bridge::channels::kPrinting, with App's side on
// kPrintingClient (pages, page layouts, completion).
class PrintingService : public QObject {
 public:
  static void registerWith(bridge::Registrar& registrar, DesktopOpener opener,
                           PrintDialog printDialog = systemPrintDialog());

 private:
  PrintingService(bridge::Registrar& registrar, DesktopOpener opener, PrintDialog printDialog);
  void raster(const QCborMap& args);
  void print(const QCborMap& args);
  void share(const QCborMap& args, bridge::Responder responder);
  void tellApp(const QString& method, const QCborMap& args);

  bridge::Registrar& registrar_;
  DesktopOpener opener_;
  PrintDialog printDialog_;
  std::unique_ptr<QTemporaryDir> shareFolder_;  // private to this user, removed at exit
};
