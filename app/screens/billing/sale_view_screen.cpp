/*
 * Shows one bill as an invoice PDF made from the screen's own copy of the record. Setting a bill
 * normalises its id, rebuilds the PDF and then notifies, so the view reads either new bytes or a
 * new error text. The e-way screen is given the same copy, and the details it returns are put back
 * into it. Deleting asks first and closes the screen afterwards, even when the write to disk
 * failed.
 */
#include "screens/billing/sale_view_screen.h"

#include <QPointer>
#include <cmath>

#include "core/auth/auth.h"
#include "core/data/db.h"
#include "screens/shell/record_variant.h"
#include "core/print/pdfs.h"
#include "core/shell/ui.h"
#include "korvan/database.h"

namespace {

const QString kEwayPage = QStringLiteral("screens/reports/EwayScreen.qml");

QString textOf(const korvan::Value& value) {
  if (!value.isText()) return {};
  return QString::fromUtf8(value.asText().data(), static_cast<qsizetype>(value.asText().size()));
}

// Ids that came through JavaScript may arrive as whole doubles.
korvan::Value withIntegerId(korvan::Value sale) {
  const korvan::Value id = sale["id"];
  // 42.0 becomes the integer 42, while 42.5 keeps its type. The bound lies just under 2^53, up to
  // which a double holds whole numbers exactly, so the cast cannot overflow or change the id.
  if (id.isDouble() && std::isfinite(id.asDouble()) && std::trunc(id.asDouble()) == id.asDouble() &&
      std::abs(id.asDouble()) < 9.0e15) {
    sale.set("id", korvan::Value(static_cast<std::int64_t>(id.asDouble())));
  }
  return sale;
}

enum class Deletion { Kept, Deleted };

struct DeleteOutcome {
  Deletion deletion = Deletion::Kept;
  QString writeError;  // the deletion stands in memory but not on disk
};

QCoro::Task<DeleteOutcome> askAndDelete(QObject* screen, korvan::Value sale) {
  const bool yes =
      co_await confirm(screen, QStringLiteral("Delete bill?"), QStringLiteral("The items will be added back to stock."));
  if (!yes) co_return DeleteOutcome{};
  try {
    co_await Db::deleteSale(std::move(sale));
  } catch (const korvan::WriteError& error) {
    // A write error still counts as deleted, so the screen closes and shows the message. Other
    // exceptions pass through to runAction and produce no outcome.
    co_return DeleteOutcome{Deletion::Deleted, QString::fromUtf8(error.what())};
  }
  co_return DeleteOutcome{Deletion::Deleted, {}};
}

}  // namespace

QVariant SaleViewScreenState::sale() const { return recordCarrier(sale_); }

void SaleViewScreenState::setSale(const QVariant& sale) {
  sale_ = withIntegerId(valueFromVariant(sale));
  build();
  notify();
}

void SaleViewScreenState::build() {
  // Both are cleared first, so a failed build cannot leave the former bill's PDF beside the new
  // error.
  pdf_.clear();
  buildError_.clear();
  try {
    pdf_ = pdfs::buildInvoicePdf(sale_, Db::settings, Db::logoBytes().value_or(QByteArray()));
  } catch (const std::exception& error) {
    buildError_ = QString::fromUtf8(error.what());
  }
}

QString SaleViewScreenState::title() const { return QStringLiteral("Bill ") + textOf(sale_["invoiceNo"]); }

QString SaleViewScreenState::fileNameFor(const korvan::Value& sale) {
  QString name = QStringLiteral("Bill_") + textOf(sale["invoiceNo"]) + QStringLiteral(".pdf");
  // Replaced one for one: "INV/25 7" gives "Bill_INV_25_7.pdf".
  for (QChar& c : name) {
    const char16_t u = c.unicode();
    const bool kept = (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '_' ||
                      u == '.' || u == '-';
    if (!kept) c = QLatin1Char('_');
  }
  return name;
}

bool SaleViewScreenState::canDelete() const { return Auth::can("sale_edit"); }

void SaleViewScreenState::openEway() {
  // The coroutine takes self and the task as parameters because those live in its frame; captures
  // would die with the temporary lambda at the end of this statement.
  runDetached(
      [](QPointer<SaleViewScreenState> self, QCoro::Task<QVariant> opened) -> QCoro::Task<> {
        const korvan::Value result = valueFromVariant(co_await std::move(opened));
        // The screen may have been destroyed during the wait, and a return without a map changes
        // nothing.
        if (!self || !result.isMap()) co_return;
        const korvan::Value eway = result["eway"];
        if (eway.isMap()) self->sale_.set("eway", Db::deep(eway));
      }(QPointer<SaleViewScreenState>(this), push(kEwayPage, {{QStringLiteral("sale"), variantFromValue(sale_)}})),
      "e-way screen");
}

void SaleViewScreenState::deleteBill() {
  if (!canDelete()) return;
  runAction([this, sale = sale_] { return askAndDelete(this, sale); },
            [this](const DeleteOutcome& outcome) {
              if (outcome.deletion == Deletion::Kept) return;
              if (!outcome.writeError.isEmpty()) toast(outcome.writeError);
              close();
            });
}
