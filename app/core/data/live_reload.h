#pragma once

#include <QObject>
#include <functional>

// The behaviour that makes a screen showing stored data reload when data
// arrives from other devices: on every change of Db::tick it calls the
// screen's own reload, while the screen is shown, and nothing otherwise.
//
// A screen's state owns one as a Qt child; the listener goes with it when the
// screen is closed for good, so no reload ever reaches a destroyed screen.
class LiveReload : public QObject {
  Q_OBJECT

 public:
  // `isShown` defaults to always shown; screens under another page pass a test.
  LiveReload(QObject* screenState, std::function<void()> reload, std::function<bool()> isShown = {});

 private:
  void onTick();

  std::function<void()> reload_;
  std::function<bool()> isShown_;
};
