#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <type_traits>
#include <exception>
#include <utility>

#include <qcoro/qcorotask.h>

#include "core/platform/detached.h"

// The base of every screen's state class. It holds what each screen repeats:
// one change signal for all its properties; busy and the error text; one
// action at a time, whose failure becomes the screen's error and whose result
// is dropped once the screen is gone; loads of which only the latest counts;
// navigation through the shell. The QML page declares its state object as a
// child and exposes it as `screenState`, by which the shell finds the page.
//
// A new screen copies screens/auth/login_screen.{h,cpp} and LoginScreen.qml.
class ScreenState : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool busy READ busy NOTIFY changed)
  Q_PROPERTY(QString error READ error NOTIFY changed)
  // False until the first load has been taken.
  Q_PROPERTY(bool loaded READ loaded NOTIFY changed)

 public:
  using QObject::QObject;

  // The back action of the page: it closes without a result.
  Q_INVOKABLE void back() { close(); }

  bool busy() const { return busy_; }
  QString error() const { return error_; }
  bool loaded() const { return loaded_; }

 signals:
  void changed();

 protected:
  // Runs make() now, unless another action runs (then it does nothing and
  // gives false). The task it makes may outlive the screen (a save must
  // finish), so it must not touch the screen after its first co_await;
  // `apply` gets its result only while the screen is still there. An
  // exception from either becomes error() through showFailure.
  template <typename Make, typename Apply>
  bool runAction(Make make, Apply apply) {
    if (busy_) return false;
    setBusy(true);
    setError({});
    runDetached(actionTask(QPointer<ScreenState>(this), std::move(make), std::move(apply)),
                "screen action");
    return true;
  }
  template <typename Make>
  bool runAction(Make make) {
    return runAction(std::move(make), [](auto&&...) {});
  }

  // Starts a load; its result reaches `apply` only if the screen is still
  // there and no later load has started meanwhile. A failure shows through
  // showFailure and keeps what the screen shows.
  template <typename Make, typename Apply>
  void runLoad(Make make, Apply apply) {
    const quint64 generation = ++loadGeneration_;
    runDetached(loadTask(QPointer<ScreenState>(this), generation, std::move(make), std::move(apply)),
                "screen load");
  }

  // A failed action or load. Sets error(); screens that show failures as a
  // toast override it.
  virtual void showFailure(const QString& text) { setError(text); }

  void setError(const QString& text);
  void setBusy(bool busy);
  void notify() { emit changed(); }

  // Navigation, only through the shell. `page` is a QML file of App's module,
  // relative to app/ ("screens/home/HomeScreen.qml").
  QCoro::Task<QVariant> push(QString page, QVariantMap properties = {});
  // This screen's page gives way to another; whoever pushed it gets the
  // result of the new page.
  void replace(const QString& page, const QVariantMap& properties = {});
  // This screen's page closes with the result.
  void close(const QVariant& result = {});
  void toast(const QString& text);
  QCoro::Task<bool> confirm(QString title, QString message);

 private:
  static QString failureText(const std::exception& error) { return QString::fromUtf8(error.what()); }

  template <typename Make, typename Apply>
  static QCoro::Task<> actionTask(QPointer<ScreenState> self, Make make, Apply apply) {
    QString failure;
    try {
      if constexpr (std::is_void_v<typename decltype(make())::value_type>) {
        co_await make();
        if (!self) co_return;
        self->setBusy(false);
        apply();
      } else {
        auto result = co_await make();
        if (!self) co_return;
        self->setBusy(false);
        apply(std::move(result));
      }
      co_return;
    } catch (const std::exception& error) {
      failure = failureText(error);
    } catch (...) {
      failure = QStringLiteral("Something went wrong");
    }
    if (!self) co_return;
    self->setBusy(false);
    self->showFailure(failure);
  }

  template <typename Make, typename Apply>
  static QCoro::Task<> loadTask(QPointer<ScreenState> self, quint64 generation, Make make, Apply apply) {
    QString failure;
    try {
      auto result = co_await make();
      if (!self || self->loadGeneration_ != generation) co_return;
      self->loaded_ = true;
      apply(std::move(result));
      self->notify();
      co_return;
    } catch (const std::exception& error) {
      failure = failureText(error);
    } catch (...) {
      failure = QStringLiteral("Something went wrong");
    }
    if (!self || self->loadGeneration_ != generation) co_return;
    self->showFailure(failure);
  }

  bool busy_ = false;
  bool loaded_ = false;
  QString error_;
  quint64 loadGeneration_ = 0;
};
