/*
 * Lists the suppliers sorted by name and either edits them or hands one back to the page that
 * asked. load() replaces suppliers_ with a sorted copy from the database, and saving or deleting
 * ends in another load() instead of changing the list in place. editRow_ links the list to the
 * dialog: an index into suppliers_, or -1 for a new supplier. It is set before editRequested is
 * emitted, so the edit texts already fit when the dialog opens.
 */
#include "screens/suppliers/suppliers_screen.h"

#include <QPointer>
#include <algorithm>

#include "core/data/db.h"
#include "core/data/live_reload.h"
#include "core/platform/detached.h"
#include "screens/shell/record_variant.h"

namespace {

korvan::Value textValue(const QString& text) { return korvan::Value(text.toStdString()); }

QString detailsOf(const korvan::Value& supplier) {
  QStringList parts;
  for (const char* key : {"phone", "gstin"}) {
    const QString part = recordText(supplier[key]);
    // Empty parts are left out before joining, so a supplier with only a phone shows no stray
    // separator.
    if (!part.isEmpty()) parts.append(part);
  }
  return parts.join(QStringLiteral("  •  "));
}

void sortByName(korvan::List& suppliers) {
  // Names are compared in lower case, so "anand" and "Anand" count as equal and keep the order in
  // which they were read.
  std::stable_sort(suppliers.begin(), suppliers.end(), [](const korvan::Value& a, const korvan::Value& b) {
    return recordText(a["name"]).toLower() < recordText(b["name"]).toLower();
  });
}

}  // namespace

SuppliersScreenState::SuppliersScreenState(QObject* parent) : ScreenState(parent) {
  new LiveReload(this, [this] { load(); });
  load();
}

void SuppliersScreenState::setSelect(bool select) {
  if (select == select_) return;
  select_ = select;
  notify();
}

QString SuppliersScreenState::title() const {
  return select_ ? QStringLiteral("Select supplier") : QStringLiteral("Suppliers");
}

QVariantList SuppliersScreenState::rows() const {
  QVariantList rows;
  rows.reserve(qsizetype(suppliers_.size()));
  for (const korvan::Value& supplier : suppliers_) {
    rows.append(QVariantMap{{QStringLiteral("name"), recordText(supplier["name"])},
                            {QStringLiteral("details"), detailsOf(supplier)}});
  }
  return rows;
}

QString SuppliersScreenState::editText(const char* key) const {
  // For a new supplier the index is -1, which gives the dialog blank fields.
  if (editRow_ < 0 || editRow_ >= count()) return {};
  return recordText(suppliers_[std::size_t(editRow_)][key]);
}

void SuppliersScreenState::load() {
  runLoad([] { return Db::all(Db::suppliers); },
          [this](korvan::List suppliers) {
            sortByName(suppliers);
            suppliers_ = std::move(suppliers);
            editRow_ = -1;
          });
}

void SuppliersScreenState::add() {
  editRow_ = -1;
  notify();
  emit editRequested();
}

void SuppliersScreenState::tap(int row) {
  if (row < 0 || row >= count()) return;
  // In select mode the tap closes the page with the record itself and leaves editRow_ alone.
  if (select_) {
    close(recordCarrier(suppliers_[std::size_t(row)]));
    return;
  }
  editRow_ = row;
  notify();
  emit editRequested();
}

void SuppliersScreenState::save(const QString& name, const QString& phone, const QString& gstin,
                                const QString& address) {
  // A name made only of spaces counts as empty.
  if (name.trimmed().isEmpty()) return;
  // An edit replaces the whole record; a new one gets its id from the store.
  korvan::Value record = korvan::Value::newMap(5);
  if (editRow_ >= 0 && editRow_ < count()) record.set("id", suppliers_[std::size_t(editRow_)]["id"]);
  record.set("name", textValue(name.trimmed()));
  record.set("phone", textValue(phone.trimmed()));
  // The GSTIN is stored in upper case, however it was typed: " 27abc " becomes "27ABC".
  record.set("gstin", textValue(gstin.trimmed().toUpper()));
  record.set("address", textValue(address.trimmed()));
  runAction([record = std::move(record)]() -> QCoro::Task<std::int64_t> {
    co_return co_await Db::save(Db::suppliers, record);
  },
            [this](std::int64_t) { load(); });
}

void SuppliersScreenState::remove(int row) {
  if (select_ || row < 0 || row >= count()) return;
  const korvan::Value supplier = suppliers_[std::size_t(row)];
  // The id is read before the question is shown and passed by value. A reload that reorders the
  // list while the dialog is open therefore cannot change which supplier is deleted.
  runDetached(
      [](QPointer<SuppliersScreenState> self, QCoro::Task<bool> asked, std::int64_t id) -> QCoro::Task<> {
        const bool yes = co_await std::move(asked);
        if (!yes || !self) co_return;
        self->runAction([id] { return Db::deleteRecord(Db::suppliers, id); }, [self] { self->load(); });
      }(QPointer<SuppliersScreenState>(this),
        confirm(QStringLiteral("Delete?"), QStringLiteral("Delete ") + recordText(supplier["name"]) + QStringLiteral("?")),
        supplier["id"].asInt()),
      "supplier delete");
}
