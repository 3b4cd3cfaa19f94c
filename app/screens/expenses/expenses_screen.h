#pragma once

#include <QDate>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <cstdint>

#include "korvan/store_ref.h"
#include "korvan/value.h"
#include "screens/expenses/expense_entry.h"
#include "screens/shell/screen_state.h"

// The list of expenses, or of general purchases (`general`), in a date range:
// adds, edits and deletes entries; reloads on remote changes while shown.
class ExpensesScreenState : public ScreenState {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(bool general READ general WRITE setGeneral NOTIFY changed)
  Q_PROPERTY(QString title READ title NOTIFY changed)
  Q_PROPERTY(QDate from READ from NOTIFY changed)
  Q_PROPERTY(QDate to READ to NOTIFY changed)
  // One row per entry, newest day first: {id, title, subtitle, amount}.
  Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
  Q_PROPERTY(QString countText READ countText NOTIFY changed)
  Q_PROPERTY(QString totalText READ totalText NOTIFY changed)
  // The entry dialog's values, and whether the dialog is open.
  Q_PROPERTY(ExpenseEntryState* entry READ entry CONSTANT)
  Q_PROPERTY(bool editing READ editing NOTIFY changed)

 public:
  explicit ExpensesScreenState(QObject* parent = nullptr);

  bool general() const { return general_; }
  void setGeneral(bool general);
  QString title() const;
  QDate from() const { return from_; }
  QDate to() const { return to_; }
  QVariantList rows() const { return rows_; }
  QString countText() const;
  QString totalText() const;
  ExpenseEntryState* entry() const { return entry_; }
  bool editing() const { return editing_; }

  // The page is complete: the range starts at this month, and the first load.
  Q_INVOKABLE void start();
  Q_INVOKABLE void setRange(const QDate& from, const QDate& to);
  Q_INVOKABLE void reload();
  // The dialog for a new entry, or for the entry of a row.
  Q_INVOKABLE void openNew();
  Q_INVOKABLE void openRow(int row);
  // The dialog was closed without saving.
  Q_INVOKABLE void closeEntry();
  // "Save": closes the dialog at once; saves when the amount is above 0.
  Q_INVOKABLE void save();
  // A long press: asks, then moves the row's entry to the recycle bin.
  Q_INVOKABLE void askDelete(int row);
  Q_INVOKABLE void back() { close(); }

 protected:
  void showFailure(const QString& text) override { toast(text); }

 private:
  korvan::StoreRef store() const;
  void take(korvan::List entries);
  static QCoro::Task<> deleteAfterYes(QPointer<ExpensesScreenState> self, korvan::StoreRef store, std::int64_t id);

  bool general_ = false;
  QDate from_;
  QDate to_;
  korvan::List entries_;
  QVariantList rows_;
  double total_ = 0;
  ExpenseEntryState* entry_;
  bool editing_ = false;
};
