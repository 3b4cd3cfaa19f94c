/*
 * Keeps the busy flag and error text, signalling just when either really changes, and passes
 * navigation and messages to the shell with this screen as their starting point.
 */
#include "screens/shell/screen_state.h"

#include "core/shell/ui.h"

void ScreenState::setError(const QString& text) {
  if (error_ == text) return;
  error_ = text;
  emit changed();
}

void ScreenState::setBusy(bool busy) {
  if (busy_ == busy) return;
  busy_ = busy;
  emit changed();
}

// The leading `::` is needed: this member's name hides the shell function.
QCoro::Task<QVariant> ScreenState::push(QString page, QVariantMap properties) {
  return ::push(this, std::move(page), std::move(properties));
}

void ScreenState::replace(const QString& page, const QVariantMap& properties) {
  ::replacePage(this, page, properties);
}

void ScreenState::close(const QVariant& result) { ::closePage(this, result); }

void ScreenState::toast(const QString& text) { ::toast(this, text); }

QCoro::Task<bool> ScreenState::confirm(QString title, QString message) {
  return ::confirm(this, std::move(title), std::move(message));
}
