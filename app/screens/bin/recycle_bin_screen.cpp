/*
 * Lists deleted records and lets the user restore one, delete one for good or empty the bin. Each
 * action asks first in a detached coroutine and runs after a yes; the list is then loaded again
 * instead of being edited in place. entries_ holds the raw records and rows_ what the view shows,
 * filled together in the same order, so a row number from the view finds its record.
 */
#include "screens/bin/recycle_bin_screen.h"

#include <QVariantMap>
#include <optional>

#include "core/data/db.h"
#include "core/formats/value_text.h"
#include "core/data/live_reload.h"
#include "core/platform/detached.h"
#include "core/shell/ui.h"

using korvan::List;
using korvan::Value;

namespace {

QString quoted(const QString& text) { return QStringLiteral("\"") + text + QStringLiteral("\""); }

// A restore failure's message, or none when it succeeded.
QCoro::Task<std::optional<QString>> tryRestore(std::int64_t id) {
  // The exception is turned into a value so that the callback in restoreAfterYes runs after a
  // failure too, and can both show the message and reload the list.
  try {
    co_await Db::restoreFromBin(id);
  } catch (const std::exception& error) {
    co_return QString::fromUtf8(error.what());
  }
  co_return std::nullopt;
}

}  // namespace

RecycleBinScreenState::RecycleBinScreenState(QObject* parent) : ScreenState(parent) {
  new LiveReload(this, [this] { reload(); });
}

// Finds the shown name and icon by comparing the stored kind with each table entry. A kind that is
// missing, not text or not in the table becomes "Item" with the bin icon.
RecycleBinScreenState::Kind RecycleBinScreenState::kindOf(const Value& kind) {
  static const std::pair<const char*, Kind> kinds[] = {
      {"sales", {"Sale bill", "receipt"}},
      {"purchases", {"Purchase", "local_shipping"}},
      {"products", {"Product", "box"}},
      {"variants", {"Size / color", "tag"}},
      {"expenses", {"Expense", "money_out"}},
      {"general_purchases", {"General purchase", "bag"}},
      {"suppliers", {"Supplier", "people"}},
      {"users", {"User", "user_settings"}},
  };
  const std::string name = kind.textOr("");
  for (const auto& [store, shown] : kinds) {
    if (name == store) return shown;
  }
  return {QStringLiteral("Item"), QStringLiteral("bin")};
}

QVariantMap RecycleBinScreenState::rowOf(const Value& entry) {
  const Kind kind = kindOf(entry["kind"]);
  const QString by = textOf(entry["by"]);
  QString subtitle = kind.name + QStringLiteral("  •  deleted ") + dateText(textOf(entry["at"]));
  // Without a recorded user the line ends at the date, with no dangling "by".
  if (!by.isEmpty()) subtitle += QStringLiteral(" by ") + by;
  // An id that is not an integer is shown as 0 here; entryAt() refuses such a row, so no action
  // uses that 0.
  return {{QStringLiteral("id"), QVariant::fromValue(entry["id"].intOr(0))},
          {QStringLiteral("icon"), kind.icon},
          {QStringLiteral("title"), textOf(entry["label"])},
          {QStringLiteral("subtitle"), subtitle}};
}

void RecycleBinScreenState::reload() {
  runLoad([] { return Db::binList(); },
          [this](List entries) {
            QVariantList rows;
            rows.reserve(static_cast<qsizetype>(entries.size()));
            // The rows must be built before entries is moved away below.
            for (const Value& entry : entries) rows.append(rowOf(entry));
            entries_ = std::move(entries);
            rows_ = std::move(rows);
          });
}

// Gives null for a row out of range or without an integer id, which lets callers use asInt()
// directly. The pointer leads into entries_ and is valid until the next reload replaces it.
const Value* RecycleBinScreenState::entryAt(int row) const {
  if (row < 0 || static_cast<std::size_t>(row) >= entries_.size()) return nullptr;
  const Value* entry = &entries_[static_cast<std::size_t>(row)];
  return (*entry)["id"].isInt() ? entry : nullptr;
}

void RecycleBinScreenState::restore(int row) {
  const Value* entry = entryAt(row);
  if (!entry) return;
  QString question = QStringLiteral("Bring back ") + quoted(textOf((*entry)["label"])) + QStringLiteral("?");
  const std::string kind = (*entry)["kind"].textOr("");
  if (kind == "sales") question += QStringLiteral(" Its items will be taken out of stock again.");
  if (kind == "purchases") question += QStringLiteral(" Its goods will be added to stock again.");
  // The id and the question are passed by value because a reload while the dialog is open may free
  // the entry or shift the rows; the answer still applies to the record asked about.
  runDetached(restoreAfterYes(QPointer(this), (*entry)["id"].asInt(), question), "restore from the bin");
}

void RecycleBinScreenState::deleteForever(int row) {
  const Value* entry = entryAt(row);
  if (!entry) return;
  runDetached(deleteAfterYes(QPointer(this), (*entry)["id"].asInt(), QStringLiteral("Delete forever?"),
                             quoted(textOf((*entry)["label"])) + QStringLiteral(" cannot be brought back after this.")),
              "delete from the bin");
}

void RecycleBinScreenState::emptyBin() {
  if (!canEmpty()) return;
  // No id stands for the whole bin, where deleteForever() passes the id of one entry.
  runDetached(deleteAfterYes(QPointer(this), std::nullopt, QStringLiteral("Empty the recycle bin?"),
                             QStringLiteral("Everything in it will be deleted forever.")),
              "empty the bin");
}

QCoro::Task<> RecycleBinScreenState::restoreAfterYes(QPointer<RecycleBinScreenState> self, std::int64_t id,
                                                     QString question) {
  // self can be used unchecked here because a QCoro task starts running at once, inside the call
  // from restore(). After the wait the screen may be gone, hence the check that follows.
  const bool yes = co_await self->confirm(QStringLiteral("Restore?"), question);
  if (!yes || !self) co_return;
  self->runAction([id] { return tryRestore(id); },
                  [self](std::optional<QString> failure) {
                    self->toast(failure ? QStringLiteral("Could not restore: ") + *failure : QStringLiteral("Restored"));
                    // Reloads after a failure as well, so the list shows what the bin really
                    // holds.
                    self->reload();
                  });
}

QCoro::Task<> RecycleBinScreenState::deleteAfterYes(QPointer<RecycleBinScreenState> self,
                                                    std::optional<std::int64_t> id, QString title, QString question) {
  const bool yes = co_await self->confirm(std::move(title), std::move(question));
  if (!yes || !self) co_return;
  // The screen is checked before this point, since runAction belongs to it; a refusal leaves the
  // bin and the list untouched.
  self->runAction([id] { return Db::deleteFromBin(id); }, [self] { self->reload(); });
}
