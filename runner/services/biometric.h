#pragma once

#include "bridge/plugin_registry.h"

// The biometric prompt. This host has no biometric or device authentication
// of its own: it says so to every request.
void registerBiometricService(bridge::Registrar& registrar);
