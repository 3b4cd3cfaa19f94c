#include "core/platform/lifecycle.h"

AppLifecycle& AppLifecycle::instance() {
  static AppLifecycle* lifecycle = new AppLifecycle();  // lives for the run
  return *lifecycle;
}
