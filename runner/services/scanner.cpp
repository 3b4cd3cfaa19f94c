/*
 * Turns camera frames into a live texture and barcode events. A start request opens a camera and
 * ties it to a video sink, which hands every new frame to onFrame(); that publishes the picture
 * and may pass a copy to the thread pool for decoding. The texts return through the application's
 * event queue to onDetected(), which decides whether the listener hears of them. camera_ doubles
 * as the sign that the scanner runs, and stop() undoes start() in whatever state it finds, so a
 * restart, the stop request and the destructor share it.
 */
#include "services/scanner.h"

#include <QCamera>
#include <QCameraDevice>
#include <QCameraFormat>
#include <QCborArray>
#include <QCborMap>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QRunnable>
#include <QThreadPool>
#include <QVideoFrame>
#include <QVideoSink>

// Has to stand before the include: it makes text() return a UTF-8 std::string, which
// QString::fromStdString() below expects.
#define ZX_USE_UTF8 1
#include <ZXing/ReadBarcode.h>

#include "bridge/channels.h"

QStringList decodeBarcodes(const QImage& image) {
  // RGBX8888 fixes the byte order on every machine, to match ImageFormat::RGBX. The view only
  // points at these pixels, so rgbx must outlive it.
  const QImage rgbx = image.convertToFormat(QImage::Format_RGBX8888);
  const ZXing::ImageView view(rgbx.constBits(), rgbx.width(), rgbx.height(), ZXing::ImageFormat::RGBX,
                              int(rgbx.bytesPerLine()));
  QStringList texts;
  for (const ZXing::Result& result : ZXing::ReadBarcodes(view)) {
    if (result.isValid()) texts.append(QString::fromStdString(result.text()));
  }
  return texts;
}

QCborMap detectionEvent(const QStringList& texts) {
  QCborArray codes;
  for (const QString& text : texts) codes.append(QCborMap{{QStringLiteral("text"), text}});
  return QCborMap{{QStringLiteral("codes"), codes}};
}

void ScannerService::registerWith(bridge::Registrar& registrar) {
  // The constructor is private, so std::make_unique cannot call it. The handlers capture the bare
  // `this`, hence the registrar is given the service to own.
  registrar.keep(std::unique_ptr<QObject>(new ScannerService(registrar)));
}

ScannerService::ScannerService(bridge::Registrar& registrar) : registrar_(registrar) {
  auto& messenger = registrar.messenger();
  messenger.setRequestHandler(QString::fromLatin1(bridge::channels::kScanner),
                              [this](const bridge::Call& call, bridge::Responder responder) {
                                if (call.method == QStringLiteral("start")) {
                                  start(std::move(responder));
                                } else if (call.method == QStringLiteral("torch")) {
                                  if (!camera_) {
                                    responder.fail(QStringLiteral("not_started"), QStringLiteral("The scanner is not running"));
                                    return;
                                  }
                                  const bool on = camera_->torchMode() != QCamera::TorchOn;
                                  camera_->setTorchMode(on ? QCamera::TorchOn : QCamera::TorchOff);
                                  responder.succeed(on);
                                } else if (call.method == QStringLiteral("stop")) {
                                  stop();
                                  responder.succeed();
                                } else {
                                  responder.fail(QStringLiteral("not_implemented"), QStringLiteral("Unknown request ") + call.method);
                                }
                              });
  messenger.setStreamHandler(QString::fromLatin1(bridge::channels::kScannerEvents),
                             {[this](const QCborValue&, bridge::EventSink sink) { events_.emplace(std::move(sink)); },
                              [this] { events_.reset(); }});
}

ScannerService::~ScannerService() { stop(); }

void ScannerService::start(bridge::Responder responder) {
  if (camera_) stop();
  const auto inputs = QMediaDevices::videoInputs();
  if (inputs.isEmpty()) {
    responder.fail(QStringLiteral("no_camera"), QStringLiteral("No camera is connected"));
    return;
  }
  QCameraDevice device = QMediaDevices::defaultVideoInput();
  for (const QCameraDevice& input : inputs) {
    // A back camera wins over the default one; among several the last listed is taken.
    if (input.position() == QCameraDevice::BackFace) device = input;
  }
  camera_ = std::make_unique<QCamera>(device);
  // The largest format up to 1920 x 1080: enough for barcodes, light on decoding.
  QCameraFormat chosen;
  for (const QCameraFormat& format : device.videoFormats()) {
    const QSize size = format.resolution();
    if (size.width() > 1920 || size.height() > 1080) continue;
    // Compares areas: of 640 x 480, 1280 x 720 and 2560 x 1440 the second is chosen, as the third
    // is over the limit. Equal areas keep the first. If nothing fits, the camera stays on its own
    // default.
    if (chosen.isNull() || size.width() * size.height() > chosen.resolution().width() * chosen.resolution().height()) {
      chosen = format;
    }
  }
  if (!chosen.isNull()) camera_->setCameraFormat(chosen);
  if (camera_->error() != QCamera::NoError) {
    const QString why = camera_->errorString();
    camera_.reset();
    responder.fail(QStringLiteral("camera_error"), QStringLiteral("The camera cannot be set up: ") + why);
    return;
  }
  session_ = std::make_unique<QMediaCaptureSession>();
  sink_ = std::make_unique<QVideoSink>();
  session_->setCamera(camera_.get());
  session_->setVideoSink(sink_.get());
  connect(sink_.get(), &QVideoSink::videoFrameChanged, this, &ScannerService::onFrame);
  // Created before the camera starts, since onFrame() drops frames while texture_ is 0.
  texture_ = registrar_.textures().create();
  camera_->start();
  const QSize size = chosen.isNull() ? QSize(1280, 720) : chosen.resolution();
  QCborMap reply;
  reply.insert(QStringLiteral("texture"), qint64(texture_));
  reply.insert(QStringLiteral("width"), size.width());
  reply.insert(QStringLiteral("height"), size.height());
  responder.succeed(reply);
}

void ScannerService::stop() {
  if (camera_) camera_->stop();
  sink_.reset();
  session_.reset();
  camera_.reset();
  if (texture_) registrar_.textures().remove(texture_);
  // Zero also turns away a frame call that was already queued. analysing_ is left alone, because a
  // decode still running clears it in onDetected().
  texture_ = 0;
  lastDetected_.clear();
}

void ScannerService::onFrame(const QVideoFrame& frame) {
  const QImage image = frame.toImage();
  if (image.isNull() || !texture_) return;
  registrar_.textures().publish(texture_, image);
  if (analysing_ || !events_) return;
  analysing_ = true;
  // The pool job can outlive the service, so the result is posted to the application object and
  // `self` is tested only there, on the main thread.
  QPointer<ScannerService> self(this);
  QThreadPool::globalInstance()->start([self, image] {
    const QStringList texts = decodeBarcodes(image);
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [self, texts] {
          if (self) self->onDetected(texts);
        },
        Qt::QueuedConnection);
  });
}

void ScannerService::onDetected(const QStringList& texts) {
  // Cleared before any return, or no later frame would be decoded. An empty result leaves
  // lastDetected_ as it is: A, nothing, A sends one event, while A, B, A sends three.
  analysing_ = false;
  if (texts.isEmpty() || texts == lastDetected_ || !events_) return;
  lastDetected_ = texts;
  events_->send(detectionEvent(texts));
}
