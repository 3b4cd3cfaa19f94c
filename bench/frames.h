#pragma once

// Waiting for what a screen benchmark measures: a state, then the frame that
// shows it.
#include <QEventLoop>
#include <QElapsedTimer>
#include <QQuickWindow>
#include <cstdio>
#include <cstdlib>
#include <functional>

namespace bench {

inline double msSince(const QElapsedTimer& timer) { return static_cast<double>(timer.nsecsElapsed()) / 1e6; }

// Runs the event loop until done() holds (its milliseconds of `timer` into
// `held`), then until the window has drawn one more frame; gives the
// milliseconds of `timer` at that frame. A run in which done() never comes (a
// tap lost on a loaded machine) ends after 20 s with a message instead of
// hanging; a frame that does not come within 2 s counts as drawn when done()
// held.
inline double untilDrawn(QQuickWindow& window, const std::function<bool()>& done, const QElapsedTimer& timer,
                         double* held = nullptr) {
  QEventLoop loop;
  QElapsedTimer waiting;
  waiting.start();
  while (!done()) {
    if (waiting.elapsed() > 20000) {
      std::fprintf(stderr, "what the benchmark waits for did not happen in 20 s\n");
      std::exit(1);
    }
    loop.processEvents(QEventLoop::AllEvents, 5);
  }
  const double heldAt = msSince(timer);
  if (held) *held = heldAt;
  bool drawn = false;
  const auto connection = QObject::connect(&window, &QQuickWindow::frameSwapped, [&drawn] { drawn = true; });
  window.update();  // a frame even when nothing changed on screen
  waiting.restart();
  while (!drawn && waiting.elapsed() < 2000) loop.processEvents(QEventLoop::AllEvents, 5);
  QObject::disconnect(connection);
  return drawn ? msSince(timer) : heldAt;
}

}  // namespace bench
