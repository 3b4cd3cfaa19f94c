#pragma once

#include <QCborValue>
#include <QSize>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "bridge/messenger.h"

// The host's camera barcode scanner as App uses it: start it (back camera,
// every symbology, a code not reported again until another was seen), listen
// to its detections, switch the torch, stop it. Its frames are in
// Host::textures() under the started texture id.
namespace scanner {

struct Started {
  std::int64_t textureId = 0;
  QSize size;
};
// What "start" answered: the texture, or the error code ("no_camera",
// "camera_error", or the messenger's own when there is no scanner at all).
struct StartResult {
  std::optional<Started> started;
  QString errorCode;
};

QCoro::Task<StartResult> start();
// The torch's new state, or none when the scanner refused.
QCoro::Task<std::optional<bool>> toggleTorch();
// Fire and forget: the camera goes off; nothing when there is no host.
void stop();

// Calls onEvent with every detection event until the subscription goes; none
// when there is no host.
std::unique_ptr<bridge::Subscription> listen(std::function<void(const QCborValue& event)> onEvent);

// The text of a detection event's first code, or none when the event lists
// no code or the first has no text.
std::optional<QString> firstCode(const QCborValue& event);

}  // namespace scanner
