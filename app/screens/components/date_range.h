#pragma once

#include <QDate>
#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include "screens/components/month_page.h"

// The dates behind DateRangeBar's chips, read from Clock at each call.
class DateRangeBarState : public QObject {
  Q_OBJECT
  QML_ELEMENT
 public:
  using QObject::QObject;
  // "Today": today to today.
  Q_INVOKABLE QDate today() const;
  // "This month": the first day of the current month (to today).
  Q_INVOKABLE QDate monthStart() const;
  // The range chip's text: dayText(from) + " - " + dayText(to).
  Q_INVOKABLE QString label(const QDate& from, const QDate& to) const;
  // The picker's limits: 1 January 2020 to today + 1 day.
  Q_INVOKABLE QDate firstSelectable() const { return QDate(2020, 1, 1); }
  Q_INVOKABLE QDate lastSelectable() const;
};

// The date-range picker of our own: one month shown as a grid of days; the
// first tap picks the start, a later tap on or after it the end; a tap before
// the start (or after a complete range) starts again.
class DateRangePickerState : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QDate first READ first WRITE setFirst NOTIFY changed)
  Q_PROPERTY(QDate last READ last WRITE setLast NOTIFY changed)
  Q_PROPERTY(QDate start READ start NOTIFY changed)
  Q_PROPERTY(QDate end READ end NOTIFY changed)
  Q_PROPERTY(bool complete READ complete NOTIFY changed)
  Q_PROPERTY(QString monthTitle READ monthTitle NOTIFY changed)
  Q_PROPERTY(QString rangeTitle READ rangeTitle NOTIFY changed)
  Q_PROPERTY(bool canGoBack READ canGoBack NOTIFY changed)
  Q_PROPERTY(bool canGoForward READ canGoForward NOTIFY changed)
  // 42 cells (6 weeks from Sunday): {day, iso, inMonth, selectable, inRange, edge}.
  Q_PROPERTY(QVariantList cells READ cells NOTIFY changed)

 public:
  using QObject::QObject;

  QDate first() const { return page_.first; }
  void setFirst(const QDate& date);
  QDate last() const { return page_.last; }
  void setLast(const QDate& date);
  QDate start() const { return start_; }
  QDate end() const { return end_; }
  bool complete() const { return start_.isValid() && end_.isValid(); }
  QString monthTitle() const;
  QString rangeTitle() const;
  bool canGoBack() const;
  bool canGoForward() const;
  QVariantList cells() const;

  // Preselects a range (limited to first..last) and shows the month of its end.
  Q_INVOKABLE void preset(const QDate& from, const QDate& to);
  Q_INVOKABLE void pick(const QString& isoDay);
  Q_INVOKABLE void previousMonth();
  Q_INVOKABLE void nextMonth();

 signals:
  void changed();

 private:
  MonthPage page_;
  QDate start_;
  QDate end_;
};
