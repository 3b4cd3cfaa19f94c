/*
 * Holds the first day of the month shown and pages it between two optional limits. showMonthOf()
 * has to run first, because paging, the title and the grid all start from that day.
 */
#include "screens/components/month_page.h"

#include <QLocale>

namespace {
QDate firstOfMonth(const QDate& date) { return QDate(date.year(), date.month(), 1); }
}  // namespace

bool MonthPage::allows(const QDate& date) const {
  return date.isValid() && (!first.isValid() || date >= first) && (!last.isValid() || date <= last);
}

void MonthPage::showMonthOf(const QDate& date) {
  QDate shown = date;
  if (first.isValid() && shown < first) shown = first;
  if (last.isValid() && shown > last) shown = last;
  month_ = firstOfMonth(shown);
}

// Months are compared by their first days, so a limit in mid-month still leaves its month
// reachable. With a first day of 15 March, April can go back to March, and March no further.
bool MonthPage::canGoBack() const { return !first.isValid() || month_ > firstOfMonth(first); }

bool MonthPage::canGoForward() const { return !last.isValid() || month_ < firstOfMonth(last); }

bool MonthPage::back() {
  if (!canGoBack()) return false;
  month_ = month_.addMonths(-1);
  return true;
}

bool MonthPage::forward() {
  if (!canGoForward()) return false;
  month_ = month_.addMonths(1);
  return true;
}

QString MonthPage::title() const {
  return QLocale(QLocale::English, QLocale::UnitedStates).toString(month_, QStringLiteral("MMMM yyyy"));
}

std::array<QDate, 42> MonthPage::days() const {
  std::array<QDate, 42> days;
  // dayOfWeek() runs from Monday 1 to Sunday 7, and the remainder makes Sunday 0. 1 April 2026 is
  // a Wednesday, so the grid goes back 3 days to 29 March; 1 March 2026 is a Sunday and starts its
  // own grid.
  const QDate gridStart = month_.addDays(-(month_.dayOfWeek() % 7));  // back to Sunday
  for (int index = 0; index < 42; ++index) days[static_cast<std::size_t>(index)] = gridStart.addDays(index);
  return days;
}
