#include <gtest/gtest.h>

#include <QCoreApplication>

// The HTTP client needs a Qt application object for its event loop.
int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
