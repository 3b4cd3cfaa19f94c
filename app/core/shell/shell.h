#pragma once

#include <QHash>
#include <QObject>
#include <QVariant>
#include <QtQml/qqmlregistration.h>
#include <functional>

class QJSEngine;
class QQmlEngine;

// The root window's side of toast, confirm, push and showPhoto: the C++
// functions ask through the signals, the root window (Main.qml) shows the
// message, the dialog or the page and answers through the invokables.
class Shell : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON
 public:
  static Shell& instance();
  static Shell* create(QQmlEngine*, QJSEngine*);

  // Installs toast, confirm and push (core/ui) through this shell.
  static void installUiHooks();

  // Ids of open questions and pages; answers to unknown ids are ignored.
  int askConfirm(const QString& title, const QString& message, std::function<void(bool)> onAnswer);
  int openPage(const QString& page, const QVariantMap& properties, std::function<void(QVariant)> onClosed);
  int openDialog(const QString& dialog, const QVariantMap& properties, std::function<void(QVariant)> onClosed);

  Q_INVOKABLE void answerConfirm(int id, bool yes);
  Q_INVOKABLE void pageClosed(int id, const QVariant& result);
  Q_INVOKABLE void dialogClosed(int id, const QVariant& result);

 signals:
  void toastRequested(const QString& text);
  void confirmRequested(int id, const QString& title, const QString& message);
  void pushRequested(int id, const QString& page, const QVariantMap& properties);
  // The page whose `screenState` is `screen` gives way to page, or closes.
  void replaceRequested(QObject* screen, const QString& page, const QVariantMap& properties);
  void closeRequested(QObject* screen, const QVariant& result);
  void logOutRequested();
  void dialogRequested(int id, const QString& dialog, const QVariantMap& properties);
  void photoRequested(const QString& photo);

 private:
  // Not default-constructible, so that QML takes the one instance from create().
  struct Token {};
  explicit Shell(Token) {}
  QHash<int, std::function<void(bool)>> confirms_;
  QHash<int, std::function<void(QVariant)>> pages_;
  QHash<int, std::function<void(QVariant)>> dialogs_;
  int nextId_ = 1;
};
