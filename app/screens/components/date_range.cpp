/*
 * Supplies the dates for the range chips and runs a picker in which two taps choose a range. The
 * picker's state is start_ and end_: none set, start only, or both, and end_ is set only while
 * start_ is. pick() moves between these states, while preset() can enter any of them directly. The
 * month page supplies the limits, the paging and the grid, and the cells are worked out afresh
 * from all of this at each read.
 */
#include "screens/components/date_range.h"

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
  page_.first = date;
  emit changed();
}

void DateRangePickerState::setLast(const QDate& date) {
  page_.last = date;
  emit changed();
}

void DateRangePickerState::preset(const QDate& from, const QDate& to) {
  // A day outside the limits is dropped, not moved to the nearest limit. With a first day of 5
  // March, a preset of 1 to 10 March loses its start, and the end goes with it, since an end
  // without a start is no valid state.
  start_ = page_.allows(from) ? from : QDate();
  end_ = start_.isValid() && page_.allows(to) && to >= start_ ? to : QDate();
  // Without a preselected day the picker opens at the newest allowed month, or at today's when
  // there is no last day.
  const QDate last = page_.last.isValid() ? page_.last : Clock::today();
  page_.showMonthOf(end_.isValid() ? end_ : (start_.isValid() ? start_ : last));
  emit changed();
}

void DateRangePickerState::pick(const QString& isoDay) {
  const QDate date = QDate::fromString(isoDay, Qt::ISODate);
  if (!page_.allows(date)) return;
  // An equal day counts as the end, so tapping the same day twice gives a range of one day.
  if (start_.isValid() && !end_.isValid() && date >= start_) {
    end_ = date;
  } else {
    start_ = date;
    end_ = QDate();
  }
  emit changed();
}

void DateRangePickerState::previousMonth() {
  if (page_.back()) emit changed();
}

void DateRangePickerState::nextMonth() {
  if (page_.forward()) emit changed();
}

bool DateRangePickerState::canGoBack() const { return page_.canGoBack(); }

bool DateRangePickerState::canGoForward() const { return page_.canGoForward(); }

QString DateRangePickerState::monthTitle() const { return page_.title(); }

QString DateRangePickerState::rangeTitle() const {
  if (!start_.isValid()) return QStringLiteral("Pick the first day");
  if (!end_.isValid()) return dayText(start_) + QStringLiteral(" - …");
  return dayText(start_) + QStringLiteral(" - ") + dayText(end_);
}

QVariantList DateRangePickerState::cells() const {
  QVariantList cells;
  if (!page_.shown()) return cells;
  for (const QDate& date : page_.days()) {
    // While the end is still open, the range is the start day alone, so the first tap is marked at
    // once.
    const bool inRange = start_.isValid() && date >= start_ && date <= (end_.isValid() ? end_ : start_);
    cells.append(QVariantMap{{QStringLiteral("day"), date.day()},
                             {QStringLiteral("iso"), date.toString(Qt::ISODate)},
                             {QStringLiteral("inMonth"), page_.inMonth(date)},
                             {QStringLiteral("selectable"), page_.allows(date)},
                             {QStringLiteral("inRange"), inRange},
                             {QStringLiteral("edge"), date == start_ || date == end_}});
  }
  return cells;
}
