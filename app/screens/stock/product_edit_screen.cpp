/*
 * Holds the editable form of one product and its variants, from opening to save or delete.
 * setProduct() fills the fields and, for a product with an id, starts a load that adds its stored
 * variants as rows; without an id the form is a new product and starts with no rows. Row edits
 * change only `rows_`, and ids of removed stored rows gather in `removedIds_`. save() hands a copy
 * of all this to saveProduct(), so later edits cannot reach a save under way. Photo picking and
 * scanning run beside the screen's single action and check that the screen still exists when they
 * return.
 */
#include "screens/stock/product_edit_screen.h"

#include <QDebug>
#include <QPointer>
#include <algorithm>
#include <cmath>

#include "core/data/db.h"
#include "core/formats/plain_number.h"
#include "core/platform/detached.h"
#include "core/platform/photo.h"
#include "core/shell/ui.h"
#include "korvan/database.h"
#include "screens/shell/record_variant.h"

using korvan::Value;

namespace {

const QString kScanPage = QStringLiteral("screens/billing/ScanScreen.qml");
// Matched by position with the texts of gstChoices(), so both must change together. -1 stands for
// "Auto".
const int kGstRates[] = {-1, 0, 5, 12, 18, 28};

QString textOf(const Value& value) {
  if (!value.isText()) return {};
  return QString::fromUtf8(value.asText().data(), static_cast<qsizetype>(value.asText().size()));
}

// A whole number, also when it came through JavaScript as a double.
std::optional<std::int64_t> wholeOf(const Value& value) {
  if (value.isInt()) return value.asInt();
  // The bound lies just under 2^53, up to which a double holds every whole number exactly; NaN and
  // infinities are refused. 7.0 gives 7, and 7.9 is cut to 7.
  if (value.isDouble() && std::isfinite(value.asDouble()) && std::abs(value.asDouble()) < 9.0e15) {
    return static_cast<std::int64_t>(std::trunc(value.asDouble()));
  }
  return std::nullopt;
}

VariantRow rowOf(const Value& variant) {
  VariantRow row;
  row.id = wholeOf(variant["id"]);
  row.size = textOf(variant["size"]);
  row.color = textOf(variant["color"]);
  row.barcode = textOf(variant["barcode"]);
  row.purchase = plainNumber(variant["purchasePrice"]);
  row.sale = plainNumber(variant["salePrice"]);
  row.stock = plainNumber(variant["qty"]);
  if (row.stock.isEmpty()) row.stock = QStringLiteral("0");
  // Copied after the "0" has been filled in, so an untouched row has two equal texts even when the
  // record had no quantity.
  row.stockAtOpening = row.stock;
  return row;
}

QStringList piecesOf(const QString& text) {
  QStringList pieces;
  for (const QString& piece : text.split(QLatin1Char(','))) {
    if (!piece.trimmed().isEmpty()) pieces.append(piece.trimmed());
  }
  // One empty piece instead of none keeps the nested loops of generate() running when a field is
  // blank. "S, ,M" gives S and M; "" gives a single empty text.
  if (pieces.isEmpty()) pieces.append(QString());
  return pieces;
}

enum class Deletion { Kept, Deleted };

// `screen` is used only to open the question, before the first wait, so the deletion can finish
// after the screen is gone. Failures other than a write error go on to the action's error
// handling.
QCoro::Task<Deletion> askAndDelete(QObject* screen, std::int64_t id) {
  const bool yes = co_await confirm(screen, QStringLiteral("Delete product?"),
                                    QStringLiteral("All its sizes/colors and stock will be removed."));
  if (!yes) co_return Deletion::Kept;
  try {
    co_await Db::deleteProduct(id);
  } catch (const korvan::WriteError&) {
    // The deletion stands in memory and reaches the file with the next write.
  }
  co_return Deletion::Deleted;
}

}  // namespace

// loadRows() calls the reader through this variable, so assigning another one changes where later
// loads get their variants.
ProductEditScreenState::RowsReader ProductEditScreenState::rowsReader = ProductEditScreenState::readVariants;

QCoro::Task<korvan::List> ProductEditScreenState::readVariants() { co_return co_await Db::all(Db::variants); }

QVariant ProductEditScreenState::product() const { return recordCarrier(product_); }

void ProductEditScreenState::setProduct(const QVariant& product) {
  product_ = valueFromVariant(product);
  // A map without a usable id counts as a new product, and its other members are then ignored.
  const bool editing = product_.isMap() && wholeOf(product_["id"]).has_value();
  id_ = editing ? wholeOf(product_["id"]) : std::nullopt;
  name_ = editing ? textOf(product_["name"]) : QString();
  category_ = editing ? textOf(product_["category"]) : QString();
  brand_ = editing ? textOf(product_["brand"]) : QString();
  // The default fills in only when no text is stored; a stored empty text stays empty.
  hsn_ = editing && product_["hsn"].isText() ? textOf(product_["hsn"])
                                             : QString::fromStdString(Db::settingText("defaultHsn", ""));
  const auto gst = editing ? wholeOf(product_["gst"]) : std::nullopt;
  gst_ = gst ? static_cast<int>(*gst) : -1;
  photo_ = editing ? textOf(product_["photo"]) : QString();
  rows_.clear();
  removedIds_.clear();
  // An existing product's rows count as not loaded until takeRows() has run; a new product has
  // none to wait for.
  rowsLoaded_ = !editing;
  notify();
  emit rowsChanged();
  if (editing) loadRows();
}

void ProductEditScreenState::loadRows() {
  runLoad([] { return rowsReader(); }, [this](const korvan::List& variants) { takeRows(variants); });
}

void ProductEditScreenState::takeRows(const korvan::List& variants) {
  for (const Value& variant : variants) {
    // Both sides are optionals. The load starts only when `id_` is set, so a variant without a
    // readable productId never matches. Matches are appended, which keeps rows added while the
    // load ran.
    if (wholeOf(variant["productId"]) == id_) rows_.push_back(rowOf(variant));
  }
  rowsLoaded_ = true;
  emit rowsChanged();
}

QString ProductEditScreenState::title() const {
  return isNew() ? QStringLiteral("New Product") : QStringLiteral("Edit Product");
}

QString ProductEditScreenState::photoLabel() const {
  return isNew() ? QStringLiteral("Product photo (required)") : QStringLiteral("Product photo");
}

QString ProductEditScreenState::photoButtonText() const {
  if (addingPhoto_) return QStringLiteral("Adding photo...");
  return photo_.isEmpty() ? QStringLiteral("Add photo") : QStringLiteral("Change photo");
}

QStringList ProductEditScreenState::gstChoices() const {
  return {QStringLiteral("Auto (clothing rule)"), QStringLiteral("0%"),  QStringLiteral("5%"),
          QStringLiteral("12%"),                  QStringLiteral("18%"), QStringLiteral("28%")};
}

// Turns the rate into its place in the list: 12 gives 3, while a stored 3 gives -1.
int ProductEditScreenState::gstIndex() const {
  for (int i = 0; i < static_cast<int>(std::size(kGstRates)); ++i) {
    if (kGstRates[i] == gst_) return i;
  }
  return -1;  // a stored rate the list does not offer
}

void ProductEditScreenState::setGstIndex(int index) {
  // A cleared choice counts as "Auto".
  const int gst = index >= 0 && index < static_cast<int>(std::size(kGstRates)) ? kGstRates[index] : -1;
  if (gst == gst_) return;
  gst_ = gst;
  notify();
}

QVariantList ProductEditScreenState::rows() const {
  QVariantList list;
  for (const VariantRow& row : rows_) {
    list.append(QVariantMap{{QStringLiteral("size"), row.size},
                            {QStringLiteral("color"), row.color},
                            {QStringLiteral("barcode"), row.barcode},
                            {QStringLiteral("purchase"), row.purchase},
                            {QStringLiteral("sale"), row.sale},
                            {QStringLiteral("stock"), row.stock}});
  }
  return list;
}

QString ProductEditScreenState::variantsHeading() const {
  return QStringLiteral("Variants (") + QString::number(rows_.size()) + QStringLiteral(")");
}

ProductForm ProductEditScreenState::form() const {
  return ProductForm{id_, name_, category_, brand_, hsn_, gst_, photo_, rows_, removedIds_};
}

// Emits nothing, so a typed text is stored without the row list being announced as changed. An
// unknown key or an index outside the list is ignored.
void ProductEditScreenState::setRowField(int index, const QString& key, const QString& text) {
  if (index < 0 || index >= static_cast<int>(rows_.size())) return;
  VariantRow& row = rows_[static_cast<std::size_t>(index)];
  if (key == QLatin1String("size")) row.size = text;
  else if (key == QLatin1String("color")) row.color = text;
  else if (key == QLatin1String("barcode")) row.barcode = text;
  else if (key == QLatin1String("purchase")) row.purchase = text;
  else if (key == QLatin1String("sale")) row.sale = text;
  else if (key == QLatin1String("stock")) row.stock = text;
}

void ProductEditScreenState::removeRow(int index) {
  if (index < 0 || index >= static_cast<int>(rows_.size())) return;
  const auto at = rows_.begin() + index;
  // Noted before the erase, which invalidates `at`. A row without an id was never stored, so
  // dropping it from the list is enough.
  if (at->id) removedIds_.push_back(*at->id);
  rows_.erase(at);
  emit rowsChanged();
}

void ProductEditScreenState::addRow() {
  VariantRow row;
  row.stock = QStringLiteral("0");
  rows_.push_back(row);
  emit rowsChanged();
}

// Adds a row for each size and color pair not yet present: "S, M" with "Red, Blue" gives four
// rows, and a second run adds none. Existing pairs keep their prices and stock.
void ProductEditScreenState::generate() {
  const QString stock = stockOfEach_.isEmpty() ? QStringLiteral("0") : stockOfEach_;
  for (const QString& size : piecesOf(sizesText_)) {
    for (const QString& color : piecesOf(colorsText_)) {
      // Searches the rows added in this run too, so "S, S" yields one row. The comparison is
      // exact: "s" and "S" are different sizes.
      const bool exists = std::any_of(rows_.begin(), rows_.end(), [&](const VariantRow& row) {
        return row.size == size && row.color == color;
      });
      if (exists) continue;
      VariantRow row;
      row.size = size;
      row.color = color;
      row.purchase = purchaseRate_;
      row.sale = saleRate_;
      row.stock = stock;
      rows_.push_back(row);
    }
  }
  emit rowsChanged();
}

void ProductEditScreenState::save() {
  if (!canSave()) return;
  if (name_.trimmed().isEmpty()) return toast(QStringLiteral("Enter the product name"));
  if (isNew() && photo_.isEmpty()) return toast(QStringLiteral("Add a product photo"));
  // With sizes and colors blank this still adds one row, with both texts empty, so the form is
  // never saved without a variant.
  if (rows_.empty()) generate();
  // The form is copied here, before the action starts. The guarded pointer becomes null if the
  // screen goes away during the save.
  runAction([snapshot = form(), self = QPointer<QObject>(this)] { return saveProduct(snapshot, self); },
            [this](const SaveOutcome& outcome) {
              if (outcome.kind == SaveOutcome::Kind::Stopped) return;
              // A refusal leaves the form open for correction; otherwise the screen closes with
              // true, after showing the message if there is one.
              if (outcome.kind == SaveOutcome::Kind::Refused) return toast(outcome.message);
              if (!outcome.message.isEmpty()) toast(outcome.message);
              close(true);
            });
  notify();
}

void ProductEditScreenState::deleteProduct() {
  if (!id_) return;
  runAction([this, id = *id_] { return askAndDelete(this, id); },
            [this](Deletion deletion) {
              // Answering no leaves the screen open with its edits.
              if (deletion == Deletion::Deleted) close(true);
            });
}

void ProductEditScreenState::tapPhoto() {
  if (photo_.isEmpty()) return pickPhoto();
  showPhoto(this, photo_);
}

void ProductEditScreenState::pickPhoto() {
  // Has its own flag instead of the busy state, so picking does not block other actions, yet a
  // second picker cannot open.
  if (addingPhoto_) return;
  addingPhoto_ = true;
  notify();
  // The lambda captures nothing and takes the pointer as a parameter, which is copied into the
  // coroutine; captures would die with the temporary lambda at the first wait.
  runDetached(
      [](QPointer<ProductEditScreenState> self) -> QCoro::Task<> {
        std::optional<QString> picked;
        QString failure;
        try {
          picked = co_await pickPhotoBase64();
        } catch (const std::exception& error) {
          failure = QString::fromUtf8(error.what());
        }
        if (!self) co_return;
        // No value means nothing was picked or the pick failed; the earlier photo then stays.
        if (picked) self->photo_ = *picked;
        if (!failure.isEmpty()) {
          qDebug().noquote() << QStringLiteral("Photo error: ") + failure;
          self->toast(QStringLiteral("Could not open this photo. Choose a JPG or PNG photo."));
        }
        // Reached after success, failure and an empty pick alike, so the button becomes usable
        // again.
        self->addingPhoto_ = false;
        self->notify();
      }(QPointer<ProductEditScreenState>(this)),
      "photo pick");
}

void ProductEditScreenState::removePhoto() {
  photo_.clear();
  notify();
}

void ProductEditScreenState::scanRow(int index) {
  // push() runs at once, while the screen surely exists; the coroutine gets the finished task and
  // only waits for it.
  runDetached(
      [](QPointer<ProductEditScreenState> self, int index, QCoro::Task<QVariant> scanned) -> QCoro::Task<> {
        const QVariant code = co_await std::move(scanned);
        // Going back from a page gives an invalid value, not a text, so the barcode stays as it
        // was.
        if (!self || code.typeId() != QMetaType::QString) co_return;
        // Checked against the present rows, since their number may have changed while the scan
        // page was open.
        if (index < 0 || index >= static_cast<int>(self->rows_.size())) co_return;
        self->rows_[static_cast<std::size_t>(index)].barcode = code.toString();
        emit self->rowsChanged();
      }(QPointer<ProductEditScreenState>(this), index, push(kScanPage)),
      "barcode scan");
}
