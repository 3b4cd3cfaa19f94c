/*
 * Shows the stock list and leads from it to the editor, the label page and a barcode search.
 * read() fetches products and variants, groups the variants by product and prepares lower-case
 * sort and search texts; load() puts the result in data_. From there redraw() applies the search,
 * the low-stock filter and the expanded set to rebuild the model rows, without going back to the
 * database. Pages are pushed as detached tasks that hold the screen by QPointer where they use it
 * afterwards, because it may be destroyed while another page is open.
 */
#include "screens/stock/stock_screen.h"

#include <QPointer>
#include <algorithm>
#include <cmath>
#include <map>

#include "core/auth/auth.h"
#include "core/data/db.h"
#include "core/data/live_reload.h"
#include "core/formats/plain_number.h"
#include "core/platform/detached.h"
#include "core/shell/ui.h"
#include "screens/shell/record_variant.h"

using korvan::Value;

namespace {

const QString kEditorPage = QStringLiteral("screens/stock/ProductEditScreen.qml");
const QString kLabelsPage = QStringLiteral("screens/stock/LabelPrintScreen.qml");
const QString kScanPage = QStringLiteral("screens/billing/ScanScreen.qml");

QString textOf(const Value& value) {
  if (!value.isText()) return {};
  return QString::fromUtf8(value.asText().data(), static_cast<qsizetype>(value.asText().size()));
}

// Accepts an id held as a real as long as it is whole: 12 and 12.0 both give 12, while 12.5,
// infinity, NaN and text give none.
std::optional<std::int64_t> idOf(const Value& value) {
  if (value.isInt()) return value.asInt();
  if (value.isDouble() && std::isfinite(value.asDouble()) && std::trunc(value.asDouble()) == value.asDouble()) {
    return static_cast<std::int64_t>(value.asDouble());
  }
  return std::nullopt;
}

double numberOf(const Value& value) { return value.isNumber() ? value.toDouble() : 0.0; }

// A sum of stock in the form its parts are stored in: whole while every part is.
class StockSum {
 public:
  // Whole and real parts are summed apart, so 3 and 2 give the integer 5, while 3 and 1.5 give the
  // real 4.5. A qty that is no number adds nothing.
  void add(const Value& qty) {
    if (qty.isInt()) whole_ += qty.asInt();
    else if (qty.isDouble()) { real_ += qty.asDouble(); anyReal_ = true; }
  }
  Value value() const { return anyReal_ ? Value(real_ + static_cast<double>(whole_)) : Value(whole_); }

 private:
  std::int64_t whole_ = 0;
  double real_ = 0;
  bool anyReal_ = false;
};

QString dashed(const QString& text) { return text.isEmpty() ? QStringLiteral("-") : text; }

}  // namespace

StockScreenState::StockScreenState(QObject* parent)
    : ScreenState(parent),
      rows_(new RowsModel({"productId", "name", "subtitle", "photo", "expanded", "variants"}, this)) {
  // The screen is the parent of the reloader, which ties its lifetime to the screen's.
  new LiveReload(this, [this] { load(); });
  load();
}

// Static, so the reading touches no member of the screen while it waits; everything it finds
// travels back in Loaded.
QCoro::Task<StockScreenState::Loaded> StockScreenState::read() {
  Loaded loaded;
  const korvan::List products = co_await Db::all(Db::products);
  loaded.allVariants = co_await Db::all(Db::variants);
  std::map<std::int64_t, korvan::List> byProduct;
  for (const Value& variant : loaded.allVariants) {
    // A variant without a usable product id joins no group, but it stays in allVariants and so
    // still counts in the totals.
    if (const auto productId = idOf(variant["productId"])) byProduct[*productId].push_back(variant);
  }
  loaded.entries.reserve(products.size());
  for (const Value& product : products) {
    Entry entry;
    entry.product = product;
    entry.id = idOf(product["id"]).value_or(0);
    // The group is moved out of the map to avoid a copy. A product with no group keeps an empty
    // variant list and is still listed.
    if (const auto found = byProduct.find(entry.id); found != byProduct.end()) entry.variants = std::move(found->second);
    entry.sortName = textOf(product["name"]).toLower();
    QStringList parts{textOf(product["name"]), textOf(product["category"]), textOf(product["brand"])};
    // Variant texts are part of the search text, so typing a barcode, size or colour finds the
    // product that has it.
    for (const Value& v : entry.variants) parts << textOf(v["barcode"]) << textOf(v["size"]) << textOf(v["color"]);
    entry.searchText = parts.join(QLatin1Char(' ')).toLower();
    loaded.entries.push_back(std::move(entry));
  }
  // The sort is stable: products whose names differ only in case keep the order in which they were
  // read.
  std::stable_sort(loaded.entries.begin(), loaded.entries.end(),
                   [](const Entry& a, const Entry& b) { return a.sortName < b.sortName; });
  co_return loaded;
}

void StockScreenState::load() {
  runLoad([] { return read(); },
          [this](Loaded loaded) {
            data_ = std::move(loaded);
            redraw();
          });
}

void StockScreenState::redraw() {
  // The model is filled before notify(), so whoever reacts to the signal already finds the new
  // rows.
  rows_->setRows(products());
  notify();
}

void StockScreenState::setSearch(const QString& text) {
  // An unchanged text returns early, which spares a rebuild of all rows.
  if (text == search_) return;
  search_ = text;
  redraw();
}

void StockScreenState::setLowOnly(bool on) {
  if (on == lowOnly_) return;
  lowOnly_ = on;
  redraw();
}

QString StockScreenState::lowChipText() const {
  const Value limit = Db::settings["lowStock"];
  // The fallback of 2 must match the one in products(), or the chip would name a different limit
  // from the one the filter uses.
  return QStringLiteral("Low stock only (≤ ") + plainNumber(limit.isNumber() ? limit : Value(2)) + QStringLiteral(")");
}

QString StockScreenState::totalsText() const {
  StockSum pieces;
  double value = 0;
  // Sums over all variants, whatever the search and filter show. Value is stock at purchase price:
  // 3 pieces at 100 and 2 at 50 give 5 pcs and 400.
  for (const Value& variant : data_.allVariants) {
    pieces.add(variant["qty"]);
    value += numberOf(variant["qty"]) * numberOf(variant["purchasePrice"]);
  }
  return QStringLiteral("Total: ") + plainNumber(pieces.value()) + QStringLiteral(" pcs  •  ") + money(value) +
         QStringLiteral("  ");
}

bool StockScreenState::passes(const Entry& entry, double limit, const QString& needle) const {
  // One low variant is enough: with a limit of 2, stocks 5 and 2 pass, 5 and 3 do not. A product
  // without variants is hidden by this filter, since none_of is true for an empty list. A missing
  // qty counts as 0 and is therefore low when the limit is 0 or more.
  if (lowOnly_ && std::none_of(entry.variants.begin(), entry.variants.end(),
                               [limit](const Value& v) { return numberOf(v["qty"]) <= limit; })) {
    return false;
  }
  // An empty needle is contained in every text, so an empty search hides nothing.
  return entry.searchText.contains(needle);
}

QVariantMap StockScreenState::shownEntry(const Entry& entry, bool expanded, double limit) {
  const Value& product = entry.product;
  StockSum stock;
  QVariantList lines;
  for (const Value& v : entry.variants) {
    stock.add(v["qty"]);
    // The stock is added before this skip because the subtitle shows the sum for collapsed
    // products too. Only expanded ones pay for building their variant lines.
    if (!expanded) continue;
    lines.append(QVariantMap{
        {QStringLiteral("title"), QStringLiteral("Size: ") + dashed(textOf(v["size"])) + QStringLiteral("   Color: ") +
                                      dashed(textOf(v["color"]))},
        {QStringLiteral("subtitle"), QStringLiteral("Barcode: ") + textOf(v["barcode"]) + QStringLiteral("  •  MRP ") +
                                         money(numberOf(v["salePrice"]))},
        {QStringLiteral("stock"), plainNumber(v["qty"])},
        {QStringLiteral("low"), numberOf(v["qty"]) <= limit}});
  }
  return QVariantMap{
      {QStringLiteral("productId"), static_cast<qint64>(entry.id)},
      {QStringLiteral("name"), textOf(product["name"])},
      {QStringLiteral("subtitle"), textOf(product["category"]) + QStringLiteral(" ") + textOf(product["brand"]) +
                                       QStringLiteral("  •  ") + QString::number(entry.variants.size()) +
                                       QStringLiteral(" variants  •  Stock: ") + plainNumber(stock.value())},
      {QStringLiteral("photo"), textOf(product["photo"])},
      {QStringLiteral("expanded"), expanded},
      {QStringLiteral("variants"), lines}};
}

QList<QVariantMap> StockScreenState::products() const {
  // Limit and needle are worked out once here and passed down, so every row in one redraw is
  // judged by the same values.
  const double limit = Db::settingNumber("lowStock", 2);
  const QString needle = search_.toLower();
  QList<QVariantMap> shown;
  for (const Entry& entry : data_.entries) {
    if (passes(entry, limit, needle)) shown.append(shownEntry(entry, expanded_.contains(entry.id), limit));
  }
  return shown;
}

bool StockScreenState::canEdit() const { return Auth::can("stock_edit"); }
bool StockScreenState::canPrintLabels() const { return Auth::can("labels"); }

void StockScreenState::toggle(qint64 productId) {
  // QSet::remove returns false when the id was not there, so one call both collapses an open
  // product and detects a closed one to expand.
  if (!expanded_.remove(productId)) expanded_.insert(productId);
  redraw();
}

void StockScreenState::openEditor(const Value& product) {
  // The lambda captures nothing and takes its values as parameters: a coroutine keeps its
  // parameters in its own frame, while captures would vanish with the temporary lambda. The list
  // reloads whatever result the editor closes with.
  runDetached(
      [](QPointer<StockScreenState> self, QCoro::Task<QVariant> edited) -> QCoro::Task<> {
        co_await std::move(edited);
        if (self) self->load();
      }(QPointer<StockScreenState>(this),
        push(kEditorPage, product.isNull() ? QVariantMap{}
                                           : QVariantMap{{QStringLiteral("product"), recordCarrier(product)}})),
      "product editor");
}

// The right is tested here as well as offered to QML through canEdit. An id that is not in the
// loaded data does nothing.
void StockScreenState::editProduct(qint64 productId) {
  if (!canEdit()) return;
  for (const Entry& entry : data_.entries) {
    if (entry.id == productId) return openEditor(entry.product);
  }
}

void StockScreenState::newProduct() {
  if (canEdit()) openEditor(Value());
}

void StockScreenState::printLabels() {
  if (!canPrintLabels()) return;
  runDetached([](QCoro::Task<QVariant> shown) -> QCoro::Task<> { co_await std::move(shown); }(push(kLabelsPage)),
              "labels");
}

void StockScreenState::scanFind() {
  runDetached(
      [](QPointer<StockScreenState> self, QCoro::Task<QVariant> scanned) -> QCoro::Task<> {
        const QVariant code = co_await std::move(scanned);
        // Anything but a non-empty text, such as an invalid result from the scan page, ends the
        // search without a message.
        if (!self || code.typeId() != QMetaType::QString || code.toString().isEmpty()) co_return;
        const Value variant = co_await Db::variantByBarcode(code.toString().toStdString());
        // The screen is tested again after each await, because it can be destroyed during any of
        // them.
        if (!self) co_return;
        if (variant.isNull()) co_return self->toast(QStringLiteral("This barcode is not in stock"));
        const auto productId = idOf(variant["productId"]);
        if (!productId) co_return;
        const Value product = co_await Db::get(Db::products, *productId);
        // Scanning needs no edit right, so the right is tested before the editor opens. Without
        // it, a barcode that is found has no visible effect.
        if (!self || product.isNull() || !self->canEdit()) co_return;
        self->openEditor(product);
      }(QPointer<StockScreenState>(this), push(kScanPage)),
      "barcode find");
}
