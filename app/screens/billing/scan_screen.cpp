#include "screens/billing/scan_screen.h"

#include "core/platform/scanner.h"

ScanScreenState::ScanScreenState(QObject* parent) : ScreenState(parent) {}

ScanScreenState::~ScanScreenState() {
  detections_.reset();
  // Also when the start's answer is still on its way: the host handles the
  // stop after the start, so the camera never stays on behind a closed screen.
  if (started_) scanner::stop();
}

void ScanScreenState::start() {
  if (started_) return;
  started_ = true;
  detections_ = scanner::listen([this](const QCborValue& event) {
    // Only the first code of a report counts.
    if (const auto code = scanner::firstCode(event)) finish(*code);
  });
  runDetached(startCamera(QPointer<ScanScreenState>(this)), "camera start");
}

QCoro::Task<> ScanScreenState::startCamera(QPointer<ScanScreenState> self) {
  const scanner::StartResult result = co_await scanner::start();
  if (!self) co_return;
  if (result.started) {
    self->textureId_ = result.started->textureId;
  } else {
    self->cameraFailed_ = true;
  }
  self->notify();
}

void ScanScreenState::toggleTorch() {
  if (textureId_ == 0) return;
  runDetached(switchTorch(QPointer<ScanScreenState>(this)), "torch");
}

QCoro::Task<> ScanScreenState::switchTorch(QPointer<ScanScreenState> self) {
  const std::optional<bool> on = co_await scanner::toggleTorch();
  if (!self || !on) co_return;
  self->torchOn_ = *on;
  self->notify();
}

void ScanScreenState::finish(const QString& text) {
  const QString code = text.trimmed();
  if (finished_ || code.isEmpty()) return;
  finished_ = true;
  close(code);
}
