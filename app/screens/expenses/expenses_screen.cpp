/*
 * Lists the entries of one of two stores over a date range and edits them through a single
 * ExpenseEntryState. start() sets the range, which brings the first load; entriesIn() queries, and
 * take() turns the records into rows and a total. rows_ and entries_ run in parallel, so a row
 * number also finds the record behind it. Saving and deleting go to the store and then reload, so
 * the list is not patched by hand.
 */
#include "screens/expenses/expenses_screen.h"

#include <QVariantMap>

#include "core/data/db.h"
#include "core/formats/value_text.h"
#include "core/data/live_reload.h"
#include "core/data/numbers.h"
#include "core/platform/clock.h"
#include "core/platform/detached.h"
#include "core/shell/ui.h"

using korvan::List;
using korvan::Value;

namespace {

// Serves both the row and the total, so an entry without a usable amount shows as 0 and adds 0.
double amountOf(const Value& entry) { return finiteNumber(entry["amount"]).value_or(0); }

QVariantMap rowOf(const Value& entry, bool general) {
  const QString title = general ? textOf(entry["item"]) + QStringLiteral("  ") + textOf(entry["vendor"])
                                : textOf(entry["category"]);
  const QString subtitle = textOf(entry["date"]) + QStringLiteral("  •  ") + textOf(entry["mode"]) +
                           QStringLiteral("  ") + textOf(entry["note"]);
  return {{QStringLiteral("id"), QVariant::fromValue(entry["id"].intOr(0))},
          {QStringLiteral("title"), title},
          {QStringLiteral("subtitle"), subtitle},
          {QStringLiteral("amount"), money(amountOf(entry))}};
}

// Takes its arguments by value: the coroutine can outlive the call that started it, and a
// reference could dangle while it waits.
QCoro::Task<List> entriesIn(korvan::StoreRef store, QDate from, QDate to) {
  std::vector<korvan::SortOrder> newestFirst;
  newestFirst.emplace_back("date", false);
  co_return co_await Db::all(store, Db::dateRange(QDateTime(from, QTime(0, 0)), QDateTime(to, QTime(0, 0))),
                             std::move(newestFirst));
}

}  // namespace

// The entry state is made once, owned through its parent, and refilled by begin() for each dialog,
// which lets the page hold it as a constant property. Nothing loads here, as there is no range
// yet.
ExpensesScreenState::ExpensesScreenState(QObject* parent)
    : ScreenState(parent), entry_(new ExpenseEntryState(this)) {
  new LiveReload(this, [this] { reload(); });
}

void ExpensesScreenState::setGeneral(bool general) {
  if (general_ == general) return;
  general_ = general;
  notify();
}

QString ExpensesScreenState::title() const {
  return general_ ? QStringLiteral("General Purchase") : QStringLiteral("Expenses");
}

QString ExpensesScreenState::countText() const { return QString::number(rows_.size()) + QStringLiteral(" entries"); }

QString ExpensesScreenState::totalText() const { return money(total_); }

korvan::StoreRef ExpensesScreenState::store() const { return general_ ? Db::general : Db::expenses; }

void ExpensesScreenState::start() {
  const QDate today = Clock::today();
  setRange(QDate(today.year(), today.month(), 1), today);
}

void ExpensesScreenState::setRange(const QDate& from, const QDate& to) {
  if (!from.isValid() || !to.isValid()) return;
  from_ = from;
  to_ = to;
  notify();
  reload();
}

void ExpensesScreenState::reload() {
  if (!from_.isValid()) return;  // not started yet
  // The store and the range are copied, so a later setRange() does not alter a query already under
  // way.
  runLoad([store = store(), from = from_, to = to_] { return entriesIn(store, from, to); },
          [this](List entries) { take(std::move(entries)); });
}

void ExpensesScreenState::take(List entries) {
  QVariantList rows;
  rows.reserve(static_cast<qsizetype>(entries.size()));
  double total = 0;
  for (const Value& entry : entries) {
    rows.append(rowOf(entry, general_));
    total += amountOf(entry);
  }
  // Moved only after the loop, which still reads the records.
  entries_ = std::move(entries);
  rows_ = std::move(rows);
  total_ = total;
}

void ExpensesScreenState::openNew() {
  entry_->begin(general_, Value());
  editing_ = true;
  notify();
}

void ExpensesScreenState::openRow(int row) {
  if (row < 0 || static_cast<std::size_t>(row) >= entries_.size()) return;
  entry_->begin(general_, entries_[static_cast<std::size_t>(row)]);
  editing_ = true;
  notify();
}

void ExpensesScreenState::closeEntry() {
  if (!editing_) return;
  editing_ = false;
  notify();
}

void ExpensesScreenState::save() {
  // The first press closes the dialog, so a second one finds editing_ false and saves nothing.
  if (!editing_ || busy()) return;
  const std::optional<Value> record = entry_->record();
  closeEntry();
  if (!record) return;
  runAction([store = store(), record = *record] { return Db::save(store, record); },
            [this](std::int64_t) { reload(); });
}

void ExpensesScreenState::askDelete(int row) {
  if (row < 0 || static_cast<std::size_t>(row) >= entries_.size()) return;
  // The id is taken now, because a reload during the question can put another entry at this row.
  const Value id = entries_[static_cast<std::size_t>(row)]["id"];
  if (!id.isInt()) return;
  runDetached(deleteAfterYes(QPointer(this), store(), id.asInt()), "delete an expense");
}

QCoro::Task<> ExpensesScreenState::deleteAfterYes(QPointer<ExpensesScreenState> self, korvan::StoreRef store,
                                                  std::int64_t id) {
  const bool yes = co_await self->confirm(QStringLiteral("Delete?"), QStringLiteral("Delete this entry?"));
  // The screen can be gone by the time the question is answered, so the pointer is checked again
  // after the wait.
  if (!yes || !self) co_return;
  self->runAction([store, id] { return Db::deleteRecord(store, id); }, [self] { self->reload(); });
}
