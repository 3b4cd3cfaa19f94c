/*
 * Holds the values of an expense or purchase form and turns them into a record. begin() fills the
 * fields from a stored entry or from defaults and has to run first, since date_ is no valid day
 * before it. The setters report a change only when a value differs, and record() reads the fields
 * without altering them. The amounts stay text until then, so half-typed input can stand.
 */
#include "screens/expenses/expense_entry.h"

#include "core/auth/auth.h"
#include "core/data/db.h"
#include "core/formats/value_text.h"
#include "core/formats/plain_number.h"
#include "core/platform/clock.h"
#include "core/shell/ui.h"

using korvan::Map;
using korvan::Value;

namespace {

// A stored day key read strictly: exactly "YYYY-MM-DD" of a real day.
QDate dayOfKey(const Value& value) {
  if (!value.isText()) return {};
  const QString key = textOf(value);
  const QDate date = QDate::fromString(key, QStringLiteral("yyyy-MM-dd"));
  // Writing the day back and comparing refuses a text that parses but is not spelled like a key.
  // 2024-02-30 already fails as no real day.
  return date.isValid() && QString::fromStdString(Db::dayKey(date)) == key ? date : QDate();
}

Value text(const QString& text) { return Value(text.toStdString()); }

}  // namespace

const QStringList& ExpenseEntryState::categoryList() {
  static const QStringList categories{"Rent",   "Electricity", "Salary",         "Tea & Snacks",
                                      "Transport", "Repair",   "Phone/Internet", "Other"};
  return categories;
}

const QStringList& ExpenseEntryState::modeList() {
  static const QStringList modes{"Cash", "UPI", "Card", "Bank"};
  return modes;
}

void ExpenseEntryState::begin(bool general, const Value& entry) {
  general_ = general;
  id_ = entry["id"];
  createdBy_ = entry["createdBy"];
  // Only a new entry starts at the first category; a stored one keeps its text, even off the list.
  category_ = entry.isNull() ? categoryList().first() : textOf(entry["category"]);
  // A stored mode stays, like a stored category; none gives the first.
  mode_ = entry["mode"].isText() ? textOf(entry["mode"]) : modeList().first();
  item_ = textOf(entry["item"]);
  vendor_ = textOf(entry["vendor"]);
  amount_ = plainNumber(entry["amount"]);
  gst_ = plainNumber(entry["gst"]);
  note_ = textOf(entry["note"]);
  const QDate stored = dayOfKey(entry["date"]);
  date_ = stored.isValid() ? stored : Clock::today();
  emit changed();
}

std::optional<Value> ExpenseEntryState::record() const {
  const double amount = numOf(amount_);
  // Negated so that a NaN, for which the comparison is false, is refused along with 0 and negative
  // amounts.
  if (!(amount > 0)) return std::nullopt;
  Map record;
  if (!id_.isNull()) record.set("id", id_);
  record.set("date", Value(Db::dayKey(date_)));
  record.set("amount", Value(amount));
  record.set("mode", text(mode_));
  record.set("note", text(note_.trimmed()));
  // begin() fills the fields of both kinds, so the record takes just those of its own.
  if (general_) {
    record.set("item", text(item_.trimmed()));
    record.set("vendor", text(vendor_.trimmed()));
    record.set("gst", Value(numOf(gst_)));
  } else {
    record.set("category", text(category_));
  }
  const Value username = Auth::currentUser["username"];
  // The first creator stays when someone else edits the entry. Without one it is the current
  // user's name, or null when that is no text.
  record.set("createdBy", !createdBy_.isNull() ? createdBy_ : (username.isText() ? username : Value()));
  return Value(std::move(record));
}

QString ExpenseEntryState::title() const {
  return general_ ? QStringLiteral("General purchase") : QStringLiteral("Expense");
}

int ExpenseEntryState::categoryIndex() const {
  const qsizetype index = categoryList().indexOf(category_);
  return static_cast<int>(index >= 0 ? index : categoryList().indexOf(QStringLiteral("Other")));
}

void ExpenseEntryState::chooseCategory(int index) {
  // Compares places, not texts: a stored "Fuel" shows as "Other" at 7, so choosing 7 keeps "Fuel",
  // while choosing 0 makes it "Rent".
  if (index < 0 || index >= categoryList().size() || index == categoryIndex()) return;
  category_ = categoryList().at(index);
  emit changed();
}

void ExpenseEntryState::setMode(const QString& mode) {
  if (!modeList().contains(mode) || mode == mode_) return;
  mode_ = mode;
  emit changed();
}

void ExpenseEntryState::setText(QString& field, const QString& text) {
  if (field == text) return;
  field = text;
  emit changed();
}

void ExpenseEntryState::setItem(const QString& text) { setText(item_, text); }
void ExpenseEntryState::setVendor(const QString& text) { setText(vendor_, text); }
void ExpenseEntryState::setAmount(const QString& text) { setText(amount_, text); }
void ExpenseEntryState::setGst(const QString& text) { setText(gst_, text); }
void ExpenseEntryState::setNote(const QString& text) { setText(note_, text); }

// The leading :: reaches the free function; without it the name would find this member, which
// takes no argument.
QString ExpenseEntryState::dayText() const { return ::dayText(date_); }

QString ExpenseEntryState::day() const { return QString::fromStdString(Db::dayKey(date_)); }

QString ExpenseEntryState::lastDay() const { return QString::fromStdString(Db::dayKey(Clock::today())); }

void ExpenseEntryState::pickDay(const QString& dayKey) {
  const QDate date = dayOfKey(text(dayKey));
  // The lower bound must match firstDay(). Today is accepted, tomorrow is not.
  if (!date.isValid() || date < QDate(2020, 1, 1) || date > Clock::today() || date == date_) return;
  date_ = date;
  emit changed();
}
