#pragma once

#include <QObject>
#include <QtGlobal>

// The change counter Db::tick: an observable integer, 0 at start, raised by
// sync after it applied changes from other devices or joined a shop. Screens
// bind to "value" and reload when it changes.
class DbTick : public QObject {
  Q_OBJECT
  Q_PROPERTY(qint64 value READ value NOTIFY valueChanged)

 public:
  using QObject::QObject;

  qint64 value() const { return value_; }
  // Raises the counter by one and tells every listener.
  void bump() {
    ++value_;
    emit valueChanged(value_);
  }

 signals:
  void valueChanged(qint64 value);

 private:
  qint64 value_ = 0;
};
