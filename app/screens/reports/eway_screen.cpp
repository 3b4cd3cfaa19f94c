/*
 * Fills an e-way bill form from a sale, checks it, stores it in the bill and then writes the file.
 * setSale() starts the form, and the setters change texts_, state_ and mode_. save() takes one
 * snapshot of these through formMap(), and the same snapshot is checked, stored and exported.
 * stored() runs between storing and exporting and refreshes the page's copies of the sale, so
 * back() returns the stored form even if no file was saved.
 */
#include "screens/reports/eway_screen.h"

#include <QPointer>
#include <cmath>
#include <exception>
#include <utility>
#include <vector>

#include "core/data/db.h"
#include "core/data/numbers.h"
#include "core/platform/clock.h"
#include "core/platform/files.h"
#include "core/report/report_values.h"
#include "core/shell/ui.h"
#include "core/tax/eway.h"
#include "core/tax/eway_store.h"
#include "screens/shell/record_variant.h"

using korvan::Map;
using korvan::Value;

namespace {

const QString kJsonType = QStringLiteral("application/json");
const QString kExcelType = QStringLiteral("application/vnd.openxmlformats-officedocument.spreadsheetml.sheet");

// The length is passed along because a string_view need not end with a null character.
QString text(std::string_view utf8) { return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())); }
QString textOf(const Value& value) { return text(report_values::textForm(value)); }

// An integer, or a real without a fraction (what a number becomes on its way
// through QML); none for anything else.
std::optional<std::int64_t> wholeNumber(const Value& value) {
  if (value.isInt()) return value.asInt();
  if (!value.isDouble()) return std::nullopt;
  const double number = value.asDouble();
  // Below 9.0e15 a double still holds integers exactly and the cast cannot overflow. 24.0 gives
  // 24, while 24.5, NaN and infinity give none.
  if (!std::isfinite(number) || number != std::trunc(number) || std::fabs(number) > 9.0e15) return std::nullopt;
  return static_cast<std::int64_t>(number);
}

// "EWB_" + the invoice number, every character but A-Z, a-z, 0-9, "_" and "-" made "_".
QString fileBaseName(const Value& sale) {
  QString name = QStringLiteral("EWB_");
  // Going by code points turns a character outside the 16-bit range into one "_" instead of two.
  // "INV/25-01" becomes "EWB_INV_25-01".
  for (const char32_t c : textOf(sale["invoiceNo"]).toUcs4()) {
    const bool kept = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    name += kept ? QChar(static_cast<char16_t>(c)) : QChar(u'_');
  }
  return name;
}

QString problemsToast(qsizetype count) {
  return QStringLiteral("Please fix %1 thing%2 shown in red").arg(count).arg(count == 1 ? "" : "s");
}

// Builds the file of the stored bill and hands it to the save dialog; the
// screen only through the guard.
QCoro::Task<> saveEwayFile(QPointer<QObject> screen, Value sale, Value form, bool excel) {
  // The builders take a list of bills, so the single bill is wrapped in one. Sale and form are
  // parameters by value because the coroutine needs them after its caller has returned.
  const std::vector<Eway::Pair> bills{{sale, form}};
  QByteArray bytes;
  try {
    bytes = excel ? Eway::excel(Db::settings, bills) : Eway::json(Db::settings, bills);
  } catch (const std::exception& error) {
    if (screen) toast(screen, QStringLiteral("Could not save the file: ") + QString::fromUtf8(error.what()));
    co_return;
  }
  if (!screen) co_return;
  const QString name = fileBaseName(sale) + (excel ? QStringLiteral(".xlsx") : QStringLiteral(".json"));
  co_await saveBytes(screen, name, std::move(bytes), excel ? kExcelType : kJsonType);
}

// The sale as it came from QML, as a map (a JS object arrives as QJSValue).
QVariantMap saleMap(const QVariant& sale) { return variantFromValue(valueFromVariant(sale)).toMap(); }

}  // namespace

const QStringList& EwayScreenState::textKeys() {
  static const QStringList keys{
      QStringLiteral("toName"),     QStringLiteral("toGstin"),         QStringLiteral("toAddr1"),
      QStringLiteral("toAddr2"),    QStringLiteral("toPlace"),         QStringLiteral("toPincode"),
      QStringLiteral("distance"),   QStringLiteral("vehicleNo"),       QStringLiteral("transporterName"),
      QStringLiteral("transporterId"), QStringLiteral("transDocNo"), QStringLiteral("transDocDate")};
  return keys;
}

// Keeps the sale twice: as QML gave it, for handing back, and as a Value for reading. Until
// something is stored, result_ is the unchanged sale.
void EwayScreenState::setSale(const QVariant& sale) {
  saleVariant_ = sale;
  sale_ = valueFromVariant(sale);
  result_ = sale;
  startForm();
  notify();
}

void EwayScreenState::startForm() {
  saved_ = Db::cloneMap(sale_["eway"]);
  texts_.clear();
  for (const QString& key : textKeys()) {
    const std::string name = key.toStdString();
    QString start;
    // A saved key wins even when its text is empty, so a customer name the user once cleared is
    // not filled in again from the sale.
    if (saved_.asMap().contains(name)) {
      start = textOf(saved_[name]);
    } else if (key == QStringLiteral("toName")) {
      start = textOf(sale_["customerName"]);
    } else if (key == QStringLiteral("toGstin")) {
      start = textOf(sale_["customerGstin"]);
    }
    texts_.insert(key, start);
  }
  state_ = wholeNumber(saved_["toState"]);
  // Without a saved state, the shop's own state is preset unless the sale is marked as interstate.
  // An interstate sale starts with no state chosen, and a missing mark counts as not interstate.
  if (!state_ && !(sale_["interState"].isBool() && sale_["interState"].asBool())) {
    state_ = wholeNumber(Eway::from(Db::settings)["state"]);
  }
  const std::optional<std::int64_t> mode = wholeNumber(saved_["transMode"]);
  // A missing mode or one outside 1 to 4 falls back to road: 7 becomes 1, 3 stays 3.
  mode_ = mode && *mode >= 1 && *mode <= 4 ? static_cast<int>(*mode) : 1;
  problems_.clear();
}

QString EwayScreenState::title() const { return QStringLiteral("E-way bill  ") + textOf(sale_["invoiceNo"]); }

QString EwayScreenState::valueNote() const {
  const double total = finiteNumber(sale_["grandTotal"]).value_or(0);
  // A total of exactly 50000 still gets the "normally needed only" sentence.
  return QStringLiteral("Bill value ") + money(total) + QStringLiteral(". ") +
         (total > 50000 ? QStringLiteral("An e-way bill is needed above Rs 50,000.")
                        : QStringLiteral("An e-way bill is normally needed only above Rs 50,000."));
}

QString EwayScreenState::portalNote() const {
  return QStringLiteral("This makes the file. You upload it yourself on ") + QString::fromLatin1(portalHost) +
         QStringLiteral(" > e-Waybill > Generate Bulk.");
}

QStringList EwayScreenState::shopLines() const {
  const Value shop = Eway::from(Db::settings);
  const auto joined = [](const QString& first, const QString& second) {
    return second.isEmpty() ? first : first + QStringLiteral(" ") + second;
  };
  return {textOf(shop["name"]), textOf(shop["gstin"]), joined(textOf(shop["addr1"]), textOf(shop["addr2"])),
          joined(textOf(shop["place"]), textOf(shop["pincode"]))};
}

QStringList EwayScreenState::stateNames() const {
  QStringList names;
  for (const Eway::State& state : Eway::states()) {
    // Pads the code to two digits, so 7 is shown as "07".
    names.push_back(text(state.name) + QStringLiteral(" - ") + QStringLiteral("%1").arg(state.code, 2, 10, QChar(u'0')));
  }
  return names;
}

// Positions follow the order of Eway::states(), as in stateNames() and chooseState(). A saved code
// that is not in the table gives -1 here, yet state_ keeps it and formMap() still writes it.
int EwayScreenState::stateIndex() const {
  if (!state_) return -1;
  const auto& states = Eway::states();
  for (std::size_t i = 0; i < states.size(); ++i) {
    if (states[i].code == *state_) return static_cast<int>(i);
  }
  return -1;
}

QStringList EwayScreenState::modeNames() const {
  QStringList names;
  // Modes count from 1 but list positions from 0, so mode 3 is at position 2.
  for (std::int64_t mode = 1; mode <= 4; ++mode) names.push_back(text(Eway::modeName(mode)));
  return names;
}

QString EwayScreenState::transDocNoLabel() const {
  return road() ? QStringLiteral("Transport document / LR number (optional)")
                : QStringLiteral("Transport document number (RR / airway bill / bill of lading)");
}

QString EwayScreenState::firstPickable() const {
  return QString::fromStdString(Db::dayKey(QDate(Clock::today().year() - 1, 1, 1)));
}

QString EwayScreenState::lastPickable() const { return QString::fromStdString(Db::dayKey(Clock::today())); }

void EwayScreenState::setText(const QString& key, const QString& text) {
  // Returning on an equal text keeps a field that writes back what it was given from setting off
  // another change signal.
  if (!textKeys().contains(key) || texts_.value(key).toString() == text) return;
  texts_.insert(key, text);
  notify();
}

void EwayScreenState::chooseState(int index) {
  const auto& states = Eway::states();
  if (index < 0 || index >= static_cast<int>(states.size())) return;
  state_ = states[static_cast<std::size_t>(index)].code;
  notify();
}

void EwayScreenState::chooseMode(int mode) {
  if (mode < 1 || mode > 4 || mode == mode_) return;
  mode_ = mode;
  notify();
}

void EwayScreenState::pickDate(const QString& dayKey) {
  const QString date = text(Eway::portalDate(dayKey.toStdString()));
  // A day key that yields no date leaves the field as it was.
  if (date.isEmpty()) return;
  setText(QStringLiteral("transDocDate"), date);
}

// Texts are trimmed only here, so typing is not disturbed. Every text key is written, even when
// empty, which is how startForm() later tells a cleared field from one never saved. With no state
// chosen, "toState" is null.
Value EwayScreenState::formMap() const {
  Map form;
  for (const QString& key : textKeys()) form.append(key.toStdString(), Value(texts_.value(key).toString().trimmed().toStdString()));
  form.append("toState", state_ ? Value(*state_) : Value());
  form.append("transMode", Value(mode_));
  return Value(std::move(form));
}

void EwayScreenState::save(bool excel) {
  if (busy()) return;
  const Value form = formMap();
  problems_.clear();
  try {
    for (const std::string& problem : Eway::check(Db::settings, sale_, form)) problems_.push_back(text(problem));
  } catch (const std::exception& error) {
    toast(QString::fromUtf8(error.what()));
    return;
  }
  // Comes before the early return so that the page shows the new problems, or drops those of the
  // last attempt.
  notify();
  if (!problems_.isEmpty()) {
    toast(problemsToast(problems_.size()));
    return;
  }
  // The stored bill is found by its id, so a sale without a whole-number id cannot be saved.
  const std::optional<std::int64_t> id = wholeNumber(sale_["id"]);
  if (!id) {
    toast(QStringLiteral("This bill was deleted."));
    return;
  }
  runAction([id = *id, form] { return storeEway(id, form); },
            [this, form, excel](Value storedSale) { stored(storedSale, form, excel); });
}

void EwayScreenState::stored(const Value& storedSale, const Value& form, bool excel) {
  // A null sale means there was no bill to store the form in, so no file is made either.
  if (storedSale.isNull()) {
    toast(QStringLiteral("This bill was deleted."));
    return;
  }
  saved_ = form;
  sale_.set("eway", form);
  // The sale may have arrived as a JS object, so it is turned into a map before "eway" can be
  // replaced. Its other fields stay as the page received them.
  QVariantMap sale = saleMap(saleVariant_);
  sale.insert(QStringLiteral("eway"), variantFromValue(form));
  saleVariant_ = sale;
  result_ = sale;
  notify();
  // The file is built from the sale that storing returned, not from the page's copy. The guarded
  // pointer lets the task notice that the page has closed.
  runAction([screen = QPointer<QObject>(this), storedSale, form, excel] {
    return saveEwayFile(screen, storedSale, form, excel);
  });
}
