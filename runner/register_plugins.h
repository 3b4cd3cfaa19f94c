#pragma once

#include "bridge/plugin_registry.h"

// Registers the native services in this order: file dialogs, biometric
// prompt, camera barcode scanner, printing.
void RegisterGeneratedPlugins(bridge::PluginRegistry& registry);
