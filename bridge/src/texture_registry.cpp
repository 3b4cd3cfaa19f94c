/*
 * Keeps the latest frame per texture id and tells a listener, by id, when publish() replaces one.
 */
#include "bridge/texture_registry.h"

namespace bridge {

std::int64_t TextureRegistry::create() {
  const auto id = nextId_++;
  frames_.insert(id, QImage());
  return id;
}

void TextureRegistry::publish(std::int64_t id, const QImage& frame) {
  const auto it = frames_.find(id);
  // An unknown or already removed id is dropped silently, without a listener call.
  if (it == frames_.end()) return;
  *it = frame;
  if (listener_) listener_(id);
}

void TextureRegistry::remove(std::int64_t id) { frames_.remove(id); }

QImage TextureRegistry::frame(std::int64_t id) const { return frames_.value(id); }

}  // namespace bridge
