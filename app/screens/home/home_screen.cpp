/*
 * Runs the home screen: the catalogue with its search and categories, the product sheet, and the
 * way to other screens. load() groups variants into items_ and prepares a card for each; filter()
 * picks the visible ones and records in shown_ which item each card stands for. openProduct()
 * copies that item into sheet_, and the sheet's methods read the copy. Menu entries, the cart and
 * new bills go through open(), whose covered_ flag refuses a second page and holds back live
 * reloads until the first is closed.
 */
#include "screens/home/home_screen.h"

#include <QFile>
#include <QPointer>
#include <algorithm>
#include <cmath>
#include <utility>

#include "core/auth/auth.h"
#include "core/auth/session.h"
#include "core/backup/backup.h"
#include "core/cart/cart.h"
#include "core/data/db.h"
#include "core/data/live_reload.h"
#include "core/data/numbers.h"
#include "core/platform/detached.h"
#include "core/platform/photo.h"
#include "core/shell/ui.h"
#include "core/sync/sync.h"
#include "core/update/updater.h"
#include "screens/home/home_menu.h"
#include "screens/shell/record_variant.h"
#include "screens/shell/screen_callback.h"

namespace {

const QString kNewSalePage = QStringLiteral("screens/billing/NewSaleScreen.qml");

// The length is passed along, so the text need not end in a zero byte; a value that is no text
// gives an empty string.
QString textOf(const korvan::Value& value) {
  if (!value.isText()) return {};
  return QString::fromUtf8(value.asText().data(), static_cast<qsizetype>(value.asText().size()));
}

double numberOf(const korvan::Value& value) { return finiteNumber(value).value_or(0); }

// A whole value without decimals: 5.0 -> "5", 2.5 stays.
QString plainNumber(double value) { return QString::number(value, 'g', 15); }

// A stock with its fraction dropped, 0 when none is left.
QString wholeStock(double qty) { return qty > 0 ? QString::number(qint64(std::trunc(qty))) : QStringLiteral("0"); }

// Blank parts go before the joining, so "M" with no colour gives "M" and not "M · ", while "M" and
// "Red" give "M · Red".
QString joinNonBlank(const QStringList& parts) {
  QStringList kept;
  for (const QString& part : parts)
    if (!part.trimmed().isEmpty()) kept.append(part);
  return kept.join(QStringLiteral(" · "));
}

// Stock equal to the limit is low, so with a limit of 0 the items with nothing left are marked.
// When the variants differ in price, the card shows the lowest with "from" before it. The keys
// must match the roles the constructor gives cards_.
QVariantMap cardOf(const CatalogueItem& item, double lowStock) {
  const QString stock = item.stock <= 0 ? QStringLiteral("Out of stock") : plainNumber(item.stock) + QStringLiteral(" in stock");
  return {{QStringLiteral("name"), textOf(item.product["name"])},
          {QStringLiteral("photo"), textOf(item.product["photo"])},
          {QStringLiteral("stock"), stock},
          {QStringLiteral("low"), item.stock <= lowStock},
          {QStringLiteral("price"), (item.onePrice ? QString() : QStringLiteral("from ")) + money(item.minPrice)}};
}

}  // namespace

QString variantLabel(const korvan::Value& variant) {
  const QString label = joinNonBlank({textOf(variant["size"]), textOf(variant["color"])});
  return label.isEmpty() ? QStringLiteral("Standard") : label;
}

// The needle has to come trimmed and in lower case, as filter() passes it, because the haystack
// and the barcodes are kept in lower case. The category is compared exactly, and an empty one sets
// no limit.
bool passesFilter(const CatalogueItem& item, const QString& needle, const QString& category) {
  if (!category.isEmpty() && item.category != category) return false;
  if (needle.isEmpty()) return true;
  return item.haystack.contains(needle) || item.barcodes.contains(needle);
}

// Groups the variants by product in one pass, then adds the search text and sorts by name. The map
// holds places in items rather than pointers, since push_back can move the elements. Two variants
// of one product, 3 pieces at 500 and 2 at 450, give one item with stock 5, minPrice 450 and
// onePrice false.
std::vector<CatalogueItem> catalogueOf(const korvan::List& variants) {
  std::vector<CatalogueItem> items;
  QHash<std::int64_t, std::size_t> byProduct;
  for (const korvan::Value& variant : variants) {
    const korvan::Value productId = variant["productId"];
    // Variants whose productId is no whole number share the key -1 and so form one item.
    const std::int64_t key = productId.isInt() ? productId.asInt() : -1;
    auto found = byProduct.constFind(key);
    if (found == byProduct.cend()) {
      // The size before push_back is the place the new item is about to take. The first variant
      // met supplies the product record.
      found = byProduct.insert(key, items.size());
      items.push_back(CatalogueItem{variant["product"], {}, 0, true, 0, {}, {}, {}});
    }
    CatalogueItem& item = items[*found];
    const double price = numberOf(variant["salePrice"]);
    // The variant is appended at the end of the loop body, so an empty list marks the first one.
    // Its price must be set outright, as std::min against the starting 0 would stay at 0.
    if (item.variants.empty()) {
      item.minPrice = price;
    } else {
      item.minPrice = std::min(item.minPrice, price);
      // Comparing with the first price is enough: if each later one equals it, they are all the
      // same.
      item.onePrice = item.onePrice && price == numberOf(item.variants.front()["salePrice"]);
    }
    item.stock += numberOf(variant["qty"]);
    const QString barcode = textOf(variant["barcode"]).toLower();
    if (!barcode.isEmpty()) item.barcodes.append(barcode);
    item.variants.push_back(variant);
  }
  for (CatalogueItem& item : items) {
    item.category = textOf(item.product["category"]).trimmed();
    // Joined and lowered once per load, so a search does not repeat the work for each item.
    item.haystack = (textOf(item.product["name"]) + QLatin1Char(' ') + textOf(item.product["brand"]) +
                     QLatin1Char(' ') + textOf(item.product["category"]))
                        .toLower();
  }
  // Stable, so products whose names differ only in case keep the order in which they came.
  std::stable_sort(items.begin(), items.end(), [](const CatalogueItem& a, const CatalogueItem& b) {
    return textOf(a.product["name"]).toLower() < textOf(b.product["name"]).toLower();
  });
  return items;
}

// One column for each full 190 of width, between 2 and 5. A width of 800 gives 4.2 and so 4
// columns; 300 gives 1, raised to 2; 1400 is first cut to 980, which gives 5.
int gridColumns(double width) { return std::clamp(int(std::floor(std::clamp(width, 0.0, 980.0) / 190)), 2, 5); }

HomeScreenState::HomeScreenState(QObject* parent)
    : ScreenState(parent), cards_(new RowsModel({"name", "photo", "stock", "low", "price"}, this)) {
  // Live reloads are held back while another screen covers this one; open() loads again on return
  // to make up for them.
  new LiveReload(this, [this] { load(); }, [this] { return !covered_; });
  // Cart and sync changes are passed on as this screen's own signal, so values such as cartCount()
  // and syncText() are read again.
  connect(Cart::instance(), &Cart::countChanged, this, &HomeScreenState::changed);
  connect(&Sync::status(), &SyncStatus::changed, this, &HomeScreenState::changed);
  load();
  runDetached(Backup::autoBackupIfDue(), "automatic backup");
  Updater::watch(this);
}

// Gets the permissions as plain values and does not touch the screen while it waits. A part the
// user may not see is not queried and stays empty or 0.
QCoro::Task<HomeScreenState::Loaded> HomeScreenState::loadCatalogue(bool browse, bool sale) {
  Loaded loaded;
  if (browse) loaded.items = catalogueOf(co_await Db::variantsWithProduct());
  if (sale) loaded.newOrders = int((co_await Db::all(Db::orders, korvan::Filter::equals("status", "new"))).size());
  co_return loaded;
}

void HomeScreenState::load() {
  runLoad([browse = canBrowse(), sale = canSale()] { return loadCatalogue(browse, sale); },
          [this](Loaded loaded) {
            items_ = std::move(loaded.items);
            newOrders_ = loaded.newOrders;
            QStringList categories;
            for (const CatalogueItem& item : items_)
              if (!item.category.isEmpty() && !categories.contains(item.category)) categories.append(item.category);
            // Sorted before the empty entry goes in front. That entry means no limit to
            // passesFilter(), and it is left out when there are no categories to choose from.
            std::sort(categories.begin(), categories.end());
            if (!categories.isEmpty()) categories.prepend(QString());  // "All"
            categories_ = categories;
            // Has to come before filter(), which would show nothing for a category that no item
            // has any more.
            if (!categories_.contains(category_)) category_.clear();  // a removed category falls back to all
            const double lowStock = Db::settingNumber("lowStock", 0);
            allCards_.clear();
            allCards_.reserve(items_.size());
            for (const CatalogueItem& item : items_) allCards_.push_back(cardOf(item, lowStock));
            filter();
            emit catalogueChanged();
          });
}

// Works on the cards prepared by load(), so typing needs no new query. If only items 2 and 5 pass,
// shown_ is {2, 5} and a tap on card 1 opens item 5. The cards and shown_ must be rebuilt
// together, or a tap would open the wrong product.
void HomeScreenState::filter() {
  const QString needle = search_.trimmed().toLower();
  shown_.clear();
  QList<QVariantMap> cards;
  for (int i = 0; i < int(items_.size()); ++i) {
    if (!passesFilter(items_[std::size_t(i)], needle, category_)) continue;
    shown_.push_back(i);
    cards.append(allCards_[std::size_t(i)]);
  }
  cards_->setRows(std::move(cards));
}

// Keeps the text as typed, spaces included; filter() trims its own copy.
void HomeScreenState::setSearch(const QString& text) {
  if (text == search_) return;
  search_ = text;
  filter();
  emit catalogueChanged();
}

void HomeScreenState::setCategory(const QString& category) {
  if (category == category_) return;
  category_ = category;
  filter();
  emit catalogueChanged();
}

QString HomeScreenState::sectionTitle() const {
  if (!category_.isEmpty()) return category_;
  return search_.trimmed().isEmpty() ? QStringLiteral("All products") : QStringLiteral("Search results");
}

// Empty until the first load is done, so that "0 items" does not stand there while the products
// are still coming.
QString HomeScreenState::countText() const {
  return loaded() ? QString::number(cards_->count()) + QStringLiteral(" items") : QString();
}

bool HomeScreenState::canSale() const { return Auth::can("sale"); }
bool HomeScreenState::canBrowse() const { return Auth::can("sale") || Auth::can("stock"); }

QString HomeScreenState::bannerLine() const {
  return canSale() ? QStringLiteral("Tap a product, pick the size and add it to the bill")
                   : QStringLiteral("Everything in the shop, with stock");
}

bool HomeScreenState::showLogo() const { return Db::assetLogo.has_value(); }

// Drawn by PhotoView rather than an Image: the scene graph's picture cache
// keeps an Image's texture past the end of the run.
QString HomeScreenState::bannerPicture() const {
  if (!showLogo()) return {};
  // Read once: the asset is fixed for the run.
  static const QString picture = [] {
    // A picture that cannot be opened gives an empty text, which then also stays for the run.
    QFile icon(QStringLiteral(":/assets/icon.png"));
    return icon.open(QIODevice::ReadOnly) ? QString::fromLatin1(icon.readAll().toBase64()) : QString();
  }();
  return picture;
}

QString HomeScreenState::emptyText() const {
  if (!canBrowse())
    return userMenu().empty() ? QStringLiteral("You do not have access to any feature yet. Please ask the admin.")
                              : QStringLiteral("Open the menu (top left) to use your features.");
  if (!loaded() || !items_.empty()) return cards_->count() == 0 ? QStringLiteral("Nothing matches this search.") : QString();
  return Auth::can("stock_edit") ? QStringLiteral("No products yet. Open Stock from the menu and add your first product.")
                                 : QStringLiteral("No products yet.");
}

int HomeScreenState::cartCount() const { return Cart::total(); }

QString HomeScreenState::shopName() const { return Session::shopName(); }

bool HomeScreenState::syncShown() const { return Db::device() != 0; }
bool HomeScreenState::syncOk() const { return Sync::status().value() == QLatin1String("ok"); }
QString HomeScreenState::syncText() const { return Sync::statusText(); }

namespace {

// Passes on just the label and the icon; openEntry() finds the page again by the label.
QVariantList entryList(const std::vector<MenuEntry>& entries) {
  QVariantList list;
  for (const MenuEntry& entry : entries)
    list.append(QVariantMap{{QStringLiteral("label"), entry.label}, {QStringLiteral("icon"), entry.icon}});
  return list;
}

}  // namespace

QVariantList HomeScreenState::menu() const { return entryList(userMenu()); }
QVariantList HomeScreenState::bottomBar() const {
  // bottomBarOf() gives none or 2 to 4 entries, so with "Home" in front the bar has 0 or 3 to 5.
  // "Home" is no menu entry, and openEntry() does nothing for it.
  QVariantList bar = entryList(bottomBarOf(userMenu()));
  if (!bar.isEmpty())
    bar.prepend(QVariantMap{{QStringLiteral("label"), QStringLiteral("Home")}, {QStringLiteral("icon"), QStringLiteral("home")}});
  return bar;
}
QString HomeScreenState::userName() const { return QString::fromStdString(Auth::name()); }

QString HomeScreenState::userInitial() const {
  const QString name = userName();
  return name.isEmpty() ? QStringLiteral("?") : name.left(1).toUpper();
}

// Searches the user's own menu rather than the full list, so a label the user has no permission
// for opens nothing.
void HomeScreenState::openEntry(const QString& label) {
  for (const MenuEntry& entry : userMenu())
    if (entry.label == label) open(entry.page, entry.properties);
}

void HomeScreenState::logout() {
  Session::logOut();
  logOutToLogin();
}

// ---- the product sheet -----------------------------------------------------------

void HomeScreenState::openProduct(int card) {
  // With a sheet already open, a second tap must not swap the product under it.
  if (card < 0 || card >= int(shown_.size()) || sheetOpen()) return;
  // A copy, so a reload that replaces items_ while the sheet is open does not change what it shows
  // or leave its variant index out of range.
  sheet_ = items_[std::size_t(shown_[std::size_t(card)])];
  const auto& variants = sheet_->variants;
  // Starts on the first variant in stock: quantities 0, 0 and 4 select index 2. With none in stock
  // it is 0, which exists because catalogueOf() makes an item only together with a variant.
  const auto inStock = std::find_if(variants.begin(), variants.end(),
                                    [](const korvan::Value& variant) { return numberOf(variant["qty"]) > 0; });
  sheetVariant_ = inStock == variants.end() ? 0 : int(inStock - variants.begin());
  quantity_ = 1;
  notify();
}

// Points into sheet_, so the result must not be used after closeSheet(). Null while no sheet is
// open.
const korvan::Value* HomeScreenState::selected() const {
  if (!sheetOpen()) return nullptr;
  return &sheet_->variants[std::size_t(sheetVariant_)];
}

QString HomeScreenState::sheetName() const {
  return sheetOpen() ? textOf(sheet_->product["name"]) : QString();
}

QString HomeScreenState::sheetDetails() const {
  if (!sheetOpen()) return {};
  const korvan::Value& product = sheet_->product;
  return joinNonBlank({textOf(product["brand"]), textOf(product["category"])});
}

QString HomeScreenState::sheetPhoto() const {
  return sheetOpen() ? textOf(sheet_->product["photo"]) : QString();
}

QString HomeScreenState::sheetPrice() const { return selected() ? money(numberOf((*selected())["salePrice"])) : QString(); }

// In the order of the variants, since selectVariant() takes a chip's place as the index. A stock
// of 2.5 shows as (2).
QStringList HomeScreenState::sheetChips() const {
  QStringList chips;
  if (!sheetOpen()) return chips;
  for (const korvan::Value& variant : sheet_->variants)
    chips.append(variantLabel(variant) + QStringLiteral("  (") + wholeStock(numberOf(variant["qty"])) + QLatin1Char(')'));
  return chips;
}

QString HomeScreenState::sheetStock() const {
  if (!selected()) return {};
  const double qty = numberOf((*selected())["qty"]);
  return qty <= 0 ? QStringLiteral("Out of stock") : wholeStock(qty) + QStringLiteral(" in stock");
}

bool HomeScreenState::sheetOut() const { return selected() && numberOf((*selected())["qty"]) <= 0; }

void HomeScreenState::selectVariant(int index) {
  if (!sheetOpen() || index < 0 || index >= int(sheet_->variants.size())) return;
  sheetVariant_ = index;
  quantity_ = 1;
  notify();
}

void HomeScreenState::more() {
  ++quantity_;
  notify();
}

void HomeScreenState::less() {
  // Keeps the quantity at 1 or more.
  if (quantity_ < 2) return;
  --quantity_;
  notify();
}

void HomeScreenState::addToCart() {
  // The permission is checked here as well, because a user with only "stock" can browse and open
  // the sheet.
  if (!selected() || !canSale()) return;
  // Comes before closeSheet(), which destroys the record that selected() points to.
  Cart::add(*selected(), quantity_);
  closeSheet();
  toast(QStringLiteral("Added to the cart"));
}

void HomeScreenState::billNow() {
  if (!selected() || !canSale()) return;
  Cart::add(*selected(), quantity_);
  // Set before the sheet closes, so sheetClosed() finds it however soon the page calls that.
  billWhenSheetCloses_ = true;
  closeSheet();
}

void HomeScreenState::sheetClosed() {
  // Reads and clears the flag in one step: closing the sheet in another way opens nothing, and one
  // billNow() opens the cart once.
  if (!std::exchange(billWhenSheetCloses_, false)) return;
  openCart();
}

void HomeScreenState::showSheetPhoto() {
  const QString photo = sheetPhoto();
  if (!photo.isEmpty()) showPhoto(this, photo);
}

void HomeScreenState::closeSheet() {
  sheet_.reset();
  notify();
}

// ---- opening screens ---------------------------------------------------------------

void HomeScreenState::openCart() {
  if (Cart::lines().empty()) {
    toast(QStringLiteral("The cart is empty. Tap a product to add it."));
    return;
  }
  QVariantList startLines;
  for (const Cart::Line& line : Cart::lines())
    startLines.append(QVariantMap{{QStringLiteral("variant"), recordCarrier(line.variant)},
                                  {QStringLiteral("qty"), qint64(line.quantity)}});
  // Opening the page leaves the cart as it is. Clearing is left to the onSaved callback, so going
  // back without saving keeps the lines.
  open(kNewSalePage, {{QStringLiteral("startLines"), startLines},
                      {QStringLiteral("customerName"), QString()},
                      {QStringLiteral("customerPhone"), QString()},
                      {QStringLiteral("onSaved"), ScreenCallback([](const QVariant&) { Cart::clear(); }).toVariant()}});
}

// Starts without the cart's lines and passes no onSaved, so saving this bill does not clear the
// cart from here.
void HomeScreenState::newBill() {
  open(kNewSalePage, {{QStringLiteral("startLines"), QVariantList()},
                      {QStringLiteral("customerName"), QString()},
                      {QStringLiteral("customerPhone"), QString()}});
}

void HomeScreenState::open(const QString& page, const QVariantMap& properties) {
  if (covered_) return;  // one tap opens one screen
  covered_ = true;
  // The lambda takes its values as parameters and captures nothing: parameters live in the
  // coroutine's frame, while captures would die with the temporary lambda at the first wait.
  runDetached(
      [](QPointer<HomeScreenState> self, QCoro::Task<QVariant> shown) -> QCoro::Task<> {
        co_await std::move(shown);
        // The home screen may have been destroyed while the page was open, for example at the end
        // of the run.
        if (!self) co_return;
        // Lowered before loading, so taps and live reloads work again from here on.
        self->covered_ = false;
        self->load();
      }(QPointer<HomeScreenState>(this), push(page, properties)),
      "home screen page");
}
