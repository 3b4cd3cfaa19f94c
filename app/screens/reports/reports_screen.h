#pragma once

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <memory>

#include "core/report/report.h"
#include "screens/shell/screen_state.h"

// The state of the reports screen: one period's figures as texts for the
// tiles and cards, and the period's report saved as PDF or workbook. The
// period starts as this month up to today; the report loads when the screen
// opens, after each change of period and after remote changes (Db::tick).
class ReportsScreenState : public ScreenState {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QDate from READ from NOTIFY changed)
  Q_PROPERTY(QDate to READ to NOTIFY changed)
  // False until a report is loaded; the last one stays while another loads.
  Q_PROPERTY(bool hasReport READ hasReport NOTIFY changed)
  // The figures as texts (money), with the flags that colour them; see figureTexts.
  Q_PROPERTY(QVariantMap figures READ figures NOTIFY changed)
  // {label, amount} per payment mode and per expense category.
  Q_PROPERTY(QVariantList byMode READ byMode NOTIFY changed)
  Q_PROPERTY(QVariantList expenseByCategory READ expenseByCategory NOTIFY changed)
  // {rank, name, quantity} per top item.
  Q_PROPERTY(QVariantList topItems READ topItems NOTIFY changed)
  // The shop setting "gstin" is exactly the empty text.
  Q_PROPERTY(bool gstinMissing READ gstinMissing NOTIFY changed)

 public:
  explicit ReportsScreenState(QObject* parent = nullptr);

  QDate from() const { return from_; }
  QDate to() const { return to_; }
  bool hasReport() const { return report_ != nullptr; }
  QVariantMap figures() const { return figures_; }
  QVariantList byMode() const { return byMode_; }
  QVariantList expenseByCategory() const { return expenseByCategory_; }
  QVariantList topItems() const { return topItems_; }
  bool gstinMissing() const { return gstinMissing_; }

  // The period bar: sets both days and loads their report.
  Q_INVOKABLE void setRange(const QDate& from, const QDate& to);
  // "Excel" (true) and "PDF" (false): the report through the save dialog;
  // nothing without a report or while a save runs.
  Q_INVOKABLE void exportReport(bool excel);
  // The title bar's back arrow.
  Q_INVOKABLE void back() { close(); }

  // The builders of the two files from a report and the settings. Tests put
  // a failing one in; empty functions restore the real ones.
  struct FileBuilders {
    std::function<QByteArray(const Report&, const korvan::Value&)> pdf;
    std::function<QByteArray(const Report&, const korvan::Value&)> excel;
  };
  static void setFileBuilders(FileBuilders builders);

 private:
  void load();
  void take(Report report);

  QDate from_;
  QDate to_;
  std::shared_ptr<const Report> report_;
  QVariantMap figures_;
  QVariantList byMode_;
  QVariantList expenseByCategory_;
  QVariantList topItems_;
  bool gstinMissing_ = false;
};
