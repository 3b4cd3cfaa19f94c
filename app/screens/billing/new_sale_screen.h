#pragma once

#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <deque>

#include "core/billing/sale_lines.h"
#include "korvan/value.h"
#include "screens/components/rows_model.h"
#include "screens/shell/screen_state.h"

// The new bill screen: lines from the opener, typed or scanned barcodes, the
// camera and the variant picker; quantities, rates and discounts; customer
// details, payment mode and the inter-state flag; the save that numbers the
// bill, lowers the stock and hands over to the bill view.
class NewSaleScreenState : public ScreenState {
  Q_OBJECT
  QML_ELEMENT
  // Given by the opener: [{"variant": a VariantWithProduct, "qty": integer}].
  Q_PROPERTY(QVariantList startLines READ startLines WRITE setStartLines NOTIFY changed)
  // Given by the opener: a ScreenCallback called with every bill saved here.
  Q_PROPERTY(QVariant savedCallback READ savedCallback WRITE setSavedCallback NOTIFY changed)
  Q_PROPERTY(QString customerName READ customerName WRITE setCustomerName NOTIFY changed)
  Q_PROPERTY(QString customerPhone READ customerPhone WRITE setCustomerPhone NOTIFY changed)
  Q_PROPERTY(QString customerGstin READ customerGstin WRITE setCustomerGstin NOTIFY changed)
  Q_PROPERTY(QString barcode READ barcode WRITE setBarcode NOTIFY changed)
  Q_PROPERTY(QString paymentMode READ paymentMode WRITE setPaymentMode NOTIFY changed)
  Q_PROPERTY(bool interState READ interState WRITE setInterState NOTIFY changed)
  Q_PROPERTY(bool saving READ saving NOTIFY changed)
  // The cards: title, subtitle, total.
  Q_PROPERTY(RowsModel* lines READ lines CONSTANT)
  Q_PROPERTY(QString taxable READ taxable NOTIFY changed)
  Q_PROPERTY(QString cgst READ cgst NOTIFY changed)
  Q_PROPERTY(QString sgst READ sgst NOTIFY changed)
  Q_PROPERTY(QString igst READ igst NOTIFY changed)
  Q_PROPERTY(QString roundOff READ roundOff NOTIFY changed)
  Q_PROPERTY(QString grandTotal READ grandTotal NOTIFY changed)

 public:
  explicit NewSaleScreenState(QObject* parent = nullptr);

  QVariantList startLines() const { return startLines_; }
  void setStartLines(const QVariantList& lines);
  QVariant savedCallback() const { return savedCallback_; }
  void setSavedCallback(const QVariant& callback);
  QString customerName() const { return form_.customerName; }
  void setCustomerName(const QString& text);
  QString customerPhone() const { return form_.customerPhone; }
  void setCustomerPhone(const QString& text);
  QString customerGstin() const { return form_.customerGstin; }
  void setCustomerGstin(const QString& text);
  QString barcode() const { return barcode_; }
  void setBarcode(const QString& text);
  QString paymentMode() const { return form_.paymentMode; }
  void setPaymentMode(const QString& mode);
  bool interState() const { return form_.interState; }
  void setInterState(bool interState);
  bool saving() const { return saving_; }
  RowsModel* lines() const { return rows_; }
  QString taxable() const;
  QString cgst() const;
  QString sgst() const;
  QString igst() const;
  QString roundOff() const;
  QString grandTotal() const;

  // The lines as they stand (SaleLine maps, with "stock").
  const korvan::List& saleLines() const { return lines_; }

  // Enter in the barcode field: the field's code is taken and the field
  // emptied at once (a keyboard scanner may be typing the next code), then
  // the code is looked up. Codes are looked up and added in the order given.
  Q_INVOKABLE void byBarcode();
  Q_INVOKABLE void pick();
  Q_INVOKABLE void scan();
  Q_INVOKABLE void minus(int index);
  // Opens the edit dialog of a line (editRequested).
  Q_INVOKABLE void editLine(int index);
  Q_INVOKABLE void applyEdit(int index, const QString& qty, const QString& rate, const QString& discountPct);
  Q_INVOKABLE void removeLine(int index);
  Q_INVOKABLE void save();

 signals:
  // The barcode field takes the focus again.
  void barcodeFocusWanted();
  void editRequested(int index, const QString& title, const QString& qty, const QString& rate,
                     const QString& discountPct);

 protected:
  // A refused save stored nothing: it is said, and Save works again.
  void showFailure(const QString& text) override;

 private:
  struct Found;
  struct SaveOutcome;

  void addStartLines();
  void addVariant(const korvan::Value& variant, const korvan::Value& qty);
  void lookUp(const QString& code);
  void takeFound(const QString& code, const Found& found);
  void changedLines();
  korvan::Value totals() const;
  QString totalText(std::string_view key) const;

  static QCoro::Task<Found> find(QString code);
  static QCoro::Task<> lookUpInOrder(QPointer<NewSaleScreenState> self);
  static QCoro::Task<> pickVariant(QPointer<NewSaleScreenState> self);
  static QCoro::Task<> scanCode(QPointer<NewSaleScreenState> self);
  static QCoro::Task<SaveOutcome> saveBill(korvan::Value record, QVariant callback);

  QVariantList startLines_;
  QVariant savedCallback_;
  billing::BillForm form_;
  QString barcode_;
  bool saving_ = false;
  korvan::List lines_;
  korvan::Value totals_;
  RowsModel* rows_;
  std::deque<QString> codes_;  // waiting for their lookup, oldest first
  bool lookingUp_ = false;
};
