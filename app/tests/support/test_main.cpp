#include <gtest/gtest.h>

#include <QGuiApplication>

// App's logic runs on the Qt event loop; each test binary has one application.
int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
