// Load program for zarnik-service: starts the real service on a free loopback
// port with a temporary data folder, lets 2 to 10 simulated devices send
// 10,000 operations in all (stock changes of shared variants, new sale records,
// puts of existing variants), resends some pages as if their reply was lost,
// and then checks that every operation was applied exactly once.
//
// The same load runs on SQLite and on a private PostgreSQL server it starts.
// Then 40 wrong sync passwords from 40 addresses arrive at once, and the time
// of status requests sent meanwhile is measured.
//
//   service_load [--devices N] [--ops N] [--max-page N] [--database sqlite|postgresql|both] [--processes N]

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "korvan/json.h"
#include "postgres_cluster.h"
#include "service_harness.h"

namespace {

using service::testing::Http;
using service::testing::PostgresCluster;
using service::testing::ServiceProcess;

const QByteArray kPassword = QByteArrayLiteral("load-test-password");
constexpr int kVariants = 50;
constexpr std::int64_t kVariantBase = 1000000000;  // device 1's ids

struct Totals {
  std::map<std::int64_t, std::int64_t> expectedStock;  // variant id -> sum of the changes sent
  std::int64_t salesSent = 0;
  int requests = 0;
  int resends = 0;
  int failures = 0;
};

// One device: sends its share of operations in pages of random size, reads
// the changes of the others, and resends a page now and then.
class SimDevice {
 public:
  // alreadySent: the operations this device sent before, numbered 1 to alreadySent.
  SimDevice(std::int64_t device, std::int64_t alreadySent, int operations, int maxPage, const QString& url,
            Totals& totals)
      : device_(device), remaining_(operations), maxPage_(maxPage), url_(url + "/api/sync"), totals_(totals),
        random_(static_cast<quint32>(device) * 7919u), lastN_(alreadySent), ackedSoFar_(alreadySent) {
    manager_.setProxy(QNetworkProxy::NoProxy);
  }

  void start(std::function<void()> done) {
    done_ = std::move(done);
    next();
  }

 private:
  korvan::Value nextOp() {
    const std::int64_t n = ++lastN_;
    const int kind = random_.bounded(10);
    if (kind < 7) {  // a sale or a purchase line: a stock change of a shared variant
      const std::int64_t id = kVariantBase + 1 + random_.bounded(kVariants);
      const std::int64_t change = random_.bounded(2) == 0 ? -1 : static_cast<std::int64_t>(random_.bounded(1, 4));
      totals_.expectedStock[id] += change;
      return korvan::Map{{"t", "qty"}, {"id", id}, {"q", change}, {"n", n}};
    }
    if (kind < 9) {  // a new bill
      totals_.salesSent += 1;
      const std::int64_t id = device_ * kVariantBase + n;
      return korvan::Map{{"t", "put"}, {"s", "sales"}, {"id", id},
                         {"d", korvan::Map{{"invoiceNo", "INV-" + std::to_string(id)}, {"total", 1049.5}}}, {"n", n}};
    }
    // A price edit: its own view of the stock must not change the merged stock.
    const std::int64_t id = kVariantBase + 1 + random_.bounded(kVariants);
    return korvan::Map{{"t", "put"}, {"s", "variants"}, {"id", id},
                       {"d", korvan::Map{{"price", 499}, {"qty", static_cast<std::int64_t>(random_.bounded(100))}}},
                       {"n", n}};
  }

  void next() {
    if (remaining_ == 0 && !pendingMore_) {
      done_();
      return;
    }
    if (!resending_) {
      page_.clear();
      const int size = std::min<int>(remaining_, random_.bounded(1, maxPage_ + 1));
      for (int i = 0; i < size; ++i) page_.push_back(nextOp());
      remaining_ -= size;
    }
    send();
  }

  void send() {
    const korvan::Value body = korvan::Map{{"device", device_}, {"since", since_}, {"ops", page_}};
    QNetworkRequest request{QUrl(url_)};
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    request.setRawHeader(QByteArrayLiteral("Authorization"), "Bearer " + kPassword);
    QNetworkReply* reply = manager_.post(request, QByteArray::fromStdString(korvan::toJson(body)));
    totals_.requests += 1;
    QObject::connect(reply, &QNetworkReply::finished, reply, [this, reply] {
      reply->deleteLater();
      onReply(reply->readAll());
    });
  }

  void onReply(const QByteArray& text) {
    korvan::Value reply;
    try {
      reply = korvan::parseJson(std::string_view(text.constData(), static_cast<std::size_t>(text.size())));
    } catch (const std::exception&) {
    }
    const std::int64_t wantAcked = page_.empty() ? ackedSoFar_ : page_.back()["n"].asInt();
    if (!reply["ok"].boolOr(false) || reply["acked"].intOr(-1) != wantAcked) {
      std::fprintf(stderr, "device %lld: unexpected reply %s\n", static_cast<long long>(device_), text.constData());
      totals_.failures += 1;
      done_();
      return;
    }
    ackedSoFar_ = wantAcked;
    // One page in twenty is sent again, as after a reply lost on the way.
    resending_ = !resending_ && !page_.empty() && random_.bounded(20) == 0;
    if (resending_) {
      totals_.resends += 1;
    } else {
      since_ = reply["seq"].intOr(since_);
      pendingMore_ = reply["more"].boolOr(false);
      if (pendingMore_) page_.clear();
    }
    next();
  }

  const std::int64_t device_;
  int remaining_;
  const int maxPage_;
  const QString url_;
  Totals& totals_;
  QRandomGenerator random_;
  std::int64_t lastN_;
  std::int64_t ackedSoFar_;
  korvan::List page_;
  QNetworkAccessManager manager_;
  std::function<void()> done_;
  std::int64_t since_ = 0;
  bool resending_ = false;
  bool pendingMore_ = false;
};

// Reads every change as a new device would and compares it with what was sent.
bool appliedExactlyOnce(Http& http, std::int64_t reader, const Totals& totals) {
  std::map<std::int64_t, std::int64_t> stock;
  std::int64_t sales = 0;
  std::int64_t since = 0;
  for (bool more = true; more;) {
    const auto reply =
        http.post("/api/sync", korvan::Map{{"device", reader}, {"since", since}, {"ops", korvan::List{}}}, kPassword);
    for (const korvan::Value& change : reply.json["changes"].asList()) {
      if (change["s"].textOr("") == "variants") stock[change["id"].asInt()] = change["d"]["qty"].intOr(-999999);
      if (change["s"].textOr("") == "sales") sales += 1;
    }
    since = reply.json["seq"].intOr(since);
    more = reply.json["more"].boolOr(false);
  }
  bool same = sales == totals.salesSent;
  for (std::int64_t id = kVariantBase + 1; id <= kVariantBase + kVariants; ++id) {
    const auto expected = totals.expectedStock.find(id);
    const std::int64_t want = expected == totals.expectedStock.end() ? 0 : expected->second;
    if (stock[id] != want) {
      std::fprintf(stderr, "variant %lld: stock %lld, sent %lld\n", static_cast<long long>(id),
                   static_cast<long long>(stock[id]), static_cast<long long>(want));
      same = false;
    }
  }
  std::printf("sales records: %lld of %lld sent\n", static_cast<long long>(sales),
              static_cast<long long>(totals.salesSent));
  return same;
}

// Sends 40 wrong passwords from 40 addresses at once and, until all are
// answered, a status request every 20 ms; prints the status requests' times.
void measureStatusUnderWrongPasswords(const QString& url) {
  constexpr int kGuesses = 40;
  std::vector<std::unique_ptr<QNetworkAccessManager>> managers;
  int open = kGuesses;
  QEventLoop loop;
  for (int i = 0; i < kGuesses; ++i) {
    managers.push_back(std::make_unique<QNetworkAccessManager>());
    managers.back()->setProxy(QNetworkProxy::NoProxy);
    QNetworkRequest request{QUrl(url + "/api/connect")};
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    request.setRawHeader(QByteArrayLiteral("Authorization"), "Bearer wrong-guess-" + QByteArray::number(i));
    request.setRawHeader(QByteArrayLiteral("X-Forwarded-For"), "203.0.113." + QByteArray::number(i + 1));
    QNetworkReply* reply = managers.back()->post(request, QByteArrayLiteral(R"({"name":"guess"})"));
    QObject::connect(reply, &QNetworkReply::finished, reply, [&, reply] {
      reply->deleteLater();
      if (--open == 0) loop.quit();
    });
  }
  std::vector<double> times;
  QNetworkAccessManager statusClient;
  statusClient.setProxy(QNetworkProxy::NoProxy);
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    auto timer = std::make_shared<QElapsedTimer>();
    timer->start();
    QNetworkReply* reply = statusClient.get(QNetworkRequest{QUrl(url + "/api/status")});
    QObject::connect(reply, &QNetworkReply::finished, reply, [&times, reply, timer] {
      reply->deleteLater();
      times.push_back(static_cast<double>(timer->nsecsElapsed()) / 1e6);
    });
  });
  QElapsedTimer all;
  all.start();
  poll.start(20);
  loop.exec();
  poll.stop();
  const double guessesMs = static_cast<double>(all.nsecsElapsed()) / 1e6;
  std::sort(times.begin(), times.end());
  if (times.empty()) return;
  std::printf("status while %d wrong passwords arrive: %zu requests, median %.1f ms, slowest %.1f ms "
              "(the guesses took %.0f ms to answer)\n",
              kGuesses, times.size(), times[times.size() / 2], times.back(), guessesMs);
}

int runLoad(int devices, int operations, int maxPage, bool postgresql, int processes) {
  QTemporaryDir folder;
  std::unique_ptr<PostgresCluster> cluster;
  QStringList arguments;
  if (postgresql) {
    cluster = std::make_unique<PostgresCluster>();
    arguments << QStringLiteral("--database") << cluster->createDatabase();
  }
  ServiceProcess service(folder.filePath(QStringLiteral("data")), arguments);
  // On PostgreSQL more service processes may share the database; devices are spread over them.
  std::vector<std::unique_ptr<ServiceProcess>> peers;
  std::vector<QString> urls{service.baseUrl()};
  for (int i = 1; postgresql && i < processes; ++i) {
    peers.push_back(std::make_unique<ServiceProcess>(folder.filePath(QStringLiteral("peer%1").arg(i)), arguments));
    urls.push_back(peers.back()->baseUrl());
  }
  Http http(service.baseUrl());
  if (!http.post("/api/setup", korvan::Map{{"key", kPassword.toStdString()}}, kPassword).ok()) return 1;
  const auto connect = [&] {
    return http.post("/api/connect", korvan::Map{{"name", "load"}}, kPassword).json["device"].intOr(0);
  };
  std::vector<std::int64_t> numbers{connect()};

  Totals totals;
  QElapsedTimer clock;
  clock.start();
  // Device 1 brings the shared variants first, as the first device of a shop does.
  korvan::List variants;
  for (int i = 1; i <= kVariants; ++i)
    variants.push_back(korvan::Map{{"t", "put"}, {"s", "variants"}, {"id", kVariantBase + i},
                                   {"d", korvan::Map{{"price", 499}, {"qty", 0}}}, {"n", i}});
  if (!http.post("/api/sync", korvan::Map{{"device", numbers[0]}, {"since", 0}, {"ops", variants}}, kPassword).ok())
    return 1;
  totals.requests += 1;
  // The others join the shop that now has data.
  while (static_cast<int>(numbers.size()) < devices) numbers.push_back(connect());

  std::vector<std::unique_ptr<SimDevice>> simulated;
  const int rest = operations - kVariants;
  int running = devices;
  QEventLoop loop;
  for (int i = 0; i < devices; ++i) {
    const int share = rest / devices + (i < rest % devices ? 1 : 0);
    simulated.push_back(std::make_unique<SimDevice>(numbers[static_cast<std::size_t>(i)], i == 0 ? kVariants : 0,
                                                    share, maxPage, urls[static_cast<std::size_t>(i) % urls.size()],
                                                    totals));
  }
  for (auto& device : simulated) device->start([&] {
    if (--running == 0) loop.quit();
  });
  loop.exec();
  const double seconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;

  const std::int64_t reader = http.post("/api/connect", korvan::Map{{"name", "check"}}, kPassword).json["device"].intOr(0);
  const bool exact = totals.failures == 0 && appliedExactlyOnce(http, reader, totals);
  std::printf("service processes: %zu, devices: %d, operations: %d, sync requests: %d (of which %d resent pages)\n",
              urls.size(), devices, operations, totals.requests, totals.resends);
  std::printf("time: %.2f s, requests per second: %.0f, operations per second: %.0f\n", seconds,
              totals.requests / seconds, operations / seconds);
  std::printf("every operation applied exactly once: %s\n", exact ? "yes" : "NO");
  measureStatusUnderWrongPasswords(service.baseUrl());
  return exact ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QCommandLineParser parser;
  parser.addHelpOption();
  const QCommandLineOption devices(QStringLiteral("devices"), QStringLiteral("Simulated devices, 2 to 10."),
                                   QStringLiteral("n"), QStringLiteral("4"));
  const QCommandLineOption ops(QStringLiteral("ops"), QStringLiteral("Operations in all."), QStringLiteral("n"),
                               QStringLiteral("10000"));
  const QCommandLineOption page(QStringLiteral("max-page"), QStringLiteral("Most operations in one request."),
                                QStringLiteral("n"), QStringLiteral("20"));
  const QCommandLineOption processes(QStringLiteral("processes"),
                                     QStringLiteral("Service processes sharing the database (PostgreSQL only), 1 to 4."),
                                     QStringLiteral("n"), QStringLiteral("1"));
  const QCommandLineOption database(QStringLiteral("database"), QStringLiteral("sqlite, postgresql or both."),
                                    QStringLiteral("engine"), QStringLiteral("both"));
  parser.addOptions({devices, ops, page, database, processes});
  parser.process(app);
  const int deviceCount = std::clamp(parser.value(devices).toInt(), 2, 10);
  const int operations = std::max(parser.value(ops).toInt(), kVariants + deviceCount);
  const int maxPage = std::clamp(parser.value(page).toInt(), 1, 100);
  try {
    // Both engines by default, side by side in one run under the same machine load.
    const QString engine = parser.value(database);
    int result = 0;
    for (const bool postgresql : {false, true}) {
      if (engine != QLatin1String("both") && (engine == QLatin1String("postgresql")) != postgresql) continue;
      std::printf("database: %s\n", postgresql ? "PostgreSQL" : "SQLite");
      result |= runLoad(deviceCount, operations, maxPage, postgresql, std::clamp(parser.value(processes).toInt(), 1, 4));
    }
    return result;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "service_load: %s\n", error.what());
    return 1;
  }
}
