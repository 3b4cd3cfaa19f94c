// The engine against its peers on shop-shaped data, side by side in one run:
// opening the journal, committing a saved bill, a filtered, sorted and
// limited query, compaction, the event loop's longest stall and resident
// memory. NeDB runs in node (nedb_bench.js), SQLite through its C library.
//
//   engine_bench generate DIR SALES   makes the data files in DIR
//   engine_bench measure DIR NEDB_SCRIPT [RESULTS_JSON]
//   engine_bench find DIR ROUNDS      only the query, for a profiler
//   engine_bench compact DIR          only the compaction
//   engine_bench commit DIR           only the commits
#include <fcntl.h>
#include <malloc.h>
#include <sqlite3.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <qcoro/qcorotask.h>
#include <simdjson.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "database_impl.h"
#include "korvan/database.h"
#include "korvan/json.h"
#include "korvan/store_ref.h"
#include "korvan/testing/run_task.h"
#include "shop_data.h"

namespace {

using namespace korvan;
using korvan::testing::run;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

// The integer stores number their records from 1 in the order of the generated vectors, in the
// journal as in the SQLite and NeDB files. That shared numbering is what makes the keys of the
// three query results comparable.
const StoreRef products = intMapStore("products");
const StoreRef variants = intMapStore("variants");
const StoreRef sales = intMapStore("sales");
const StoreRef meta("meta", KeyType::Text);

// The query of measure 3: one month of sales, latest first, 50 of them.
const std::string kFrom = "2026-06-01";
// The end is exclusive. ISO dates sort as text in the order of time, so "2026-06-30" lies below
// this bound, and so would the same day with a time appended.
const std::string kTo = "2026-07-01";
constexpr int kQueryLimit = 50;

// Uses the steady clock, so a change of the system time during a run can't distort a figure.
double millisecondsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Takes a copy, so the caller's samples keep the order in which they were taken. With an even
// count it gives the upper of the middle two: 5, 1, 3, 2 sorts to 1, 2, 3, 5 and index 2 gives 3.
// The vector must not be empty.
double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// Every figure is taken this many times, in turns with its peers.
constexpr int kSamples = 5;

// The samples of one figure, in the order taken.
struct Samples {
  // The order matters: measure combines the stalls of different figures by their index. The
  // statistics below need at least one value.
  std::vector<double> values;
  void add(double value) { values.push_back(value); }
  double min() const { return *std::min_element(values.begin(), values.end()); }
  double max() const { return *std::max_element(values.begin(), values.end()); }
  double mid() const { return median(values); }
};

// Accepts the three codes that mean success: OK from most calls, ROW from a step with a result and
// DONE from a step that has finished. The message is read from the connection, so check has to
// come right after the call it judges.
void check(int code, sqlite3* db, const char* what) {
  if (code != SQLITE_OK && code != SQLITE_DONE && code != SQLITE_ROW)
    throw std::runtime_error(std::string(what) + ": " + sqlite3_errmsg(db));
}

void exec(sqlite3* db, const char* sql) { check(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), db, sql); }

// Owns one prepared statement. Copies are forbidden because two owners would finalize it twice.
// Finalizing a null pointer does nothing, so an owner may finalize early and set the pointer to
// null, as measureCommits does.
struct Statement {
  Statement(sqlite3* db, const char* sql) : db(db) { check(sqlite3_prepare_v2(db, sql, -1, &statement, nullptr), db, sql); }
  ~Statement() { sqlite3_finalize(statement); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  sqlite3* db;
  sqlite3_stmt* statement = nullptr;
};

// The second field of statm is the number of resident pages, so it is multiplied by the page size:
// 2,560 pages of 4,096 bytes are 10,485,760 bytes.
std::size_t residentBytes() {
  std::ifstream statm("/proc/self/statm");
  std::size_t total = 0, resident = 0;
  statm >> total >> resident;
  return resident * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

// The lateness of a 1 ms timer while something runs on the event loop.
class StallMeter {
 public:
  StallMeter() {
    // Qt's default timer type may shift its firings to save wake-ups, which would show up here as
    // lateness.
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setInterval(1);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      // The gap between two firings should be 1 ms, and anything beyond that is time in which the
      // loop couldn't turn. A gap of 9 ms counts as a stall of 8 ms.
      const double gap = static_cast<double>(clock_.nsecsElapsed()) / 1e6;
      clock_.restart();
      longest_ = std::max(longest_, gap - 1.0);
      ++firings_;
    });
  }
  // Clears the last result, so one meter can serve many samples. The timer fires only while the
  // event loop of this thread turns.
  void start() {
    longest_ = 0;
    firings_ = 0;
    clock_.start();
    timer_.start();
  }
  // Also counts the stretch from the last firing to the end.
  double stop() {
    // Work that never lets the loop turn produces no firing at all, and this line is what catches
    // it: 40 ms without a firing gives 39 ms, where the firings alone would leave zero.
    longest_ = std::max(longest_, static_cast<double>(clock_.nsecsElapsed()) / 1e6 - 1.0);
    timer_.stop();
    return longest_;
  }

 private:
  QTimer timer_;
  QElapsedTimer clock_;
  double longest_ = 0;
  int firings_ = 0;
};

// ---- generate ----------------------------------------------------------------

QCoro::Task<> putAll(Database& db, const StoreRef& store, const std::vector<Value>& values) {
  // 5,000 values go in as transactions of 2,000, 2,000 and 1,000. Each is awaited before start
  // moves on, which the lambda needs because it holds start by reference.
  constexpr std::size_t kBatch = 2000;
  for (std::size_t start = 0; start < values.size(); start += kBatch) {
    co_await db.transaction([&](Transaction& txn) -> QCoro::Task<> {
      for (std::size_t i = start; i < std::min(values.size(), start + kBatch); ++i)
        co_await store.record(static_cast<std::int64_t>(i + 1)).put(txn, values[i]);
    });
  }
}

void writeNedb(const fs::path& path, const std::vector<std::pair<std::string, const std::vector<Value>*>>& stores) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  for (const auto& [name, values] : stores) {
    for (std::size_t i = 0; i < values->size(); ++i) {
      // The record's own opening brace is cut off and its fields are joined to the new ones:
      // {"date":"x"} as the first sale becomes
      // {"_id":"sales:1","key":1,"store":"sales","date":"x"}. This needs a record with at least
      // one field, since a comma is written before the rest. All stores share one file, so the
      // store's name is part of the id.
      const std::string json = toJson((*values)[i]);
      // "key" as a number, so that NeDB can break ties of a sort in key order as the others do.
      out << R"({"_id":")" << name << ':' << (i + 1) << R"(","key":)" << (i + 1) << R"(,"store":")" << name << "\","
          << json.substr(1) << '\n';
    }
  }
}

void writeSqlite(const fs::path& path, const std::vector<Value>& saleValues) {
  // CREATE TABLE fails if the table exists, so a file from an earlier run has to go first.
  fs::remove(path);
  sqlite3* db = nullptr;
  check(sqlite3_open(path.c_str(), &db), db, "open");
  exec(db, "CREATE TABLE sales(key INTEGER PRIMARY KEY, doc TEXT NOT NULL)");
  // One transaction around all inserts. Without it SQLite would commit, and sync, after every row.
  exec(db, "BEGIN");
  {
    // The inner block finalizes the statement before the connection is closed, because
    // sqlite3_close refuses to close while a statement is open.
    Statement insert(db, "INSERT INTO sales(key, doc) VALUES(?1, ?2)");
    for (std::size_t i = 0; i < saleValues.size(); ++i) {
      const std::string json = toJson(saleValues[i]);
      sqlite3_bind_int64(insert.statement, 1, static_cast<sqlite3_int64>(i + 1));
      sqlite3_bind_text(insert.statement, 2, json.data(), static_cast<int>(json.size()), SQLITE_TRANSIENT);
      check(sqlite3_step(insert.statement), db, "insert");
      // A statement that has been stepped has to be reset before new values can be bound to it.
      sqlite3_reset(insert.statement);
    }
  }
  exec(db, "COMMIT");
  sqlite3_close(db);
}

// Writes the same records to each engine's file, except that SQLite gets only the sales, the one
// store its query reads. The directory then holds all that measure needs.
int generate(const fs::path& dir, int saleCount) {
  fs::create_directories(dir);
  const bench::ShopData data = bench::makeShopData(saleCount);
  const fs::path journal = dir / "shop.db";
  // Opening a journal that already exists would carry on with its old records.
  fs::remove(journal);
  {
    // The block lets go of the database before the other files are written.
    auto db = run(Database::open(journal.string()));
    run(putAll(*db, products, data.products));
    run(putAll(*db, variants, data.variants));
    run(putAll(*db, sales, data.sales));
  }
  writeNedb(dir / "shop.nedb", {{"products", &data.products}, {"variants", &data.variants}, {"sales", &data.sales}});
  writeSqlite(dir / "shop.sqlite", data.sales);
  // measure reads this count to number its new bills after the generated ones.
  std::ofstream(dir / "shop.count") << saleCount << '\n';
  std::cout << "generated " << data.products.size() << " products, " << data.variants.size() << " variants, "
            << data.sales.size() << " sales in " << dir << '\n';
  return 0;
}

// ---- measure -------------------------------------------------------------------

struct Row {
  std::string name;
  // The first figure of a row is the engine's own. printTable divides its median by that of each
  // peer, so a ratio below 1 means the engine took less.
  Samples korvan;
  std::string unit;
  std::vector<std::pair<std::string, Samples>> peers;  // name, figure
  std::string goal;
  bool met;  // by the medians
};

// A file that can't be read gives an empty string, not an error. For shop.count that still ends
// the run, because std::stoi throws on empty text.
std::string slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// A bare simdjson parse of every line of the journal, the floor of an open:
// parse alone, of the file already in memory, and read + parse.
struct ParseFloor {
  double parseMs = 0;
  double readAndParseMs = 0;
  std::size_t lines = 0;
};

// Two clocks run here: one from before the file is read and one from after. The difference between
// the two results is therefore the cost of reading.
ParseFloor bareSimdjsonParse(const fs::path& journal) {
  ParseFloor floor;
  const auto start = Clock::now();
  simdjson::padded_string text;
  if (simdjson::padded_string::load(journal.string()).get(text) != simdjson::SUCCESS)
    throw std::runtime_error("cannot read " + journal.string());
  const auto parseStart = Clock::now();
  simdjson::dom::parser parser;
  const char* at = text.data();
  const char* end = text.data() + text.size();
  while (at < end) {
    // A last line without a newline runs to the end of the text. The step past lineEnd then puts
    // the position one beyond end, and the loop stops.
    const char* lineEnd = static_cast<const char*>(std::memchr(at, '\n', static_cast<std::size_t>(end - at)));
    if (!lineEnd) lineEnd = end;
    // The element points into the parser's own buffers and is valid only until the next parse.
    // Nothing is kept from it; the parse only has to succeed.
    simdjson::dom::element root;
    // The rest of the file after a line is its padding; no copy is made.
    if (parser.parse(at, static_cast<std::size_t>(lineEnd - at), false).get(root) != simdjson::SUCCESS)
      throw std::runtime_error("bad line in the journal");
    ++floor.lines;
    at = lineEnd + 1;
  }
  floor.parseMs = millisecondsSince(parseStart);
  floor.readAndParseMs = millisecondsSince(start);
  return floor;
}

struct NedbFigures {
  double loadMs = 0;
  Samples findMs;
  std::vector<std::int64_t> keys;  // of the last query, in its order
};

// Runs the query in a node process and takes the figures from its standard output, which has to be
// a single JSON value with loadMs, findMs and keys. The load is timed once, the query kSamples
// times.
NedbFigures runNedb(const std::string& script, const fs::path& file) {
  // The bounds and the limit are passed on from the constants used for the other engines, so the
  // three can't drift apart. The option raises node's heap limit to 16 GB.
  const std::string command = "node --max-old-space-size=16384 " + script + " " + file.string() + " " + kFrom + " " +
                              kTo + " " + std::to_string(kQueryLimit) + " " + std::to_string(kSamples);
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) throw std::runtime_error("cannot start node");
  std::string output;
  char buffer[4096];
  while (std::fgets(buffer, sizeof buffer, pipe)) output += buffer;
  // The exit status is known only after the pipe is closed, so it is checked before the output is
  // parsed. On failure the output read so far goes into the error.
  if (::pclose(pipe) != 0) throw std::runtime_error("the NeDB run failed: " + output);
  const Value figures = parseJson(output);
  NedbFigures nedb;
  nedb.loadMs = figures["loadMs"].toDouble();
  for (const Value& time : figures["findMs"].asList()) nedb.findMs.add(time.toDouble());
  for (const Value& key : figures["keys"].asList()) nedb.keys.push_back(key.asInt());
  return nedb;
}

// Lower bound included, upper bound excluded, latest date first. sqliteQuery says the same in SQL;
// a change to one has to be made in the other, or keysCheck reports different keys.
Finder monthQuery() {
  return Finder{Filter::and_({Filter::greaterThanOrEquals("date", kFrom), Filter::lessThan("date", kTo)}),
                {SortOrder("date", false)},
                kQueryLimit};
}

// The statement is prepared once, outside the timing. Many sales share a date, so the key is the
// second sort term; without it the order among equals would be open and the comparison of keys
// meaningless.
std::vector<std::int64_t> sqliteQuery(sqlite3* db, Samples& milliseconds) {
  Statement query(db,
                  "SELECT key, doc FROM sales WHERE json_extract(doc, '$.date') >= ?1 AND json_extract(doc, '$.date') < ?2 "
                  "ORDER BY json_extract(doc, '$.date') DESC, key LIMIT ?3");
  std::vector<std::int64_t> keys;
  for (int round = 0; round < kSamples; ++round) {
    // The keys of earlier rounds are dropped, so the result holds those of the last round only.
    keys.clear();
    const auto start = Clock::now();
    // SQLITE_STATIC makes no copy of the text, which is fine for constants that live as long as
    // the program.
    sqlite3_bind_text(query.statement, 1, kFrom.data(), static_cast<int>(kFrom.size()), SQLITE_STATIC);
    sqlite3_bind_text(query.statement, 2, kTo.data(), static_cast<int>(kTo.size()), SQLITE_STATIC);
    sqlite3_bind_int(query.statement, 3, kQueryLimit);
    // The document's text is fetched for each row as well as its key, so that SQLite has to
    // deliver the record and not just find it.
    while (sqlite3_step(query.statement) == SQLITE_ROW) {
      keys.push_back(sqlite3_column_int64(query.statement, 0));
      (void)sqlite3_column_text(query.statement, 1);
    }
    sqlite3_reset(query.statement);
    milliseconds.add(millisecondsSince(start));
  }
  return keys;
}

// A saved bill: the sale, the stock of its variants, the invoice counter.
QCoro::Task<> saveBill(Database& db, const Value& sale, const std::vector<Value>& stock, std::int64_t number) {
  // All eight records, one sale, six variants and the counter, go in as one transaction, so a bill
  // is stored with its stock and number or not at all. The variants are written under the keys 1
  // to 6 each time and so replace the records before them.
  co_await db.transaction([&](Transaction& txn) -> QCoro::Task<> {
    co_await sales.record(number).put(txn, sale);
    for (std::size_t i = 0; i < stock.size(); ++i)
      co_await variants.record(static_cast<std::int64_t>(i + 1)).put(txn, stock[i]);
    co_await meta.record("invoiceCounter").put(txn, Value(number));
  });
}

// Each sample is the median of a block of commits.
struct CommitFigures {
  // The three hold samples of the same blocks of bills, so equal indexes belong to the same
  // stretch of time.
  Samples korvanMs, appendMs, sqliteMs;
  std::size_t bytes;
  double korvanFastestMs, appendFastestMs;
  std::int64_t compactions;  // of the journal, by the commits
};

// The bytes of a file from an offset on.
std::string tailOf(const fs::path& path, std::uintmax_t from) {
  std::ifstream in(path, std::ios::binary);
  in.seekg(static_cast<std::streamoff>(from));
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Saved bills committed into a journal, numbered from firstNumber on.
CommitFigures measureCommits(Database& db, const fs::path& dir, const bench::ShopData& data, std::int64_t firstNumber) {
  constexpr int kCommits = 200;
  const fs::path journal = db.path();
  std::vector<Value> stock(data.variants.begin(), data.variants.begin() + 6);
  // The counter belongs to the database and may not start at zero here, so only the difference at
  // the end is reported.
  const std::int64_t compactionsBefore = db.exportStat().compactCount;

  // The bytes a saved bill appends, taken from a first commit.
  const auto before = fs::file_size(journal);
  // This commit isn't timed. Its bytes are what the bare append writes for every later bill, so
  // that append does the same amount of disk work without the engine.
  run(saveBill(db, data.sales[0], stock, firstNumber));
  const std::string billBytes = tailOf(journal, before);

  const fs::path bare = dir / "bare-append.log";
  fs::remove(bare);
  // The append goes to a file of its own, so it never touches the journal that is being measured.
  const int fd = ::open(bare.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd < 0) throw std::runtime_error("cannot open " + bare.string());

  // SQLite with equal durability: WAL and a full sync at every commit.
  const fs::path sqlitePath = dir / "commit.sqlite";
  // The write-ahead log and shared-memory files belong to the database beside them, so all three
  // go together. The empty suffix stands for the database file itself.
  for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(sqlitePath.string() + suffix);
  sqlite3* sql = nullptr;
  check(sqlite3_open(sqlitePath.c_str(), &sql), sql, "open");
  exec(sql, "PRAGMA journal_mode=WAL");
  exec(sql, "PRAGMA synchronous=FULL");
  exec(sql, "CREATE TABLE records(store TEXT NOT NULL, key TEXT NOT NULL, doc TEXT NOT NULL, PRIMARY KEY(store, key))");
  Statement put(sql, "INSERT OR REPLACE INTO records(store, key, doc) VALUES(?1, ?2, ?3)");
  // The bindings outlast sqlite3_reset, but the key and document strings die after the call, so
  // SQLite is told to copy them. The store names are literals and need no copy.
  auto bind = [&](const char* store, const std::string& key, const std::string& doc) {
    sqlite3_bind_text(put.statement, 1, store, -1, SQLITE_STATIC);
    sqlite3_bind_text(put.statement, 2, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(put.statement, 3, doc.data(), static_cast<int>(doc.size()), SQLITE_TRANSIENT);
    check(sqlite3_step(put.statement), sql, "insert");
    sqlite3_reset(put.statement);
  };

  // In turns, so that the three see the same disk.
  std::vector<double> korvanTimes, appendTimes, sqliteTimes;
  // Starts at 1 because sale 0 was used up by the untimed commit.
  for (int i = 1; i < kCommits; ++i) {
    const Value& sale = data.sales[static_cast<std::size_t>(i)];
    // The program's event loop turns between two bills. Without that turn the
    // engine takes the bare append and SQLite's commit just before for a
    // stretch of its own work and pauses for the loop inside the bill.
    QCoreApplication::processEvents();
    auto start = Clock::now();
    run(saveBill(db, sale, stock, firstNumber + i));
    korvanTimes.push_back(millisecondsSince(start));

    start = Clock::now();
    // A short write counts as a failure, since the sample would then cover fewer bytes than a
    // bill. The sync is part of the timed stretch.
    if (::write(fd, billBytes.data(), billBytes.size()) != static_cast<ssize_t>(billBytes.size()) ||
        ::fdatasync(fd) != 0)
      throw std::runtime_error("bare append failed");
    appendTimes.push_back(millisecondsSince(start));

    start = Clock::now();
    // The records are turned into JSON inside the timed stretch, and the whole bill is one
    // transaction of eight rows.
    exec(sql, "BEGIN");
    bind("sales", std::to_string(i + 1), toJson(sale));
    for (std::size_t v = 0; v < stock.size(); ++v) bind("variants", std::to_string(v + 1), toJson(stock[v]));
    bind("meta", "invoiceCounter", std::to_string(i + 1));
    exec(sql, "COMMIT");
    sqliteTimes.push_back(millisecondsSince(start));
  }
  ::close(fd);
  // The connection can't be closed while the statement lives, and its destructor runs only at the
  // end of the function. So it is finalized by hand, and the null pointer turns the later finalize
  // into a no-op.
  sqlite3_finalize(put.statement);
  put.statement = nullptr;
  sqlite3_close(sql);
  // The braces fill CommitFigures in the order of its fields. The sample lists start empty and are
  // filled below, while the fastest times are taken over all timed commits, not over the blocks.
  CommitFigures figures{{},
                        {},
                        {},
                        billBytes.size(),
                        *std::min_element(korvanTimes.begin(), korvanTimes.end()),
                        *std::min_element(appendTimes.begin(), appendTimes.end()),
                        db.exportStat().compactCount - compactionsBefore};
  // 199 times in five blocks make 39 per block. Blocks cover the indexes 0 to 38, 39 to 77 and so
  // on up to 194, and the last four times are left out of the medians.
  const std::size_t block = korvanTimes.size() / kSamples;
  const auto blockMedian = [block](const std::vector<double>& times, int index) {
    // Each block is copied, because median sorts what it gets and the times have to stay in order
    // for the next block.
    return median(std::vector<double>(times.begin() + index * block, times.begin() + (index + 1) * block));
  };
  for (int i = 0; i < kSamples; ++i) {
    figures.korvanMs.add(blockMedian(korvanTimes, i));
    figures.appendMs.add(blockMedian(appendTimes, i));
    figures.sqliteMs.add(blockMedian(sqliteTimes, i));
  }
  return figures;
}

// Into a new journal of their own: there about every third bill passes the
// compaction threshold (each one rewrites six variants and the counter).
CommitFigures measureCommitsOnNewJournal(const fs::path& dir, const bench::ShopData& data) {
  const fs::path journal = dir / "commit.db";
  fs::remove(journal);
  // The journal is empty at the start, so the bills are numbered from 1.
  auto db = run(Database::open(journal.string()));
  return measureCommits(*db, dir, data, 1);
}

// The time covers opening, writing, syncing and closing. Removing the file lies outside it, both
// before and after.
double bareWrite(const fs::path& path, const std::string& bytes) {
  fs::remove(path);
  const auto start = Clock::now();
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) throw std::runtime_error("cannot open " + path.string());
  constexpr std::size_t kChunk = 5'000'000;
  // Writes in pieces of 5 MB with a shorter last one: 12 MB go out as 5, 5 and 2. Each piece has
  // to be written whole.
  for (std::size_t at = 0; at < bytes.size(); at += kChunk) {
    const std::size_t size = std::min(kChunk, bytes.size() - at);
    if (::write(fd, bytes.data() + at, size) != static_cast<ssize_t>(size)) throw std::runtime_error("write failed");
  }
  // Without the sync the figure would show only the copy into the page cache, not the way to the
  // disk.
  if (::fsync(fd) != 0) throw std::runtime_error("fsync failed");
  ::close(fd);
  const double milliseconds = millisecondsSince(start);
  fs::remove(path);
  return milliseconds;
}

// Text longer than 63 characters would be cut off by snprintf, never written past the buffer.
std::string fixed(double value, int decimals = 2) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

// The order is min/median/max, as the heading of printTable announces.
std::string range(const Samples& samples, int decimals = 2) {
  return fixed(samples.min(), decimals) + "/" + fixed(samples.mid(), decimals) + "/" + fixed(samples.max(), decimals);
}

// The factors divide the engine's median by that of the bare append, so 1.200x means a commit took
// a fifth longer than the plain write and sync of the same number of bytes.
void printCommits(const char* what, const CommitFigures& commits) {
  std::cout << "commit " << what << ": korvan " << range(commits.korvanMs, 3) << " ms, bare append "
            << range(commits.appendMs, 3) << " ms (" << fixed(commits.korvanMs.mid() / commits.appendMs.mid(), 3)
            << "x), SQLite " << range(commits.sqliteMs, 3) << " ms (" << commits.bytes << " bytes); fastest: korvan "
            << fixed(commits.korvanFastestMs, 3) << " ms, bare append " << fixed(commits.appendFastestMs, 3) << " ms; "
            << commits.compactions << " of the commits compacted the journal\n";
}

void printTable(const std::vector<Row>& rows) {
  std::printf("\nmin/median/max of %d samples; ratios of the medians\n", kSamples);
  std::printf("%-40s %-26s %-70s %s\n", "measure", "korvan", "peers (figure, korvan's ratio)", "goal");
  for (const Row& row : rows) {
    std::string peers;
    for (const auto& [name, figure] : row.peers) {
      if (!peers.empty()) peers += "; ";
      // The ratio is the engine's median over the peer's: 10 ms against 40 ms prints as 0.250x.
      peers += name + " " + range(figure) + " (" + fixed(row.korvan.mid() / figure.mid(), 3) + "x)";
    }
    std::printf("%-40s %-23s %-2s %-70s %s: %s\n", row.name.c_str(), range(row.korvan).c_str(), row.unit.c_str(),
                peers.c_str(), row.goal.c_str(), row.met ? "met" : "MISSED");
  }
}

// Keeps the single samples next to the summary, so the spread can be looked at later without
// another run.
Value samplesValue(const Samples& samples) {
  List values;
  for (const double value : samples.values) values.push_back(Value(value));
  return Value(Map{{"min", Value(samples.min())},
                   {"median", Value(samples.mid())},
                   {"max", Value(samples.max())},
                   {"samples", Value(std::move(values))}});
}

// The rows carry the same figures as the printed table; extra holds what the table leaves out and
// goes under "details".
void writeJson(const fs::path& path, const std::vector<Row>& rows, const Map& extra) {
  List list;
  for (const Row& row : rows) {
    Map peers;
    for (const auto& [name, figure] : row.peers) peers.append(name, samplesValue(figure));
    list.push_back(Value(Map{{"measure", Value(row.name)},
                             {"korvan", samplesValue(row.korvan)},
                             {"unit", Value(row.unit)},
                             {"peers", Value(std::move(peers))},
                             {"goal", Value(row.goal)},
                             {"met", Value(row.met)}}));
  }
  std::ofstream(path) << toJson(Value(Map{{"results", Value(std::move(list))}, {"details", Value(extra)}}),
                                JsonStyle::Indented)
                      << '\n';
}

// Looks for the first position where the two differ. If one list is just the start of the other
// there is none, and the counts are reported: 1, 2 against 1, 2, 3 gives "DIFFERENT counts: 2
// against 3".
std::string keysCheck(const std::vector<std::int64_t>& korvanKeys, const std::vector<std::int64_t>& peerKeys) {
  if (korvanKeys == peerKeys) return "same keys in the same order";
  for (std::size_t i = 0; i < std::min(korvanKeys.size(), peerKeys.size()); ++i) {
    if (korvanKeys[i] != peerKeys[i])
      return "DIFFERENT at " + std::to_string(i) + ": " + std::to_string(korvanKeys[i]) + " against " +
             std::to_string(peerKeys[i]);
  }
  return "DIFFERENT counts: " + std::to_string(korvanKeys.size()) + " against " + std::to_string(peerKeys.size());
}

struct OpenFigures {
  // All five are filled once per open, so index i means the same round in each. The ratio is the
  // growth of resident memory divided by the size of the journal.
  Samples openMs, parseMs, readAndParseMs, residentRatio, stallMs;
};

// Opens the journal afresh for every sample, in turns with the bare parse,
// and gives the last database opened.
std::shared_ptr<Database> measureOpens(const fs::path& journal, OpenFigures& figures) {
  const auto journalBytes = static_cast<double>(fs::file_size(journal));
  StallMeter stall;
  std::shared_ptr<Database> db;
  for (int sample = 0; sample < kSamples; ++sample) {
    // The bare parse comes first and frees its buffers on return, before memory is measured.
    const ParseFloor floor = bareSimdjsonParse(journal);
    figures.parseMs.add(floor.parseMs);
    figures.readAndParseMs.add(floor.readAndParseMs);
    // The database of the last round has to be released first, or its records would count as
    // memory already in use and the journal would be open twice.
    db.reset();
    // Freed heap can stay resident in the process. If it weren't given back here, the next open
    // would fill those pages again and its growth would look too small.
    malloc_trim(0);
    const std::size_t residentBefore = residentBytes();
    stall.start();
    const auto start = Clock::now();
    db = run(Database::open(journal.string()));
    // The open time is taken before the meter is stopped, so stopping it isn't part of the figure.
    figures.openMs.add(millisecondsSince(start));
    figures.stallMs.add(stall.stop());
    // Read while the database is still open, so the records it holds in memory are counted.
    figures.residentRatio.add(static_cast<double>(residentBytes() - residentBefore) / journalBytes);
    std::cout << "open " << sample + 1 << ": " << fixed(figures.openMs.values.back(), 1) << " ms (parse "
              << fixed(floor.parseMs, 1) << ", read + parse " << fixed(floor.readAndParseMs, 1) << "), resident "
              << fixed(figures.residentRatio.values.back(), 3) << "x, stall " << fixed(figures.stallMs.values.back())
              << " ms" << std::endl;
  }
  return db;
}

int measure(const fs::path& dir, const std::string& nedbScript, const fs::path& resultsPath) {
  const int saleCount = std::stoi(slurp(dir / "shop.count"));
  const fs::path master = dir / "shop.db";
  const fs::path journal = dir / "run.db";
  // Everything below works on a copy, since the commits and compactions change the journal. The
  // generated file stays as it was, and each run starts from the same state.
  fs::copy_file(master, journal, fs::copy_options::overwrite_existing);
  const auto journalBytes = fs::file_size(journal);
  std::cout << "journal: " << saleCount << " sales, " << fixed(static_cast<double>(journalBytes) / 1e6, 1) << " MB\n";
  StallMeter stall;

  // 1. Open, and resident memory over it.
  OpenFigures opens;
  // This database stays open for the rest of the run. The query has to come before the commits:
  // they add sales that the SQLite and NeDB files don't have, which could change the keys
  // compared.
  auto db = measureOpens(journal, opens);

  std::cout << "NeDB (node) loading and querying..." << std::endl;
  const NedbFigures nedb = runNedb(nedbScript, dir / "shop.nedb");
  std::cout << "NeDB load " << fixed(nedb.loadMs, 0) << " ms, find " << range(nedb.findMs) << " ms\n";

  // 3. Filter + sort + limit, after one round that warms the caches.
  const Finder query = monthQuery();
  run(sales.find(*db, query));
  Samples findMs;
  Samples findStallMs;
  std::vector<std::int64_t> korvanKeys;
  for (int round = 0; round < kSamples; ++round) {
    // The meter and the clock cover the query alone; the keys are collected after both have been
    // read.
    stall.start();
    const auto start = Clock::now();
    const auto found = run(sales.find(*db, query));
    findMs.add(millisecondsSince(start));
    findStallMs.add(stall.stop());
    korvanKeys.clear();
    for (const auto& snapshot : found) korvanKeys.push_back(snapshot.key.asInt());
  }
  sqlite3* sql = nullptr;
  // Opened read-only, so the query can't change the generated file.
  check(sqlite3_open_v2((dir / "shop.sqlite").c_str(), &sql, SQLITE_OPEN_READONLY, nullptr), sql, "open");
  Samples sqliteFindMs;
  const std::vector<std::int64_t> sqliteKeys = sqliteQuery(sql, sqliteFindMs);
  sqlite3_close(sql);
  // A mismatch doesn't stop the run. The text is printed and written to the results, since a speed
  // ratio means little if the engines gave different answers.
  const std::string sqliteCheck = keysCheck(korvanKeys, sqliteKeys);
  const std::string nedbCheck = keysCheck(korvanKeys, nedb.keys);
  std::cout << "find: korvan " << range(findMs) << " ms, SQLite " << range(sqliteFindMs) << " ms; against SQLite: "
            << sqliteCheck << "; against NeDB: " << nedbCheck << '\n';

  // 2. Commits: into the shop's journal just opened, as the program saves a
  // bill, and into a new journal, whose commits compact it often.
  const bench::ShopData commitData = bench::makeShopData(200);
  // With 100,000 sales the first new bill gets the key 100,001, so no generated sale is
  // overwritten. The first six variants are.
  const CommitFigures commits = measureCommits(*db, dir, commitData, saleCount + 1);
  printCommits("into the opened journal", commits);
  const CommitFigures newJournalCommits = measureCommitsOnNewJournal(dir, commitData);
  printCommits("into a new journal", newJournalCommits);

  // 4. Compaction from the records in memory, in turns with the bare write of its bytes.
  Samples compactMs, compactStallMs, bareWriteMs;
  for (int sample = 0; sample < kSamples; ++sample) {
    stall.start();
    const auto start = Clock::now();
    // Compaction is started directly on the implementation, so it runs in every sample whatever
    // the journal's size.
    run(implOf(*db).compact());
    compactMs.add(millisecondsSince(start));
    compactStallMs.add(stall.stop());
    // The journal is read after its compaction, so the bare write gets exactly the bytes that
    // compaction left. The argument is evaluated before bareWrite starts its clock, which keeps
    // the reading out of the figure.
    bareWriteMs.add(bareWrite(dir / "bare-write.tmp", slurp(journal)));
    std::cout << "compaction " << sample + 1 << ": " << fixed(compactMs.values.back(), 1) << " ms, bare write "
              << fixed(bareWriteMs.values.back(), 1) << " ms" << std::endl;
  }

  // Each sample is the worst of the three activities in that round: stalls of 3, 1 and 5 ms give
  // 5. The goal is then judged by the median of these maxima.
  Samples longestStall;
  for (int i = 0; i < kSamples; ++i)
    longestStall.add(std::max({opens.stallMs.values[i], findStallMs.values[i], compactStallMs.values[i]}));
  // Each goal is worked out here from the medians, and its text is written separately, so the two
  // have to be changed together. For the query both conditions must hold: at 2 ms, SQLite has to
  // need at least 40 ms and NeDB at least 10 ms. NeDB's load is one sample, so its min, median and
  // max are equal.
  const std::vector<Row> rows = {
      {"1. open of the journal", opens.openMs, "ms",
       {{"simdjson read+parse", opens.readAndParseMs}, {"simdjson parse", opens.parseMs}, {"NeDB load", Samples{{nedb.loadMs}}}},
       "<= 2x the read+parse", opens.openMs.mid() <= 2 * opens.readAndParseMs.mid()},
      {"2. commit of a saved bill (8 records) into the opened journal", commits.korvanMs, "ms",
       {{"bare append+fdatasync", commits.appendMs}, {"SQLite WAL FULL", commits.sqliteMs}}, "<= 1.2x the bare append",
       commits.korvanMs.mid() <= 1.2 * commits.appendMs.mid()},
      {"3. month filter, date desc, limit 50", findMs, "ms", {{"SQLite json_extract", sqliteFindMs}, {"NeDB find", nedb.findMs}},
       ">= 20x faster than SQLite, >= 5x than NeDB",
       findMs.mid() * 20 <= sqliteFindMs.mid() && findMs.mid() * 5 <= nedb.findMs.mid()},
      {"4. compaction", compactMs, "ms", {{"bare write+fsync", bareWriteMs}}, "<= 1.5x the bare write",
       compactMs.mid() <= 1.5 * bareWriteMs.mid()},
      {"5. longest loop stall (1, 3, 4)", longestStall, "ms", {}, "<= 8 ms", longestStall.mid() <= 8},
      {"6. resident memory / journal size", opens.residentRatio, "x", {}, "<= 2x", opens.residentRatio.mid() <= 2},
  };
  printTable(rows);
  std::printf("\nstalls (max): open %.2f ms, find %.2f ms, compaction %.2f ms; a %.1f MB journal\n", opens.stallMs.max(),
              findStallMs.max(), compactStallMs.max(), static_cast<double>(journalBytes) / 1e6);
  // The details keep the new journal's commits, which have no row of their own and no goal.
  writeJson(resultsPath, rows,
            Map{{"sales", Value(saleCount)},
                {"journalBytes", Value(static_cast<std::int64_t>(journalBytes))},
                {"commitBytes", Value(static_cast<std::int64_t>(commits.bytes))},
                {"commitFastestMs", Value(commits.korvanFastestMs)},
                {"bareAppendFastestMs", Value(commits.appendFastestMs)},
                {"commitCompactions", Value(commits.compactions)},
                {"newJournalCommitMs", samplesValue(newJournalCommits.korvanMs)},
                {"newJournalBareAppendMs", samplesValue(newJournalCommits.appendMs)},
                {"newJournalCommitCompactions", Value(newJournalCommits.compactions)},
                {"openStallMs", samplesValue(opens.stallMs)},
                {"findStallMs", samplesValue(findStallMs)},
                {"compactStallMs", samplesValue(compactStallMs)},
                {"queryAgainstSqlite", Value(sqliteCheck)},
                {"queryAgainstNedb", Value(nedbCheck)}});
  std::cout << "figures written to " << resultsPath << '\n';
  return 0;
}

// Only the query, many times over, for a profiler.
int profileFind(const fs::path& dir, int rounds) {
  // Copies over run.db, the same working file that measure uses, so what an earlier measure left
  // there is replaced.
  fs::copy_file(dir / "shop.db", dir / "run.db", fs::copy_options::overwrite_existing);
  auto db = run(Database::open((dir / "run.db").string()));
  std::vector<double> times;
  for (int round = 0; round < rounds; ++round) {
    const auto start = Clock::now();
    run(sales.find(*db, monthQuery()));
    times.push_back(millisecondsSince(start));
  }
  std::cout << "find: median " << fixed(median(times)) << " ms, fastest " << fixed(*std::min_element(times.begin(), times.end()))
            << " ms over " << rounds << " rounds\n";
  return 0;
}

// Only the commits, for a profiler.
int profileCommits(const fs::path& dir) {
  // Needs no generated files, only an existing directory: the data is made here and the journal is
  // created anew.
  printCommits("into a new journal", measureCommitsOnNewJournal(dir, bench::makeShopData(200)));
  return 0;
}

// Only the compaction, for a profiler or strace.
int profileCompact(const fs::path& dir) {
  fs::copy_file(dir / "shop.db", dir / "run.db", fs::copy_options::overwrite_existing);
  // The open lies outside the meter and the clock, so both show the compaction alone.
  auto db = run(Database::open((dir / "run.db").string()));
  StallMeter stall;
  stall.start();
  const auto start = Clock::now();
  run(implOf(*db).compact());
  // Taken before stop() is called, and before anything is printed.
  const double milliseconds = millisecondsSince(start);
  std::cout << "compaction: " << fixed(milliseconds, 1) << " ms, longest stall " << fixed(stall.stop()) << " ms\n";
  return 0;
}

// Only the open, for a profiler.
int profileOpen(const fs::path& dir) {
  OpenFigures figures;
  // Works on the generated journal itself, not on a copy, and drops the database it gets back. The
  // figures of each open are printed by measureOpens as it goes.
  measureOpens(dir / "shop.db", figures);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // The engine's tasks and the stall timer need Qt's event loop, which needs an application
  // object.
  QCoreApplication application(argc, argv);
  try {
    const std::vector<std::string> args(argv + 1, argv + argc);
    // The number of arguments has to fit as well as the word. Anything that matches no line falls
    // through to the usage text and exit code 2.
    if (args.size() == 3 && args[0] == "generate") return generate(args[1], std::stoi(args[2]));
    if (args.size() == 2 && args[0] == "commit") return profileCommits(args[1]);
    if (args.size() == 2 && args[0] == "compact") return profileCompact(args[1]);
    if (args.size() == 2 && args[0] == "open") return profileOpen(args[1]);
    if (args.size() == 3 && args[0] == "find") return profileFind(args[1], std::stoi(args[2]));
    // Without a path for the results they go to results.json in the data directory.
    if ((args.size() == 3 || args.size() == 4) && args[0] == "measure")
      return measure(args[1], args[2], args.size() == 4 ? fs::path(args[3]) : fs::path(args[1]) / "results.json");
    std::cerr << "usage: engine_bench generate DIR SALES | engine_bench measure DIR NEDB_SCRIPT [RESULTS_JSON]\n";
    return 2;
  } catch (const std::exception& error) {
    // Failures from the engine, SQLite, node, the file system and number parsing end up here as
    // one line and exit code 1. A missed goal is not a failure: measure still returns 0.
    std::cerr << "engine_bench: " << error.what() << '\n';
    return 1;
  }
}
