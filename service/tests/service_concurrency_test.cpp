/*
 * Sends many requests at the same moment and checks that the service hands out numbers, applies
 * changes and acknowledges them as if they had come one by one. Burst starts the requests, and its
 * wait() then runs an event loop until the replies are in, keeping the order in which they
 * finished and the index under which each was sent. The tests use that index to match a reply to
 * its device or guess. On PostgreSQL some tests spread the load over two processes on one
 * database; on SQLite the same code sends everything to the single process.
 */
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QTimer>
#include <map>
#include <set>

#include "service_fixture.h"

namespace service::testing {
namespace {

// Requests sent all at once, each on its own connection, their replies kept
// in the order they finished.
class Burst {
 public:
  // The index counts requests from 0 in the order they were sent, whatever the order of the
  // replies.
  struct Finished {
    int index = 0;
    Reply reply;
  };

  void post(const QString& url, const korvan::Value& body, const QByteArray& bearer, const QByteArray& forwardedFor = {}) {
    QNetworkRequest request{QUrl(url)};
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    if (!bearer.isEmpty()) request.setRawHeader(QByteArrayLiteral("Authorization"), "Bearer " + bearer);
    if (!forwardedFor.isEmpty()) request.setRawHeader(QByteArrayLiteral("X-Forwarded-For"), forwardedFor);
    watch(manager().post(request, QByteArray::fromStdString(korvan::toJson(body))));
  }
  void get(const QString& url) { watch(manager().get(QNetworkRequest{QUrl(url)})); }

  // Waits for every reply (at most a minute) and returns them in finishing order.
  std::vector<Finished> wait() {
    QTimer timeout;
    timeout.setSingleShot(true);
    QObject::connect(&timeout, &QTimer::timeout, &loop_, &QEventLoop::quit);
    timeout.start(60000);
    // With no reply outstanding, nothing would quit the loop before the minute is up. After a
    // time-out the check below fails and the replies that did arrive are returned.
    if (static_cast<int>(finished_.size()) < sent_) loop_.exec();
    EXPECT_EQ(static_cast<int>(finished_.size()), sent_) << "every request was answered";
    return finished_;
  }

 private:
  // A new manager for each request, because one QNetworkAccessManager opens only a few connections
  // to a host and would queue the rest. The managers are kept in the Burst, since a reply cannot
  // outlive the manager that made it.
  QNetworkAccessManager& manager() {
    managers_.push_back(std::make_unique<QNetworkAccessManager>());
    managers_.back()->setProxy(QNetworkProxy::NoProxy);
    return *managers_.back();
  }

  void watch(QNetworkReply* reply) {
    const int index = sent_++;
    QObject::connect(reply, &QNetworkReply::finished, reply, [this, reply, index] {
      Reply result;
      result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
      result.body = reply->readAll();
      // A body that is not JSON leaves json null; its status and text are still recorded.
      try {
        result.json = korvan::parseJson(std::string_view(result.body.constData(), static_cast<std::size_t>(result.body.size())));
      } catch (const std::exception&) {
      }
      finished_.push_back({index, std::move(result)});
      // The reply is still emitting its signal here, so it must not be deleted directly.
      reply->deleteLater();
      if (static_cast<int>(finished_.size()) == sent_) loop_.quit();
    });
  }

  std::vector<std::unique_ptr<QNetworkAccessManager>> managers_;
  std::vector<Finished> finished_;
  int sent_ = 0;
  QEventLoop loop_;
};

class ConcurrencyTest : public ServiceTest {
 protected:
  // The service processes of this test: one on SQLite (which serves one
  // process), two sharing the database on PostgreSQL, as a maker may run it.
  std::vector<QString> startPeers() {
    std::vector<QString> urls{service->baseUrl()};
    if (!onPostgresql()) return urls;
    // The peer has a data folder of its own but gets the same serviceArguments(), and so the same
    // --database address; that address is what the two processes share.
    peers.push_back(std::make_unique<ServiceProcess>(folder.filePath(QStringLiteral("peer")), serviceArguments()));
    urls.push_back(peers.back()->baseUrl());
    return urls;
  }
  void TearDown() override {
    peers.clear();
    ServiceTest::TearDown();
  }

  std::vector<std::unique_ptr<ServiceProcess>> peers;
};

TEST_F(ConcurrencyTest, WrongPasswordsAreHashedOffTheEventLoop) {
  setUpShop();
  restart();  // the right password is not known by its digest yet
  constexpr int kGuesses = 40;
  Burst burst;
  for (int i = 0; i < kGuesses; ++i)
    burst.post(service->baseUrl() + "/api/connect", korvan::Map{{"name", "macOS"}}, "guess-" + QByteArray::number(i),
               "203.0.113." + QByteArray::number(i + 1));
  // Sent last, so its index is 40, equal to kGuesses; the loop below recognises it by that.
  burst.get(service->baseUrl() + "/api/status");
  const std::vector<Burst::Finished> finished = burst.wait();

  int wrong = 0;
  int busy = 0;
  std::size_t statusAt = 0;
  std::size_t lastWrongAt = 0;
  for (std::size_t at = 0; at < finished.size(); ++at) {
    const Reply& reply = finished[at].reply;
    if (finished[at].index == kGuesses) {
      statusAt = at;
      EXPECT_TRUE(reply.json["setup"].boolOr(false));
      continue;
    }
    // Only a 401 means that a password was checked. A 503 is turned away from the full queue, so
    // its position says nothing about the hashing.
    if (reply.status == 401) {
      wrong += 1;
      lastWrongAt = at;
    }
    if (reply.status == 503) busy += 1;
  }
  // A guess answered with any other status is in neither count and makes the sum fall short.
  EXPECT_EQ(wrong + busy, kGuesses) << "every guess refused: wrong, or the queue was full";
  EXPECT_GE(wrong, 2) << "guesses were checked";
  EXPECT_GT(busy, 0) << "the queue is bounded";
  // If the status finishes at position 3 and the last 401 at position 12, at least one hash was
  // still pending when the status was answered. Hashing on the event loop would hold the status
  // back.
  EXPECT_LT(statusAt, lastWrongAt) << "the status was answered while hashes were still being worked out";
  EXPECT_EQ(connectDevice(), 1) << "the right password still works; no guess got a number";
}

TEST_F(ConcurrencyTest, NumbersSeqAndAcknowledgementsStayExactlyOnceUnderConcurrentRequests) {
  setUpShop();
  const std::vector<QString> urls = startPeers();

  // The first device uploads the shop's variants; the others join it at once.
  constexpr int kVariants = 5;
  korvan::List variants;
  // Quantities start at 0, so each final quantity is exactly the sum of the changes sent below.
  for (int v = 1; v <= kVariants; ++v) variants.push_back(putOp("variants", v, korvan::Map{{"qty", 0}}, v));
  const std::int64_t uploader = connectDevice();
  ASSERT_TRUE(sync(uploader, 0, variants).ok());

  constexpr int kDevices = 8;
  Burst connects;
  for (int i = 0; i < kDevices; ++i)
    connects.post(urls[static_cast<std::size_t>(i) % urls.size()] + "/api/connect", korvan::Map{{"name", "macOS"}}, kPassword);
  std::vector<std::int64_t> devices;
  for (const Burst::Finished& finished : connects.wait()) {
    EXPECT_TRUE(finished.reply.ok()) << finished.reply.body.toStdString();
    devices.push_back(finished.reply.json["device"].intOr(0));
  }
  // The uploader connected first and holds number 1, which leaves 2 to 9 for these eight. The set
  // alone would hide a duplicate, but then one of the numbers would be missing.
  EXPECT_EQ(std::set<std::int64_t>(devices.begin(), devices.end()),
            (std::set<std::int64_t>{2, 3, 4, 5, 6, 7, 8, 9}))
      << "each number handed out once";
  devices.push_back(uploader);

  // Every device sends its pages; each page goes out twice at once, to each
  // process, as a resend racing the first try.
  constexpr int kPages = 4;
  constexpr int kOpsPerPage = 10;
  std::map<std::int64_t, std::int64_t> expected;
  std::map<std::int64_t, std::int64_t> lastN;
  // The uploader's five puts used n 1 to 5, so its next operation is 6; the other devices start at
  // 1.
  lastN[uploader] = kVariants;
  for (int page = 0; page < kPages; ++page) {
    Burst burst;
    for (const std::int64_t device : devices) {
      korvan::List ops;
      for (int i = 0; i < kOpsPerPage; ++i) {
        // Ten operations in a row touch each of the five variants twice. Device 2 on page 0 starts
        // at variant 1 + 2 % 5 = 3 and adds 2 % 3 + 1 = 3 each time.
        const std::int64_t variant = 1 + (device + page + i) % kVariants;
        const std::int64_t change = (device % 3) + 1;
        // Counted once although the page is sent twice. Over all nine devices and four pages every
        // variant comes to 144, and a resend that was applied again would push it higher.
        expected[variant] += change;
        ops.push_back(qtyOp(variant, change, ++lastN[device]));
      }
      const korvan::Value body = korvan::Map{{"device", device}, {"since", 0}, {"ops", ops}};
      for (std::size_t copy = 0; copy < 2; ++copy) burst.post(urls[copy % urls.size()] + "/api/sync", body, kPassword);
    }
    for (const Burst::Finished& finished : burst.wait()) {
      EXPECT_TRUE(finished.reply.ok()) << finished.reply.body.toStdString();
      // Two copies per device, sent in the order of devices: indexes 0 and 1 belong to devices[0],
      // 16 and 17 to devices[8], the uploader.
      const std::int64_t device = devices[static_cast<std::size_t>(finished.index / 2)];
      // Both copies must acknowledge the last operation of the page, whichever was applied. For
      // device 2 that is 10 after the first page, for the uploader 15.
      EXPECT_EQ(finished.reply.json["acked"].intOr(0), lastN[device]) << "device " << device;
    }
  }

  const korvan::List changes = allChanges(uploader);
  // 360 changes were sent, but a reader gets each variant once, in its latest state.
  ASSERT_EQ(changes.size(), static_cast<std::size_t>(kVariants));
  for (const korvan::Value& change : changes)
    EXPECT_EQ(change["d"]["qty"].intOr(-1), expected[change["id"].intOr(0)]) << "variant " << change["id"].intOr(0);

  // "seq" rises with every change, so a device that read up to a number missed nothing below it.
  std::int64_t since = 0;
  std::set<std::int64_t> seen;
  for (int round = 0; round < 100; ++round) {
    const Reply reply = sync(uploader, since, {});
    for (const korvan::Value& change : reply.json["changes"].asList()) seen.insert(change["id"].intOr(0));
    if (reply.json["changes"].size() == 0) break;
    EXPECT_GT(reply.json["seq"].intOr(0), since);
    since = reply.json["seq"].intOr(0);
  }
  EXPECT_EQ(seen.size(), static_cast<std::size_t>(kVariants));
  EXPECT_EQ(connectDevice(), kDevices + 2) << "the next number follows on";
}

TEST_F(ConcurrencyTest, OfTwoFirstDevicesUploadingAtOnceExactlyOneWins) {
  setUpShop();
  const std::vector<QString> urls = startPeers();
  const std::int64_t first = connectDevice();
  const std::int64_t second = connectDevice();
  Burst burst;
  for (const std::int64_t device : {first, second}) {
    korvan::List ops;
    // Both devices use the same ids and put their own number in "by", so a mixture of the two
    // uploads would show in the records.
    for (int id = 1; id <= 20; ++id) ops.push_back(putOp("products", id, korvan::Map{{"by", device}}, id));
    burst.post(urls[static_cast<std::size_t>(device) % urls.size()] + "/api/sync",
               korvan::Map{{"device", device}, {"since", 0}, {"ops", ops}}, kPassword);
  }
  std::set<int> statuses;
  std::int64_t winner = 0;
  for (const Burst::Finished& finished : burst.wait()) {
    statuses.insert(finished.reply.status);
    if (finished.reply.ok()) winner = finished.index == 0 ? first : second;
  }
  // Two replies with two different statuses: one upload was taken and the other refused as a
  // conflict.
  EXPECT_EQ(statuses, (std::set<int>{200, 409}));
  const korvan::List changes = allChanges(first);
  ASSERT_EQ(changes.size(), 20u);
  for (const korvan::Value& change : changes) EXPECT_EQ(change["d"]["by"].intOr(0), winner) << "one device's data only";
}

TEST_F(ConcurrencyTest, RequestsWorkAgainAfterWhatHoldsTheDataComesBack) {
  setUpShop();
  const std::int64_t device = connectDevice();
  ASSERT_TRUE(sync(device, 0, {putOp("products", 1, korvan::Map{{"name", "Kurta"}}, 1)}).ok());
  // PostgreSQL restarts under the running service; SQLite's file lives in the service, which restarts.
  if (onPostgresql())
    PostgresCluster::shared().restart();
  else
    crashAndRestart();
  Reply reply;
  for (int attempt = 0; attempt < 2; ++attempt) {
    // The retry repeats the same operation with the same n, so it stays one change however the
    // first try ended.
    reply = sync(device, 0, {putOp("products", 2, korvan::Map{{"name", "Saree"}}, 2)});
    if (reply.ok()) break;
    EXPECT_EQ(reply.error(), "The service could not save the change. Try again.") << "the lost connection, once";
  }
  ASSERT_TRUE(reply.ok()) << reply.body.toStdString();
  EXPECT_EQ(reply.json["acked"].intOr(0), 2);
  EXPECT_EQ(allChanges(device).size(), 2u);
}

}  // namespace
}  // namespace service::testing
