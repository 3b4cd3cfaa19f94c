#include "screens/stock/stock_screen.h"

#include <QPointer>
#include <algorithm>
#include <cmath>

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
  new LiveReload(this, [this] { load(); });
  load();
}

QCoro::Task<StockScreenState::Loaded> StockScreenState::read() {
  Loaded loaded;
  loaded.products = co_await Db::all(Db::products);
  std::stable_sort(loaded.products.begin(), loaded.products.end(), [](const Value& a, const Value& b) {
    return textOf(a["name"]).toLower() < textOf(b["name"]).toLower();
  });
  loaded.allVariants = co_await Db::all(Db::variants);
  for (const Value& variant : loaded.allVariants) {
    if (const auto productId = idOf(variant["productId"])) loaded.variants[*productId].push_back(variant);
  }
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
  rows_->setRows(products());
  notify();
}

void StockScreenState::setSearch(const QString& text) {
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
  return QStringLiteral("Low stock only (≤ ") + plainNumber(limit.isNumber() ? limit : Value(2)) + QStringLiteral(")");
}

QString StockScreenState::totalsText() const {
  StockSum pieces;
  double value = 0;
  for (const Value& variant : data_.allVariants) {
    pieces.add(variant["qty"]);
    value += numberOf(variant["qty"]) * numberOf(variant["purchasePrice"]);
  }
  return QStringLiteral("Total: ") + plainNumber(pieces.value()) + QStringLiteral(" pcs  •  ") + money(value) +
         QStringLiteral("  ");
}

bool StockScreenState::passes(const Value& product, const korvan::List& variants, double limit) const {
  if (lowOnly_ && std::none_of(variants.begin(), variants.end(),
                               [limit](const Value& v) { return numberOf(v["qty"]) <= limit; })) {
    return false;
  }
  QStringList parts{textOf(product["name"]), textOf(product["category"]), textOf(product["brand"])};
  for (const Value& v : variants) parts << textOf(v["barcode"]) << textOf(v["size"]) << textOf(v["color"]);
  return parts.join(QLatin1Char(' ')).toLower().contains(search_.toLower());
}

QList<QVariantMap> StockScreenState::products() const {
  const double limit = Db::settingNumber("lowStock", 2);
  static const korvan::List kNone;
  QList<QVariantMap> shown;
  for (const Value& product : data_.products) {
    const std::int64_t id = idOf(product["id"]).value_or(0);
    const auto found = data_.variants.find(id);
    const korvan::List& variants = found == data_.variants.end() ? kNone : found->second;
    if (!passes(product, variants, limit)) continue;
    StockSum stock;
    QVariantList lines;
    for (const Value& v : variants) {
      stock.add(v["qty"]);
      lines.append(QVariantMap{
          {QStringLiteral("title"), QStringLiteral("Size: ") + dashed(textOf(v["size"])) + QStringLiteral("   Color: ") +
                                        dashed(textOf(v["color"]))},
          {QStringLiteral("subtitle"), QStringLiteral("Barcode: ") + textOf(v["barcode"]) + QStringLiteral("  •  MRP ") +
                                           money(numberOf(v["salePrice"]))},
          {QStringLiteral("stock"), plainNumber(v["qty"])},
          {QStringLiteral("low"), numberOf(v["qty"]) <= limit}});
    }
    shown.append(QVariantMap{
        {QStringLiteral("productId"), static_cast<qint64>(id)},
        {QStringLiteral("name"), textOf(product["name"])},
        {QStringLiteral("subtitle"), textOf(product["category"]) + QStringLiteral(" ") + textOf(product["brand"]) +
                                         QStringLiteral("  •  ") + QString::number(variants.size()) +
                                         QStringLiteral(" variants  •  Stock: ") + plainNumber(stock.value())},
        {QStringLiteral("photo"), textOf(product["photo"])},
        {QStringLiteral("expanded"), expanded_.contains(id)},
        {QStringLiteral("variants"), lines}});
  }
  return shown;
}

bool StockScreenState::canEdit() const { return Auth::can("stock_edit"); }
bool StockScreenState::canPrintLabels() const { return Auth::can("labels"); }

void StockScreenState::toggle(qint64 productId) {
  if (!expanded_.remove(productId)) expanded_.insert(productId);
  redraw();
}

void StockScreenState::openEditor(const Value& product) {
  runDetached(
      [](QPointer<StockScreenState> self, QCoro::Task<QVariant> edited) -> QCoro::Task<> {
        co_await std::move(edited);
        if (self) self->load();
      }(QPointer<StockScreenState>(this),
        push(kEditorPage, product.isNull() ? QVariantMap{}
                                           : QVariantMap{{QStringLiteral("product"), recordCarrier(product)}})),
      "product editor");
}

void StockScreenState::editProduct(qint64 productId) {
  if (!canEdit()) return;
  for (const Value& product : data_.products) {
    if (idOf(product["id"]) == productId) return openEditor(product);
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
        if (!self || code.typeId() != QMetaType::QString || code.toString().isEmpty()) co_return;
        const Value variant = co_await Db::variantByBarcode(code.toString().toStdString());
        if (!self) co_return;
        if (variant.isNull()) co_return self->toast(QStringLiteral("This barcode is not in stock"));
        const auto productId = idOf(variant["productId"]);
        if (!productId) co_return;
        const Value product = co_await Db::get(Db::products, *productId);
        if (!self || product.isNull() || !self->canEdit()) co_return;
        self->openEditor(product);
      }(QPointer<StockScreenState>(this), push(kScanPage)),
      "barcode find");
}
