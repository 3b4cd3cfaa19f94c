/*
 * Checks how Db numbers new records, journals writes for a connected device, keeps its settings
 * and reads a file back after a restart. Records go in through transactions or Db's save calls,
 * and the tests then look at what is stored, at the counters in the meta store and at the outbox.
 * Db is used through static members, so the plain tests that call Db::init clear that state with
 * resetStatics first and drop Db::db at their end. The expected journal entries are exact JSON, so
 * the order of their members counts too.
 */
#include <gtest/gtest.h>

#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include <QDir>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "core/data/db.h"
#include "core/data/db_open_io.h"
#include "support/db_fixture.h"
#include "korvan/errors.h"
#include "korvan/testing/fault_file_system.h"
#include "support/show_value.h"

namespace {

using korvan::List;
using korvan::Map;
using korvan::StoreRef;
using korvan::Transaction;
using korvan::Value;

using DbIds = DbFixture;
using DbJournal = DbFixture;
using DbSettings = DbFixture;

Value named(std::string_view name) { return Map{{"name", name}}; }

// Passing std::nullopt as the id makes Db::put choose one, and the chosen id is the result. The
// record is a local of this function, so the reference that the coroutine holds stays good until
// inTxn has returned the id.
std::int64_t putNew(const StoreRef& store, std::string_view name) {
  const Value record = named(name);
  return DbFixture::inTxn([&](Transaction& txn) -> QCoro::Task<std::int64_t> {
    co_return co_await Db::put(txn, store, std::nullopt, record);
  });
}

// Writes the counter's record in the meta store directly. The value is the last number used, not
// the next one: after setCounter("id", 41) the next new id is built from 42.
void setCounter(const std::string& name, std::int64_t value) {
  DbFixture::inTxn([&](Transaction& txn) -> QCoro::Task<> {
    co_await Db::meta.record(Value("counter_" + name)).put(txn, Value(value));
  });
}

// Without a connection each store numbers its own records, so products reach 2 while sales still
// start at 1. With one, the id is the device number times 1,000,000,000 plus the step of a
// counter: device 2 and step 42 give 2,000,000,042. Ids made by different devices therefore stay
// apart.
TEST_F(DbIds, NewIdsOnUnconnectedAndConnectedDevices) {
  EXPECT_EQ(putNew(Db::products, "first"), 1);
  EXPECT_EQ(putNew(Db::products, "second"), 2);
  EXPECT_EQ(putNew(Db::sales, "own store"), 1);
  EXPECT_TRUE(counter("id").isNull()) << "an unconnected device leaves the counter \"id\" alone";

  connect(2);
  setCounter("id", 41);
  EXPECT_EQ(putNew(Db::sales, "synced"), 2'000'000'042);
  EXPECT_TRUE(counter("id").sameAs(Value(42)));

  // One counter for all stores: consecutive ids whatever the store.
  connect(3);
  // The counter goes back to 0 so that the four ids below start at step 1; left at 42 it would
  // give 3,000,000,043 first.
  setCounter("id", 0);
  const std::vector<std::int64_t> ids = {putNew(Db::products, "p"), putNew(Db::variants, "v"),
                                         putNew(Db::sales, "s"), putNew(Db::products, "q")};
  EXPECT_EQ(ids, (std::vector<std::int64_t>{3'000'000'001, 3'000'000'002, 3'000'000'003, 3'000'000'004}));
}

// The first step of the id counter gives 2,000,000,001, which is taken. Db::put must look before
// it writes and go on to 2,000,000,002, or it would replace the record that is there.
TEST_F(DbIds, AConnectedDeviceSkipsAnIdThatExists) {
  connect(2);
  // A record that came in by another way under the id the counter would give next.
  const Value other = named("came from elsewhere");
  inTxn([&](Transaction& txn) -> QCoro::Task<> {
    // A write through the store itself leaves the id counter where it is, which is what makes the
    // next id meet this record.
    co_await Db::variants.record(Value(2'000'000'001)).put(txn, other);
  });
  EXPECT_EQ(putNew(Db::variants, "new"), 2'000'000'002);
  EXPECT_EQ(json(stored(Db::variants, Value(2'000'000'001))), R"({"name":"came from elsewhere"})");
}

// The engine derives its next key from what the file holds, so once the last key is deleted and
// compacted away it would give that key again. Db must remember the highest key by other means.
// The test shows both on the same bytes: the engine alone returns 3, Db returns 4.
TEST_F(DbIds, ADeletedKeyNeverComesBackAfterCompactionAndRestart) {
  for (const char* name : {"a", "b", "c"}) putNew(Db::sales, name);
  inTxn([](Transaction& txn) -> QCoro::Task<> { co_await Db::del(txn, Db::sales, 3); });

  // Rewriting one record again and again makes the engine compact the file,
  // which keeps no line of the deleted key.
  const Value again = named("a again");
  for (int round = 0; round < 10; ++round) {
    inTxn([&](Transaction& txn) -> QCoro::Task<> { co_await Db::put(txn, Db::sales, 1, again); });
  }
  // The file is read only after the flush, so that its content includes the writes made so far.
  run(Db::db->flush());
  const std::string compacted = *disk.content(path);
  std::istringstream lines(compacted);
  for (std::string line; std::getline(lines, line);) {
    const Value parsed = korvan::parseJson(line);
    // This guards the test's own premise. If a line for key 3 were still in the file, the engine
    // would know the key from it and the comparison below would show nothing.
    ASSERT_FALSE(parsed["store"].sameAs(Value("sales")) && parsed["key"].sameAs(Value(3))) << "not compacted: " << line;
  }
  // The copy under another name lets the engine add a record on its own without touching the file
  // that Db has open.
  disk.setContent("/shop/engine-alone.db", compacted);
  reopen();

  // The engine by itself would hand out 3 again...
  korvan::OpenOptions options;
  options.fileSystem = &disk;
  const auto alone = run(korvan::Database::open("/shop/engine-alone.db", options));
  const Value engineKey = run(alone->transaction([](Transaction& txn) -> QCoro::Task<Value> {
    co_return co_await Db::sales.add(txn, Value(Map{}));
  }));
  EXPECT_TRUE(engineKey.sameAs(Value(3)));
  // ...Db does not: old bill lines that named 3 must not meet a new record.
  EXPECT_EQ(putNew(Db::sales, "d"), 4);
  EXPECT_TRUE(stored(Db::sales, Value(3)).isNull());
  // A second new record goes on to 5, so the remembered key moves with each new one and is not
  // just a single skip at start.
  EXPECT_EQ(putNew(Db::sales, "e"), 5);
}

TEST_F(DbIds, CountersStartAtOneAndAFailedTransactionLeavesNoStep) {
  const std::int64_t first = inTxn([](Transaction& txn) -> QCoro::Task<std::int64_t> {
    co_return co_await Db::nextCounter(txn, "invoice");
  });
  EXPECT_EQ(first, 1);

  connect(2);
  const Value sale = named("never stored");
  // The exception comes after the put and the counter step have both run, so all their effects
  // have to be undone together: the record, its journal entry, and the steps of "id", "op" and
  // "invoice". The invoice counter therefore still reads 1 from the first transaction, not 2.
  EXPECT_THROW(inTxn([&](Transaction& txn) -> QCoro::Task<> {
                 co_await Db::put(txn, Db::sales, std::nullopt, sale);
                 co_await Db::nextCounter(txn, "invoice");
                 throw std::runtime_error("the screen gave up");
               }),
               std::runtime_error);
  EXPECT_TRUE(counter("id").isNull());
  EXPECT_TRUE(counter("op").isNull());
  EXPECT_TRUE(counter("invoice").sameAs(Value(1)));
  EXPECT_TRUE(outbox().empty());
  EXPECT_TRUE(stored(Db::sales, Value(2'000'000'001)).isNull());
}

TEST_F(DbJournal, UnconnectedWritesCallTheWriteHookButKeepNoJournal) {
  int writes = 0, queued = 0;
  // The hooks are static but refer to counters on this test's stack, so they must not be called
  // after the test returns.
  Db::onWrite = [&writes] { ++writes; };
  Db::onQueue = [&queued] { ++queued; };
  const Value record = named("x");
  inTxn([&](Transaction& txn) -> QCoro::Task<> {
    const std::int64_t id = co_await Db::put(txn, Db::suppliers, std::nullopt, record);
    co_await Db::put(txn, Db::suppliers, id, record);
    co_await Db::del(txn, Db::suppliers, id);
    co_await Db::del(txn, Db::suppliers, 999);
  });
  // Four calls give four hook calls: a new record, a write over it, its deletion, and the deletion
  // of key 999, which does not exist.
  EXPECT_EQ(writes, 4);
  EXPECT_EQ(queued, 0);
  EXPECT_TRUE(outbox().empty());
  EXPECT_TRUE(counter("op").isNull());
}

TEST_F(DbJournal, ConnectedWritesJournalInOrder) {
  connect(2);
  int writes = 0, queued = 0;
  Db::onWrite = [&writes] { ++writes; };
  Db::onQueue = [&queued] { ++queued; };
  // The "id" of 5 inside the record does not choose the key. The key comes from the std::nullopt
  // below and becomes 2,000,000,001.
  const Value record = Map{{"id", 5}, {"name", "Mill"}};
  inTxn([&](Transaction& txn) -> QCoro::Task<> {
    co_await Db::put(txn, Db::suppliers, std::nullopt, record);
    co_await Db::del(txn, Db::suppliers, 77);  // never existed: still journalled
  });
  const List ops = outbox();
  ASSERT_EQ(ops.size(), 2u);
  // The record's own "id" is never stored inside it.
  EXPECT_EQ(json(ops[0]), R"({"t":"put","s":"suppliers","id":2000000001,"d":{"name":"Mill"},"n":1})");
  EXPECT_EQ(json(ops[1]), R"({"t":"del","s":"suppliers","id":77,"n":2})");
  EXPECT_EQ(json(stored(Db::suppliers, Value(2'000'000'001))), R"({"name":"Mill"})");
  EXPECT_EQ(writes, 2);
  EXPECT_EQ(queued, 2);
}

// Each sold line with a variant lowers that variant's stock and queues a "qty" operation holding
// the change, so 2 sold gives -2. The middle line has a null variantId and queues none, which
// leaves two "qty" entries followed by the "put" of the sale.
TEST_F(DbJournal, ASaleOnAConnectedDeviceQueuesItsOperationsNumbered) {
  connect(2);
  const Value variant = Map{{"productId", 1}, {"qty", 10}};
  inTxn([&](Transaction& txn) -> QCoro::Task<> {
    // Stock written through the store itself is not journalled, so the sale's own operations are
    // numbered from 1.
    co_await Db::variants.record(Value(11)).put(txn, variant);
    co_await Db::variants.record(Value(12)).put(txn, variant);
  });
  Value sale = Map{{"items", List{Map{{"variantId", 11}, {"qty", 2}}, Map{{"variantId", nullptr}, {"qty", 1}},
                                  Map{{"variantId", 12}, {"qty", 1}}}}};
  run(Db::saveSale(sale));
  const List ops = outbox();
  ASSERT_EQ(ops.size(), 3u);
  std::vector<std::string> kinds;
  for (std::size_t i = 0; i < ops.size(); ++i) {
    kinds.emplace_back(ops[i]["t"].asText());
    EXPECT_TRUE(ops[i]["n"].sameAs(Value(static_cast<std::int64_t>(i + 1)))) << show(ops[i]);
  }
  EXPECT_EQ(kinds, (std::vector<std::string>{"qty", "qty", "put"}));
  EXPECT_EQ(json(ops[0]), R"({"t":"qty","id":11,"q":-2,"n":1})");
}

// QML must see the very object that Db::tick() returns. With a second instance the binding would
// show a value but would not move when C++ bumps the tick.
TEST_F(DbJournal, QmlBindsToTheTick) {
  QQmlEngine engine;
  engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
  QQmlComponent component(&engine);
  component.setData("import QtQml\nimport Zarnik.App\nQtObject { property real seen: DbTick.value; property var tick: DbTick }", QUrl());
  // The caller owns what create() returns. The object is declared after the engine, so it is
  // destroyed first.
  std::unique_ptr<QObject> object(component.create());
  ASSERT_TRUE(object) << component.errorString().toStdString();
  // The tick is shared by the whole process and may have moved already, so the test compares with
  // the value read here and not with 0.
  const qint64 before = Db::tick().value();
  EXPECT_EQ(object->property("tick").value<QObject*>(), &Db::tick());
  EXPECT_EQ(object->property("seen").toLongLong(), before);
  Db::tick().bump();
  EXPECT_EQ(object->property("seen").toLongLong(), before + 1);
}

TEST_F(DbJournal, TickIsAnObservableProperty) {
  DbTick& tick = Db::tick();
  std::vector<qint64> seen;
  const auto connection = QObject::connect(&tick, &DbTick::valueChanged, [&seen](qint64 value) { seen.push_back(value); });
  const qint64 before = tick.property("value").toLongLong();
  tick.bump();
  EXPECT_EQ(tick.property("value").toLongLong(), before + 1);
  EXPECT_EQ(seen, std::vector<qint64>{before + 1});
  // The tick outlives this test while the slot refers to the local vector, so the connection has
  // to end here.
  QObject::disconnect(connection);
}

TEST_F(DbSettings, AFreshDatabaseHasTheDefaultsAndNoRecord) {
  EXPECT_TRUE(Db::settings.sameAs(Db::defaultSettings()));
  EXPECT_TRUE(stored(Db::meta, Value("settings")).isNull());
}

// The second save must keep autoLock from the first. Each save journals the complete merged
// settings, not just the members that were passed in, so two saves give two entries and the second
// one equals the settings in memory.
TEST_F(DbSettings, SaveMergesStoresAndJournalsOnce) {
  connect(2);
  run(Db::saveSettings(Map{{"autoLock", 0.5}}));
  run(Db::saveSettings(Map{{"lastBackup", "2026-03-05T10:00:00.000"}}));
  EXPECT_TRUE(Db::settings["autoLock"].sameAs(Value(0.5)));
  EXPECT_EQ(Db::settings["lastBackup"].asText(), "2026-03-05T10:00:00.000");
  EXPECT_EQ(Db::settingNumber("autoLock", 5), 0.5);
  EXPECT_EQ(json(stored(Db::meta, Value("settings"))), json(Db::settings));
  const List ops = outbox();
  ASSERT_EQ(ops.size(), 2u);
  EXPECT_EQ(json(ops[1]), R"({"t":"put","s":"settings","id":0,"d":)" + json(Db::settings) + R"(,"n":2})");
}

// NaN makes the save throw, and shopName in the same call must not get through on its own. Unlike
// a commit that the disk refuses, this failure leaves both the memory and the store untouched.
TEST_F(DbSettings, AFailedSaveLeavesTheSettingsAsTheyWere) {
  const std::string before = json(Db::settings);
  EXPECT_THROW(run(Db::saveSettings(Map{{"gstLow", std::numeric_limits<double>::quiet_NaN()}, {"shopName", "X"}})),
               korvan::Error);
  EXPECT_EQ(json(Db::settings), before);
  EXPECT_TRUE(stored(Db::meta, Value("settings")).isNull());
}

// A commit the disk refuses still stands in memory (the engine writes it with
// the next good write), so the settings in memory follow it.
TEST(DbSettingsOnABadDisk, ASaveThatCannotReachTheDiskStandsInMemory) {
  korvan::MemoryFileSystem disk;
  korvan::FaultFileSystem faulty(disk);
  korvan::OpenOptions options;
  options.fileSystem = &faulty;
  DbFixture::resetStatics();
  DbFixture::run(Db::init(DbFixture::run(korvan::Database::open("/shop/bad.db", options))));
  // The fault is set after Db::init, so opening the database works and just the later writes fail.
  faulty.setFault([](const korvan::FaultFileSystem::Point&) { return korvan::FaultFileSystem::Fault::Fail; });
  EXPECT_THROW(DbFixture::run(Db::saveSettings(Map{{"shopName", "Stands"}})), korvan::WriteError);
  EXPECT_EQ(Db::settings["shopName"].asText(), "Stands");
  EXPECT_EQ(DbFixture::stored(Db::meta, Value("settings"))["shopName"].asText(), "Stands");
  faulty.setFault(nullptr);
  // The static Db::db uses file systems that are locals here, so it must be closed before they go
  // out of scope, and after the fault is lifted.
  Db::db.reset();
}

// A bill whose commit the disk refused stands in memory: the caller gets its
// number and id with the error, so that it goes on with that bill.
TEST(DbSettingsOnABadDisk, ABillThatCannotReachTheDiskKeepsItsNumberAndId) {
  korvan::MemoryFileSystem disk;
  korvan::FaultFileSystem faulty(disk);
  korvan::OpenOptions options;
  options.fileSystem = &faulty;
  DbFixture::resetStatics();
  DbFixture::run(Db::init(DbFixture::run(korvan::Database::open("/shop/bad.db", options))));
  faulty.setFault([](const korvan::FaultFileSystem::Point&) { return korvan::FaultFileSystem::Fault::Fail; });
  // saveSale writes the bill number and the id into this variable, so it can't be const and is
  // read again after the exception.
  Value sale = Map{{"items", korvan::List{}}};
  EXPECT_THROW(DbFixture::run(Db::saveSale(sale)), korvan::WriteError);
  EXPECT_EQ(sale["invoiceNo"].asText(), "INV-1");
  ASSERT_TRUE(sale["id"].isInt());
  EXPECT_EQ(DbFixture::stored(Db::sales, sale["id"])["invoiceNo"].asText(), "INV-1");
  faulty.setFault(nullptr);
  Db::db.reset();
}

// The old record has no gstFilled and holds a placeholder address. Loading must set the flag,
// replace the placeholder with the default and keep the 12.0 that the shop had chosen. The sync
// record makes this device 1, so the migration also leaves one journal entry.
TEST_F(DbSettings, LoadingAnOldRecordMigratesItOnceAndJournalsIt) {
  const Value old = Map{{"gstin", ""}, {"address", "Write the shop address here"}, {"gstLow", 12.0}};
  const Value sync = Map{{"url", "https://sync.example"}, {"device", 1}};
  inTxn([&](Transaction& txn) -> QCoro::Task<> {
    co_await Db::meta.record(Value("settings")).put(txn, old);
    co_await Db::meta.record(Value("sync")).put(txn, sync);
  });
  reopen();
  EXPECT_EQ(Db::device(), 1);
  EXPECT_TRUE(Db::settings["gstFilled"].sameAs(Value(true)));
  EXPECT_TRUE(Db::settings["gstLow"].sameAs(Value(12.0)));
  EXPECT_TRUE(Db::settings["address"].sameAs(Db::defaultSettings()["address"]));
  EXPECT_EQ(json(stored(Db::meta, Value("settings"))), json(Db::settings));
  const List ops = outbox();
  ASSERT_EQ(ops.size(), 1u);
  EXPECT_EQ(ops[0]["s"].asText(), "settings");
  run(Db::loadSettings());  // migrated already: nothing more is written
  EXPECT_EQ(outbox().size(), 1u);
}

// A null logo falls back to the shipped asset. Text that is not base64 and a value that is not
// text give no logo at all, not the asset.
TEST_F(DbSettings, LogoBytes) {
  Db::assetLogo = QByteArray("shipped");
  struct Case {
    Value logo;
    std::optional<QByteArray> bytes;
  };
  const std::vector<Case> cases = {
      {Value(), QByteArray("shipped")},
      {Value(""), std::nullopt},
      {Value("aGVsbG8="), QByteArray("hello")},
      {Value("not base64 at all!"), std::nullopt},
      {Value(5), std::nullopt},
  };
  for (const Case& c : cases) {
    Db::settings = Db::overlaySettings(Map{{"logo", c.logo}});
    EXPECT_EQ(Db::logoBytes(), c.bytes) << show(c.logo);
  }
}

// The real disk: a file written, the program restarted, the data read back.
TEST(DbFile, WritesReopensAndReadsBack) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const std::string path = folder.filePath("tillora.db").toStdString();
  DbFixture::resetStatics();
  DbFixture::run(Db::init(DbFixture::run(korvan::Database::open(path))));
  const Value supplier = Map{{"name", "Mill"}, {"phone", "98"}};
  const std::int64_t id = DbFixture::run(Db::save(Db::suppliers, supplier));
  DbFixture::run(Db::saveSettings(Map{{"shopName", "Reopened"}}));
  Db::db.reset();
  // The settings in memory go back to the defaults, so "Reopened" can come only from the file.
  Db::settings = Db::defaultSettings();

  DbFixture::run(Db::init(DbFixture::run(korvan::Database::open(path))));
  // Db::get adds the key as "id" at the end, although the saved record had no such member.
  EXPECT_EQ(korvan::toJson(DbFixture::run(Db::get(Db::suppliers, id))), R"({"name":"Mill","phone":"98","id":1})");
  EXPECT_EQ(Db::settings["shopName"].asText(), "Reopened");
  EXPECT_TRUE(DbFixture::run(Db::get(Db::suppliers, id + 1)).isNull());
  Db::db.reset();
}

// The first start: the data folder (and its parents) and "tillora.db" are made.
TEST(DbFile, OpenAppDbMakesItsFolderAndFile) {
  QTemporaryDir home;
  ASSERT_TRUE(home.isValid());
  const QByteArray saved = qgetenv("XDG_DATA_HOME");
  // Neither "deep" nor "share" exists yet, so opening has to create the parents as well. The
  // variable must be set before QStandardPaths is asked for the folder.
  qputenv("XDG_DATA_HOME", QDir(home.path()).filePath("deep/share").toUtf8());
  const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
  {
    const auto database = DbFixture::run(openAppDb());
    EXPECT_EQ(database->path(), QDir(folder).filePath("tillora.db").toStdString());
  }
  EXPECT_TRUE(QFileInfo(QDir(folder).filePath("tillora.db")).isFile());
  // The folder holds the shop's data, so neither the group nor others may read it.
  EXPECT_EQ(QFileInfo(folder).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), 0);
  // qgetenv gives an empty array for an unset variable, so that case is restored by unsetting it.
  if (saved.isEmpty()) qunsetenv("XDG_DATA_HOME");
  else qputenv("XDG_DATA_HOME", saved);
}

}  // namespace
