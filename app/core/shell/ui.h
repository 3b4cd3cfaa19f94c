#pragma once

#include <QDate>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <functional>

#include <qcoro/qcorotask.h>

// Money and date texts, reading typed numbers, and the three screen functions
// (toast, confirm, push) that the root window implements and tests replace.

// Indian-English currency text: "₹", exactly 2 decimals, Indian digit grouping,
// the minus before the symbol: 1234567.5 -> "₹12,34,567.50", -50 -> "-₹50.00".
// The amount is first rounded to paise, halves away from zero (r2).
QString money(double amount);
// "dd MMM yyyy" in US English: "05 Mar 2026"; an invalid date gives "".
QString dayText(const QDate& date);
// An ISO-8601 time stamp as "dd MMM yyyy, hh:mm AM/PM" in US English, in local
// time; a text that does not read as a time comes back unchanged; null gives "".
QString dateText(const QString& text);
// The trimmed text read as a plain decimal number (sign, digits, point,
// exponent); 0 for anything else, and never NaN or infinity.
double numOf(const QString& text);
// FadeSlideIn's index limited to 0..12.
int fadeIndex(int index);

// The screen functions. `context` is the screen (state object) asking.
struct UiHooks {
  std::function<void(QObject* context, const QString& text)> toast;
  std::function<QCoro::Task<bool>(QObject* context, QString title, QString message)> confirm;
  std::function<QCoro::Task<QVariant>(QObject* context, QString page, QVariantMap properties)> push;
  std::function<void(QObject* context, QString page, QVariantMap properties)> replace;
  std::function<void(QObject* context, QVariant result)> close;
  std::function<void()> logOutToLogin;
  std::function<QCoro::Task<QVariant>(QObject* context, QString dialog, QVariantMap properties)> dialog;
};
// Installs hooks and returns the ones they replace; a missing hook does nothing
// (confirm gives false, push gives null).
UiHooks setUiHooks(UiHooks hooks);

// Hides the message showing now, if any, and shows text at the bottom for 4 s.
void toast(QObject* context, const QString& text);
// A No/Yes question; true only for "Yes".
QCoro::Task<bool> confirm(QObject* context, QString title, QString message);
// Opens page (a QML file of App's module) above the current screen and gives
// the result it closes with, or null.
QCoro::Task<QVariant> push(QObject* context, QString page, QVariantMap properties = {});
// The page of the screen `context` gives way to page (whoever opened it gets
// the new page's result); nothing when that screen is gone.
void replacePage(QObject* context, const QString& page, const QVariantMap& properties = {});
// The page of the screen `context` closes with result.
void closePage(QObject* context, const QVariant& result = {});
// Every screen and dialog goes, and a login screen is the only screen.
void logOutToLogin();
// Opens a dialog (a QML file of App's module whose root is a Popup with the
// signal finished(var result)) over the window and gives its result, or null.
QCoro::Task<QVariant> showDialog(QObject* context, QString dialog, QVariantMap properties = {});

// The text functions for QML.
class Ui : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON
 public:
  using QObject::QObject;
  Q_INVOKABLE QString money(double amount) const { return ::money(amount); }
  Q_INVOKABLE QString dayText(const QDate& date) const { return ::dayText(date); }
  Q_INVOKABLE QString dateText(const QString& text) const { return ::dateText(text); }
  Q_INVOKABLE double numOf(const QString& text) const { return ::numOf(text); }
  Q_INVOKABLE int fadeIndex(int index) const { return ::fadeIndex(index); }
};
