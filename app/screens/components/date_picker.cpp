/*
 * Keeps one chosen day and the month page that limits and shows it. Every change ends in the same
 * changed signal, on which QML reads the titles, the day key and the cells again. open() turns day
 * keys into dates and sets both limits before it calls preset(), because preset() checks the day
 * and picks the month against them.
 */
#include "screens/components/date_picker.h"

#include <QVariantMap>

#include "core/platform/clock.h"
#include "core/shell/ui.h"

// Leaves the chosen day and the month shown as they are; preset() is what fits both to the limits.
void DatePickerState::setFirst(const QDate& date) {
  page_.first = date;
  emit changed();
}

void DatePickerState::setLast(const QDate& date) {
  page_.last = date;
  emit changed();
}

void DatePickerState::preset(const QDate& day) {
  chosen_ = page_.allows(day) ? day : QDate();
  page_.showMonthOf(day.isValid() ? day : Clock::today());
  emit changed();
}

QString DatePickerState::chosenDay() const {
  return chosen_.isValid() ? chosen_.toString(Qt::ISODate) : QString();
}

void DatePickerState::open(const QString& day, const QString& first, const QString& last) {
  page_.first = QDate::fromString(first, Qt::ISODate);
  page_.last = QDate::fromString(last, Qt::ISODate);
  preset(QDate::fromString(day, Qt::ISODate));
}

void DatePickerState::pick(const QString& isoDay) {
  const QDate date = QDate::fromString(isoDay, Qt::ISODate);
  // An unreadable key gives an invalid date, which allows() refuses too, so the earlier choice
  // stays.
  if (!page_.allows(date)) return;
  chosen_ = date;
  emit changed();
}

void DatePickerState::previousMonth() {
  if (page_.back()) emit changed();
}

void DatePickerState::nextMonth() {
  if (page_.forward()) emit changed();
}

QString DatePickerState::dayTitle() const {
  return chosen_.isValid() ? dayText(chosen_) : QStringLiteral("Pick a day");
}

QVariantList DatePickerState::cells() const {
  QVariantList cells;
  // No month is set until preset() has run, so there are no days to list yet.
  if (!page_.shown()) return cells;
  for (const QDate& date : page_.days()) {
    cells.append(QVariantMap{{QStringLiteral("day"), date.day()},
                             {QStringLiteral("iso"), date.toString(Qt::ISODate)},
                             {QStringLiteral("inMonth"), page_.inMonth(date)},
                             {QStringLiteral("selectable"), page_.allows(date)},
                             {QStringLiteral("chosen"), date == chosen_}});
  }
  return cells;
}
