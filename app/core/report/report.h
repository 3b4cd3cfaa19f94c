#pragma once

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <qcoro/qcorotask.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/platform/clock.h"
#include "korvan/value.h"

// One period's book-keeping snapshot: the sale bills, purchase bills, expenses
// and general purchases whose day key lies from `from` to `to` (both days
// included), and every figure the owner and the accountant read off them.
//
// A Report never changes once made. Nothing is cached: each figure is worked
// out again from the four lists at every read, with no side effects. Wherever
// a record value enters a sum or a product, a value that is not a number
// (missing, null, text, truth value) counts as 0; no record shape makes a
// figure fail.
class Report {
 public:
  // An item name and the quantity sold (an integer while every quantity was one).
  using TopItem = std::pair<std::string, korvan::Value>;

  // The lists are the records of the period in report order (date, then record
  // key), each a map with its "id".
  Report(QDate from, QDate to, korvan::List sales, korvan::List purchases, korvan::List expenses,
         korvan::List general);

  // Reads the four stores for the days from `from` to `to`, each list sorted by
  // "date", then by record key. Raises the database's error when a read fails.
  static QCoro::Task<Report> load(QDate from, QDate to);

  QDate from() const { return from_; }
  QDate to() const { return to_; }
  const korvan::List& sales() const { return sales_; }
  const korvan::List& purchases() const { return purchases_; }
  const korvan::List& expenses() const { return expenses_; }
  const korvan::List& general() const { return general_; }

  // Sums as read, not rounded (screens round them when they show them).
  std::int64_t bills() const;
  double sale() const;         // grand totals of the sales
  double saleTaxable() const;  // taxable values of the sales
  double cgst() const;
  double sgst() const;
  double igst() const;
  double purchase() const;      // totals of the purchase bills
  double expense() const;       // amounts of the expenses
  double generalTotal() const;  // amounts of the general purchases

  // Rounded to paise (half away from zero), each once over its whole sum.
  double outputGst() const;    // CGST + SGST + IGST of the sales
  double inputGst() const;     // GST of the purchase bills and of the general purchases
  double gstPayable() const;   // outputGst - inputGst
  double purchaseDue() const;  // purchase totals less what was paid; negative when overpaid
  double cost() const;         // every sold line's stored purchase price times its quantity
  double grossProfit() const;  // saleTaxable - cost
  double netProfit() const;    // grossProfit less expenses and general purchases (GST included)

  // Grand totals by "paymentMode" and expense amounts by "category", keys in
  // the order they first occur; a missing or null key counts as "Other".
  korvan::Map byMode() const;
  korvan::Map expenseByCategory() const;
  // The ten item names sold in the largest quantities, largest first; equal
  // quantities keep the order in which their names first occur. A name that
  // is not text counts under its text form ("null" when missing).
  std::vector<TopItem> topItems() const;
  // One map {"hsn", "rate", "qty", "taxable", "cgst", "sgst", "igst", "total"}
  // per HSN code and GST rate, ordered by the HSN text followed by the rate's
  // text. A rate stored as 5 and as 5.0 is one rate (5); a rate that is not a
  // number counts as 0. Each intra-state line's tax is split like a bill's:
  // CGST half the tax rounded to paise, SGST the rest, so CGST + SGST of a row
  // is always its tax; inter-state lines add their tax to IGST.
  korvan::List hsnSummary() const;

  // "01 Dec 2026 to 20 Dec 2026".
  std::string period() const;
  // "ZARNIK_Report_01Dec26_20Dec26", without an extension.
  std::string fileName() const;

  // The A4 report: the settings' "shopName" and "gstin" in the heading of every
  // page, "Made on " `madeOn` (by default the clock's time) and "Page i of n"
  // in the footing. Fails with pdfs::layout::PdfError when the PDF writer fails.
  QByteArray pdf(const korvan::Value& settings, const QDateTime& madeOn = Clock::now()) const;
  // The workbook of seven sheets (Summary, Sales, Sale items, HSN summary,
  // Purchases, Expenses, General purchase), its archive entries stamped with
  // `modified`. Throws XlsxError when the archive cannot be made.
  QByteArray excel(const korvan::Value& settings,
                   std::chrono::system_clock::time_point modified = std::chrono::system_clock::now()) const;

 private:
  friend struct ReportInternals;  // the tests' view of the private helpers

  // A label and its value: an integer for "Sale bills", rupees rounded to paise otherwise.
  struct SummaryRow {
    std::string label;
    korvan::Value value;
  };
  // The summary of the PDF and the workbook: 15 fixed rows, with one indented
  // row per payment mode and per expense category.
  std::vector<SummaryRow> summaryRows() const;

  // The sum of record[key] over the records, a non-number counting as 0: an
  // integer while every value is one, else a double.
  static korvan::Value sum(const korvan::List& records, const char* key);
  // The value rounded to paise when it is a number, else 0.0.
  static double d(const korvan::Value& value);
  // A day key "2026-12-05" as "05-12-2026"; the empty text for anything else.
  static std::string day(const korvan::Value& value);

  QDate from_;
  QDate to_;
  korvan::List sales_;
  korvan::List purchases_;
  korvan::List expenses_;
  korvan::List general_;
};
