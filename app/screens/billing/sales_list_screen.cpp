/*
 * Keeps the bills of one period in memory and shows those that match the search, with their count
 * and sum. A load replaces the bills, while a search filters the ones already held without reading
 * the database. Row numbers are positions in shown_, which holds indexes into bills_, and both
 * change inside a model reset. Loading starts in the constructor and runs again when the range
 * changes or a bill view closes.
 */
#include "screens/billing/sales_list_screen.h"

#include <QPointer>

#include "core/data/db.h"
#include "core/data/live_reload.h"
#include "screens/shell/record_variant.h"
#include "core/data/numbers.h"
#include "core/platform/clock.h"
#include "core/shell/ui.h"

namespace {

QString textOf(const korvan::Value& value) {
  if (!value.isText()) return {};
  return QString::fromUtf8(value.asText().data(), static_cast<qsizetype>(value.asText().size()));
}

QString titleOf(const korvan::Value& sale) {
  return textOf(sale["invoiceNo"]) + QStringLiteral("  ") + textOf(sale["customerName"]);
}

QString subtitleOf(const korvan::Value& sale) {
  const korvan::Value items = sale["items"];
  // A bill whose items are not a list is shown with 0 items.
  const qsizetype lines = items.isList() ? qsizetype(items.asList().size()) : 0;
  const korvan::Value createdAt = sale["createdAt"];
  return dateText(createdAt.isText() ? textOf(createdAt) : QString()) + QStringLiteral(" • ") +
         textOf(sale["paymentMode"]) + QStringLiteral(" • ") + QString::number(lines) + QStringLiteral(" items");
}

}  // namespace

void SaleRows::setBills(const korvan::List& bills) {
  beginResetModel();
  bills_.clear();
  bills_.reserve(bills.size());
  for (const korvan::Value& sale : bills) {
    // The spaces keep a search from matching across two fields: without them number "A1" and name
    // "2B" would be found by "12". Lower-casing once here spares doing it for each bill on each
    // keystroke.
    const QString haystack = (textOf(sale["invoiceNo"]) + QLatin1Char(' ') + textOf(sale["customerName"]) +
                              QLatin1Char(' ') + textOf(sale["customerPhone"]))
                                 .toLower();
    // A total that is not a finite number counts as 0, so one such bill cannot spoil the sum of
    // the others.
    bills_.push_back(Bill{sale, haystack, finiteNumber(sale["grandTotal"]).value_or(0)});
  }
  // Must run before the reset ends: shown_ still holds indexes into the former bills until then,
  // and views ask for rows as soon as the reset is over.
  filter();
  endResetModel();
}

void SaleRows::setSearch(const QString& text) {
  const QString needle = text.toLower();
  // Compared in lower case, so going from "ab" to "AB" does not reset the model and disturb the
  // view.
  if (needle == needle_) return;
  beginResetModel();
  needle_ = needle;
  filter();
  endResetModel();
}

// Rebuilds the rows and the sum from nothing, keeping the order of bills_. With totals 100, 250
// and 50 where the first and third match, shown_ is {0, 2} and shownSum_ is 150. An empty search
// matches all bills.
void SaleRows::filter() {
  shown_.clear();
  shownSum_ = 0;
  for (int i = 0; i < int(bills_.size()); ++i) {
    const Bill& bill = bills_[std::size_t(i)];
    if (!needle_.isEmpty() && !bill.haystack.contains(needle_)) continue;
    shown_.push_back(i);
    shownSum_ += bill.total;
  }
}

// The row must be below shownCount(), as at() throws otherwise. The reference points into bills_
// and ends with the next setBills.
const korvan::Value& SaleRows::bill(int row) const { return bills_.at(std::size_t(shown_.at(std::size_t(row)))).sale; }

int SaleRows::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(shown_.size()); }

QVariant SaleRows::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() < 0 || index.row() >= int(shown_.size())) return {};
  const Bill& bill = bills_[std::size_t(shown_[std::size_t(index.row())])];
  switch (role) {
    case TitleRole:
      return titleOf(bill.sale);
    case SubtitleRole:
      return subtitleOf(bill.sale);
    case TotalRole:
      return money(bill.total);
    default:
      return {};
  }
}

QHash<int, QByteArray> SaleRows::roleNames() const {
  return {{TitleRole, "title"}, {SubtitleRole, "subtitle"}, {TotalRole, "total"}};
}

SalesListScreenState::Loader SalesListScreenState::loader = SalesListScreenState::loadPeriod;

QCoro::Task<korvan::List> SalesListScreenState::loadPeriod(QDate from, QDate to) {
  // SaleRows does not sort, so the newest-first order of the list rests on the descending
  // createdAt given here.
  return Db::views(Db::sales, Db::dateRange(from.startOfDay(), to.startOfDay()),
                 {korvan::SortOrder("createdAt", false)});
}

SalesListScreenState::SalesListScreenState(QObject* parent)
    : ScreenState(parent), from_(Clock::today()), to_(Clock::today()), rows_(this) {
  // The condition is false while a bill view lies over the list; open() loads by itself when that
  // view closes.
  new LiveReload(this, [this] { load(); }, [this] { return !viewing_; });
  load();
}

void SalesListScreenState::setSearch(const QString& text) {
  if (text == search_) return;
  search_ = text;
  // The rows are filtered before notify(), because count, countText and sumText are read from
  // them.
  rows_.setSearch(text);
  notify();
}

QString SalesListScreenState::countText() const { return QString::number(count()) + QStringLiteral(" bills"); }

QString SalesListScreenState::sumText() const { return money(rows_.shownSum()); }

void SalesListScreenState::setRange(const QDate& from, const QDate& to) {
  if (!from.isValid() || !to.isValid()) return;
  from_ = from;
  to_ = to;
  notify();
  load();
}

void SalesListScreenState::load() {
  // The dates are captured by value, so a load keeps the period it was started for even if
  // setRange changes the members meanwhile.
  runLoad([from = from_, to = to_] { return loader(from, to); },
          [this](const korvan::List& bills) { rows_.setBills(bills); });
}

void SalesListScreenState::open(int row) {
  // While viewing_ is set a second tap is ignored, so a double tap cannot push two bill views.
  if (row < 0 || row >= rows_.shownCount() || viewing_) return;
  viewing_ = true;
  runDetached(
      [](QPointer<SalesListScreenState> self, QCoro::Task<QVariant> viewed) -> QCoro::Task<> {
        co_await std::move(viewed);
        if (!self) co_return;
        self->viewing_ = false;
        self->load();  // the bill may be gone
      }(QPointer<SalesListScreenState>(this),
        push(QStringLiteral("screens/billing/SaleViewScreen.qml"),
             {{QStringLiteral("sale"), recordCarrier(rows_.bill(row))}})),
      "bill view");
}
