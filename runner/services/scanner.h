#pragma once

#include <QCborMap>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <memory>
#include <optional>

#include "bridge/plugin_registry.h"

class QCamera;
class QMediaCaptureSession;
class QVideoFrame;
class QVideoSink;

// The texts of the barcodes zxing-cpp finds in one picture (any format).
QStringList decodeBarcodes(const QImage& image);
// The event sent for one frame's codes: {"codes": [{"text": ...}, ...]}.
QCborMap detectionEvent(const QStringList& texts);

// The camera barcode scanner: "start", "torch", "stop" on
// bridge::channels::kScanner, detections on kScannerEvents. Frames are shown
// through the texture registry and analysed off the main thread, one at a
// time; every reply and event is sent from the main thread.
class ScannerService : public QObject {
 public:
  static void registerWith(bridge::Registrar& registrar);
  ~ScannerService() override;

 private:
  explicit ScannerService(bridge::Registrar& registrar);
  void start(bridge::Responder responder);
  void stop();
  void onFrame(const QVideoFrame& frame);
  void onDetected(const QStringList& texts);

  bridge::Registrar& registrar_;
  std::unique_ptr<QMediaCaptureSession> session_;
  std::unique_ptr<QCamera> camera_;
  std::unique_ptr<QVideoSink> sink_;
  std::optional<bridge::EventSink> events_;
  std::int64_t texture_ = 0;
  bool analysing_ = false;
  QStringList lastDetected_;  // duplicate detections are suppressed
};
