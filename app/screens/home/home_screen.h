#pragma once

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <optional>
#include <vector>

#include "korvan/value.h"
#include "screens/components/rows_model.h"
#include "screens/shell/screen_state.h"

// One product of the catalogue with its variants, in load order.
struct CatalogueItem {
  korvan::Value product;
  std::vector<korvan::Value> variants;
  double minPrice = 0;
  bool onePrice = true;
  double stock = 0;
  QString category;  // trimmed "category", empty when blank
  QString haystack;  // lower-cased name + " " + brand + " " + category
  QStringList barcodes;  // lower-cased
};

// A variant's label: size and colour, the non-blank ones joined, or "Standard".
QString variantLabel(const korvan::Value& variant);
// Whether the item passes the search text (trimmed, lower-cased) and the category.
bool passesFilter(const CatalogueItem& item, const QString& needle, const QString& category);
// Builds the catalogue from variants with their products, sorted by name.
std::vector<CatalogueItem> catalogueOf(const korvan::List& variants);
// Columns of the product grid for a window width.
int gridColumns(double width);

// The home screen's catalogue, its product sheet and the way to the cart.
class HomeScreenState : public ScreenState {
  Q_OBJECT
  QML_ELEMENT
  // What the catalogue shows follows catalogueChanged alone, so that a
  // keystroke redraws the grid and not the whole frame.
  Q_PROPERTY(QString search READ search WRITE setSearch NOTIFY catalogueChanged)
  Q_PROPERTY(QString category READ category WRITE setCategory NOTIFY catalogueChanged)
  // The chips' categories, the empty one ("All") first; none when no product has one.
  Q_PROPERTY(QStringList categories READ categories NOTIFY catalogueChanged)
  // The cards the filter passes; one model for the screen's life, refilled in place.
  Q_PROPERTY(RowsModel* cards READ cards CONSTANT)
  Q_PROPERTY(QString sectionTitle READ sectionTitle NOTIFY catalogueChanged)
  Q_PROPERTY(QString countText READ countText NOTIFY catalogueChanged)
  Q_PROPERTY(bool canSale READ canSale NOTIFY changed)
  Q_PROPERTY(bool canBrowse READ canBrowse NOTIFY changed)
  Q_PROPERTY(bool showBanner READ showBanner NOTIFY catalogueChanged)
  Q_PROPERTY(QString bannerLine READ bannerLine NOTIFY changed)
  Q_PROPERTY(bool showLogo READ showLogo CONSTANT)
  // The banner's round picture in base64, empty while it is not shown.
  Q_PROPERTY(QString bannerPicture READ bannerPicture CONSTANT)
  Q_PROPERTY(QString emptyText READ emptyText NOTIFY catalogueChanged)
  Q_PROPERTY(int newOrders READ newOrders NOTIFY changed)
  Q_PROPERTY(int cartCount READ cartCount NOTIFY changed)
  // The user's menu and bottom bar ("Home" first), as {label, icon}; worked out at every read.
  Q_PROPERTY(QVariantList menu READ menu NOTIFY changed)
  Q_PROPERTY(QVariantList bottomBar READ bottomBar NOTIFY changed)
  Q_PROPERTY(QString userName READ userName NOTIFY changed)
  Q_PROPERTY(QString userInitial READ userInitial NOTIFY changed)
  Q_PROPERTY(QString shopName READ shopName NOTIFY changed)
  // The header's cloud: shown only on a device connected to sync, following its status.
  Q_PROPERTY(bool syncShown READ syncShown NOTIFY changed)
  Q_PROPERTY(bool syncOk READ syncOk NOTIFY changed)
  Q_PROPERTY(QString syncText READ syncText NOTIFY changed)
  // The product sheet.
  Q_PROPERTY(bool sheetOpen READ sheetOpen NOTIFY changed)
  Q_PROPERTY(QString sheetName READ sheetName NOTIFY changed)
  Q_PROPERTY(QString sheetDetails READ sheetDetails NOTIFY changed)
  Q_PROPERTY(QString sheetPhoto READ sheetPhoto NOTIFY changed)
  Q_PROPERTY(QString sheetPrice READ sheetPrice NOTIFY changed)
  Q_PROPERTY(QStringList sheetChips READ sheetChips NOTIFY changed)
  Q_PROPERTY(int sheetVariant READ sheetVariant NOTIFY changed)
  Q_PROPERTY(QString sheetStock READ sheetStock NOTIFY changed)
  Q_PROPERTY(bool sheetOut READ sheetOut NOTIFY changed)
  Q_PROPERTY(int quantity READ quantity NOTIFY changed)

 public:
  explicit HomeScreenState(QObject* parent = nullptr);

  QString search() const { return search_; }
  void setSearch(const QString& text);
  QString category() const { return category_; }
  void setCategory(const QString& category);
  QStringList categories() const { return categories_; }
  RowsModel* cards() const { return cards_; }
  QString sectionTitle() const;
  QString countText() const;
  bool canSale() const;
  bool canBrowse() const;
  bool showBanner() const { return search_.trimmed().isEmpty() && category_.isEmpty(); }
  QString bannerLine() const;
  bool showLogo() const;
  QString bannerPicture() const;
  QString emptyText() const;
  int newOrders() const { return newOrders_; }
  int cartCount() const;
  QVariantList menu() const;
  QVariantList bottomBar() const;
  QString userName() const;
  QString userInitial() const;
  QString shopName() const;
  bool syncShown() const;
  bool syncOk() const;
  QString syncText() const;

  bool sheetOpen() const { return sheet_.has_value(); }
  QString sheetName() const;
  QString sheetDetails() const;
  QString sheetPhoto() const;
  QString sheetPrice() const;
  QStringList sheetChips() const;
  int sheetVariant() const { return sheetVariant_; }
  QString sheetStock() const;
  bool sheetOut() const;
  int quantity() const { return quantity_; }

  Q_INVOKABLE int columns(double width) const { return gridColumns(width); }
  Q_INVOKABLE void reload() { load(); }
  // A card of the grid: its product sheet.
  Q_INVOKABLE void openProduct(int card);
  Q_INVOKABLE void selectVariant(int index);
  Q_INVOKABLE void more();
  Q_INVOKABLE void less();
  Q_INVOKABLE void addToCart();
  Q_INVOKABLE void billNow();
  Q_INVOKABLE void closeSheet();
  // The sheet has gone from the window; after "Bill Now" the cart opens.
  Q_INVOKABLE void sheetClosed();
  // The sheet's photo at full size, when the product has one.
  Q_INVOKABLE void showSheetPhoto();
  Q_INVOKABLE void openCart();
  Q_INVOKABLE void newBill();
  // A menu or bottom bar entry by its label.
  Q_INVOKABLE void openEntry(const QString& label);
  Q_INVOKABLE void logout();

 signals:
  void catalogueChanged();

 private:
  struct Loaded {
    std::vector<CatalogueItem> items;
    int newOrders = 0;
  };
  static QCoro::Task<Loaded> loadCatalogue(bool browse, bool sale);
  void load();
  void filter();
  void open(const QString& page, const QVariantMap& properties);
  const korvan::Value* selected() const;

  std::vector<CatalogueItem> items_;
  std::vector<QVariantMap> allCards_;  // one per item, made at each load
  std::vector<int> shown_;
  RowsModel* cards_;
  QStringList categories_;
  QString search_;
  QString category_;
  int newOrders_ = 0;
  // The open sheet's own copy of its product, as it was when opened: a reload
  // of the grid (a sale on another device) leaves the sheet as it is.
  std::optional<CatalogueItem> sheet_;
  int sheetVariant_ = 0;
  int quantity_ = 1;
  bool covered_ = false;  // a screen opened from here lies over it
  bool billWhenSheetCloses_ = false;
};
