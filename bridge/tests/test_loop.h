#pragma once

#include <QCoreApplication>

// Runs the loop for a while so that anything queued has had its chance.
inline void drainEvents() {
  for (int round = 0; round < 20; ++round) QCoreApplication::processEvents();
}
