/*
 * Collects a supplier's bill in memory and stores it as one record. Items come from the stock
 * picker or the scanner; both ways end in offerStored(), which reads the product, and offer(),
 * which asks the form for quantity, rate and tax. addOffered() then adds the line, with its
 * amounts worked out by calc(). Nothing is stored until save() builds the record and hands it
 * over. Waiting steps run as detached coroutines that hold the form by QPointer, as it may close
 * before they go on.
 */
#include "screens/purchases/new_purchase_screen.h"

#include <QPointer>
#include <cstdint>
#include <string>

#include "core/auth/auth.h"
#include "core/data/db.h"
#include "core/data/numbers.h"
#include "core/formats/plain_number.h"
#include "core/platform/clock.h"
#include "core/platform/detached.h"
#include "core/shell/ui.h"
#include "core/tax/gst.h"
#include "korvan/database.h"
#include "screens/purchases/purchase_text.h"
#include "screens/shell/record_variant.h"

namespace {

constexpr const char* kPicker = "screens/billing/VariantPicker.qml";
constexpr const char* kScan = "screens/billing/ScanScreen.qml";
constexpr const char* kProductEdit = "screens/stock/ProductEditScreen.qml";

// A value without a usable number counts as 0, so one bad member does not spoil a sum.
double amountOf(const korvan::Value& value) { return finiteNumber(value).value_or(0); }

korvan::Value textValue(const QString& text) { return korvan::Value(text.toStdString()); }

QString barcodeNotFound() { return QStringLiteral("Barcode not found. Create a new product first."); }

// Saves the bill; gives the error text of a bill that stands in memory but
// could not be written, the empty text when all went well. Any other failure
// wrote nothing and is thrown.
QCoro::Task<QString> storePurchase(korvan::Value purchase) {
  // Only the write error is turned into a text, which reaches the callback in save() as
  // "unwritten"; other exceptions pass through to the caller of the task.
  try {
    co_await Db::savePurchase(std::move(purchase));
  } catch (const korvan::WriteError& error) {
    co_return QString::fromUtf8(error.what());
  }
  co_return QString();
}

}  // namespace

NewPurchaseScreenState::NewPurchaseScreenState(QObject* parent) : ScreenState(parent), day_(Clock::today()) {}

QString NewPurchaseScreenState::supplierText() const {
  // supplier_ is not a map until one has been chosen, and the prompt stands in for the name.
  return supplier_.isMap() ? recordText(supplier_["name"]) : QStringLiteral("Select supplier");
}

void NewPurchaseScreenState::setBillNo(const QString& text) {
  // Unchanged text sends no notice, so a field that writes back what it was just given does not
  // set off another round of updates. The paid amount and the note do the same.
  if (text == billNo_) return;
  billNo_ = text;
  notify();
}

void NewPurchaseScreenState::setPaid(const QString& text) {
  if (text == paid_) return;
  // Kept as typed and read as a number only in record(), so the text is not rewritten under the
  // user's cursor.
  paid_ = text;
  notify();
}

void NewPurchaseScreenState::setNote(const QString& text) {
  if (text == note_) return;
  note_ = text;
  notify();
}

// The leading :: is needed: inside the class the member hides the free function of the same name.
QString NewPurchaseScreenState::dayText() const { return ::dayText(day_); }
QString NewPurchaseScreenState::dayKey() const { return QString::fromStdString(Db::dayKey(day_)); }
QString NewPurchaseScreenState::todayKey() const { return QString::fromStdString(Db::dayKey(Clock::today())); }

QVariantList NewPurchaseScreenState::lines() const {
  QVariantList rows;
  for (const korvan::Value& line : lines_) {
    rows.append(QVariantMap{
        {QStringLiteral("title"), purchaseLineTitle(line)},
        {QStringLiteral("subtitle"), plainNumber(line["qty"]) + QStringLiteral(" x ") + money(amountOf(line["rate"])) +
                                         QStringLiteral(" + ") + plainNumber(line["gstRate"]) + QStringLiteral("% GST")},
        {QStringLiteral("total"), money(amountOf(line["total"]))}});
  }
  return rows;
}

QString NewPurchaseScreenState::totalText() const {
  double total = 0;
  // Line totals already include their tax, so adding them is enough.
  for (const korvan::Value& line : lines_) total += amountOf(line["total"]);
  return money(total);
}

QString NewPurchaseScreenState::offerTitle() const {
  return recordText(offeredProduct_["name"]) + QLatin1Char(' ') + recordText(offeredVariant_["size"]) +
         QLatin1Char(' ') + recordText(offeredVariant_["color"]);
}

// Only a proposal for the form: the line takes the rate that is passed to addOffered().
QString NewPurchaseScreenState::offerRate() const { return plainNumber(offeredVariant_["purchasePrice"]); }

void NewPurchaseScreenState::chooseSupplier() {
  // The lambda captures nothing on purpose of lifetime: its parameters move into the coroutine's
  // frame, while captures would be gone once this statement ends. The page is pushed while the
  // arguments are evaluated, when the form surely exists.
  runDetached(
      [](QPointer<NewPurchaseScreenState> self, QCoro::Task<QVariant> chosen) -> QCoro::Task<> {
        const korvan::Value supplier = valueFromVariant(co_await std::move(chosen));
        // An answer that is not a record, as when nothing was chosen, leaves the earlier supplier
        // in place.
        if (!self || !supplier.isMap()) co_return;
        self->supplier_ = supplier;
        self->notify();
      }(QPointer<NewPurchaseScreenState>(this),
        push(QStringLiteral("screens/suppliers/SuppliersScreen.qml"), {{QStringLiteral("select"), true}})),
      "supplier choice");
}

void NewPurchaseScreenState::setDay(const QString& day) {
  const QDate picked = QDate::fromString(day, Qt::ISODate);
  // A text that is no real day, such as the 30th of February, keeps the day chosen before.
  if (!picked.isValid()) return;
  day_ = picked;
  notify();
}

void NewPurchaseScreenState::fromStock() {
  runDetached(
      [](QPointer<NewPurchaseScreenState> self, QCoro::Task<QVariant> chosen) -> QCoro::Task<> {
        // The picker's answer went through JavaScript, which keeps no
        // difference between 250 and 250.0: only its id is taken, the variant
        // is read again as stored.
        const korvan::Value variant = valueFromQml(co_await std::move(chosen));
        if (!self || !variant.isMap() || !variant["id"].isInt()) co_return;
        // Named first: g++ 12 mishandles temporaries inside co_await.
        const std::int64_t id = variant["id"].asInt();
        const korvan::Value stored = co_await Db::get(Db::variants, id);
        // The form is tested again because it may have closed during the read. A variant that
        // could not be read as a record is turned away by offerStored().
        if (self) self->offerStored(stored);
      }(QPointer<NewPurchaseScreenState>(this),
        push(QString::fromLatin1(kPicker), {{QStringLiteral("title"), QStringLiteral("Select item")}})),
      "stock choice");
}

void NewPurchaseScreenState::scan() {
  runDetached(
      [](QPointer<NewPurchaseScreenState> self, QCoro::Task<QVariant> scanned) -> QCoro::Task<> {
        const QVariant code = co_await std::move(scanned);
        if (!self || !code.canConvert<QString>() || code.toString().isEmpty()) co_return;
        // A named local of the coroutine, moved into the lookup, for the same reason as the id in
        // fromStock().
        std::string text = code.toString().toStdString();
        const korvan::Value variant = co_await Db::variantByBarcode(std::move(text));
        // The lookup is a second wait, so the test made after the scan no longer holds.
        if (!self) co_return;
        if (variant.isNull()) {
          self->toast(barcodeNotFound());
          co_return;
        }
        self->offerStored(variant);
      }(QPointer<NewPurchaseScreenState>(this), push(QString::fromLatin1(kScan))),
      "scan");
}

void NewPurchaseScreenState::offerStored(const korvan::Value& variant) {
  // Both ways to an item meet here. Without an integer product id there is no product to read, and
  // the item is dropped without a message.
  if (!variant.isMap() || !variant["productId"].isInt()) return;
  runDetached(
      [](QPointer<NewPurchaseScreenState> self, korvan::Value variant) -> QCoro::Task<> {
        const std::int64_t productId = variant["productId"].asInt();
        const korvan::Value product = co_await Db::get(Db::products, productId);
        // A product deleted meanwhile, or a form closed meanwhile: nothing.
        if (!self || product.isNull()) co_return;
        // The variant is the coroutine's own copy, so it is still valid here although the caller's
        // reference may be gone.
        self->offer(variant, product);
      }(QPointer<NewPurchaseScreenState>(this), variant),
      "variant's product");
}

void NewPurchaseScreenState::createProduct() {
  // Nothing joins the bill: the new variant is then added like any other.
  runDetached([](QCoro::Task<QVariant> edited) -> QCoro::Task<> { co_await std::move(edited); }(
                  push(QString::fromLatin1(kProductEdit))),
              "new product");
}

void NewPurchaseScreenState::offer(const korvan::Value& variant, const korvan::Value& product) {
  if (!variant.isMap() || !product.isMap()) return;
  // Variant and product are set together, and before the signal: a form that opens its entry on
  // lineRequested then reads the title and rate of this item, not of the one before.
  offeredVariant_ = variant;
  offeredProduct_ = product;
  notify();
  emit lineRequested();
}

korvan::Value NewPurchaseScreenState::calc(double qty, double rate, double gstRate) {
  // Each amount passes through gst::r2 before the next is built on it. 4 pieces at 250 with 5
  // percent give 1000 taxable, 50 tax and 1050 in total.
  const double taxable = gst::r2(qty * rate);
  const double tax = gst::r2(taxable * gstRate / 100);
  return korvan::Map{{"taxable", taxable}, {"tax", tax}, {"total", gst::r2(taxable + tax)}};
}

void NewPurchaseScreenState::addOffered(const QString& pieces, const QString& rate, const QString& gstRate) {
  const double qty = numOf(pieces);
  // Written as a negated comparison so that a quantity that is not a number is refused too; "qty
  // <= 0" would let it through. Zero and negative quantities also add nothing.
  if (!(qty > 0) || !offeredVariant_.isMap()) return;
  const double rateValue = numOf(rate);
  const double gstValue = numOf(gstRate);
  const korvan::Value amounts = calc(qty, rateValue, gstValue);
  // The line holds its own texts and amounts, so the next offer, which replaces the offered
  // variant and product, leaves it as it is.
  lines_.push_back(korvan::Map{{"variantId", offeredVariant_["id"]},
                               {"name", textValue(recordText(offeredProduct_["name"]))},
                               {"size", textValue(recordText(offeredVariant_["size"]))},
                               {"color", textValue(recordText(offeredVariant_["color"]))},
                               {"qty", qty},
                               {"rate", rateValue},
                               {"gstRate", gstValue},
                               {"taxable", amounts["taxable"]},
                               {"tax", amounts["tax"]},
                               {"total", amounts["total"]}});
  notify();
}

void NewPurchaseScreenState::removeLine(int row) {
  // Erasing outside the list would be undefined, so a row that no longer exists is ignored.
  if (row < 0 || row >= int(lines_.size())) return;
  lines_.erase(lines_.begin() + row);
  notify();
}

korvan::Value NewPurchaseScreenState::record() const {
  double taxable = 0;
  double tax = 0;
  // Taxable and tax are summed apart, as the record needs both; the total is built from the two
  // sums. Two lines of 1000 plus 50 give 2000, 100 and 2100.
  for (const korvan::Value& line : lines_) {
    taxable += amountOf(line["taxable"]);
    tax += amountOf(line["tax"]);
  }
  const korvan::Value username = Auth::currentUser["username"];
  // A bill without a supplier is allowed: its id is null and its name the empty text. In the same
  // way "createdBy" is null when the current user has no name in text form.
  return korvan::Map{{"date", korvan::Value(Db::dayKey(day_))},
                     {"supplierId", supplier_.isMap() ? supplier_["id"] : korvan::Value()},
                     {"supplierName", supplier_.isMap() ? textValue(recordText(supplier_["name"])) : korvan::Value("")},
                     {"billNo", textValue(billNo_.trimmed())},
                     {"items", lines_},
                     {"taxable", gst::r2(taxable)},
                     {"tax", gst::r2(tax)},
                     {"total", gst::r2(taxable + tax)},
                     {"paid", numOf(paid_)},
                     {"note", textValue(note_.trimmed())},
                     {"createdBy", username.isText() ? username : korvan::Value()}};
}

void NewPurchaseScreenState::save() {
  // A second "Save" while one runs, or after it stored the bill, stores nothing.
  if (saved_ || busy()) return;
  if (lines_.empty()) {
    toast(QStringLiteral("Add an item"));
    return;
  }
  // The record is built now and kept in the lambda, so edits made while the save runs do not reach
  // it. Each call gives storePurchase() its own copy, which the coroutine owns.
  runAction([purchase = record()] { return storePurchase(purchase); },
            [this](const QString& unwritten) {
              // A bill that stands but missed the disk is saved all the same:
              // keeping the form would invite a second bill for the same goods.
              saved_ = true;
              if (!unwritten.isEmpty()) toast(unwritten);
              close();
            });
}
