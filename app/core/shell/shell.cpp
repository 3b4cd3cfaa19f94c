/*
 * Turns awaited questions, pages and dialogs into pairs of a signal and a later answer.
 * installUiHooks() registers coroutines that suspend on an Answer; suspending stores a callback
 * under a new id and emits that id with the request. The invokable called with the same id takes
 * the callback out and resumes the coroutine with the result. Ids come from one counter, while
 * each kind of request has its own table, so an id must go back to the invokable of its kind.
 * Toasts, replacing, closing and logging out are plain signals without an answer. The hooks must
 * be installed before a request is made, or it does not reach this shell.
 */
#include "core/shell/shell.h"

#include <QQmlEngine>
#include <coroutine>

#include "core/shell/ui.h"

namespace {

// Resumes a coroutine with the answer the root window gives later.
template <typename T>
struct Answer {
  std::function<void(std::function<void(T)>)> ask;
  T value{};
  // Suspends every time, because the question is only asked in await_suspend().
  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<> handle) {
    // The callback points at this Answer, a local in the waiting coroutine's frame, so that frame
    // must still exist when the answer comes.
    ask([this, handle](T answer) {
      // Stored before resuming, since resume() runs straight on into await_resume(), which moves
      // the value out.
      value = std::move(answer);
      handle.resume();
    });
  }
  T await_resume() { return std::move(value); }
};

QCoro::Task<bool> confirmThroughShell(QObject*, QString title, QString message) {
  Answer<bool> answer{[title, message](std::function<void(bool)> done) {
                        Shell::instance().askConfirm(title, message, std::move(done));
                      },
                      false};
  const bool yes = co_await answer;
  co_return yes;
}

QCoro::Task<QVariant> pushThroughShell(QObject*, QString page, QVariantMap properties) {
  Answer<QVariant> answer{[page, properties](std::function<void(QVariant)> done) {
                            Shell::instance().openPage(page, properties, std::move(done));
                          },
                          {}};
  QVariant result = co_await answer;
  co_return result;
}

QCoro::Task<QVariant> dialogThroughShell(QObject*, QString dialog, QVariantMap properties) {
  Answer<QVariant> answer{[dialog, properties](std::function<void(QVariant)> done) {
                            Shell::instance().openDialog(dialog, properties, std::move(done));
                          },
                          {}};
  QVariant result = co_await answer;
  co_return result;
}

}  // namespace

Shell& Shell::instance() {
  static Shell* shell = new Shell(Token{});  // lives for the run, like the engine that shows it
  return *shell;
}

Shell* Shell::create(QQmlEngine*, QJSEngine*) {
  // Without this the QML engine would take ownership of the object returned by create() and delete
  // it, though C++ still holds the instance.
  QQmlEngine::setObjectOwnership(&instance(), QQmlEngine::CppOwnership);
  return &instance();
}

void Shell::installUiHooks() {
  // The initialisers are matched to the fields of UiHooks by position, so their order must follow
  // the struct.
  setUiHooks({[](QObject*, const QString& text) { emit instance().toastRequested(text); },
              confirmThroughShell, pushThroughShell,
              [](QObject* screen, const QString& page, const QVariantMap& properties) {
                emit instance().replaceRequested(screen, page, properties);
              },
              [](QObject* screen, const QVariant& result) { emit instance().closeRequested(screen, result); },
              [] { emit instance().logOutRequested(); }, dialogThroughShell});
}

int Shell::askConfirm(const QString& title, const QString& message, std::function<void(bool)> onAnswer) {
  const int id = nextId_++;
  // Stored before the signal goes out, so that an answer given while the signal is being handled
  // finds its callback.
  confirms_.insert(id, std::move(onAnswer));
  emit confirmRequested(id, title, message);
  return id;
}

int Shell::openPage(const QString& page, const QVariantMap& properties, std::function<void(QVariant)> onClosed) {
  const int id = nextId_++;
  pages_.insert(id, std::move(onClosed));
  emit pushRequested(id, page, properties);
  return id;
}

void Shell::answerConfirm(int id, bool yes) {
  // take() removes the entry before the callback runs, so a second answer to the same id gets an
  // empty function and does nothing.
  const auto done = confirms_.take(id);
  if (done) done(yes);
}

void Shell::pageClosed(int id, const QVariant& result) {
  const auto done = pages_.take(id);
  if (done) done(result);
}

int Shell::openDialog(const QString& dialog, const QVariantMap& properties, std::function<void(QVariant)> onClosed) {
  const int id = nextId_++;
  dialogs_.insert(id, std::move(onClosed));
  emit dialogRequested(id, dialog, properties);
  return id;
}

void Shell::dialogClosed(int id, const QVariant& result) {
  const auto done = dialogs_.take(id);
  if (done) done(result);
}
