#pragma once

// The main of a GUI test program that works on screens behind the login:
// a private HOME, the application, the test's clock, App started through its
// entry point up to its first login screen, then the tests.

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <cstdio>
#include <functional>

#include "core/platform/clock.h"
#include "support/gui_driver.h"
#include "support/gui_start.h"

namespace gui {

inline int runAppTests(int argc, char** argv, AppWindow*& app, std::function<QDateTime()> now) {
  useTemporaryHome();
  QGuiApplication application(argc, argv);
  QGuiApplication::setApplicationName(QStringLiteral("ZARNIK"));
  ::testing::InitGoogleTest(&argc, argv);
  Clock::set(std::move(now));
  AppWindow window;
  app = &window;
  if (!gui::startToLogin(window)) return 1;
  const int failed = RUN_ALL_TESTS();
  app = nullptr;
  return failed;
}

}  // namespace gui
