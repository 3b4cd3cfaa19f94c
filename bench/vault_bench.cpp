// The folder copy's save with a year of shop data: the time of one saveNow
// (export, JSON, write, fsync, rename) and the longest the event loop waited
// meanwhile, seen by a 1 ms timer. Goals: under 300 ms, no stall over 8 ms.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "core/backup/vault.h"
#include "core/data/db.h"
#include "korvan/testing/memory_file_system.h"
#include "korvan/json.h"
#include "korvan/testing/run_task.h"
#include "support/report_year.h"

namespace {

// Fills the four stores through Db, one transaction per store, keying each record by its own
// integer id. The file system is borrowed by address, so it has to outlive the database left in
// Db::db.
void storeYear(korvan::MemoryFileSystem& disk, const Report& year) {
  korvan::OpenOptions options;
  options.fileSystem = &disk;
  // The inner run finishes opening before Db::init gets the database. The transactions below reach
  // it through Db::db, so this has to come first.
  korvan::testing::run(Db::init(korvan::testing::run(korvan::Database::open("/shop/tillora.db", options))));
  const std::pair<korvan::StoreRef, const korvan::List*> stores[] = {
      {Db::sales, &year.sales()}, {Db::purchases, &year.purchases()}, {Db::expenses, &year.expenses()},
      {Db::general, &year.general()}};
  for (const auto& entry : stores) {
    const korvan::StoreRef& store = entry.first;
    const korvan::List& records = *entry.second;
    korvan::testing::run(Db::db->transaction([&store, &records](korvan::Transaction& txn) -> QCoro::Task<int> {
      for (const korvan::Value& record : records) co_await Db::put(txn, store, record["id"].asInt(), record);
      co_return 0;
    }));
  }
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QTemporaryDir home;
  // Set before Vault starts, so a path taken from HOME falls in a folder that is deleted together
  // with home.
  qputenv("HOME", home.path().toLocal8Bit());
  const Report year = generatedYear();
  korvan::MemoryFileSystem disk;
  storeYear(disk, year);
  korvan::testing::run(Vault::start());
  korvan::testing::run(Vault::turnOn());

  {
    // Times the export and the JSON once on their own, so their share of the saveNow times below
    // can be judged.
    QElapsedTimer t;
    t.start();
    const korvan::Value document = korvan::testing::run(Db::exportAll());
    const double exportMs = t.nsecsElapsed() / 1e6;
    t.restart();
    const std::string text = korvan::toJson(document);
    std::printf("export %.1f ms, JSON %.1f ms, %zu bytes\n", exportMs, t.nsecsElapsed() / 1e6, text.size());
  }
  std::vector<double> times;
  std::vector<qint64> stalls;
  // Seven is odd, so after sorting index 7 / 2 = 3 is the true median, with three rounds on either
  // side.
  for (int round = 0; round < 7; ++round) {
    QElapsedTimer sinceTick;
    qint64 longest = 0;
    QTimer ticker;
    // A blocked loop delivers the tick late: after 12 ms without a turn, elapsed() reads about 12
    // and becomes the round's longest gap.
    QObject::connect(&ticker, &QTimer::timeout, [&] {
      longest = std::max(longest, sinceTick.elapsed());
      sinceTick.restart();
    });
    ticker.start(1);
    sinceTick.start();
    QElapsedTimer clock;
    clock.start();
    korvan::testing::run(Vault::saveNow());
    times.push_back(static_cast<double>(clock.nsecsElapsed()) / 1e6);
    ticker.stop();
    stalls.push_back(longest);
    if (Vault::lastError()) std::fprintf(stderr, "save failed: %s\n", qPrintable(*Vault::lastError()));
  }
  std::sort(times.begin(), times.end());
  std::sort(stalls.begin(), stalls.end());
  std::printf("vault saveNow, %lld bills: median %.1f ms (min %.1f, max %.1f); longest loop stall median %lld ms (max %lld)\n",
              static_cast<long long>(year.bills()), times[times.size() / 2], times.front(), times.back(),
              static_cast<long long>(stalls[stalls.size() / 2]), static_cast<long long>(stalls.back()));
  // Db::db is not a local of main, but its database works on disk, so it is released before disk
  // is destroyed.
  Db::db.reset();
  return 0;
}
