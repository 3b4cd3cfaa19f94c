// The desktop update's download: a 200 MB disk image fetched from the real
// zarnik-service (--updates) on loopback through installDesktopUpdate, written
// to the downloads folder and checked by its SHA-256, beside the bare fetch of
// the same bytes (no file, no digest). For each: MB/s and the longest time the
// event loop went without turning (a 1 ms timer's longest gap), as medians of
// the runs. The goal for the loop is under 50 ms.
//
//   update_bench [--megabytes N] [--runs N]

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <stdexcept>
#include <vector>

#include "core/platform/http_client.h"
#include "core/platform/site.h"
#include "core/update/desktop_update_io.h"
#include "korvan/json.h"
#include "korvan/testing/run_task.h"
#include "service_harness.h"

namespace {

using korvan::Map;
using korvan::Value;

// The longest gap between turns of the event loop while it is watched.
class LoopWatch {
 public:
  LoopWatch() {
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setInterval(1);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      longest_ = std::max(longest_, sinceLast_.restart());
    });
  }
  void start() {
    longest_ = 0;
    sinceLast_.start();
    timer_.start();
  }
  // The longest gap in milliseconds, counting the one up to now.
  qint64 stop() {
    timer_.stop();
    return std::max(longest_, sinceLast_.elapsed());
  }

 private:
  QTimer timer_;
  QElapsedTimer sinceLast_;
  qint64 longest_ = 0;
};

struct Sample {
  double megabytesPerSecond = 0;
  qint64 longestStallMs = 0;
};

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

QByteArray image(qint64 bytes) {
  QByteArray data(bytes, Qt::Uninitialized);
  QRandomGenerator generator(42);
  generator.fillRange(reinterpret_cast<quint32*>(data.data()), data.size() / 4);
  return data;
}

Sample timed(qint64 bytes, const std::function<void()>& fetch) {
  LoopWatch watch;
  QElapsedTimer clock;
  watch.start();
  clock.start();
  fetch();
  const double seconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;
  return {static_cast<double>(bytes) / (1024.0 * 1024.0) / seconds, watch.stop()};
}

// The same stream with nothing done to its chunks.
void bareFetch() {
  http::Options options;
  options.timeout.reset();
  options.headers.append(qMakePair(QByteArray("Accept-Encoding"), QByteArray("identity")));
  const http::Reply reply = korvan::testing::run(http::download(
      QUrl(site::root() + QStringLiteral("/download/ZARNIK.dmg")), [](QByteArrayView) { return true; },
      [](qint64, std::optional<qint64>) {}, options));
  if (!reply.ok()) throw std::runtime_error("bare fetch failed: " + reply.errorText().toStdString());
}

void print(const char* what, const std::vector<Sample>& samples) {
  std::vector<double> rates;
  std::vector<double> stalls;
  for (const Sample& s : samples) {
    rates.push_back(s.megabytesPerSecond);
    stalls.push_back(static_cast<double>(s.longestStallMs));
  }
  std::printf("%-44s %10.1f MB/s   longest loop stall %6.0f ms (median; worst run %.0f ms)\n", what, median(rates),
              median(stalls), *std::max_element(stalls.begin(), stalls.end()));
}

}  // namespace

int main(int argc, char** argv) {
  // A home of its own: the image lands in its downloads folder, not the user's.
  QTemporaryDir home;
  qputenv("HOME", home.path().toLocal8Bit());
  qunsetenv("XDG_CONFIG_HOME");
  QCoreApplication app(argc, argv);
  QCommandLineParser parser;
  parser.addHelpOption();
  parser.addOption({QStringLiteral("megabytes"), QStringLiteral("Size of the image."), QStringLiteral("N"),
                    QStringLiteral("200")});
  parser.addOption({QStringLiteral("runs"), QStringLiteral("Runs of each fetch."), QStringLiteral("N"),
                    QStringLiteral("5")});
  parser.process(app);
  const qint64 bytes = parser.value(QStringLiteral("megabytes")).toLongLong() * 1024 * 1024;
  const int runs = std::max(1, parser.value(QStringLiteral("runs")).toInt());

  QTemporaryDir data;
  QTemporaryDir updates;
  const QByteArray dmg = image(bytes);
  const std::string digest = QCryptographicHash::hash(dmg, QCryptographicHash::Sha256).toHex().toStdString();
  {
    QFile file(QDir(updates.path()).filePath(QStringLiteral("ZARNIK.dmg")));
    if (!file.open(QIODevice::WriteOnly) || file.write(dmg) != dmg.size()) {
      std::fprintf(stderr, "could not write the image\n");
      return 1;
    }
  }
  service::testing::ServiceProcess service(data.path(), {QStringLiteral("--updates"), updates.path()});
  if (!site::setRootForTests(service.baseUrl())) return 1;

  // The checked file is handed over to nobody here.
  QString opened;
  desktopUpdate::opener = [&opened](QString path) -> QCoro::Task<int> {
    opened = path;
    co_return 0;
  };
  const Value offer = Map{{"build", 42}, {"version", "1.0.42"}, {"macSha256", digest}, {"key", "desktop 42"}};

  std::printf("update_bench: %lld MB image from zarnik-service on %s, %d runs each\n",
              static_cast<long long>(bytes / (1024 * 1024)), qPrintable(service.baseUrl()), runs);
  std::vector<Sample> installs;
  std::vector<Sample> bare;
  try {
    for (int run = 0; run < runs; ++run) {
      bare.push_back(timed(bytes, bareFetch));
      installs.push_back(timed(bytes, [&offer] {
        korvan::testing::run(installDesktopUpdate(offer, [](std::optional<double>) {}));
      }));
      QFile checked(opened);
      if (checked.size() != bytes) throw std::runtime_error("the checked file has the wrong size");
      checked.remove();
    }
  } catch (const std::exception& error) {
    std::fprintf(stderr, "update_bench: %s\n", error.what());
    return 1;
  }
  print("bare fetch (no file, no digest)", bare);
  print("installDesktopUpdate (file + SHA-256 check)", installs);
  return 0;
}
