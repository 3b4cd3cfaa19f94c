#pragma once

#include <QDate>
#include <QString>
#include <array>

// The month a calendar picker shows, between an optional first and last
// allowed day (an invalid date is no limit): paging, its title and its grid.
class MonthPage {
 public:
  QDate first = QDate(2020, 1, 1);
  QDate last;

  bool allows(const QDate& date) const;
  // Shows the month of date, moved inside the limits.
  void showMonthOf(const QDate& date);
  bool canGoBack() const;
  bool canGoForward() const;
  // Each pages once when it can; false when it could not.
  bool back();
  bool forward();
  bool inMonth(const QDate& date) const { return month_.isValid() && date.month() == month_.month(); }
  bool shown() const { return month_.isValid(); }
  // "March 2026"; empty before a month is shown.
  QString title() const;
  // Six weeks from the Sunday on or before the first of the month.
  std::array<QDate, 42> days() const;

 private:
  QDate month_;  // the first day of the month shown
};
