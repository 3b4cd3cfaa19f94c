// App's start-up on a private HOME, through its real entry point: the first
// start makes the shop's data file; a data file that cannot be opened shows
// the failure screen and is left as it was. Each case needs a process of its
// own (the database is opened once per run); CTest runs them one by one.

#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QStandardPaths>
#include <unistd.h>

#include "core/backup/vault.h"
#include "core/data/db.h"
#include "core/shell/startup.h"
#include "support/gui_driver.h"
#include "korvan/database.h"
#include "korvan/json.h"
#include "korvan/store_ref.h"
#include "korvan/testing/run_task.h"

namespace {

QString home;

QString appFolder() { return home + QStringLiteral("/.local/share/ZARNIK"); }
QString dataFile() { return appFolder() + QStringLiteral("/tillora.db"); }

// One start-up per process: a second case in the same run would see the first's database.
bool claimProcess() {
  static bool claimed = false;
  return !std::exchange(claimed, true);
}

// Everything under a folder: path, kind, size, permissions, contents, modification time.
QStringList snapshot(const QString& folder) {
  QStringList entries;
  QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QFileInfo info(it.next());
    QFile file(info.filePath());
    const QByteArray bytes = info.isFile() && file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    entries << QStringLiteral("%1 %2 %3 %4 %5 %6")
                   .arg(info.filePath(), info.isDir() ? "dir" : "file")
                   .arg(info.size())
                   .arg(int(info.permissions()), 0, 16)
                   .arg(QString::fromLatin1(bytes.toHex()))
                   .arg(info.lastModified().toMSecsSinceEpoch());
  }
  entries.sort();
  return entries;
}

// A recycle-bin entry deleted the given number of days ago.
korvan::Value binEntryFrom(int daysAgo, std::string_view label) {
  return Db::binEntry("products", label, Db::stamp(QDateTime::currentDateTime().addDays(-daysAgo)), "", korvan::List());
}

QCoro::Task<> putBinEntries(std::shared_ptr<korvan::Database> database) {
  co_await database->transaction([](korvan::Transaction& txn) -> QCoro::Task<> {
    co_await Db::trash.add(txn, binEntryFrom(31, "old"));
    co_await Db::trash.add(txn, binEntryFrom(29, "recent"));
  });
}

void expectFailureScreen(gui::AppWindow& app) {
  ASSERT_NE(app.waitForShown(QStringLiteral("startupFailed")), nullptr);
  EXPECT_TRUE(Startup::instance().failed());
  EXPECT_EQ(app.text(app.find(QStringLiteral("failedStep"))), QStringLiteral("Opening the shop's data"));
  // The file itself was refused, not the way to it.
  EXPECT_TRUE(app.text(app.find(QStringLiteral("failureReason"))).contains(QStringLiteral("tillora.db")))
      << app.text(app.find(QStringLiteral("failureReason"))).toStdString();
  EXPECT_EQ(app.text(app.find(QStringLiteral("dataFile"))), dataFile());
  EXPECT_EQ(app.find(QStringLiteral("loginScreen")), nullptr);
}

TEST(Startup, FirstStartMakesTheDataFileWithOnlyItsMetaLine) {
  if (!claimProcess()) GTEST_SKIP() << "needs a process of its own";
  ASSERT_FALSE(QFileInfo::exists(appFolder()));
  gui::AppWindow app;
  ASSERT_TRUE(app.start());
  ASSERT_NE(app.waitForShown(QStringLiteral("loginScreen")), nullptr);
  EXPECT_EQ(Startup::instance().dataFile(), dataFile());
  EXPECT_EQ(app.window().title(), QStringLiteral("ZARNIK Collection"));

  QFile file(dataFile());
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  QList<QByteArray> lines = file.readAll().split('\n');
  ASSERT_TRUE(lines.last().isEmpty()) << "every line ends";
  lines.removeLast();
  // The first login screen offers the folder copy after its first frame, and
  // that records its state: the only line besides the meta line there may be.
  for (qsizetype i = 1; i < lines.size(); ++i) {
    EXPECT_TRUE(lines[i].contains("\"vault\"")) << lines[i].toStdString();
  }
  const korvan::Value meta = korvan::parseJson(lines[0].toStdString());
  EXPECT_TRUE(meta.isMap());
  EXPECT_FALSE(meta["version"].isNull()) << lines[0].toStdString();
  EXPECT_EQ(korvan::toJson(Db::settings), korvan::toJson(Db::defaultSettings())) << "the defaults, in memory only";
  EXPECT_EQ(QFileInfo(appFolder()).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup), 0)
      << "the shop's folder is its owner's alone";
}

TEST(Startup, TheBinIsPurgedBeforeTheFirstScreen) {
  if (!claimProcess()) GTEST_SKIP() << "needs a process of its own";
  ASSERT_TRUE(QDir().mkpath(appFolder()));
  // Kept open: App's own open of the same file gets this database.
  const std::shared_ptr<korvan::Database> database =
      korvan::testing::run(korvan::Database::open(dataFile().toStdString()));
  korvan::testing::run(putBinEntries(database));

  gui::AppWindow app;
  ASSERT_TRUE(app.start());
  ASSERT_NE(app.waitForShown(QStringLiteral("loginScreen")), nullptr);
  const korvan::List left = korvan::testing::run(Db::binList());
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0]["label"].asText(), "recent");
}

TEST(Startup, ADamagedDataFileOpensAndTheLoginSaysWhereItsCopyIs) {
  if (!claimProcess()) GTEST_SKIP() << "needs a process of its own";
  ASSERT_TRUE(QDir().mkpath(appFolder()));
  {
    // A sound journal made by the engine under another name, then damaged.
    const QString made = appFolder() + QStringLiteral("/made.db");
    std::shared_ptr<korvan::Database> database = korvan::testing::run(korvan::Database::open(made.toStdString()));
    korvan::testing::run(putBinEntries(database));
    database.reset();
    QFile source(made);
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    QFile target(dataFile());
    ASSERT_TRUE(target.open(QIODevice::WriteOnly));
    target.write(source.readAll() + QByteArray("{\"_id\": \"\xff\xfe\"}\nthis is not JSON\n"));
  }
  gui::AppWindow app;
  ASSERT_TRUE(app.start());
  ASSERT_NE(app.waitForShown(QStringLiteral("loginScreen")), nullptr);
  QQuickItem* notice = app.waitForShown(QStringLiteral("startupNotice"));
  ASSERT_NE(notice, nullptr);
  const QString text = app.text(notice);
  EXPECT_TRUE(text.startsWith(QStringLiteral("2 damaged line(s) of the shop's data were set aside."))) << text.toStdString();
  EXPECT_TRUE(text.contains(dataFile() + QStringLiteral(".damaged-"))) << text.toStdString();
  EXPECT_EQ(korvan::testing::run(Db::binList()).size(), 1u) << "the sound records are kept; the old entry was purged";
}

TEST(Startup, ADataFileThatIsAFolderShowsWhatFailedAndStaysAsItWas) {
  if (!claimProcess()) GTEST_SKIP() << "needs a process of its own";
  ASSERT_TRUE(QDir().mkpath(dataFile()));
  QFile inside(dataFile() + QStringLiteral("/keep.txt"));
  ASSERT_TRUE(inside.open(QIODevice::WriteOnly));
  inside.write("the folder's own file\n");
  inside.close();
  const QStringList before = snapshot(appFolder());

  gui::AppWindow app;
  ASSERT_TRUE(app.start());
  expectFailureScreen(app);
  QTest::qWait(200);
  EXPECT_EQ(snapshot(appFolder()), before);
  if (!qEnvironmentVariableIsEmpty("ZARNIK_SCREENSHOTS")) {
    QTest::qWait(300);
    EXPECT_TRUE(app.saveScreenshot(QStringLiteral("startup-failed")));
  }
}

TEST(Startup, AnUnreadableDataFileShowsWhatFailedAndStaysAsItWas) {
  if (!claimProcess()) GTEST_SKIP() << "needs a process of its own";
  ASSERT_TRUE(QDir().mkpath(appFolder()));
  QFile file(dataFile());
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("{\"version\":1}\n");
  file.close();
  ASSERT_TRUE(file.setPermissions({}));
  // Root reads every file: the start-up then runs as nobody, through folders
  // that everybody may enter, so that only the file itself is refused.
  const bool asRoot = geteuid() == 0;
  if (asRoot) {
    for (QString folder = appFolder(); folder.startsWith(home); folder = QFileInfo(folder).path()) {
      QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                        QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                        QFileDevice::ExeOther);
    }
  }
  const QStringList before = snapshot(appFolder());

  if (asRoot) {
    ASSERT_EQ(seteuid(65534), 0);
  }
  gui::AppWindow app;
  const bool started = app.start();
  if (started) expectFailureScreen(app);
  QTest::qWait(200);
  if (asRoot) {
    ASSERT_EQ(seteuid(0), 0);
  }
  ASSERT_TRUE(started);
  EXPECT_EQ(snapshot(appFolder()), before);
  QFile::setPermissions(dataFile(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

}  // namespace

int main(int argc, char** argv) {
  home = gui::useTemporaryHome();
  QGuiApplication application(argc, argv);
  QGuiApplication::setApplicationName(QStringLiteral("ZARNIK"));
  ::testing::InitGoogleTest(&argc, argv);
  const int result = RUN_ALL_TESTS();
  // The first login screen starts the folder copy's first save; it ends before
  // the program does, or its coroutines would be left half-way (and reported
  // as leaks).
  if (Startup::instance().ready()) {
    gui::waitFor([] { return Vault::asked() && (Vault::lastSaved() || Vault::lastError()); }, 20000);
    QTest::qWait(300);  // the offer's last steps (its message) after the save
  }
  return result;
}
