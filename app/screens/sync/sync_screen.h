#pragma once

#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <cstdint>

#include "screens/shell/screen_state.h"

// The sync screen: connects this device to the shop's sync with the shop's
// sync password, shows the state of a connected device, syncs on demand and
// turns sync off. Starting sync for a shop that has none needs the owner or
// an admin logged in; without one (the login screen's way in) only joining
// the shop's existing sync is offered.
class SyncScreenState : public ScreenState {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(bool connected READ connected NOTIFY changed)
  Q_PROPERTY(bool upToDate READ upToDate NOTIFY changed)
  Q_PROPERTY(QString statusText READ statusText NOTIFY changed)
  Q_PROPERTY(QString details READ details NOTIFY changed)
  Q_PROPERTY(int pending READ pending NOTIFY changed)
  Q_PROPERTY(QString password READ password WRITE setPassword NOTIFY changed)
  Q_PROPERTY(QString hint READ hint NOTIFY changed)

 public:
  explicit SyncScreenState(QObject* parent = nullptr);

  bool connected() const;
  // The status is "ok": the card's cloud shows done, in green.
  bool upToDate() const;
  QString statusText() const;
  // The card's lines under its title: the device number, the last sync, the
  // changes waiting.
  QString details() const;
  int pending() const { return static_cast<int>(pending_); }
  QString password() const { return password_; }
  void setPassword(const QString& text);
  QString hint() const;

  Q_INVOKABLE void connectDevice();
  Q_INVOKABLE void syncNow();
  Q_INVOKABLE void disconnectDevice();
  // The unsent count again; at opening and on every status change.
  Q_INVOKABLE void refresh();

 protected:
  void showFailure(const QString& text) override { toast(text); }

 private:
  // A new shop sync may be started here (the owner or an admin is logged in).
  static bool canStart();
  // The question before the shop's data replaces this device's.
  static QCoro::Task<bool> askReplace(QPointer<SyncScreenState> self);
  static QCoro::Task<> connectTask(QPointer<SyncScreenState> self, QString password);
  static QCoro::Task<> syncNowTask(QPointer<SyncScreenState> self);
  static QCoro::Task<> disconnectTask(QPointer<SyncScreenState> self);
  // Busy off and the count again, while the screen is there.
  static void finish(const QPointer<SyncScreenState>& self);

  std::int64_t pending_ = 0;
  QString password_;
  bool working_ = false;
};
