#include <QDateTime>
#include <QTimer>

#include "database_impl.h"
#include "cooperator.h"
#include "database_exception.h"
#include "korvan/errors.h"

namespace korvan {
namespace {

// One database object per file system and path, for as long as someone holds it.
std::map<std::pair<const FileSystem*, std::string>, std::weak_ptr<Database>>& registry() {
  static std::map<std::pair<const FileSystem*, std::string>, std::weak_ptr<Database>> databases;
  return databases;
}

// Resumes a coroutine from the event loop with the action scope set, so that
// the action's code that follows still counts as inside the action.
struct ResumeInsideAction {
  int& depth;
  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<> handle) const {
    QTimer::singleShot(0, [&depth = depth, handle] {
      const ActionScope scope(depth);
      handle.resume();
    });
  }
  void await_resume() const noexcept {}
};

}  // namespace

std::string Transaction::toString() const {
  return "txn " + std::to_string(id_) + (active_ ? "" : " completed");
}

Database::Database(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Database::~Database() = default;

const std::string& Database::path() const { return impl_->storage.path(); }
std::int64_t Database::version() const { return impl_->meta ? impl_->meta->version : 0; }
ExportStat Database::exportStat() const { return impl_->stat; }
const std::optional<std::string>& Database::writeError() const { return impl_->writeError; }
const std::optional<SetAsideLines>& Database::setAsideLines() const { return impl_->setAside; }

std::vector<std::string> Database::storeNames() const {
  std::vector<std::string> names;
  for (const auto& store : impl_->stores) names.push_back(store->name());
  return names;
}

void Database::onWriteErrorChanged(std::function<void(const std::optional<std::string>&)> handler) {
  impl_->writeErrorHandler = std::move(handler);
}

QCoro::Task<std::shared_ptr<Database>> Database::open(std::string path, OpenOptions options) {
  FileSystem& fs = options.fileSystem ? *options.fileSystem : posixFileSystem();
  const auto key = std::make_pair(&fs, absolutePath(path));
  std::shared_ptr<Database> database = registry()[key].lock();
  if (!database) {
    database.reset(new Database(std::make_unique<Impl>(fs, key.second)));
    registry()[key] = database;
  }
  {
    const auto guard = co_await database->impl_->openLock.acquire();
    if (!database->impl_->opened) {
      std::exception_ptr failure;
      try {
        co_await database->impl_->open(options.version);
      } catch (...) {
        failure = std::current_exception();
      }
      if (failure) {
        const auto found = registry().find(key);
        if (found != registry().end() && found->second.lock() == database) registry().erase(found);
        std::rethrow_exception(failure);
      }
    }
  }
  co_return database;
}

Store& Database::Impl::store(const std::string& name) {
  checkOpen();
  const auto found = storesByName.find(name);
  if (found != storesByName.end()) return *found->second;
  stores.push_back(std::make_unique<Store>(name));
  storesByName[name] = stores.back().get();
  return *stores.back();
}

void Database::Impl::checkOpen() const {
  if (closed) throw DatabaseException::databaseClosed();
}

void Database::Impl::checkTransaction(const Transaction* txn) const {
  if (txn && txn != currentTransaction) throw stateError(kTransactionNotActive);
}

void Database::Impl::checkNotInsideAction() const {
  if (actionScope > 0) throw stateError(kWriteInsideAction);
}

QCoro::Task<> Database::Impl::cooperate(const Transaction* txn) {
  if (!globalCooperator().needCooperate()) co_return;
  co_await globalCooperator().cooperate();
  if (txn) co_await ResumeInsideAction{actionScope};
}

void Database::Impl::clearForPass() {
  stat = ExportStat{};
  meta.reset();
  stores.clear();
  storesByName.clear();
  store("_main");
}

// Reads the file into the stores. Lines that cannot count are dropped and
// counted: bad lines, the lines of a commit that was not read whole, and,
// from a line that ends the reading (or a first line that is no meta line),
// every line to the end. Meta lines of wrong types fail.
QCoro::Task<LoadResult> Database::Impl::load(LineReader reader) {
  clearForPass();
  LoadResult result;
  const auto dropRest = [&]() -> QCoro::Task<> {
    result.corrupted = true;
    while (reader.next()) {
      ++result.setAside;
      if (globalCooperator().needCooperate()) co_await globalCooperator().cooperate();
    }
  };
  std::optional<std::string_view> text = reader.next();
  if (!text) co_return result;
  ++stat.lineCount;
  result.meta = readFirstLine(*text);
  if (!result.meta) {
    result.setAside = 1;
    co_await dropRest();
    result.setAside += static_cast<std::int64_t>(reader.droppedLines());
    co_return result;
  }

  // A commit of several lines is applied only once all of them were read.
  std::vector<RecordLine> group;
  std::int64_t groupSize = 0;
  const auto apply = [this](const RecordLine& line) {
    Store& target = store(line.store);
    if (target.loadRecord(std::make_shared<Record>(Record{line.key, line.deleted, line.value.readOnly()})))
      ++stat.obsoleteLineCount;
  };
  const auto dropOpenGroup = [&] {
    if (groupSize == 0) return;
    result.corrupted = true;
    result.setAside += static_cast<std::int64_t>(group.size());
    group.clear();
    groupSize = 0;
  };

  while ((text = reader.next())) {
    ++stat.lineCount;
    if (globalCooperator().needCooperate()) co_await globalCooperator().cooperate();
    ReadLine line = readLine(*text, true);
    switch (line.kind) {
      case ReadLine::Kind::Meta:
        dropOpenGroup();
        result.meta = line.meta;
        break;
      case ReadLine::Kind::Stop:
        dropOpenGroup();
        ++result.setAside;
        co_await dropRest();
        result.setAside += static_cast<std::int64_t>(reader.droppedLines());
        co_return result;
      case ReadLine::Kind::Bad:
        dropOpenGroup();
        result.corrupted = true;
        ++result.setAside;
        break;
      case ReadLine::Kind::Record:
        if (groupSize > 0 && line.commitLines > 0) dropOpenGroup();
        if (groupSize == 0 && line.commitLines > 1) {
          groupSize = line.commitLines;
          group.push_back(std::move(line.record));
        } else if (groupSize > 0) {
          group.push_back(std::move(line.record));
          if (static_cast<std::int64_t>(group.size()) == groupSize) {
            for (const auto& member : group) apply(member);
            group.clear();
            groupSize = 0;
          }
        } else {
          apply(line.record);
        }
        break;
    }
  }
  dropOpenGroup();
  result.setAside += static_cast<std::int64_t>(reader.droppedLines());
  result.unterminated = reader.endedWithoutLineEnd();
  co_return result;
}

std::string Database::Impl::keepDamagedCopy() {
  const std::string stamp =
      QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'")).toStdString();
  return storage.keepCopy(storage.fileSystem().readAll(storage.path()), stamp);
}

void Database::Impl::versionStep(std::int64_t newVersion) {
  // Runs inside the open, which holds the database lock; no transaction can
  // be waiting yet, so the version commit needs no lock of its own.
  ++lastTransactionId;
  Meta next;
  next.version = newVersion;
  storage.appendDurably(metaLineText(next) + "\n");
  ++stat.lineCount;
  meta = next;
}

QCoro::Task<> Database::Impl::open(std::optional<std::int64_t> requestedVersion) {
  std::exception_ptr failure;
  {
    const auto guard = co_await databaseLock.acquire();
    try {
      closed = false;
      storage.findOrCreate();
      LoadResult result;
      bool firstPassFailed = false;
      try {
        result = co_await load(storage.readLines());
      } catch (...) {
        firstPassFailed = true;
      }
      if (firstPassFailed) {
        // Malformed UTF-8 stops the strict reader; the tolerant one drops
        // such lines. A file that is plainly not of this format fails here too.
        result = co_await load(storage.readSafeLines());
        result.corrupted = true;
      }
      meta = result.meta;
      setAside.reset();
      if (result.corrupted) setAside = SetAsideLines{result.setAside, keepDamagedCopy()};
      if (result.unterminated) storage.markUnterminated();
      if (result.corrupted || compactionDue()) co_await compact();

      const std::int64_t fileVersion = meta ? meta->version : 0;
      if (!meta) meta = Meta{};
      opened = true;
      if (fileVersion == 0 || (requestedVersion && *requestedVersion != fileVersion))
        versionStep(requestedVersion.value_or(1));
    } catch (...) {
      failure = std::current_exception();
    }
    if (failure) {
      opened = false;
      closed = true;
    }
  }
  if (failure) std::rethrow_exception(failure);
  co_await databaseOperation();
}

}  // namespace korvan
