/*
 * Puts the copy of the shop data that Vault keeps under HOME through its life: first save, daily
 * rotation, foreign files, failed writes, pauses, quitting and restoring. The fixture points HOME
 * at a temporary folder, fixes the clock and starts Vault. Tests then save directly or through the
 * Db::onWrite hook, and check the files on disk together with the stored state, lastSaved and
 * lastError. Vault, Clock and the hook are static and outlive a single test, so SetUp has to put
 * them back to a known state before Vault::start().
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>

#include "core/backup/vault.h"
#include "core/platform/clock.h"
#include "core/platform/detached.h"
#include "core/platform/lifecycle.h"
#include "korvan/json.h"
#include "support/db_fixture.h"

using korvan::Map;
using korvan::Value;

// Gives the tests direct calls to steps that otherwise follow from events. state() reads the
// "vault" record from Db::meta, so assertions on it see what was stored and not what Vault holds
// in memory.
struct VaultInternals {
  static void touch() { Vault::touch(); }
  static std::optional<Value> newest() { return DbFixture::run(Vault::newest()); }
  static void forgetRun() { Vault::forgetRun(); }
  static QCoro::Task<> beforeQuit() { return Vault::beforeQuit(); }
  static Value state() { return DbFixture::run(Db::meta.record(Value("vault")).get(*Db::db)); }
};

namespace {

// The mask drops the file type bits, so the result compares directly with 0600 or 0700. A failed
// stat gives 0, which matches neither.
unsigned mode(const QString& path) {
  struct stat info {};
  return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// A file that cannot be opened reads as empty, so a comparison proves something only where the
// expected bytes are not empty.
QByteArray readAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Replaces whatever the file held. ASSERT_TRUE leaves only this helper, so after a failed open the
// calling test still runs on. The bytes are flushed when the QFile goes out of scope.
void writeText(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
  file.write(bytes);
}

// The smallest document used here as a copy: "install" says whose it is and "exportedAt" how
// recent it is.
QByteArray copyText(std::string_view install, std::string_view exportedAt) {
  return QByteArray::fromStdString(korvan::toJson(
      Value(Map{{"app", "tillora"}, {"exportedAt", exportedAt}, {"install", install}, {"sales", korvan::List{}}})));
}

class VaultTest : public DbFixture {
 public:
  void SetUp() override {
    DbFixture::SetUp();
    // HOME and the clock are set before Vault::start(), so nothing it does can depend on the real
    // home folder or the real time.
    qputenv("HOME", home.path().toLocal8Bit());
    VaultInternals::forgetRun();
    Vault::saveDelay = std::chrono::milliseconds(30);
    setDay(QDate(2026, 12, 20));
    run(Vault::start());
  }
  void TearDown() override {
    // Dropped before the base class tears the database down, so that no write from here on calls
    // into Vault.
    Db::onWrite = nullptr;
    DbFixture::TearDown();
  }

  static void setDay(QDate day) {
    // The time of day is fixed too, which gives the stamps 2026-12-20T10:30:05.000 and
    // old-2026-12-20-10-30-05 expected below. The day is captured by value because the clock keeps
    // the lambda after this call.
    Clock::set([day] { return QDateTime(day, QTime(10, 30, 5)); });
  }
  QString folder() const { return home.path() + "/ZARNIK"; }
  QString main() const { return folder() + "/zarnik-data.json"; }
  QStringList entries(const QString& sub = {}) const {
    // Hidden entries are included so that a leftover temporary file would show up, and sorting by
    // name lets whole lists be compared.
    return QDir(folder() + sub).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
  }
  // An empty result means success; otherwise it holds the error text.
  void turnOn() { ASSERT_FALSE(run(Vault::turnOn()).has_value()); }

  QTemporaryDir home;
};

TEST_F(VaultTest, FirstSaveWritesOnlyTheMainFileOwnerOnly) {
  turnOn();
  EXPECT_TRUE(entries().isEmpty()) << "turning on writes no copy";
  run(Vault::saveNow());
  EXPECT_EQ(entries(), QStringList{"zarnik-data.json"});
  EXPECT_EQ(mode(main()), 0600);
  EXPECT_EQ(mode(folder()), 0700);
  const Value document = korvan::parseJson(readAll(main()).toStdString());
  const Value state = VaultInternals::state();
  EXPECT_EQ(document["app"].asText(), "tillora");
  EXPECT_TRUE(document["install"].sameAs(state["install"]));
  EXPECT_TRUE(state["asked"].asBool());
  EXPECT_EQ(state["day"].asText(), "2026-12-20");
  EXPECT_EQ(Vault::lastSaved().value_or(""), "2026-12-20T10:30:05.000");
  EXPECT_FALSE(Vault::lastError());
}

TEST_F(VaultTest, ANewDayMovesYesterdaysFileIntoDailyAndKeepsSeven) {
  turnOn();
  run(Vault::saveNow());
  const QByteArray yesterdays = readAll(main());
  ASSERT_TRUE(QDir().mkpath(folder() + "/daily"));
  // Padding the day to two digits keeps the names in date order. These eight, the taken 2026-12-20
  // and its -2 sibling make ten, so keeping seven drops three, and 2026-11-01 as the oldest must
  // be among them.
  for (int day = 1; day <= 8; ++day) writeText(folder() + QString("/daily/zarnik-2026-11-%1.json").arg(day, 2, 10, QChar('0')), "{}");
  writeText(folder() + "/daily/zarnik-2026-12-20.json", "taken");  // the name is taken: a suffix, never a replace
  writeText(folder() + "/daily/notes.txt", "kept");

  setDay(QDate(2026, 12, 21));
  run(Vault::saveNow());
  const QStringList daily = entries("/daily");
  EXPECT_TRUE(daily.contains("notes.txt"));
  EXPECT_EQ(readAll(folder() + "/daily/zarnik-2026-12-20.json"), "taken");
  EXPECT_EQ(readAll(folder() + "/daily/zarnik-2026-12-20-2.json"), yesterdays);
  // Only names starting with zarnik- count towards the seven; notes.txt neither uses up a place
  // nor is removed.
  EXPECT_EQ(daily.filter(QRegularExpression("^zarnik-")).size(), 7) << daily.join(", ").toStdString();
  EXPECT_FALSE(daily.contains("zarnik-2026-11-01.json"));
  EXPECT_EQ(VaultInternals::state()["day"].asText(), "2026-12-21");

  run(Vault::saveNow());  // the same day again: nothing moves
  EXPECT_EQ(entries("/daily"), daily);
}

TEST_F(VaultTest, AForeignOrUnreadableMainFileIsMovedAsideOncePerRun) {
  // The first content is a readable copy of another install, the second does not parse at all.
  // Both have to be kept under a new name and not overwritten.
  for (const QByteArray& foreign : {copyText("other-install", "2026-01-01"), QByteArray("not json")}) {
    // The comparison happens once per run, so without this the second pass would overwrite the
    // foreign file unchecked.
    VaultInternals::forgetRun();
    run(Vault::start());
    turnOn();
    // The clock stands still, so both passes produce the same old- name; the first pass's files
    // must go before the second.
    for (const QString& entry : entries()) QFile::remove(folder() + "/" + entry);
    writeText(main(), foreign);
    run(Vault::saveNow());
    const QStringList aside = entries().filter(QRegularExpression("^old-2026-12-20-10-30-05\\.json$"));
    ASSERT_EQ(aside.size(), 1) << entries().join(", ").toStdString();
    EXPECT_EQ(readAll(folder() + "/" + aside[0]), foreign);
    // Later saves of this run do not compare again.
    writeText(main(), foreign);
    run(Vault::saveNow());
    EXPECT_EQ(entries().filter(QRegularExpression("^old-")).size(), 1);
  }
}

TEST_F(VaultTest, AFailedWriteKeepsTheOldFileUntilTheNextSuccess) {
  turnOn();
  run(Vault::saveNow());
  const QByteArray good = readAll(main());
  ASSERT_TRUE(QDir().mkdir(main() + ".tmp"));  // as root, permissions stop nothing; a folder does
  // The clock does not move in this test, so this supplier is what makes the later copy differ
  // from the first one.
  run(Db::save(Db::suppliers, Map{{"name", "Mehta"}}));
  run(Vault::saveNow());
  ASSERT_TRUE(Vault::lastError().has_value());
  // The error names the .tmp file: the new copy is written there first, which is why the main file
  // survives a failure.
  EXPECT_TRUE(Vault::lastError()->contains("zarnik-data.json.tmp")) << Vault::lastError()->toStdString();
  EXPECT_EQ(readAll(main()), good);
  EXPECT_EQ(Vault::lastSaved().value_or(""), "2026-12-20T10:30:05.000");

  ASSERT_TRUE(QDir().rmdir(main() + ".tmp"));
  setDay(QDate(2026, 12, 20));
  run(Vault::saveNow());
  EXPECT_FALSE(Vault::lastError());
  EXPECT_NE(readAll(main()), good);
}

TEST_F(VaultTest, MarksWriteAfterTheDelayOnlyWhileOnAndAPauseWritesAtOnce) {
  VaultInternals::touch();  // off: nothing
  // More than three times the 30 ms delay, so a save wrongly scheduled would have happened by now.
  QTest::qWait(100);
  EXPECT_FALSE(QFileInfo::exists(main()));

  turnOn();
  ASSERT_TRUE(Db::onWrite) << "writes of shop data mark the copy";
  Db::onWrite();
  // The mark only starts the delay; nothing can be written before the event loop runs again.
  EXPECT_FALSE(QFileInfo::exists(main()));
  EXPECT_TRUE(QTest::qWaitFor([this] { return QFileInfo::exists(main()); }, 2000));

  QFile::remove(main());
  emit AppLifecycle::instance().paused();  // nothing pending: nothing written
  QTest::qWait(10);
  EXPECT_FALSE(QFileInfo::exists(main()));

  // With an hour's delay, a file that appears within two seconds can only come from the pause.
  Vault::saveDelay = std::chrono::hours(1);
  Db::tick().bump();
  emit AppLifecycle::instance().paused();
  EXPECT_TRUE(QTest::qWaitFor([this] { return QFileInfo::exists(main()); }, 2000)) << "a pause writes a pending mark";

  QFile::remove(main());
  run(Vault::turnOff());
  Db::onWrite();
  emit AppLifecycle::instance().paused();
  QTest::qWait(50);
  EXPECT_FALSE(QFileInfo::exists(main()));
}

TEST_F(VaultTest, QuittingLetsASaveUnderWayFinishThenWritesTheMarksMadeMeanwhile) {
  // Enough records that writing the copy takes several turns of the event loop.
  inTxn([](korvan::Transaction& txn) -> QCoro::Task<> {
    for (int i = 0; i < 20000; ++i) {
      const Value supplier = Map{{"name", "Supplier " + std::to_string(i)}, {"address", "Ring Road, Surat"}};
      co_await Db::suppliers.add(txn, supplier);
    }
  });
  turnOn();
  Vault::saveDelay = std::chrono::hours(1);
  // Runs until its first suspension and then returns here with the save unfinished.
  runDetached(Vault::saveNow(), "save under way");  // stamped 10:30:05
  ASSERT_FALSE(Vault::lastSaved()) << "the save must still be under way here";
  // A new time makes the two saves distinguishable: 10:31:00 in lastSaved can only come from the
  // second one, which holds the change made meanwhile.
  Clock::set([] { return QDateTime(QDate(2026, 12, 20), QTime(10, 31, 0)); });
  Db::onWrite();  // a change while it runs
  run(VaultInternals::beforeQuit());
  EXPECT_EQ(Vault::lastSaved().value_or(""), "2026-12-20T10:31:00.000");
  EXPECT_EQ(entries(), QStringList{"zarnik-data.json"}) << "no half-written file left";
}

TEST_F(VaultTest, NewestPrefersTheMainFileThenTheLatestExportAnywhereBelow) {
  EXPECT_FALSE(run(Vault::backupInfo()));
  ASSERT_TRUE(QDir().mkpath(folder() + "/daily"));
  writeText(folder() + "/daily/zarnik-2026-12-01.json", copyText("a", "2026-12-01T09:00:00.000"));
  writeText(folder() + "/old-x.json", copyText("b", "2026-12-03T09:00:00.000"));
  writeText(folder() + "/broken.json", "{");
  writeText(folder() + "/other.json", "{\"app\": \"other\", \"exportedAt\": \"2027\"}");
  // "b" wins by its later exportedAt, 12-03 against 12-01. The broken file does not parse, and the
  // one stamped 2027 belongs to another app, so neither is considered.
  EXPECT_EQ(VaultInternals::newest().value()["install"].asText(), "b");

  writeText(main(), copyText("main", "2026-11-01T09:00:00.000"));
  // The main file wins although its date is the oldest of the three.
  EXPECT_EQ(VaultInternals::newest().value()["install"].asText(), "main");
  const Value info = run(Vault::backupInfo()).value();
  EXPECT_EQ(korvan::toJson(info), R"({"at":"2026-11-01T09:00:00.000","bills":0,"products":0})");
}

TEST_F(VaultTest, AFolderThatCannotBeMadeLeavesTheCopyOff) {
  // A plain file at the folder's path makes creation fail whatever the user's permissions are.
  writeText(folder(), "a file where the folder should be");
  EXPECT_EQ(run(Vault::turnOn()).value_or(""), "Could not make the folder " + folder());
  EXPECT_FALSE(Vault::on());
  EXPECT_TRUE(Vault::asked());
  try {
    run(Vault::restore());
    ADD_FAILURE() << "restored nothing";
  } catch (const DbError& error) {
    EXPECT_STREQ(error.what(), "No data found in the phone folder");
  }
}

TEST_F(VaultTest, RestoreBringsTheCopyBackIntoAnEmptyDatabase) {
  const std::int64_t id = run(Db::save(Db::suppliers, Map{{"name", "Mehta"}}));
  turnOn();
  run(Vault::saveNow());
  EXPECT_FALSE(run(Vault::dbEmpty()));
  // del without a key clears the whole store.
  inTxn([](korvan::Transaction& txn) -> QCoro::Task<> { co_await Db::suppliers.del(txn); });
  EXPECT_TRUE(run(Vault::dbEmpty()));
  run(Vault::restore());
  EXPECT_EQ(run(Db::get(Db::suppliers, id))["name"].asText(), "Mehta");
}

}  // namespace
