#include "screens/components/date_range.h"

#include <QLocale>
#include <QVariantMap>

#include "core/platform/clock.h"
#include "core/shell/ui.h"

namespace {
QDate firstOfMonth(const QDate& date) { return QDate(date.year(), date.month(), 1); }
}  // namespace

QDate DateRangeBarState::today() const { return Clock::today(); }

QDate DateRangeBarState::monthStart() const { return firstOfMonth(Clock::today()); }

QString DateRangeBarState::label(const QDate& from, const QDate& to) const {
  return dayText(from) + QStringLiteral(" - ") + dayText(to);
}

QDate DateRangeBarState::lastSelectable() const { return Clock::today().addDays(1); }

void DateRangePickerState::setFirst(const QDate& date) {
  first_ = date;
  emit changed();
}

void DateRangePickerState::setLast(const QDate& date) {
  last_ = date;
  emit changed();
}

bool DateRangePickerState::selectable(const QDate& date) const {
  return date.isValid() && (!first_.isValid() || date >= first_) && (!last_.isValid() || date <= last_);
}

void DateRangePickerState::preset(const QDate& from, const QDate& to) {
  start_ = selectable(from) ? from : QDate();
  end_ = start_.isValid() && selectable(to) && to >= start_ ? to : QDate();
  const QDate shown = end_.isValid() ? end_ : (start_.isValid() ? start_ : (last_.isValid() ? last_ : Clock::today()));
  month_ = firstOfMonth(shown);
  emit changed();
}

void DateRangePickerState::pick(const QString& isoDay) {
  const QDate date = QDate::fromString(isoDay, Qt::ISODate);
  if (!selectable(date)) return;
  if (start_.isValid() && !end_.isValid() && date >= start_) {
    end_ = date;
  } else {
    start_ = date;
    end_ = QDate();
  }
  emit changed();
}

void DateRangePickerState::previousMonth() {
  if (!canGoBack()) return;
  month_ = month_.addMonths(-1);
  emit changed();
}

void DateRangePickerState::nextMonth() {
  if (!canGoForward()) return;
  month_ = month_.addMonths(1);
  emit changed();
}

bool DateRangePickerState::canGoBack() const { return !first_.isValid() || month_ > firstOfMonth(first_); }

bool DateRangePickerState::canGoForward() const { return !last_.isValid() || month_ < firstOfMonth(last_); }

QString DateRangePickerState::monthTitle() const {
  return QLocale(QLocale::English, QLocale::UnitedStates).toString(month_, QStringLiteral("MMMM yyyy"));
}

QString DateRangePickerState::rangeTitle() const {
  if (!start_.isValid()) return QStringLiteral("Pick the first day");
  if (!end_.isValid()) return dayText(start_) + QStringLiteral(" - …");
  return dayText(start_) + QStringLiteral(" - ") + dayText(end_);
}

QVariantList DateRangePickerState::cells() const {
  QVariantList cells;
  if (!month_.isValid()) return cells;
  const QDate gridStart = month_.addDays(-(month_.dayOfWeek() % 7));  // back to Sunday
  for (int index = 0; index < 42; ++index) {
    const QDate date = gridStart.addDays(index);
    const bool inRange = start_.isValid() && date >= start_ && date <= (end_.isValid() ? end_ : start_);
    cells.append(QVariantMap{{QStringLiteral("day"), date.day()},
                             {QStringLiteral("iso"), date.toString(Qt::ISODate)},
                             {QStringLiteral("inMonth"), date.month() == month_.month()},
                             {QStringLiteral("selectable"), selectable(date)},
                             {QStringLiteral("inRange"), inRange},
                             {QStringLiteral("edge"), date == start_ || date == end_}});
  }
  return cells;
}
