/*
 * Keeps a JSON copy of the shop's data in a folder on disk and can import it again. A write to the
 * database leads to touch, which marks the copy dirty and restarts a timer; the timer, a pause or
 * the quit then leads through flush to saveNow and writeCopy. The switches and stamps live in one
 * map in RunState, which start loads from the database and saveState stores back, so start must
 * run first. Long work is split into turns on the event loop, which means that state can change at
 * each co_await.
 */
#include "core/backup/vault.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <memory>

#include <qcoro/qcorotimer.h>

#include "core/data/db.h"
#include "core/platform/clock.h"
#include "core/platform/detached.h"
#include "core/platform/files.h"
#include "core/platform/lifecycle.h"
#include "korvan/json.h"

#include <qcoro/qcorotimer.h>

using korvan::Map;
using korvan::Value;

namespace {

constexpr const char* kFolderName = "ZARNIK";
constexpr const char* kMainName = "zarnik-data.json";
constexpr int kDailyKept = 7;

// The run-time state: none of it stored.
struct RunState {
  Value state = Map{};  // the meta record "vault" as held in memory
  QString folder;
  // Marks made since the last save began; saveNow clears it before it exports.
  bool dirty = false;
  // Lets one save run at a time, since two would write the same temporary file.
  bool saving = false;
  // True once this run has written the main file, after which its owner need not be checked again.
  bool installChecked = false;
  std::optional<QString> lastError;
  std::unique_ptr<QTimer> saveTimer;
  bool listening = false;
};

RunState& run() {
  static RunState state;
  return state;
}

bool stateFlag(std::string_view key) {
  const Value flag = run().state[key];
  return flag.isBool() && flag.asBool();
}

// Changes the map in memory and nothing else; saveState must follow for the change to outlast the
// run.
void setState(std::string_view key, Value value) {
  Value state = run().state.isMap() ? run().state : Value(Map{});
  state.set(key, std::move(value));
  run().state = std::move(state);
}

// Gives the event loop its turn after about 4 ms of work, so a year of shop
// data never holds a window still (the copy is written while people work).
class Turns {
 public:
  Turns() { clock_.start(); }
  bool due() const { return clock_.elapsed() >= 4; }
  QCoro::Task<> take() {
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    // Restarted after the pause, so the time that other work took on the event loop is not counted
    // against the next turn.
    clock_.restart();
  }

 private:
  QElapsedTimer clock_;
};

// The document's compact JSON text, the same as korvan::toJson gives, written
// a record at a time with turns for the event loop between them.
QCoro::Task<std::string> jsonInTurns(const Value& document) {
  std::string text;
  Turns turns;
  text += '{';
  bool first = true;
  for (const auto& entry : document.asMap()) {
    if (!first) text += ',';
    first = false;
    korvan::appendJson(text, Value(std::string(entry.name())));
    text += ':';
    // Only the lists at the top level are split. Another entry, such as the settings map, is
    // written in one go without a turn.
    if (!entry.value.isList()) {
      korvan::appendJson(text, entry.value);
      continue;
    }
    text += '[';
    bool firstRecord = true;
    for (const Value& record : entry.value.asList()) {
      if (!firstRecord) text += ',';
      firstRecord = false;
      korvan::appendJson(text, record);
      if (turns.due()) co_await turns.take();
    }
    text += ']';
  }
  text += '}';
  co_return text;
}

// Writes bytes to path through temporary (created or truncated, 0600) in
// chunks with turns between them, syncs it, renames it over path and syncs
// the folder. Throws the failure's text.
QCoro::Task<> writeInTurns(const QString& path, const QString& temporary, const QByteArray& bytes) {
  // The main file is replaced by a rename, so a reader finds either the old file or the new one,
  // never half of one. A failure before that leaves the old file as it was.
  constexpr qsizetype kChunk = 256 * 1024;
  const QByteArray tmp = QFile::encodeName(temporary);
  const int descriptor = ::open(tmp.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (descriptor < 0) throw DbError("Cannot write " + temporary.toStdString() + ": " + std::strerror(errno));
  Turns turns;
  bool written = true;
  // A write may take fewer bytes than asked, so the position moves on by what was really written.
  // 600 KiB goes out as 256, 256 and 88 KiB when each write is complete. A call interrupted by a
  // signal is repeated from the same place.
  for (qsizetype at = 0; written && at < bytes.size();) {
    const ssize_t n = ::write(descriptor, bytes.constData() + at, static_cast<size_t>(std::min(kChunk, bytes.size() - at)));
    if (n < 0 && errno == EINTR) continue;
    written = n > 0;
    at += n > 0 ? n : 0;
    if (written && turns.due()) co_await turns.take();
  }
  const int error = written && ::fsync(descriptor) == 0 ? 0 : errno;
  ::close(descriptor);
  if (!written || error != 0) throw DbError("Cannot write " + temporary.toStdString() + ": " + std::strerror(errno));
  // Comes after the fsync, so that after a power cut the name does not point to a file whose
  // contents never reached the disk.
  if (::rename(tmp.constData(), QFile::encodeName(path).constData()) != 0) {
    throw DbError("Cannot replace " + path.toStdString() + ": " + std::strerror(errno));
  }
  // The rename is an entry in the folder, which needs its own sync to last. A folder that cannot
  // be opened is passed over, as the file is already in place.
  const int folder = ::open(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), O_RDONLY | O_DIRECTORY);
  if (folder >= 0) {
    ::fsync(folder);
    ::close(folder);
  }
}

// Null and the empty text both count as no value, so turnOn makes an installation id in either
// case.
bool holdsValue(const Value& value) { return !value.isNull() && !(value.isText() && value.asText().empty()); }

// The folder of the copy: under HOME, or the per-user application folder.
QString folderPath() {
  const QByteArray home = qgetenv("HOME");
  const QString base = home.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)
                                      : QString::fromLocal8Bit(home);
  return base + QStringLiteral("/") + QString::fromLatin1(kFolderName);
}

bool makeFolder(const QString& folder) {
  if (!QDir().mkpath(folder)) return false;
  // Set on each call, so a folder that already existed with wider rights is narrowed to its owner
  // as well.
  return QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

QString text(const Value& value) {
  if (value.isText()) return QString::fromStdString(std::string(value.asText()));
  if (value.isNull()) return {};
  return QString::fromStdString(korvan::toJson(value));
}

}  // namespace

QCoro::Task<> Vault::start() {
  const Value stored = co_await Db::meta.record(Value("vault")).get(*Db::db);
  // Anything but a map, as on the first run, starts as an empty map, in which the copy is off and
  // not yet asked about.
  run().state = stored.isMap() ? Db::cloneMap(stored) : Value(Map{});
  run().folder = folderPath();
  Db::onWrite = touch;
  // Signal connections add up, so a second start must not connect again, or each signal would be
  // handled twice.
  if (!run().listening) {
    run().listening = true;
    QObject::connect(&Db::tick(), &DbTick::valueChanged, [] { touch(); });
    QObject::connect(&AppLifecycle::instance(), &AppLifecycle::paused, [] { runDetached(flush(), "folder copy"); });
    // Closing the window quits: the marks of the last seconds must not be lost.
    if (QCoreApplication* app = QCoreApplication::instance()) {
      // The program ends once this handler returns, so it waits here until the save is done
      // instead of running it detached.
      QObject::connect(app, &QCoreApplication::aboutToQuit, [] { QCoro::waitFor(beforeQuit()); });
    }
  }
}

void Vault::forgetRun() {
  const bool listening = run().listening;
  run() = RunState{};
  // The signal connections outlive the state, so this flag is carried over for start to see.
  // Dropping the old state also deletes its timer and with it a save still pending.
  run().listening = listening;
}

bool Vault::on() { return stateFlag("on"); }

bool Vault::asked() { return stateFlag("asked"); }

std::optional<std::string> Vault::lastSaved() {
  const Value last = run().state["last"];
  if (!last.isText()) return std::nullopt;
  return std::string(last.asText());
}

QString Vault::path() { return run().folder.isEmpty() ? QString::fromLatin1(kFolderName) : run().folder; }

std::optional<QString> Vault::lastError() { return run().lastError; }

QString Vault::mainFile() { return run().folder + QStringLiteral("/") + QString::fromLatin1(kMainName); }

QString Vault::stampNow() {
  // The first 19 characters reach to the seconds: "2024-05-01T10:20:30.123" becomes
  // "2024-05-01-10-20-30", which has no colon and fits a file name.
  QString stamp = QString::fromStdString(Db::stamp(Clock::now())).left(19);
  stamp.replace(QLatin1Char(':'), QLatin1Char('-'));
  stamp.replace(QLatin1Char('T'), QLatin1Char('-'));
  return stamp;
}

void Vault::touch() {
  if (!on()) return;
  run().dirty = true;
  if (!run().saveTimer) {
    run().saveTimer = std::make_unique<QTimer>();
    run().saveTimer->setSingleShot(true);
    QObject::connect(run().saveTimer.get(), &QTimer::timeout, [] { runDetached(flush(), "folder copy"); });
  }
  // Starting a running timer sets it back to the full delay, so a burst of writes ends in one save
  // after the last of them.
  run().saveTimer->start(saveDelay);
}

QCoro::Task<> Vault::flush() {
  // A timer that fires during a save does nothing here; saveNow sees the new mark when it ends and
  // starts the timer again.
  if (on() && run().dirty && !run().saving) co_await saveNow();
}

QCoro::Task<> Vault::beforeQuit() {
  while (run().saving) co_await QCoro::sleepFor(std::chrono::milliseconds(5));
  co_await flush();
}

QCoro::Task<> Vault::saveState() {
  // A copy, because the state in memory may change while the transaction is suspended.
  const Value state = run().state;
  co_await Db::db->transaction([&state](korvan::Transaction& txn) -> QCoro::Task<> {
    co_await Db::meta.record(Value("vault")).put(txn, state);
  });
}

QCoro::Task<> Vault::saveNow() {
  if (!on() || run().folder.isEmpty()) co_return;
  if (run().saving) {
    // The save under way may already have exported its data, so the request is kept as a mark and
    // leads to another save afterwards.
    run().dirty = true;
    co_return;
  }
  run().saving = true;
  // Cleared before the export, not after it: a write that arrives during the save sets it again
  // and is not lost.
  run().dirty = false;
  try {
    co_await writeCopy();
    run().lastError.reset();
  } catch (const std::exception& error) {
    // The failure is kept as text for the screen. The mark is not set again here, so the next
    // write or the next call of saveNow makes the new attempt.
    run().lastError = QString::fromUtf8(error.what());
  }
  run().saving = false;
  if (run().dirty) touch();
}

// Steps 3 to 8 of a save; any failure is thrown with its text.
QCoro::Task<> Vault::writeCopy() {
  // Taken once, so that the day and the time stamp agree even if the save runs past midnight.
  const QDateTime now = Clock::now();
  const QString today = QString::fromStdString(Db::dayKey(now));
  if (!makeFolder(run().folder)) throw DbError(("Could not make the folder " + path()).toStdString());
  const QString main = mainFile();
  bool checkedNow = false;
  if (QFileInfo::exists(main)) {
    bool movedAside = false;
    if (!run().installChecked) {
      const std::optional<Value> current = read(main);
      // A main file that cannot be read, or that carries another installation's id, is moved aside
      // rather than overwritten.
      if (!current || !(*current)["install"].sameAs(run().state["install"])) {
        const QString aside = run().folder + QStringLiteral("/old-") + stampNow() + QStringLiteral(".json");
        if (!moveToFreeName(main, aside)) throw DbError(("Could not move aside " + main).toStdString());
        movedAside = true;
      }
    }
    const Value day = run().state["day"];
    // With a main file last saved on Monday, the first save on Tuesday files it in "daily/" under
    // Monday; later saves on Tuesday replace the main file in place. A file just moved aside
    // leaves nothing to rotate.
    if (!movedAside && day.isText() && text(day) != today) rotateDaily(text(day));
  }
  checkedNow = true;

  Value document = co_await Db::exportAll();
  // The id goes into the file so that the next run can tell that the file is its own.
  document.set("install", run().state["install"]);
  const QByteArray bytes = QByteArray::fromStdString(co_await jsonInTurns(document));
  co_await writeInTurns(main, main + QStringLiteral(".tmp"), bytes);
  if (checkedNow) run().installChecked = true;
  // The stamps change only once the new file is in place, so after a failed write lastSaved still
  // names the last good copy.
  setState("last", Value(Db::stamp(now)));
  setState("day", Value(today.toStdString()));
  co_await saveState();
}

// Moves the main file into "daily/" under the day it was written, and keeps
// the last 7 "zarnik-" files there; others are never touched.
void Vault::rotateDaily(const QString& day) {
  const QString daily = run().folder + QStringLiteral("/daily");
  if (!makeFolder(daily)) throw DbError(("Could not make the folder " + daily).toStdString());
  const QString target = daily + QStringLiteral("/zarnik-") + day + QStringLiteral(".json");
  if (!moveToFreeName(mainFile(), target)) throw DbError(("Could not move " + mainFile()).toStdString());
  QStringList copies;
  for (const QFileInfo& entry : QDir(daily).entryInfoList(QDir::Files | QDir::Hidden)) {
    if (entry.fileName().startsWith(QStringLiteral("zarnik-"))) copies << entry.absoluteFilePath();
  }
  copies.sort();
  // Sorted by name, the day in the file name decides the order, and removal starts at the front:
  // of nine copies the first two go and seven stay.
  for (qsizetype i = 0; i + kDailyKept < copies.size(); ++i) QFile::remove(copies[i]);
}

QCoro::Task<std::optional<QString>> Vault::turnOn() {
  // Recorded and stored even when the folder turns out not to be writable, as the question has
  // been put to the user either way.
  setState("asked", Value(true));
  const bool writable = co_await canWrite();
  setState("on", Value(writable));
  // Made once and kept through turning off and on, so the main file from before is still
  // recognised. It joins the time in milliseconds and a random number, as in
  // "1700000000000-123456".
  if (writable && !holdsValue(run().state["install"])) {
    const QString install = QString::number(QDateTime::currentMSecsSinceEpoch()) + QStringLiteral("-") +
                            QString::number(QRandomGenerator::system()->generate());
    setState("install", Value(install.toStdString()));
  }
  co_await saveState();
  if (writable) co_return std::nullopt;
  co_return QStringLiteral("Could not make the folder ") + path();
}

QCoro::Task<> Vault::turnOff() {
  // Switched off before the wait for the database, so that touch and flush do nothing from here
  // on. The files already written stay in the folder.
  setState("on", Value(false));
  if (run().saveTimer) run().saveTimer->stop();
  co_await saveState();
}

QCoro::Task<bool> Vault::canWrite() {
  if (run().folder.isEmpty() || !makeFolder(run().folder)) co_return false;
  // Tries a real write and a removal, as a folder that exists may still refuse files.
  const QString check = run().folder + QStringLiteral("/.check");
  const bool written = !writeFileVia(check, check + QStringLiteral(".tmp"), "ok");
  const bool removed = QFile::remove(check);
  co_return written && removed;
}

std::optional<Value> Vault::read(const QString& file) {
  QFile in(file);
  if (!in.open(QIODevice::ReadOnly)) return std::nullopt;
  try {
    const Value document = korvan::parseJson(in.readAll().toStdString());
    // JSON from another program may lie in the same folder; the "app" text tells it apart, and
    // such a file counts as unreadable.
    if (!document.isMap() || !document["app"].isText() || document["app"].asText() != Db::backupApp) {
      return std::nullopt;
    }
    return Db::cloneMap(document);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

QCoro::Task<std::optional<Value>> Vault::newest() {
  if (run().folder.isEmpty()) co_return std::nullopt;
  // A readable main file wins without a comparison of dates. Otherwise the search covers the
  // folder with "daily/" and the files moved aside.
  if (std::optional<Value> main = read(mainFile())) co_return main;
  std::optional<Value> kept;
  QDirIterator files(run().folder, {QStringLiteral("*.json")}, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
  while (files.hasNext()) {
    std::optional<Value> document = read(files.next());
    if (!document) continue;
    // The stamps are compared as text. A copy without one counts as the empty text and loses to
    // any that has one; of two equal stamps the first found stays.
    if (!kept || text((*document)["exportedAt"]) > text((*kept)["exportedAt"])) kept = std::move(document);
  }
  co_return kept;
}

QCoro::Task<std::optional<Value>> Vault::backupInfo() {
  const std::optional<Value> document = co_await newest();
  if (!document) co_return std::nullopt;
  // A store that is absent or is no list counts as 0, so the summary can still be shown.
  const auto length = [&document](std::string_view key) {
    const Value list = (*document)[key];
    return static_cast<std::int64_t>(list.isList() ? list.asList().size() : 0);
  };
  co_return Value(Map{{"at", (*document)["exportedAt"]}, {"bills", length("sales")}, {"products", length("products")}});
}

QCoro::Task<bool> Vault::dbEmpty() {
  // Stops at the first store that holds a record, so the remaining ones are not counted.
  for (const auto& [name, store] : Db::allStores()) {
    if (co_await store.count(*Db::db) > 0) co_return false;
  }
  co_return true;
}

QCoro::Task<> Vault::restore() {
  std::optional<Value> document = co_await newest();
  if (!document) throw DbError("No data found in the phone folder");
  co_await Db::importAll(std::move(*document));
}
