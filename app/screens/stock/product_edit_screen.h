#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <optional>
#include <vector>

#include "korvan/value.h"
#include "screens/shell/screen_state.h"
#include "screens/stock/product_save.h"

// The product editor: a new product (no `product`) or an existing one, its
// photo, fields, the sizes/colours generator and one row per variant. Nothing
// is written before Save or Delete.
class ProductEditScreenState : public ScreenState {
  Q_OBJECT
  QML_ELEMENT
  // The product as opened: a record carrier, a map, or nothing for a new one.
  Q_PROPERTY(QVariant product READ product WRITE setProduct NOTIFY changed)
  Q_PROPERTY(bool isNew READ isNew NOTIFY changed)
  Q_PROPERTY(QString title READ title NOTIFY changed)
  Q_PROPERTY(QString photoLabel READ photoLabel NOTIFY changed)
  Q_PROPERTY(QString photoButtonText READ photoButtonText NOTIFY changed)
  Q_PROPERTY(bool addingPhoto READ addingPhoto NOTIFY changed)
  Q_PROPERTY(QString photo READ photo NOTIFY changed)
  Q_PROPERTY(QString name MEMBER name_ NOTIFY changed)
  Q_PROPERTY(QString category MEMBER category_ NOTIFY changed)
  Q_PROPERTY(QString brand MEMBER brand_ NOTIFY changed)
  Q_PROPERTY(QString hsn MEMBER hsn_ NOTIFY changed)
  Q_PROPERTY(QStringList gstChoices READ gstChoices CONSTANT)
  Q_PROPERTY(int gstIndex READ gstIndex WRITE setGstIndex NOTIFY changed)
  Q_PROPERTY(int gst READ gst NOTIFY changed)
  Q_PROPERTY(QString sizesText MEMBER sizesText_ NOTIFY changed)
  Q_PROPERTY(QString colorsText MEMBER colorsText_ NOTIFY changed)
  Q_PROPERTY(QString purchaseRate MEMBER purchaseRate_ NOTIFY changed)
  Q_PROPERTY(QString saleRate MEMBER saleRate_ NOTIFY changed)
  Q_PROPERTY(QString stockOfEach MEMBER stockOfEach_ NOTIFY changed)
  // Each row as {size, color, barcode, purchase, sale, stock}; it changes
  // only when rows come or go, not while a row's field is typed.
  Q_PROPERTY(QVariantList rows READ rows NOTIFY rowsChanged)
  Q_PROPERTY(QString variantsHeading READ variantsHeading NOTIFY rowsChanged)
  Q_PROPERTY(bool rowsLoaded READ rowsLoaded NOTIFY changed)
  Q_PROPERTY(bool canSave READ canSave NOTIFY changed)

 public:
  using ScreenState::ScreenState;

  QVariant product() const;
  void setProduct(const QVariant& product);
  bool isNew() const { return !id_.has_value(); }
  QString title() const;
  QString photoLabel() const;
  QString photoButtonText() const;
  bool addingPhoto() const { return addingPhoto_; }
  QString photo() const { return photo_; }
  QStringList gstChoices() const;
  int gstIndex() const;
  void setGstIndex(int index);
  int gst() const { return gst_; }
  QVariantList rows() const;
  QString variantsHeading() const;
  bool rowsLoaded() const { return rowsLoaded_; }
  bool canSave() const { return rowsLoaded_ && !busy(); }
  // The form as Save would write it.
  ProductForm form() const;

  // Reads the variant records once at opening; tests slow it down.
  using RowsReader = std::function<QCoro::Task<korvan::List>()>;
  static RowsReader rowsReader;
  static QCoro::Task<korvan::List> readVariants();

  Q_INVOKABLE void setRowField(int index, const QString& key, const QString& text);
  Q_INVOKABLE void removeRow(int index);
  Q_INVOKABLE void addRow();
  Q_INVOKABLE void generate();
  Q_INVOKABLE void save();
  Q_INVOKABLE void deleteProduct();
  Q_INVOKABLE void tapPhoto();
  Q_INVOKABLE void pickPhoto();
  Q_INVOKABLE void removePhoto();
  Q_INVOKABLE void scanRow(int index);

 signals:
  void rowsChanged();

 protected:
  void showFailure(const QString& text) override { toast(text); }

 private:
  void loadRows();
  void takeRows(const korvan::List& variants);

  std::optional<std::int64_t> id_;
  korvan::Value product_;
  QString name_, category_, brand_, hsn_, photo_;
  int gst_ = -1;
  bool addingPhoto_ = false;
  bool rowsLoaded_ = true;
  QString sizesText_, colorsText_, purchaseRate_, saleRate_, stockOfEach_;
  std::vector<VariantRow> rows_;
  std::vector<std::int64_t> removedIds_;
};
