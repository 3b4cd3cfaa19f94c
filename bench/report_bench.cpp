// Time to load a year's report from the shop database, to work out every
// figure and to write its PDF and its workbook, for a generated year of a few
// thousand bills. Goals: under 300 ms for the figures, under 1 s for each file.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <qcoro/qcorotask.h>

#include "core/data/db.h"
#include "core/report/report.h"
#include "korvan/testing/memory_file_system.h"
#include "korvan/testing/run_task.h"
#include "support/report_year.h"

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

// The year's records stored once in a database on a disk in memory.
void storeYear(korvan::MemoryFileSystem& disk) {
  korvan::OpenOptions options;
  options.fileSystem = &disk;
  korvan::testing::run(Db::init(korvan::testing::run(korvan::Database::open("/shop/tillora.db", options))));
  const Report& report = year();
  const std::pair<korvan::StoreRef, const korvan::List*> stores[] = {{Db::sales, &report.sales()},
                                                                      {Db::purchases, &report.purchases()},
                                                                      {Db::expenses, &report.expenses()},
                                                                      {Db::general, &report.general()}};
  for (const auto& entry : stores) {
    // By reference: g++ 12 destroys a by-value capture of a coroutine closure twice.
    const korvan::StoreRef& store = entry.first;
    const korvan::List& records = *entry.second;
    korvan::testing::run(Db::db->transaction([&store, &records](korvan::Transaction& txn) -> QCoro::Task<int> {
      for (const korvan::Value& record : records) co_await Db::put(txn, store, record["id"].asInt(), record);
      co_return 0;
    }));
  }
}

void BM_ReportLoad(benchmark::State& state) {
  korvan::MemoryFileSystem disk;
  storeYear(disk);
  std::int64_t bills = 0;
  for (auto _ : state) bills = korvan::testing::run(Report::load(year().from(), year().to())).bills();
  state.counters["bills"] = static_cast<double>(bills);
  Db::db.reset();
}
BENCHMARK(BM_ReportLoad)->Unit(benchmark::kMillisecond);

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

// Db's coroutines run on a Qt event loop, which needs an application object.
int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
