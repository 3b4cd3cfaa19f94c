#pragma once

#include <QDate>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>
#include <optional>

#include "korvan/value.h"

// The values of the entry dialog of the expenses screen while it is open:
// one expense or general purchase, new or stored, and the record it saves.
class ExpenseEntryState : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("The expenses screen makes it")
  Q_PROPERTY(bool general READ general NOTIFY changed)
  Q_PROPERTY(QString title READ title NOTIFY changed)
  Q_PROPERTY(QStringList categories READ categories CONSTANT)
  // The category shown: its place in the list, "Other" for one off the list.
  Q_PROPERTY(int categoryIndex READ categoryIndex NOTIFY changed)
  Q_PROPERTY(QStringList modes READ modes CONSTANT)
  Q_PROPERTY(QString mode READ mode WRITE setMode NOTIFY changed)
  Q_PROPERTY(QString item READ item WRITE setItem NOTIFY changed)
  Q_PROPERTY(QString vendor READ vendor WRITE setVendor NOTIFY changed)
  Q_PROPERTY(QString amount READ amount WRITE setAmount NOTIFY changed)
  Q_PROPERTY(QString gst READ gst WRITE setGst NOTIFY changed)
  Q_PROPERTY(QString note READ note WRITE setNote NOTIFY changed)
  // The entry date: as the date button shows it, and the picker's day keys.
  Q_PROPERTY(QString dayText READ dayText NOTIFY changed)
  Q_PROPERTY(QString day READ day NOTIFY changed)
  Q_PROPERTY(QString firstDay READ firstDay CONSTANT)
  Q_PROPERTY(QString lastDay READ lastDay NOTIFY changed)

 public:
  using QObject::QObject;

  static const QStringList& categoryList();
  static const QStringList& modeList();

  // Starts the dialog on a stored entry (a record with "id"), or on a new
  // one when entry is null.
  void begin(bool general, const korvan::Value& entry);
  // The record to save with "id" for a stored entry, keys in the record
  // kind's order; none when the amount is no number above 0.
  std::optional<korvan::Value> record() const;

  bool general() const { return general_; }
  QString title() const;
  QStringList categories() const { return categoryList(); }
  int categoryIndex() const;
  QStringList modes() const { return modeList(); }
  QString mode() const { return mode_; }
  void setMode(const QString& mode);
  QString item() const { return item_; }
  void setItem(const QString& text);
  QString vendor() const { return vendor_; }
  void setVendor(const QString& text);
  QString amount() const { return amount_; }
  void setAmount(const QString& text);
  QString gst() const { return gst_; }
  void setGst(const QString& text);
  QString note() const { return note_; }
  void setNote(const QString& text);
  QString dayText() const;
  QString day() const;
  QString firstDay() const { return QStringLiteral("2020-01-01"); }
  QString lastDay() const;

  // A choice in the category list. Choosing the item shown keeps a stored
  // category that is off the list.
  Q_INVOKABLE void chooseCategory(int index);
  // A day key from the date picker.
  Q_INVOKABLE void pickDay(const QString& dayKey);

 signals:
  void changed();

 private:
  void setText(QString& field, const QString& text);

  bool general_ = false;
  korvan::Value id_;
  korvan::Value createdBy_;
  QString category_;
  QString mode_;
  QString item_;
  QString vendor_;
  QString amount_;
  QString gst_;
  QString note_;
  QDate date_;
};
