#pragma once

#include "bridge/messenger.h"
#include "bridge/texture_registry.h"

// App's link to the host program: the messenger of the native services.
// Set once by the entry point (tests set their own); null before that.
class Host {
 public:
  static void attach(bridge::Messenger* messenger, bridge::TextureRegistry* textures);
  static bridge::Messenger* messenger();
  static bridge::TextureRegistry* textures();
};
