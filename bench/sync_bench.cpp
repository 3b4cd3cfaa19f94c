// Sync through the real zarnik-service on loopback, with two shop devices in
// one program (their databases, configurations and password stores swapped
// in turn, as the service test does):
//  - bills per second end to end: device A saves a batch of bills, its run
//    sends them, device B's run receives and applies them; beside it, the
//    same bills saved on A alone, to show what the journey adds;
//  - the longest stall of the event loop while one reply of 100 changes is
//    applied (goal: at most 8 ms), beside one plain transaction writing the
//    same 100 records.
// Medians of several rounds; prints the figures.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "core/data/db.h"
#include "core/platform/clock.h"
#include "core/platform/site.h"
#include "core/sync/sync.h"
#include "korvan/testing/run_task.h"
#include "service_harness.h"
#include "shop_data.h"
#include "figures.h"

namespace {

using korvan::List;
using korvan::Map;
using korvan::Transaction;
using korvan::Value;
using korvan::testing::run;

constexpr int kBills = 1000;
constexpr int kRounds = 5;
constexpr int kPageChanges = 100;
constexpr int kStallRounds = 21;
const QString kPassword = QStringLiteral("bench-sync-password");

struct Device {
  std::shared_ptr<korvan::Database> db;
  Value syncConfig;
  Value settings;
  std::shared_ptr<MemoryCredentialStore> credentials = std::make_shared<MemoryCredentialStore>();
};

Device* current = nullptr;

void use(Device& device) {
  if (current == &device) return;
  if (current) {
    current->syncConfig = Db::syncConfig;
    current->settings = Db::settings;
  }
  current = &device;
  Db::db = device.db;
  Db::syncConfig = device.syncConfig;
  Db::settings = device.settings;
  Sync::setCredentials(device.credentials);
  Sync::resetForTests();
}

std::unique_ptr<Device> open(const QString& path) {
  auto device = std::make_unique<Device>();
  device->db = run(korvan::Database::open(path.toStdString()));
  Db::db = device->db;
  run(Db::init(device->db));
  run(Db::saveSettings(Map{{"shopName", "Bench shop"}}));
  run(Db::loadSettings());
  device->syncConfig = Db::syncConfig;
  device->settings = Db::settings;
  return device;
}

using bench::median;

void saveBills(const std::vector<Value>& bills, std::size_t first, std::size_t count) {
  run(Db::db->transaction([&bills, first, count](Transaction& txn) -> QCoro::Task<int> {
    for (std::size_t i = first; i < first + count; ++i) co_await Db::put(txn, Db::sales, std::nullopt, bills[i]);
    co_return 0;
  }));
}

// The longest gap between turns of the event loop while task runs, in ms.
template <typename Make>
double longestStall(Make make) {
  QElapsedTimer clock;
  qint64 last = 0;
  qint64 longest = 0;
  QTimer beat;
  beat.setInterval(0);
  QObject::connect(&beat, &QTimer::timeout, [&] {
    const qint64 now = clock.nsecsElapsed();
    longest = std::max(longest, now - last);
    last = now;
  });
  clock.start();
  beat.start();
  run(make());
  longest = std::max(longest, clock.nsecsElapsed() - last);
  beat.stop();
  return static_cast<double>(longest) / 1e6;
}

// A reply as the service sends it: 100 bills of another device.
Value replyOf(const std::vector<Value>& bills, std::size_t first, std::int64_t seq) {
  List changes;
  for (std::size_t i = first; i < first + kPageChanges; ++i) {
    changes.push_back(Map{{"s", "sales"}, {"id", static_cast<std::int64_t>(9000000 + i)}, {"d", bills[i]}});
  }
  return Map{{"ok", true}, {"acked", 0}, {"changes", Value(std::move(changes))}, {"seq", seq}, {"more", false}};
}

QCoro::Task<int> putPage(const std::vector<Value>& bills, std::size_t first) {
  co_await Db::db->transaction([&bills, first](Transaction& txn) -> QCoro::Task<int> {
    for (std::size_t i = first; i < first + kPageChanges; ++i) {
      co_await Db::sales.record(Value(static_cast<std::int64_t>(8000000 + i))).put(txn, bills[i]);
    }
    co_return 0;
  });
  co_return 0;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  Clock::set(nullptr);
  QTemporaryDir folder;
  const bench::ShopData shop = bench::makeShopData(kBills * (kRounds + 1) + kPageChanges * kStallRounds);
  service::testing::ServiceProcess service(folder.filePath(QStringLiteral("service")));
  if (!site::setRootForTests(service.baseUrl())) return 1;

  std::unique_ptr<Device> a = open(folder.filePath(QStringLiteral("a.db")));
  std::unique_ptr<Device> b = open(folder.filePath(QStringLiteral("b.db")));
  use(*a);
  run(Sync::setup(kPassword));
  run(Sync::join(kPassword, []() -> QCoro::Task<bool> { co_return true; }));
  use(*b);
  run(Sync::join(kPassword, []() -> QCoro::Task<bool> { co_return true; }));

  std::vector<double> endToEnd, saveOnly;
  std::size_t next = 0;
  for (int round = 0; round < kRounds; ++round) {
    use(*a);
    QElapsedTimer timer;
    timer.start();
    saveBills(shop.sales, next, kBills);
    const double saved = static_cast<double>(timer.nsecsElapsed()) / 1e9;
    run(Sync::run(true));
    use(*b);
    run(Sync::run(true));
    const double total = static_cast<double>(timer.nsecsElapsed()) / 1e9;
    const std::int64_t onB = run(Db::sales.count(*Db::db));
    if (onB != static_cast<std::int64_t>(next + kBills)) {
      std::fprintf(stderr, "B holds %lld bills, not %zu\n", static_cast<long long>(onB), next + kBills);
      return 1;
    }
    endToEnd.push_back(kBills / total);
    saveOnly.push_back(kBills / saved);
    next += kBills;
  }

  std::vector<double> applyStall, plainStall, applyTime;
  for (int round = 0; round < kStallRounds; ++round) {
    const Value reply = replyOf(shop.sales, next, 100000 + round);
    QElapsedTimer timer;
    timer.start();
    applyStall.push_back(longestStall([&reply] { return Sync::_apply(reply, {}); }));
    applyTime.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
    plainStall.push_back(longestStall([&shop, next] { return putPage(shop.sales, next); }));
    next += kPageChanges;
  }

  std::printf("sync, real service on loopback, medians of %d rounds of %d bills\n", kRounds, kBills);
  std::printf("  bills A -> service -> B, end to end:   %8.0f bills/s\n", median(endToEnd));
  std::printf("  bills saved on A alone (peer):         %8.0f bills/s\n", median(saveOnly));
  std::printf("event loop while one reply of %d bills is applied, medians of %d\n", kPageChanges, kStallRounds);
  std::printf("  longest stall in _apply (goal <= 8 ms): %7.2f ms  (whole apply %.2f ms)\n", median(applyStall),
              median(applyTime));
  std::printf("  longest stall, plain 100-put txn (peer): %6.2f ms\n", median(plainStall));
  use(*a);
  Db::db.reset();
  a.reset();
  b.reset();
  return service.stop() == 0 ? 0 : 1;
}
