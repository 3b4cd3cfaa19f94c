#include <gtest/gtest.h>

#include <QCoreApplication>

// Channels deliver through the event loop, so every test runs with an
// application object.
int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
