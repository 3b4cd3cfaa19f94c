#include <gtest/gtest.h>

#include <QCoreApplication>

#include "postgres_cluster.h"

// The HTTP client needs a Qt application object for its event loop.
int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  const int result = RUN_ALL_TESTS();
  service::testing::PostgresCluster::stopShared();
  return result;
}
