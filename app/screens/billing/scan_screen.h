#pragma once

#include <QString>
#include <QtQml/qqmlregistration.h>
#include <memory>

#include "bridge/messenger.h"
#include "screens/shell/screen_state.h"

// The scan screen: the host's camera looks for one barcode, or the person
// types it; the screen closes once with the code (trimmed, never empty), or
// with nothing on Back. The camera runs while the screen is there.
class ScanScreenState : public ScreenState {
  Q_OBJECT
  QML_ELEMENT
  // The camera's frames in Host::textures(); 0 until it runs.
  Q_PROPERTY(qint64 textureId READ textureId NOTIFY changed)
  // The camera could not be opened: the notice shows in its place.
  Q_PROPERTY(bool cameraFailed READ cameraFailed NOTIFY changed)
  Q_PROPERTY(bool torchOn READ torchOn NOTIFY changed)

 public:
  explicit ScanScreenState(QObject* parent = nullptr);
  ~ScanScreenState() override;

  qint64 textureId() const { return textureId_; }
  bool cameraFailed() const { return cameraFailed_; }
  bool torchOn() const { return torchOn_; }

  // Listens for detections and starts the camera (once the view is shown).
  Q_INVOKABLE void start();
  Q_INVOKABLE void toggleTorch();
  // The single exit with a code: nothing once finished, or for a blank text.
  Q_INVOKABLE void finish(const QString& text);

 private:
  static QCoro::Task<> startCamera(QPointer<ScanScreenState> self);
  static QCoro::Task<> switchTorch(QPointer<ScanScreenState> self);

  qint64 textureId_ = 0;
  bool cameraFailed_ = false;
  bool torchOn_ = false;
  bool started_ = false;
  bool finished_ = false;
  std::unique_ptr<bridge::Subscription> detections_;
};
