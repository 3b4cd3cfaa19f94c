#pragma once

// The one function through which the host starts App. The host loads the App
// library at run time and resolves kAppEntrySymbol; nothing else is shared.

class QQmlEngine;
class QQuickItem;

namespace bridge {
class Messenger;
class TextureRegistry;
}  // namespace bridge

extern "C" {

inline constexpr int kAppEntryVersion = 1;
inline constexpr const char kAppEntrySymbol[] = "zarnikAppStart";

// What the host hands to App. The objects live until the host quits.
struct ZarnikHost {
  int version;                        // kAppEntryVersion
  bridge::Messenger* messenger;       // the channels to the native services
  bridge::TextureRegistry* textures;  // pictures the host draws for App
  QQmlEngine* engine;                 // the engine of the host's view
  QQuickItem* content;                // the view's content item; App's root fills it
};

// Returns 0 once App's root window is in place; otherwise a non-zero code
// after it reported why on the standard error stream.
using ZarnikAppStart = int (*)(ZarnikHost* host);
}
