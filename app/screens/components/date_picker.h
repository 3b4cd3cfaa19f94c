#pragma once

#include <QDate>
#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include "screens/components/month_page.h"

// The one-day picker of our own: a month grid between a first and a last
// allowed day; a tap on an allowed day chooses it. Days cross into QML and
// back as day keys ("2026-03-05"): a QDate that passes through a JavaScript
// Date comes back a day early west of Greenwich.
class DatePickerState : public QObject {
  Q_OBJECT
  QML_ELEMENT
  // The chosen day as a day key; empty while none is chosen.
  Q_PROPERTY(QString chosenDay READ chosenDay NOTIFY changed)
  Q_PROPERTY(bool hasChoice READ hasChoice NOTIFY changed)
  Q_PROPERTY(QString monthTitle READ monthTitle NOTIFY changed)
  Q_PROPERTY(QString dayTitle READ dayTitle NOTIFY changed)
  Q_PROPERTY(bool canGoBack READ canGoBack NOTIFY changed)
  Q_PROPERTY(bool canGoForward READ canGoForward NOTIFY changed)
  // 42 cells (6 weeks from Sunday): {day, iso, inMonth, selectable, chosen}.
  Q_PROPERTY(QVariantList cells READ cells NOTIFY changed)

 public:
  using QObject::QObject;

  QDate first() const { return page_.first; }
  void setFirst(const QDate& date);
  QDate last() const { return page_.last; }
  void setLast(const QDate& date);
  QDate chosen() const { return chosen_; }
  QString chosenDay() const;
  bool hasChoice() const { return chosen_.isValid(); }
  QString monthTitle() const { return page_.title(); }
  QString dayTitle() const;
  bool canGoBack() const { return page_.canGoBack(); }
  bool canGoForward() const { return page_.canGoForward(); }
  QVariantList cells() const;

  // Chooses day when it is allowed (else nothing) and shows its month, or the
  // nearest allowed one.
  void preset(const QDate& day);
  // The limits and the day to start at, as day keys (an empty or unreadable
  // limit is none).
  Q_INVOKABLE void open(const QString& day, const QString& first, const QString& last);
  Q_INVOKABLE void pick(const QString& isoDay);
  Q_INVOKABLE void previousMonth();
  Q_INVOKABLE void nextMonth();

 signals:
  void changed();

 private:
  MonthPage page_;
  QDate chosen_;
};
