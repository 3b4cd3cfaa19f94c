/*
 * Formats amounts and dates for the screens, reads typed numbers, and forwards screen requests to
 * the installed hooks. The hooks live in one static set shared by all callers; setUiHooks() swaps
 * the whole set and returns the old one, so a caller can put it back afterwards. Each request
 * function checks its own hook first, and the awaited ones then complete with the hook's answer.
 */
#include "core/shell/ui.h"

#include <QLocale>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>

namespace {

// Fixed to US English so that month names and AM/PM do not change with the system's language.
const QLocale& usEnglish() {
  static const QLocale locale(QLocale::English, QLocale::UnitedStates);
  return locale;
}

// The last three digits, then groups of two: 1234567 -> 12,34,567.
QString indianGrouping(const QString& digits) {
  if (digits.size() <= 3) return digits;
  QString head = digits.left(digits.size() - 3);
  QString grouped = digits.right(3);
  while (!head.isEmpty()) {
    // The leftmost group may be a single digit: 123456 leaves 123 before the last three, then
    // takes 23 and 1, giving 1,23,456.
    const int take = std::min<qsizetype>(2, head.size());
    grouped.prepend(head.right(take) + QLatin1Char(','));
    head.chop(take);
  }
  return grouped;
}

UiHooks& hooks() {
  static UiHooks current;
  return current;
}

}  // namespace

QString money(double amount) {
  const QString symbol = QStringLiteral("₹");
  // NaN and infinity are answered first because their texts have no decimal point for the split
  // below.
  if (std::isnan(amount)) return symbol + QStringLiteral("NaN");
  if (std::isinf(amount)) return (amount < 0 ? QStringLiteral("-") : QString()) + symbol + QStringLiteral("∞");
  const double rounded = std::round(amount * 100.0) / 100.0;  // r2: halves away from zero
  // Formatted without its sign, so that the grouping sees digits only; the minus is put before the
  // symbol at the end.
  QString text = QString::number(std::fabs(rounded), 'f', 2);
  const qsizetype point = text.indexOf(QLatin1Char('.'));
  const QString whole = indianGrouping(text.left(point));
  const bool negative = rounded < 0;  // -0.001 rounds to 0 and shows no minus
  return (negative ? QStringLiteral("-") : QString()) + symbol + whole + text.mid(point);
}

QString dayText(const QDate& date) {
  if (!date.isValid()) return {};
  return usEnglish().toString(date, QStringLiteral("dd MMM yyyy"));
}

QString dateText(const QString& text) {
  if (text.isNull()) return {};
  QDateTime stamp = QDateTime::fromString(text.trimmed(), Qt::ISODateWithMs);
  if (!stamp.isValid()) return text;
  // A text with Z or an offset is moved to local time. One without either is read as local
  // already, so 2026-03-05T14:05:00 shows as 05 Mar 2026, 02:05 PM.
  if (stamp.timeSpec() != Qt::LocalTime) stamp = stamp.toLocalTime();
  return usEnglish().toString(stamp, QStringLiteral("dd MMM yyyy, hh:mm AP"));
}

double numOf(const QString& text) {
  static const QRegularExpression plainNumber(
      QStringLiteral(R"(^[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?$)"));
  const QString trimmed = text.trimmed();
  // The pattern must match the whole text, so "1,200", "12abc" and "inf" give 0, while "5." and
  // ".5" are accepted. "1e999" matches too and is turned into 0 by the check for a finite result.
  if (!plainNumber.match(trimmed).hasMatch()) return 0;
  bool ok = false;
  const double value = QLocale::c().toDouble(trimmed, &ok);
  return ok && std::isfinite(value) ? value : 0;
}

int fadeIndex(int index) { return std::clamp(index, 0, 12); }

UiHooks setUiHooks(UiHooks next) {
  UiHooks previous = std::move(hooks());
  hooks() = std::move(next);
  return previous;
}

void toast(QObject* context, const QString& text) {
  if (hooks().toast) hooks().toast(context, text);
}

// Title and message are taken by value because the coroutine may outlive the caller's strings
// while it waits.
QCoro::Task<bool> confirm(QObject* context, QString title, QString message) {
  if (!hooks().confirm) co_return false;
  const bool answer = co_await hooks().confirm(context, std::move(title), std::move(message));
  co_return answer;
}

QCoro::Task<QVariant> push(QObject* context, QString page, QVariantMap properties) {
  // The same null as a page closed without a result, so callers cannot tell the two apart.
  if (!hooks().push) co_return QVariant();
  QVariant result = co_await hooks().push(context, std::move(page), std::move(properties));
  co_return result;
}

void replacePage(QObject* context, const QString& page, const QVariantMap& properties) {
  if (hooks().replace) hooks().replace(context, page, properties);
}

void closePage(QObject* context, const QVariant& result) {
  if (hooks().close) hooks().close(context, result);
}

void logOutToLogin() {
  if (hooks().logOutToLogin) hooks().logOutToLogin();
}

QCoro::Task<QVariant> showDialog(QObject* context, QString dialog, QVariantMap properties) {
  if (!hooks().dialog) co_return QVariant();
  QVariant result = co_await hooks().dialog(context, std::move(dialog), std::move(properties));
  co_return result;
}
