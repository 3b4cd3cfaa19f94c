#pragma once

#include <QSet>
#include <QString>
#include <QList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <vector>

#include "korvan/value.h"
#include "screens/components/rows_model.h"
#include "screens/shell/screen_state.h"

// Every product with its variants, a search, a low-stock filter and the stock
// totals; the way into the product editor. Reloads on each sync and after
// the editor; the search, the filter and the expanded products survive that.
class StockScreenState : public ScreenState {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QString search READ search WRITE setSearch NOTIFY changed)
  Q_PROPERTY(bool lowOnly READ lowOnly WRITE setLowOnly NOTIFY changed)
  Q_PROPERTY(QString lowChipText READ lowChipText NOTIFY changed)
  Q_PROPERTY(QString totalsText READ totalsText NOTIFY changed)
  // The shown products: productId, name, subtitle, photo, expanded and
  // variants [{title, subtitle, stock, low}]. One model for the screen's life,
  // so a reload redraws the entries in place and the list keeps its place.
  Q_PROPERTY(RowsModel* products READ productsModel CONSTANT)
  Q_PROPERTY(bool canEdit READ canEdit CONSTANT)
  Q_PROPERTY(bool canPrintLabels READ canPrintLabels CONSTANT)

 public:
  explicit StockScreenState(QObject* parent = nullptr);

  QString search() const { return search_; }
  void setSearch(const QString& text);
  bool lowOnly() const { return lowOnly_; }
  void setLowOnly(bool on);
  QString lowChipText() const;
  QString totalsText() const;
  RowsModel* productsModel() const { return rows_; }
  // The shown products, as the model holds them.
  QList<QVariantMap> products() const;
  bool canEdit() const;
  bool canPrintLabels() const;

  Q_INVOKABLE void toggle(qint64 productId);
  Q_INVOKABLE void editProduct(qint64 productId);
  Q_INVOKABLE void newProduct();
  Q_INVOKABLE void printLabels();
  Q_INVOKABLE void scanFind();
  Q_INVOKABLE void load();

 protected:
  void showFailure(const QString& text) override { toast(text); }

 private:
  // A product with its variants and the texts the filter reads, made once a load.
  struct Entry {
    korvan::Value product;
    std::int64_t id = 0;
    korvan::List variants;
    QString sortName;    // lower case
    QString searchText;  // name, category, brand, then each variant's barcode, size, colour; lower case
  };
  struct Loaded {
    std::vector<Entry> entries;  // by sortName
    korvan::List allVariants;
  };
  static QCoro::Task<Loaded> read();
  bool passes(const Entry& entry, double limit, const QString& needle) const;
  static QVariantMap shownEntry(const Entry& entry, bool expanded, double limit);
  void openEditor(const korvan::Value& product);
  void redraw();

  QString search_;
  bool lowOnly_ = false;
  QSet<qint64> expanded_;
  Loaded data_;
  RowsModel* rows_;
};
