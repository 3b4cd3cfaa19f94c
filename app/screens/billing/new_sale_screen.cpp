/*
 * The bill is a list of lines that scans, the picker, the opener and manual edits all change, and
 * after each change changedLines() derives the row texts and totals again. Barcodes wait in a
 * queue worked off by a single coroutine, which hands each result to takeFound(). Saving turns the
 * lines and the customer form into one record, stores it, tells the opener and replaces this page
 * with the bill view. Coroutines that can outlive the page work on copies or on a QPointer.
 */
#include "screens/billing/new_sale_screen.h"

#include <QTimer>
#include <exception>

#include "core/auth/auth.h"
#include "core/data/db.h"
#include "core/data/live_reload.h"
#include "screens/shell/record_variant.h"
#include "core/platform/clock.h"
#include "core/shell/ui.h"
#include "core/tax/gst.h"
#include "screens/shell/screen_callback.h"

using korvan::Value;

namespace {

const QString kSaleView = QStringLiteral("screens/billing/SaleViewScreen.qml");

// A string_view need not end in a zero byte, so its length is passed along.
QString textOf(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

}  // namespace

// What a barcode's lookup found: no variant, a variant whose product is gone,
// or both.
struct NewSaleScreenState::Found {
  Value variant;
  Value product;
  // Text of an exception thrown during the lookup; when set, it is shown and the two values are
  // not used.
  QString failure;
};

struct NewSaleScreenState::SaveOutcome {
  Value sale;
  QString writeError;  // the bill stands, but the file lacks it for now
};

NewSaleScreenState::NewSaleScreenState(QObject* parent)
    : ScreenState(parent), rows_(new RowsModel({"title", "subtitle", "total"}, this)) {
  // Calculated once for the empty bill, so the total texts have values to read before the first
  // line arrives.
  totals_ = totals();
  // Remote changes may bring other GST settings.
  new LiveReload(this, [this] { changedLines(); });
}

void NewSaleScreenState::setStartLines(const QVariantList& lines) {
  // Only the first non-empty list is added to the bill. Setting the property again stores the new
  // list but adds no lines, which would otherwise double the items.
  const bool first = startLines_.isEmpty();
  startLines_ = lines;
  notify();
  // Added once the page stands, as the opener's lines arrive with its properties.
  if (first && !lines.isEmpty()) QTimer::singleShot(0, this, [this] { addStartLines(); });
}

void NewSaleScreenState::setSavedCallback(const QVariant& callback) {
  savedCallback_ = callback;
  notify();
}

void NewSaleScreenState::setCustomerName(const QString& text) {
  if (form_.customerName == text) return;
  form_.customerName = text;
  notify();
}

void NewSaleScreenState::setCustomerPhone(const QString& text) {
  if (form_.customerPhone == text) return;
  form_.customerPhone = text;
  notify();
}

void NewSaleScreenState::setCustomerGstin(const QString& text) {
  if (form_.customerGstin == text) return;
  form_.customerGstin = text;
  notify();
}

void NewSaleScreenState::setBarcode(const QString& text) {
  if (barcode_ == text) return;
  barcode_ = text;
  notify();
}

void NewSaleScreenState::setPaymentMode(const QString& mode) {
  if (form_.paymentMode == mode) return;
  form_.paymentMode = mode;
  notify();
}

void NewSaleScreenState::setInterState(bool interState) {
  if (form_.interState == interState) return;
  form_.interState = interState;
  // The choice is an input of the tax calculation, so the totals must be worked out again;
  // notify() alone would show the old split.
  changedLines();
}

// A total that is missing or not a number is shown as 0.
QString NewSaleScreenState::totalText(std::string_view key) const { return money(totals_[key].numberOr(0)); }
QString NewSaleScreenState::taxable() const { return totalText("taxable"); }
QString NewSaleScreenState::cgst() const { return totalText("cgst"); }
QString NewSaleScreenState::sgst() const { return totalText("sgst"); }
QString NewSaleScreenState::igst() const { return totalText("igst"); }
QString NewSaleScreenState::roundOff() const { return totalText("roundOff"); }
QString NewSaleScreenState::grandTotal() const { return totalText("grandTotal"); }

Value NewSaleScreenState::totals() const { return gst::calcBill(lines_, form_.interState); }

// Must follow every change to lines_. The order matters: the lines are recalculated first, because
// both the row texts and the bill totals read their results. The rows are rebuilt whole and in the
// same order, so a row's index on the page is also its index in lines_.
void NewSaleScreenState::changedLines() {
  billing::recalculateAll(lines_, Db::settings);
  QList<QVariantMap> rows;
  rows.reserve(static_cast<qsizetype>(lines_.size()));
  for (const Value& line : lines_) {
    rows.append({{QStringLiteral("title"), billing::lineTitle(line)},
                 {QStringLiteral("subtitle"), billing::lineSubtitle(line)},
                 {QStringLiteral("total"), money(line["total"].numberOr(0))}});
  }
  rows_->setRows(std::move(rows));
  totals_ = totals();
  notify();
}

void NewSaleScreenState::addStartLines() {
  for (const QVariant& entry : startLines_) {
    const QVariantMap pair = entry.toMap();
    // An entry without a numeric "qty" counts as one piece: {"variant": v} alone adds v once,
    // while a "qty" of 3 adds three.
    addVariant(valueFromQml(pair.value(QStringLiteral("variant"))), valueFromQml(pair.value(QStringLiteral("qty"))));
  }
}

void NewSaleScreenState::addVariant(const Value& variant, const Value& qty) {
  billing::addVariant(lines_, variant, qty.isNumber() ? qty : Value(1), Db::settings);
  changedLines();
  // Zero stock only warns. The line has already been added and stays on the bill.
  if (billing::hasNoStock(variant)) {
    toast(QStringLiteral("Note: \"") + textOf(variant["product"]["name"].textOr("")) + QStringLiteral("\" has 0 stock"));
  }
}

// ---- barcodes ----------------------------------------------------------------

void NewSaleScreenState::byBarcode() {
  const QString code = barcode_;
  if (code.trimmed().isEmpty()) return;
  // The field is emptied and focused before the lookup ends, so the next code can be entered at
  // once; the code itself was copied above.
  setBarcode({});
  emit barcodeFocusWanted();
  lookUp(code);
}

void NewSaleScreenState::lookUp(const QString& code) {
  if (code.trimmed().isEmpty()) return;
  codes_.push_back(code);
  // One runner serves the whole queue. If B is scanned while A is being looked up, B is only
  // appended, and the running loop takes it after A.
  if (!lookingUp_) runDetached(lookUpInOrder(QPointer<NewSaleScreenState>(this)), "barcode lookup");
}

// Errors are returned as text instead of thrown, so one failed code does not end the loop and
// strand the codes behind it. A variant whose product id is not an integer comes back without a
// product.
QCoro::Task<NewSaleScreenState::Found> NewSaleScreenState::find(QString code) {
  Found found;
  try {
    found.variant = co_await Db::variantByBarcode(code.toStdString());
    if (!found.variant.isNull()) {
      const Value productId = found.variant["productId"];
      if (productId.isInt()) found.product = co_await Db::get(Db::products, productId.asInt());
    }
  } catch (const std::exception& error) {
    found.failure = QString::fromUtf8(error.what());
  }
  co_return found;
}

QCoro::Task<> NewSaleScreenState::lookUpInOrder(QPointer<NewSaleScreenState> self) {
  // One lookup at a time, so that the lines come in the order of the codes.
  self->lookingUp_ = true;
  while (self && !self->codes_.empty()) {
    const QString code = self->codes_.front();
    const Found found = co_await find(code);
    // The page may have been closed during the lookup, and its queue went with it.
    if (!self) co_return;
    // Codes that arrive during the wait go to the back, so the front is still the one just looked
    // up.
    self->codes_.pop_front();
    self->takeFound(code, found);
  }
  if (self) self->lookingUp_ = false;
}

void NewSaleScreenState::takeFound(const QString& code, const Found& found) {
  if (!found.failure.isEmpty()) {
    toast(found.failure);
    return;
  }
  if (found.variant.isNull()) {
    toast(QStringLiteral("Barcode \"") + code + QStringLiteral("\" not found in stock"));
    return;
  }
  // The variant exists but its product does not, so nothing is added and no message appears.
  if (found.product.isNull()) return;
  Value variant = found.variant;
  // The product is nested into the variant because the code that adds it reads the name from
  // variant["product"].
  variant.set("product", found.product);
  addVariant(variant, Value(1));
}

// ---- the picker and the camera ------------------------------------------------

void NewSaleScreenState::pick() { runDetached(pickVariant(QPointer<NewSaleScreenState>(this)), "variant picker"); }

QCoro::Task<> NewSaleScreenState::pickVariant(QPointer<NewSaleScreenState> self) {
  // Named first: g++ 12 mishandles temporaries inside co_await.
  const QString page = QStringLiteral("screens/billing/VariantPicker.qml");
  const QVariantMap properties{{QStringLiteral("title"), QStringLiteral("Select item")}};
  auto opened = self->push(page, properties);
  const QVariant chosen = co_await std::move(opened);
  if (!self) co_return;
  const Value variant = valueFromQml(chosen);
  // Closing the picker without a choice gives no map, and the bill stays as it is.
  if (variant.isMap()) self->addVariant(variant, Value(1));
}

void NewSaleScreenState::scan() { runDetached(scanCode(QPointer<NewSaleScreenState>(this)), "barcode scan"); }

QCoro::Task<> NewSaleScreenState::scanCode(QPointer<NewSaleScreenState> self) {
  const QString page = QStringLiteral("screens/billing/ScanScreen.qml");
  auto opened = self->push(page);
  const QVariant code = co_await std::move(opened);
  if (!self) co_return;
  // A camera code joins the same queue as typed ones, so the order of scanning is kept across
  // both. An invalid result, from leaving without a code, does not convert to a string.
  if (code.canConvert<QString>()) self->lookUp(code.toString());
}

// ---- the lines ---------------------------------------------------------------

void NewSaleScreenState::minus(int index) {
  // A negative index would become a huge number in the cast to size_t below.
  if (index < 0) return;
  billing::minusOne(lines_, static_cast<std::size_t>(index), Db::settings);
  changedLines();
}

void NewSaleScreenState::editLine(int index) {
  if (index < 0 || static_cast<std::size_t>(index) >= lines_.size()) return;
  const Value& line = lines_[static_cast<std::size_t>(index)];
  const billing::LineEdit fields = billing::editOf(line);
  // The dialog works on texts and its answer comes back through applyEdit(); until then the line
  // is unchanged.
  emit editRequested(index, textOf(line["name"].textOr("")), fields.qty, fields.rate, fields.discountPct);
}

void NewSaleScreenState::applyEdit(int index, const QString& qty, const QString& rate, const QString& discountPct) {
  // Checked again, because lines may have been removed since the editor was opened.
  if (index < 0 || static_cast<std::size_t>(index) >= lines_.size()) return;
  billing::applyEdit(lines_[static_cast<std::size_t>(index)], {qty, rate, discountPct}, Db::settings);
  changedLines();
}

void NewSaleScreenState::removeLine(int index) {
  if (index < 0 || static_cast<std::size_t>(index) >= lines_.size()) return;
  lines_.erase(lines_.begin() + index);
  changedLines();
}

// ---- saving ------------------------------------------------------------------

void NewSaleScreenState::save() {
  if (saving_) return;
  if (lines_.empty()) {
    toast(QStringLiteral("Add an item first"));
    return;
  }
  // The settings may have changed since the last edit, so the lines are brought up to date just
  // before they are copied into the record.
  billing::recalculateAll(lines_, Db::settings);
  const Value record = billing::saleRecord(lines_, form_, Clock::now(), Auth::currentUser["username"]);
  // The record and the callback are captured by value, so the save does not depend on this page
  // staying open.
  const bool started = runAction([record, callback = savedCallback_] { return saveBill(record, callback); },
                                 [this](const SaveOutcome& outcome) {
                                   if (!outcome.writeError.isEmpty()) toast(outcome.writeError);
                                   // Carried whole, so that the bill view reads its numbers as stored.
                                   replace(kSaleView, {{QStringLiteral("sale"), recordCarrier(outcome.sale)}});
                                 });
  if (!started) return;
  // Set only once the action has started, since a refused start would leave the button locked.
  // After success it stays set while the page is being replaced, so a second press cannot store
  // the bill twice.
  saving_ = true;
  notify();
}

QCoro::Task<NewSaleScreenState::SaveOutcome> NewSaleScreenState::saveBill(Value record, QVariant callback) {
  SaveOutcome outcome;
  try {
    // Only a WriteError is handled below. Any other exception leaves this coroutine, so the opener
    // is not told of a bill that was not stored.
    Value saved = co_await Db::saveSale(record);
    outcome.sale = std::move(saved);
  } catch (const korvan::WriteError& error) {
    // The bill stands in memory with its number and id; the file gets it
    // with the next good write. Saving it again would make a second bill.
    outcome.sale = record;
    outcome.writeError = QString::fromUtf8(error.what());
  }
  // The opener learns of every bill that stands, whether or not this screen
  // is still there: a cart left full or an order left new would be billed twice.
  try {
    ScreenCallback::fromVariant(callback)(variantFromValue(outcome.sale));
  } catch (const std::exception& error) {
    // The bill is already stored, so trouble in the opener is logged and not reported as a failed
    // save, which would invite a second try.
    qWarning("the opener's handling of a saved bill failed: %s", error.what());
  }
  co_return outcome;
}

void NewSaleScreenState::showFailure(const QString& text) {
  toast(text);
  // Unlocks saving, so the user can correct the bill and try again with the lines still in place.
  saving_ = false;
  notify();
}
