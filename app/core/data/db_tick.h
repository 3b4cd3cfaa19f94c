#pragma once

#include <QObject>
#include <QtGlobal>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

// The change counter Db::tick: an observable integer, 0 at start, raised by
// sync after it applied changes from other devices or joined a shop. Screens
// bind to "value" (in QML the singleton DbTick, the same object as Db::tick)
// and reload when it changes.
class DbTick : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON
  Q_PROPERTY(qint64 value READ value NOTIFY valueChanged)

 public:
  // QML's instance: Db::tick, owned by C++.
  static DbTick* create(QQmlEngine*, QJSEngine*);

  qint64 value() const { return value_; }
  // Raises the counter by one and tells every listener.
  void bump() {
    ++value_;
    emit valueChanged(value_);
  }

 signals:
  void valueChanged(qint64 value);

 private:
  // Not default-constructible, so that QML takes the one instance from create().
  friend class Db;
  struct Token {};
  explicit DbTick(Token) {}

  qint64 value_ = 0;
};
