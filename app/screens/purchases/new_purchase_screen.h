#pragma once

#include <QDate>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include "korvan/value.h"
#include "screens/shell/screen_state.h"

// The form of one new purchase bill: supplier, bill number and date, the lines
// bought, the amount paid and a note. Nothing is written before "Save"; a
// saved bill raises the stock of its variants and sets their purchase prices.
class NewPurchaseScreenState : public ScreenState {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QString supplierText READ supplierText NOTIFY changed)
  Q_PROPERTY(QString billNo READ billNo WRITE setBillNo NOTIFY changed)
  Q_PROPERTY(QString paid READ paid WRITE setPaid NOTIFY changed)
  Q_PROPERTY(QString note READ note WRITE setNote NOTIFY changed)
  Q_PROPERTY(QString dayText READ dayText NOTIFY changed)
  Q_PROPERTY(QString dayKey READ dayKey NOTIFY changed)
  Q_PROPERTY(QString firstDayKey READ firstDayKey CONSTANT)
  Q_PROPERTY(QString todayKey READ todayKey NOTIFY changed)
  // Each line {title, subtitle, total}.
  Q_PROPERTY(QVariantList lines READ lines NOTIFY changed)
  Q_PROPERTY(QString totalText READ totalText NOTIFY changed)
  // The line dialog's variant.
  Q_PROPERTY(QString offerTitle READ offerTitle NOTIFY changed)
  Q_PROPERTY(QString offerRate READ offerRate NOTIFY changed)

 public:
  explicit NewPurchaseScreenState(QObject* parent = nullptr);

  QString supplierText() const;
  QString billNo() const { return billNo_; }
  void setBillNo(const QString& text);
  QString paid() const { return paid_; }
  void setPaid(const QString& text);
  QString note() const { return note_; }
  void setNote(const QString& text);
  QString dayText() const;
  QString dayKey() const;
  QString firstDayKey() const { return QStringLiteral("2020-01-01"); }
  QString todayKey() const;
  QVariantList lines() const;
  QString totalText() const;
  QString offerTitle() const;
  QString offerRate() const;

  Q_INVOKABLE void chooseSupplier();
  // A day key the date picker gave.
  Q_INVOKABLE void setDay(const QString& day);
  Q_INVOKABLE void fromStock();
  Q_INVOKABLE void scan();
  Q_INVOKABLE void createProduct();
  Q_INVOKABLE void removeLine(int row);
  // The line dialog's "Add": a line of the offered variant when the pieces are above 0.
  Q_INVOKABLE void addOffered(const QString& pieces, const QString& rate, const QString& gstRate);
  Q_INVOKABLE void save();

  // Opens the line dialog on the variant of the product.
  void offer(const korvan::Value& variant, const korvan::Value& product);
  // A line's amounts {"taxable", "tax", "total"}, each rounded to paise in turn.
  static korvan::Value calc(double qty, double rate, double gstRate);
  // The record "Save" would store now.
  korvan::Value record() const;

 signals:
  // The line dialog opens on offerTitle and offerRate.
  void lineRequested();

 protected:
  void showFailure(const QString& text) override { toast(text); }

 private:
  // Reads the stored variant's product and offers the two (what the picker
  // and the scan lead to); a variant without a product offers nothing.
  void offerStored(const korvan::Value& variant);

  korvan::Value supplier_;
  QString billNo_;
  QString paid_;
  QString note_;
  QDate day_;
  korvan::List lines_;
  korvan::Value offeredVariant_;
  korvan::Value offeredProduct_;
  bool saved_ = false;  // the bill is stored; the page is on its way out
};
