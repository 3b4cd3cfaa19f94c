// Time to work out every figure of a year's report and to write its PDF and
// its workbook, for a generated year of a few thousand bills. Goals: under
// 300 ms for the figures, under 1 s for each file.
#include <benchmark/benchmark.h>

#include "core/report.h"
#include "report_year.h"

namespace {

const korvan::Value kSettings = korvan::Map{{"shopName", "ZARNIK Collection"}, {"gstin", "24ABCDE1234F1Z5"}};

const Report& year() {
  static const Report report = generatedYear();
  return report;
}

// Everything the reports screen and the two files read, once.
void BM_ReportFigures(benchmark::State& state) {
  const Report& report = year();
  for (auto _ : state) {
    double sum = report.sale() + report.saleTaxable() + report.cgst() + report.sgst() + report.igst() +
                 report.outputGst() + report.inputGst() + report.gstPayable() + report.purchase() +
                 report.purchaseDue() + report.expense() + report.generalTotal() + report.cost() +
                 report.grossProfit() + report.netProfit();
    benchmark::DoNotOptimize(sum);
    benchmark::DoNotOptimize(report.byMode());
    benchmark::DoNotOptimize(report.expenseByCategory());
    benchmark::DoNotOptimize(report.topItems());
    benchmark::DoNotOptimize(report.hsnSummary());
  }
  state.counters["bills"] = static_cast<double>(report.bills());
}
BENCHMARK(BM_ReportFigures)->Unit(benchmark::kMillisecond);

void BM_ReportPdf(benchmark::State& state) {
  const QDateTime madeOn(QDate(2026, 12, 21), QTime(17, 5));
  std::size_t bytes = 0;
  for (auto _ : state) bytes = static_cast<std::size_t>(year().pdf(kSettings, madeOn).size());
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_ReportPdf)->Unit(benchmark::kMillisecond);

void BM_ReportExcel(benchmark::State& state) {
  std::size_t bytes = 0;
  for (auto _ : state) bytes = static_cast<std::size_t>(year().excel(kSettings).size());
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_ReportExcel)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
