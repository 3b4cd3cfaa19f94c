/*
 * Keeps the two attached objects in file-level pointers without owning them.
 */
#include "core/platform/host.h"

#include <QPointer>

namespace {
// Turns null by itself when the messenger is destroyed, unlike the plain pointer below.
QPointer<bridge::Messenger> attachedMessenger;
bridge::TextureRegistry* attachedTextures = nullptr;
}  // namespace

void Host::attach(bridge::Messenger* messenger, bridge::TextureRegistry* textures) {
  attachedMessenger = messenger;
  attachedTextures = textures;
}

bridge::Messenger* Host::messenger() { return attachedMessenger.data(); }
bridge::TextureRegistry* Host::textures() { return attachedTextures; }
