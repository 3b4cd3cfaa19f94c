#include "core/data/live_reload.h"

#include "core/data/db.h"

LiveReload::LiveReload(QObject* screenState, std::function<void()> reload, std::function<bool()> isShown)
    : QObject(screenState), reload_(std::move(reload)), isShown_(std::move(isShown)) {
  // The connection's context is this object, so it ends with the screen.
  connect(&Db::tick(), &DbTick::valueChanged, this, &LiveReload::onTick);
}

void LiveReload::onTick() {
  if (isShown_ && !isShown_()) return;
  if (reload_) reload_();
}
