#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWindow>
#include <memory>
#include <vector>

#include "bridge/messenger.h"
#include "bridge/texture_registry.h"

namespace bridge {

class PluginRegistry;

// What one native service gets to register itself: the messenger for its
// channels, the texture registry, the window that shows App (null when there
// is none) and a place to keep the service alive.
class Registrar {
 public:
  Registrar(const Registrar&) = delete;
  Registrar& operator=(const Registrar&) = delete;

  const QString& key() const noexcept { return key_; }
  Messenger& messenger() const;
  TextureRegistry& textures() const;
  QWindow* view() const;
  // The registry keeps the service until it is destroyed itself.
  void keep(std::unique_ptr<QObject> service);

 private:
  friend class PluginRegistry;
  Registrar(PluginRegistry& registry, QString key) : registry_(registry), key_(std::move(key)) {}
  PluginRegistry& registry_;
  QString key_;
};

// Hands out one registrar per registration key and owns the registered
// services; they are destroyed in the reverse order of registration.
class PluginRegistry {
 public:
  PluginRegistry(Messenger& messenger, TextureRegistry& textures);
  PluginRegistry(const PluginRegistry&) = delete;
  PluginRegistry& operator=(const PluginRegistry&) = delete;
  ~PluginRegistry();

  // Fails with std::invalid_argument when the key was handed out before: two
  // services on one key would fight over their channels.
  Registrar& registrarFor(const QString& key);
  bool has(const QString& key) const;
  // The keys in the order they were asked for.
  QStringList keys() const;

  void setView(QWindow* view) { view_ = view; }

 private:
  friend class Registrar;
  Messenger& messenger_;
  TextureRegistry& textures_;
  QPointer<QWindow> view_;
  std::vector<std::unique_ptr<Registrar>> registrars_;
  std::vector<std::unique_ptr<QObject>> services_;
};

}  // namespace bridge
