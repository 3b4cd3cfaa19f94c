#pragma once

#include <QHash>
#include <QImage>
#include <cstdint>
#include <functional>

namespace bridge {

// Pictures that the host produces for App to show by number (the camera
// preview): the host publishes frames under a texture id, App reads the latest
// one when its listener hears of a change. A plain class, not a QObject: it is
// shared between the host and App, which each carry their own copy of this
// library's code, so no meta-object of it may cross.
class TextureRegistry {
 public:
  using Listener = std::function<void(std::int64_t id)>;

  std::int64_t create();
  void publish(std::int64_t id, const QImage& frame);
  void remove(std::int64_t id);
  // A null image when the id is unknown or nothing was published yet.
  QImage frame(std::int64_t id) const;
  // One listener (App's view); an empty function removes it.
  void setListener(Listener listener) { listener_ = std::move(listener); }

 private:
  QHash<std::int64_t, QImage> frames_;
  std::int64_t nextId_ = 1;
  Listener listener_;
};

}  // namespace bridge
