/*
 * Turns one period's report into texts for the screen and writes the same report to a file on
 * request. A change of period runs through load, which hands the finished report to take; take
 * replaces the report and everything derived from it together. An export keeps its own shared
 * reference to the immutable report, so a later load cannot change or free it meanwhile. The file
 * builders live in one slot shared by the whole process.
 */
#include "screens/reports/reports_screen.h"

#include <QPointer>
#include <exception>
#include <utility>

#include "core/data/db.h"
#include "core/data/live_reload.h"
#include "core/platform/clock.h"
#include "core/platform/files.h"
#include "core/formats/plain_number.h"
#include "core/shell/ui.h"
#include "core/tax/gst.h"

using korvan::Value;

namespace {

const QString kPdfType = QStringLiteral("application/pdf");
const QString kExcelType = QStringLiteral("application/vnd.openxmlformats-officedocument.spreadsheetml.sheet");

// Created on first use and returned by reference, so that setFileBuilders can assign to the very
// object the build functions read.
ReportsScreenState::FileBuilders& builders() {
  static ReportsScreenState::FileBuilders current;
  return current;
}

// An empty std::function tests as false, so the report's own builder runs unless another one was
// set.
QByteArray buildPdf(const Report& report, const Value& settings) {
  if (builders().pdf) return builders().pdf(report, settings);
  return report.pdf(settings);
}

QByteArray buildExcel(const Report& report, const Value& settings) {
  if (builders().excel) return builders().excel(report, settings);
  return report.excel(settings);
}

// The length is passed along because a string_view need not end in a zero byte.
QString text(std::string_view utf8) { return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())); }

// {label, amount} rows of a map of amounts, in its order.
QVariantList amountRows(const Value& amounts) {
  QVariantList rows;
  for (const auto& entry : amounts.asMap()) {
    // An amount that is not a number is shown as zero, so its label still gets a row.
    rows.push_back(QVariantMap{{QStringLiteral("label"), text(entry.name())},
                               {QStringLiteral("amount"), money(entry.value.numberOr(0))}});
  }
  return rows;
}

QVariantMap figureTexts(const Report& report) {
  // Taken once, so that the text and the netNegative flag come from the same number.
  const double netProfit = report.netProfit();
  return {
      {QStringLiteral("saleLabel"), QStringLiteral("Sale (%1 bills)").arg(report.bills())},
      {QStringLiteral("sale"), money(report.sale())},
      {QStringLiteral("netProfit"), money(netProfit)},
      {QStringLiteral("netNegative"), netProfit < 0},
      {QStringLiteral("gstTile"), money(gst::r2(report.outputGst() - report.inputGst()))},
      {QStringLiteral("expensesTile"), money(report.expense() + report.generalTotal())},
      {QStringLiteral("saleTaxable"), money(report.saleTaxable())},
      {QStringLiteral("cgst"), money(report.cgst())},
      {QStringLiteral("sgst"), money(report.sgst())},
      {QStringLiteral("igst"), money(report.igst())},
      {QStringLiteral("inputGst"), money(report.inputGst())},
      {QStringLiteral("gstPayable"), money(report.gstPayable())},
      {QStringLiteral("purchase"), money(report.purchase())},
      {QStringLiteral("purchaseDue"), money(report.purchaseDue())},
      {QStringLiteral("dueOwed"), report.purchaseDue() > 0},
      {QStringLiteral("expense"), money(report.expense())},
      {QStringLiteral("generalTotal"), money(report.generalTotal())},
      {QStringLiteral("cost"), money(report.cost())},
      {QStringLiteral("grossProfit"), money(report.grossProfit())},
  };
}

QVariantList topItemRows(const Report& report) {
  QVariantList rows;
  int rank = 0;
  for (const auto& [name, quantity] : report.topItems()) {
    // The rank is raised before use, so the first row reads "1.".
    rows.push_back(QVariantMap{{QStringLiteral("rank"), QStringLiteral("%1.").arg(++rank)},
                               {QStringLiteral("name"), text(name)},
                               {QStringLiteral("quantity"), plainNumber(quantity) + QStringLiteral(" pcs")}});
  }
  return rows;
}

// Builds the file and hands it to the save dialog. Touches the screen only
// through the guard; a failure to build is told like a failure to save.
QCoro::Task<> saveReportFile(QPointer<QObject> screen, std::shared_ptr<const Report> report, bool excel) {
  QString name = text(report->fileName());
  QByteArray bytes;
  try {
    bytes = excel ? buildExcel(*report, Db::settings) : buildPdf(*report, Db::settings);
  } catch (const std::exception& error) {
    // The guard is null once the screen is destroyed; the failure then ends without a message.
    if (screen) toast(screen, QStringLiteral("Could not save the file: ") + QString::fromUtf8(error.what()));
    co_return;
  }
  if (!screen) co_return;
  // The ending and the media type below hang on the same flag as the builder above; change all
  // three together.
  name += excel ? QStringLiteral(".xlsx") : QStringLiteral(".pdf");
  co_await saveBytes(screen, name, std::move(bytes), excel ? kExcelType : kPdfType);
}

}  // namespace

ReportsScreenState::ReportsScreenState(QObject* parent) : ScreenState(parent) {
  // Read once, so both ends of the period belong to the same day even around midnight: opened on
  // 17 March, it runs from 1 to 17 March.
  const QDate today = Clock::today();
  from_ = QDate(today.year(), today.month(), 1);
  to_ = today;
  new LiveReload(this, [this] { load(); });
  load();
}

// Affects every instance from its next export on, not just one screen.
void ReportsScreenState::setFileBuilders(FileBuilders next) { builders() = std::move(next); }

void ReportsScreenState::setRange(const QDate& from, const QDate& to) {
  // One invalid date rejects the whole change; the old period stays and nothing is loaded.
  if (!from.isValid() || !to.isValid()) return;
  from_ = from;
  to_ = to;
  // Announces the new days before loading, while the figures are still those of the previous
  // report.
  notify();
  load();
}

void ReportsScreenState::load() {
  // The days are captured by value, so a later setRange cannot alter the period of a load already
  // under way.
  runLoad([from = from_, to = to_] { return Report::load(from, to); },
          [this](Report report) { take(std::move(report)); });
}

void ReportsScreenState::take(Report report) {
  // A new object replaces the old one instead of being written into it, since a running export may
  // still hold the old report.
  report_ = std::make_shared<const Report>(std::move(report));
  figures_ = figureTexts(*report_);
  byMode_ = amountRows(report_->byMode());
  expenseByCategory_ = amountRows(report_->expenseByCategory());
  topItems_ = topItemRows(*report_);
  // A "gstin" that is absent or not a text leaves the flag false.
  gstinMissing_ = Db::settings["gstin"].isText() && Db::settings["gstin"].asText().empty();
  setError({});
}

void ReportsScreenState::exportReport(bool excel) {
  if (!report_) return;
  runAction([screen = QPointer<QObject>(this), report = report_, excel] {
    return saveReportFile(screen, report, excel);
  });
}
