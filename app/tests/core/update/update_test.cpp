/*
 * Follows a desktop update from the version document to the opened disk image. Updater::latest
 * turns the service's document into an offer, installDesktopUpdate downloads the image, checks its
 * SHA-256 and passes the path to desktopUpdate::opener, and Updater::watch repeats the check on
 * timers and calls showOffer. The fixture runs the real service on a temporary folder, while the
 * stalled download uses a scripted server. The opener, the offer hook, the stall timeout and the
 * site root belong to the whole process, so TearDown puts them back after each test.
 */
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include "core/platform/site.h"
#include "core/update/desktop_update_io.h"
#include "core/update/updater.h"
#include "korvan/json.h"
#include "korvan/testing/run_task.h"
#include "service_harness.h"
#include "support/loopback_server.h"

using korvan::Map;
using korvan::Value;
using korvan::testing::run;

namespace {

// The fixed seed gives the same bytes on each run, so a digest failure can be repeated. The loop
// writes each byte, so none of the uninitialized memory is left.
QByteArray image(qsizetype size) {
  QByteArray bytes(size, Qt::Uninitialized);
  QRandomGenerator generator(41);
  for (char& byte : bytes) byte = static_cast<char>(generator.bounded(256));
  return bytes;
}

// The file is truncated on opening and closed when the function ends, so a second call with the
// same path replaces the content completely.
void writeFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(bytes);
}

class UpdateTest : public ::testing::Test {
 public:
  void SetUp() override {
    Updater::reset();
    // Records the path instead of opening a window. It reads openerExit at the time of the call,
    // so a test can let one install succeed and the next one fail.
    desktopUpdate::opener = [this](QString path) -> QCoro::Task<int> {
      opened << path;
      co_return openerExit;
    };
  }
  void TearDown() override {
    // The opener holds a pointer to this fixture and must be gone before the fixture is destroyed.
    desktopUpdate::opener = nullptr;
    desktopUpdate::stallTimeout = std::chrono::seconds(60);
    Updater::showOffer = nullptr;
    site::setRootForTests({});
  }

  // The real service serving the fixture folder.
  // Without a document, the service answers 404 for it.
  void serve(const std::optional<Value>& versionDocument, const std::optional<QByteArray>& dmg) {
    if (versionDocument) publish(*versionDocument);
    if (dmg) writeFile(updates.filePath("ZARNIK.dmg"), *dmg);
    // The right side runs first, so assigning over a live service would start the second process
    // before the first has ended. Tests that serve twice therefore reset the pointer in between.
    service = std::make_unique<service::testing::ServiceProcess>(data.path(), QStringList{"--updates", updates.path()});
    ASSERT_TRUE(site::setRootForTests(service->baseUrl()));
  }
  void publish(const Value& versionDocument) {
    writeFile(updates.filePath("version.json"), QByteArray::fromStdString(korvan::toJson(versionDocument)));
  }
  // Uses the file name the installer itself uses, so the checks for a leftover file look in the
  // right place.
  static QString downloaded(const Value& offer) {
    return QStandardPaths::writableLocation(QStandardPaths::DownloadLocation) + "/" + desktopUpdate::fileName(offer);
  }
  // Runs the install to its end and gives the text of its exception. Success gives an empty text,
  // so comparing with a message also catches an install that should have failed.
  static std::string failureOf(QCoro::Task<QString> task) {
    try {
      run(std::move(task));
    } catch (const std::exception& error) {
      return error.what();
    }
    return "";
  }

  // The folders are declared before the service because members are destroyed in reverse order:
  // the process ends before its folders are deleted.
  QTemporaryDir data, updates;
  std::unique_ptr<service::testing::ServiceProcess> service;
  QStringList opened;
  int openerExit = 0;
};

// An offer needs a build above the running one, 41 here, and a text in macSha256. "ab" is enough
// at this stage, since the digest is compared only after the download. A key of nullopt means that
// no offer is expected.
TEST_F(UpdateTest, OnlyANewerBuildWithATextDigestIsOffered) {
  struct Case {
    const char* name;
    Value document;
    std::optional<std::string> key;
  };
  const std::vector<Case> cases = {
      {"this build", Map{{"build", 41}, {"macSha256", "ab"}}, std::nullopt},
      {"no build", Map{{"macSha256", "ab"}}, std::nullopt},
      {"42 without a digest", Map{{"build", 42}}, std::nullopt},
      {"42 with a number for a digest", Map{{"build", 42}, {"macSha256", 5}}, std::nullopt},
      {"42 with a digest", Map{{"build", 42}, {"version", "1.0.42"}, {"macSha256", "ab"}}, "desktop 42"},
  };
  for (const Case& c : cases) {
    serve(c.document, std::nullopt);
    const std::optional<Value> offer = run(Updater::latest());
    EXPECT_EQ(offer.has_value(), c.key.has_value()) << c.name;
    // Guards the dereference when the expectation above has already failed.
    if (offer && c.key) {
      EXPECT_EQ((*offer)["key"].asText(), *c.key) << c.name;
    }
    service.reset();
  }
  ASSERT_TRUE(site::setRootForTests("http://127.0.0.1:9"));  // nothing listens: no offer, no failure
  EXPECT_FALSE(run(Updater::latest()).has_value());
}

TEST_F(UpdateTest, AnImageWithItsDigestIsDownloadedCheckedAndHandedToTheOpener) {
  const QByteArray dmg = image(3 * 1024 * 1024);
  // The digest is published in upper case, while toHex gives lower case, so the comparison must
  // ignore case.
  const QString digest = QString::fromLatin1(QCryptographicHash::hash(dmg, QCryptographicHash::Sha256).toHex()).toUpper();
  // The version goes into the file name. Its slashes become underscores and its dots stay, so
  // "1.0.42/../x" ends up as "1.0.42_.._x" with no folder part.
  serve(Map{{"build", 42}, {"version", "1.0.42/../x"}, {"macSha256", digest.toStdString()}}, dmg);
  const Value offer = run(Updater::latest()).value();
  std::vector<std::optional<double>> progress;
  const QString text = run(installDesktopUpdate(offer, [&progress](std::optional<double> f) { progress.push_back(f); }));
  EXPECT_TRUE(text.startsWith("The new version opened in a window.")) << text.toStdString();
  ASSERT_EQ(opened.size(), 1);
  EXPECT_TRUE(opened[0].endsWith("/ZARNIK-1.0.42_.._x.dmg")) << "the name stays inside the folder";
  QFile file(opened[0]);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll(), dmg);
  ASSERT_FALSE(progress.empty());
  EXPECT_EQ(progress.back(), 1.0);
  for (const auto& fraction : progress) EXPECT_TRUE(fraction && *fraction <= 1.0);

  // The download and the digest are good again, only the opener fails. The error names the path so
  // that the user can still open the file by hand.
  openerExit = 1;
  EXPECT_EQ(failureOf(installDesktopUpdate(offer, {})), "could not open " + opened[0].toStdString());
  EXPECT_TRUE(QFile::exists(opened[0])) << "the checked file stays";
}

TEST_F(UpdateTest, AWrongDigestOrAMissingImageLeavesNoFile) {
  // 64 characters is the right length for a SHA-256 in hex, so the refusal comes from the content
  // and not from the form.
  serve(Map{{"build", 42}, {"version", "1.0.42"}, {"macSha256", std::string(64, 'a')}}, image(1000));
  const Value offer = run(Updater::latest()).value();
  EXPECT_EQ(failureOf(installDesktopUpdate(offer, {})), "the downloaded file was damaged, please try again");
  EXPECT_FALSE(QFile::exists(downloaded(offer)));
  EXPECT_TRUE(opened.isEmpty());

  // The document is still served, so the offer stays valid and only the image request answers 404.
  QFile::remove(updates.filePath("ZARNIK.dmg"));
  EXPECT_EQ(failureOf(installDesktopUpdate(offer, {})), "download failed (code 404)");
  EXPECT_FALSE(QFile::exists(downloaded(offer)));
}

TEST_F(UpdateTest, AStalledDownloadFailsAndAMovingOneWithoutALengthShowsNoFraction) {
  const QByteArray dmg = image(4000);
  const std::string digest = QCryptographicHash::hash(dmg, QCryptographicHash::Sha256).toHex().toStdString();
  bool stall = false;
  // stall is captured by reference, so the same server changes its behaviour between the two
  // installs. First the 4000 bytes come in three pieces without a total length, so no fraction can
  // be worked out; later 1000 bytes come and then nothing.
  LoopbackServer server([&](const LoopbackServer::Request&) {
    LoopbackServer::Response response;
    response.contentType = "application/octet-stream";
    if (stall) {
      response.chunks = {dmg.left(1000)};
      response.silent = true;
    } else {
      response.chunks = {dmg.left(1000), dmg.mid(1000, 1000), dmg.mid(2000)};
      response.chunksWithLength = false;
    }
    return response;
  });
  ASSERT_TRUE(site::setRootForTests(server.root()));
  // The scripted server has no version document, so the offer is written out with the key that
  // latest would have added.
  const Value offer = Map{{"build", 42}, {"version", "1.0.42"}, {"macSha256", digest}, {"key", "desktop 42"}};
  std::vector<std::optional<double>> progress;
  run(installDesktopUpdate(offer, [&progress](std::optional<double> f) { progress.push_back(f); }));
  ASSERT_FALSE(progress.empty());
  for (const auto& fraction : progress) EXPECT_FALSE(fraction.has_value()) << "a moving bar without a length";

  stall = true;
  desktopUpdate::stallTimeout = std::chrono::milliseconds(300);
  // The first install left a complete file under this same name, so the check below also requires
  // that the older copy is gone.
  const std::string failure = failureOf(installDesktopUpdate(offer, {}));
  EXPECT_FALSE(failure.empty());
  EXPECT_FALSE(QFile::exists(downloaded(offer))) << "a broken download leaves nothing under the release's name";
}

TEST_F(UpdateTest, NothingShowsWhileTheServiceHasNoDocumentAndTheNextCheckFindsOne) {
  QStringList shown;
  Updater::showOffer = [&shown](QObject*, Value offer) -> QCoro::Task<bool> {
    shown << QString::fromStdString(std::string(offer["key"].asText()));
    co_return false;
  };
  // Short times let several checks fall into the half second waited below. They are set before
  // watch starts the timers.
  Updater::firstDelay = std::chrono::milliseconds(10);
  Updater::period = std::chrono::milliseconds(150);
  serve(std::nullopt, std::nullopt);
  EXPECT_FALSE(run(Updater::latest()).has_value()) << "a 404 is no offer";
  QObject home;
  Updater::watch(&home);
  QTest::qWait(500);
  EXPECT_TRUE(shown.isEmpty());
  // The service keeps running; the next timed check has to find the new file without a restart.
  publish(Map{{"build", 42}, {"macSha256", "ab"}});
  ASSERT_TRUE(QTest::qWaitFor([&shown] { return !shown.isEmpty(); }, 5000));
  EXPECT_EQ(shown.front(), "desktop 42");
  // showOffer holds a reference to the local list and is cleared only in TearDown, so the watching
  // must end before this function returns.
  Updater::reset();
}

TEST_F(UpdateTest, LaterHoldsAnOfferForTheRunAndANewerBuildComesBack) {
  QStringList shown;
  Updater::showOffer = [&shown](QObject*, Value offer) -> QCoro::Task<bool> {
    shown << QString::fromStdString(std::string(offer["key"].asText()));
    co_return true;  // "Later"
  };
  Updater::firstDelay = std::chrono::milliseconds(10);
  Updater::period = std::chrono::milliseconds(150);
  QObject home;
  serve(Map{{"build", 42}, {"macSha256", "ab"}}, std::nullopt);
  Updater::watch(&home);
  Updater::watch(&home);  // a second opening replaces the timers, never doubles them
  ASSERT_TRUE(QTest::qWaitFor([&shown] { return !shown.isEmpty(); }, 5000));
  // Time for about three more checks, none of which may show the same key again.
  QTest::qWait(500);
  EXPECT_EQ(shown, QStringList{"desktop 42"}) << "put off for the rest of the run";
  EXPECT_EQ(Updater::dismissedKey().value_or(""), "desktop 42");

  service.reset();
  // Only the key "desktop 42" was put off. The watch started earlier must find build 43 at the
  // root that serve has just set.
  serve(Map{{"build", 43}, {"macSha256", "ab"}}, std::nullopt);
  ASSERT_TRUE(QTest::qWaitFor([&shown] { return shown.size() == 2; }, 5000));
  EXPECT_EQ(shown[1], "desktop 43");
  Updater::reset();
}

}  // namespace
