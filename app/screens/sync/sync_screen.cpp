/*
 * Connects this device to the shop's sync, runs a sync on demand and turns sync off, while showing
 * its state. Each of the three actions sets working_ and starts a detached task, and working_
 * keeps a second action from starting meanwhile. The tasks hold the screen by QPointer, since it
 * may be closed during a wait, and end in finish(), which releases working_ and the busy state and
 * recounts the unsent changes. Connected state and status text are read straight from Sync, so a
 * status change only has to notify QML.
 */
#include "screens/sync/sync_screen.h"

#include <utility>

#include "core/auth/auth.h"
#include "core/data/db.h"
#include "core/shell/ui.h"
#include "core/sync/sync.h"

namespace {

// Counted in characters after trimming; the texts of tooShort() and hint() name the same number
// and must change with it.
constexpr int kMinimumPassword = 8;

// Built outside the coroutines below: GCC 12 cannot take QStringLiteral in a
// coroutine. Awaited tasks are made in statements of their own: GCC 12
// destroys the temporaries of a co_await expression twice.
QString tooShort() { return QStringLiteral("The sync password must be at least 8 characters"); }
QString startTitle() { return QStringLiteral("Start sync for this shop?"); }
QString startMessage() {
  return QStringLiteral(
      "Sync is not set up yet. This creates it with the password you typed. Keep the password safe: every other "
      "phone and computer needs it to connect.");
}
QString notStartedHere() {
  return QStringLiteral(
      "Sync is not set up for this shop yet. The owner or an admin starts it after logging in on the first device.");
}
QString replaceTitle() { return QStringLiteral("Replace the data on this device?"); }
QString replaceMessage() {
  return QStringLiteral(
      "The shop already has synced data. The data saved on this device will be removed and replaced with the shop "
      "data.");
}
QString connectedText() { return QStringLiteral("This device is connected"); }
QString unreachable() { return QStringLiteral("Could not reach the sync server. Check the internet connection."); }
QString offTitle() { return QStringLiteral("Turn off sync on this device?"); }
QString offMessage(std::int64_t pending) {
  QString text = QStringLiteral("The data stays on this device, but it will stop updating from other devices.");
  // The warning appears only when something would be left behind: 3 pending adds "3 changes not
  // sent yet", 0 adds nothing.
  if (pending >= 1) text += QStringLiteral(" %1 changes not sent yet will not reach the other devices.").arg(pending);
  return text;
}

// What a failed connect shows: the service's or sync's own words, the lost
// connection as such, and a failure on this device as one here (never as
// "no internet").
QString connectFailure(std::exception_ptr failure) {
  // Rethrowing lets the handlers sort the stored exception by type. They are tried from top to
  // bottom, so the specific ones stand before std::exception.
  try {
    std::rethrow_exception(failure);
  } catch (const SyncError& error) {
    return QString::fromStdString(error.what());
  } catch (const SyncUnreachable&) {
    return unreachable();
  } catch (const std::exception& error) {
    return QStringLiteral("The data on this device could not be changed (%1)").arg(QString::fromUtf8(error.what()));
  } catch (...) {
    return unreachable();
  }
}

}  // namespace

SyncScreenState::SyncScreenState(QObject* parent) : ScreenState(parent) {
  // With this as the context object, Qt drops the connection when the screen is destroyed. The
  // pending count is a stored copy, so it has to be fetched again on every status change.
  connect(&Sync::status(), &SyncStatus::changed, this, [this] {
    notify();
    refresh();
  });
  refresh();
}

bool SyncScreenState::connected() const { return Sync::on(); }

bool SyncScreenState::upToDate() const { return Sync::status().value() == QLatin1String("ok"); }

QString SyncScreenState::statusText() const { return Sync::statusText(); }

QString SyncScreenState::details() const {
  QStringList lines{QStringLiteral("Device number %1").arg(Db::device())};
  // Before the first sync there is no time to show, so the line is left out; the same goes for a
  // pending count of 0.
  if (Sync::lastSync) lines << QStringLiteral("Last synced ") + dateText(Sync::lastSync->toString(Qt::ISODateWithMs));
  if (pending_ > 0) lines << QStringLiteral("%1 changes waiting to be sent").arg(pending_);
  return lines.join(QLatin1Char('\n'));
}

void SyncScreenState::setPassword(const QString& text) {
  if (password_ == text) return;
  password_ = text;
  notify();
}

QString SyncScreenState::hint() const {
  if (canStart()) {
    return QStringLiteral("First device: choose a new password (8 characters or more). Other devices: type the same password.");
  }
  return QStringLiteral(
      "Type the shop's sync password, the same as on the other devices. Sync for a new shop is started by the owner "
      "or an admin after logging in.");
}

bool SyncScreenState::canStart() { return Auth::isAdmin(); }

void SyncScreenState::refresh() {
  runLoad([] { return Sync::pendingCount(); }, [this](std::int64_t count) { pending_ = count; });
}

// Static and given a QPointer, so the tasks can call it without first testing whether the screen
// still exists.
void SyncScreenState::finish(const QPointer<SyncScreenState>& self) {
  if (!self) return;
  self->working_ = false;
  self->setBusy(false);
  self->refresh();
}

void SyncScreenState::connectDevice() {
  if (working_) return;
  const QString password = password_.trimmed();
  // toUcs4 counts whole code points, while QString::size counts UTF-16 units. Seven emoji make 14
  // units but only 7 characters, and are refused.
  if (password.toUcs4().size() < kMinimumPassword) {
    toast(tooShort());
    return;
  }
  // Set before the task starts, so a second tap is turned away from the first moment.
  working_ = true;
  setBusy(true);
  runDetached(connectTask(this, password), "sync connect");
}

QCoro::Task<bool> SyncScreenState::askReplace(QPointer<SyncScreenState> self) {
  // With the screen gone nobody can answer: this device's data stays.
  if (!self) co_return false;
  QCoro::Task<bool> asking = self->confirm(replaceTitle(), replaceMessage());
  co_return co_await std::move(asking);
}

QCoro::Task<> SyncScreenState::connectTask(QPointer<SyncScreenState> self, QString password) {
  std::exception_ptr failure;
  try {
    // Only a shop without sync takes this branch. Starting it needs an admin and a confirmed
    // question, and setup() is reached only after both.
    if (!co_await Sync::isSetup()) {
      if (!self) co_return;
      if (!canStart()) {
        self->toast(notStartedHere());
        finish(self);
        co_return;
      }
      QCoro::Task<bool> asking = self->confirm(startTitle(), startMessage());
      const bool start = co_await std::move(asking);
      if (!start || !self) {
        finish(self);
        co_return;
      }
      QCoro::Task<> settingUp = Sync::setup(password);
      // Control goes on to the join below, so the device that sets sync up is also connected by
      // it.
      co_await std::move(settingUp);
    }
    if (!self) co_return;
    // The question is passed as a callback, so join() decides whether and when to ask it.
    QCoro::Task<bool> joining = Sync::join(password, [self] { return askReplace(self); });
    const bool joined = co_await std::move(joining);
    // When join() returns false, the typed password stays in the field and no message appears.
    if (self && joined) {
      self->setPassword({});
      self->toast(connectedText());
    }
  } catch (...) {
    failure = std::current_exception();
  }
  // The failure is shown outside the try block, so success and failure share the same finish()
  // afterwards.
  if (failure && self) self->toast(connectFailure(failure));
  finish(self);
}

void SyncScreenState::syncNow() {
  if (working_) return;
  working_ = true;
  setBusy(true);
  runDetached(syncNowTask(this), "sync now");
}

QCoro::Task<> SyncScreenState::syncNowTask(QPointer<SyncScreenState> self) {
  // Never a toast: the outcome shows in the status card.
  co_await Sync::run();
  finish(self);
}

void SyncScreenState::disconnectDevice() {
  if (working_) return;
  // Unlike the other two actions, busy is not set yet: it waits until the user has agreed, while
  // working_ already blocks other actions during the question.
  working_ = true;
  runDetached(disconnectTask(this), "sync disconnect");
}

QCoro::Task<> SyncScreenState::disconnectTask(QPointer<SyncScreenState> self) {
  std::exception_ptr failure;
  try {
    // Counted now, not as last shown: the question must name what is lost.
    const std::int64_t pending = co_await Sync::pendingCount();
    if (!self) co_return;
    QCoro::Task<bool> asking = self->confirm(offTitle(), offMessage(pending));
    // A refusal goes through finish() too, or working_ would stay set and block every later action
    // on this screen.
    if (!co_await std::move(asking) || !self) {
      finish(self);
      co_return;
    }
    self->setBusy(true);
    co_await Sync::disconnect();
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure && self) self->toast(connectFailure(failure));
  // connected() reads Sync directly, so QML is told to read it again, after a failure as well.
  if (self) self->notify();
  finish(self);
}
