#pragma once

#include <QMainWindow>
#include <QQuickWidget>
#include <memory>

#include "bridge/messenger.h"
#include "bridge/plugin_registry.h"
#include "bridge/texture_registry.h"

// The main window "ZARNIK Collection": it hosts the Qt Quick view that App
// draws into, and the registry of the native services. It keeps the frame it
// was laid out with, whatever size the view asks for.
class MainWindow : public QMainWindow {
 public:
  MainWindow();
  ~MainWindow() override;

  QQuickWidget& view() { return *view_; }
  bridge::Messenger& messenger() { return messenger_; }
  bridge::TextureRegistry& textures() { return textures_; }
  bridge::PluginRegistry& registry() { return *registry_; }

 protected:
  // Keeps the view's content item (where App's root lives) the view's size.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bridge::Messenger messenger_;
  bridge::TextureRegistry textures_;
  std::unique_ptr<bridge::PluginRegistry> registry_;
  QQuickWidget* view_;  // owned by this window as its central widget
};
