/*
 * Hands out one Registrar per unique key; whatever a registrar keeps lands in the registry's
 * shared services_ list, so services live until the registry is destroyed.
 */
#include "bridge/plugin_registry.h"

#include <stdexcept>

namespace bridge {

Messenger& Registrar::messenger() const { return registry_.messenger_; }
TextureRegistry& Registrar::textures() const { return registry_.textures_; }
QWindow* Registrar::view() const { return registry_.view_.data(); }
void Registrar::keep(std::unique_ptr<QObject> service) { registry_.services_.push_back(std::move(service)); }

PluginRegistry::PluginRegistry(Messenger& messenger, TextureRegistry& textures)
    : messenger_(messenger), textures_(textures) {}

// Pops from the back so that destruction runs newest first: services kept as A, B, C go C, B, A.
PluginRegistry::~PluginRegistry() {
  while (!services_.empty()) services_.pop_back();
}

Registrar& PluginRegistry::registrarFor(const QString& key) {
  // Checked before anything is stored, so a refused key leaves the registry unchanged.
  if (has(key)) throw std::invalid_argument("registration key used twice: " + key.toStdString());
  registrars_.push_back(std::unique_ptr<Registrar>(new Registrar(*this, key)));
  return *registrars_.back();
}

bool PluginRegistry::has(const QString& key) const {
  for (const auto& registrar : registrars_) {
    if (registrar->key() == key) return true;
  }
  return false;
}

QStringList PluginRegistry::keys() const {
  QStringList keys;
  for (const auto& registrar : registrars_) keys.append(registrar->key());
  return keys;
}

}  // namespace bridge
