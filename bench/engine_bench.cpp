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

const StoreRef products = intMapStore("products");
const StoreRef variants = intMapStore("variants");
const StoreRef sales = intMapStore("sales");
const StoreRef meta("meta", KeyType::Text);

// The query of measure 3: one month of sales, latest first, 50 of them.
const std::string kFrom = "2026-06-01";
const std::string kTo = "2026-07-01";
constexpr int kQueryLimit = 50;

double millisecondsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

void check(int code, sqlite3* db, const char* what) {
  if (code != SQLITE_OK && code != SQLITE_DONE && code != SQLITE_ROW)
    throw std::runtime_error(std::string(what) + ": " + sqlite3_errmsg(db));
}

void exec(sqlite3* db, const char* sql) { check(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), db, sql); }

struct Statement {
  Statement(sqlite3* db, const char* sql) : db(db) { check(sqlite3_prepare_v2(db, sql, -1, &statement, nullptr), db, sql); }
  ~Statement() { sqlite3_finalize(statement); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  sqlite3* db;
  sqlite3_stmt* statement = nullptr;
};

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
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setInterval(1);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      const double gap = static_cast<double>(clock_.nsecsElapsed()) / 1e6;
      clock_.restart();
      longest_ = std::max(longest_, gap - 1.0);
      ++firings_;
    });
  }
  void start() {
    longest_ = 0;
    firings_ = 0;
    clock_.start();
    timer_.start();
  }
  // Also counts the stretch from the last firing to the end.
  double stop() {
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
      const std::string json = toJson((*values)[i]);
      out << R"({"_id":")" << name << ':' << (i + 1) << R"(","store":")" << name << "\"," << json.substr(1) << '\n';
    }
  }
}

void writeSqlite(const fs::path& path, const std::vector<Value>& saleValues) {
  fs::remove(path);
  sqlite3* db = nullptr;
  check(sqlite3_open(path.c_str(), &db), db, "open");
  exec(db, "CREATE TABLE sales(key INTEGER PRIMARY KEY, doc TEXT NOT NULL)");
  exec(db, "BEGIN");
  {
    Statement insert(db, "INSERT INTO sales(key, doc) VALUES(?1, ?2)");
    for (std::size_t i = 0; i < saleValues.size(); ++i) {
      const std::string json = toJson(saleValues[i]);
      sqlite3_bind_int64(insert.statement, 1, static_cast<sqlite3_int64>(i + 1));
      sqlite3_bind_text(insert.statement, 2, json.data(), static_cast<int>(json.size()), SQLITE_TRANSIENT);
      check(sqlite3_step(insert.statement), db, "insert");
      sqlite3_reset(insert.statement);
    }
  }
  exec(db, "COMMIT");
  sqlite3_close(db);
}

int generate(const fs::path& dir, int saleCount) {
  fs::create_directories(dir);
  const bench::ShopData data = bench::makeShopData(saleCount);
  const fs::path journal = dir / "shop.db";
  fs::remove(journal);
  {
    auto db = run(Database::open(journal.string()));
    run(putAll(*db, products, data.products));
    run(putAll(*db, variants, data.variants));
    run(putAll(*db, sales, data.sales));
  }
  writeNedb(dir / "shop.nedb", {{"products", &data.products}, {"variants", &data.variants}, {"sales", &data.sales}});
  writeSqlite(dir / "shop.sqlite", data.sales);
  std::ofstream(dir / "shop.count") << saleCount << '\n';
  std::cout << "generated " << data.products.size() << " products, " << data.variants.size() << " variants, "
            << data.sales.size() << " sales in " << dir << '\n';
  return 0;
}

// ---- measure -------------------------------------------------------------------

struct Row {
  std::string name;
  double korvan;
  std::string unit;
  std::vector<std::pair<std::string, double>> peers;  // name, figure
  std::string goal;
  bool met;
};

std::string slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

double bareSimdjsonParse(const fs::path& journal, std::size_t& lines) {
  const auto start = Clock::now();
  simdjson::padded_string text;
  if (simdjson::padded_string::load(journal.string()).get(text) != simdjson::SUCCESS)
    throw std::runtime_error("cannot read " + journal.string());
  simdjson::dom::parser parser;
  lines = 0;
  const char* at = text.data();
  const char* end = text.data() + text.size();
  while (at < end) {
    const char* lineEnd = static_cast<const char*>(std::memchr(at, '\n', static_cast<std::size_t>(end - at)));
    if (!lineEnd) lineEnd = end;
    simdjson::dom::element root;
    // The rest of the file after a line is its padding; no copy is made.
    if (parser.parse(at, static_cast<std::size_t>(lineEnd - at), false).get(root) != simdjson::SUCCESS)
      throw std::runtime_error("bad line in the journal");
    ++lines;
    at = lineEnd + 1;
  }
  return millisecondsSince(start);
}

struct NedbFigures {
  double loadMs = 0;
  double findMs = 0;
  std::int64_t found = 0;
};

NedbFigures runNedb(const std::string& script, const fs::path& file) {
  const std::string command = "node --max-old-space-size=16384 " + script + " " + file.string() + " " + kFrom + " " +
                              kTo + " " + std::to_string(kQueryLimit);
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) throw std::runtime_error("cannot start node");
  std::string output;
  char buffer[4096];
  while (std::fgets(buffer, sizeof buffer, pipe)) output += buffer;
  if (::pclose(pipe) != 0) throw std::runtime_error("the NeDB run failed: " + output);
  const Value figures = parseJson(output);
  return {figures["loadMs"].toDouble(), figures["findMs"].toDouble(), figures["found"].asInt()};
}

Finder monthQuery() {
  return Finder{Filter::and_({Filter::greaterThanOrEquals("date", kFrom), Filter::lessThan("date", kTo)}),
                {SortOrder("date", false)},
                kQueryLimit};
}

std::vector<std::int64_t> sqliteQuery(sqlite3* db, double& milliseconds) {
  Statement query(db,
                  "SELECT key, doc FROM sales WHERE json_extract(doc, '$.date') >= ?1 AND json_extract(doc, '$.date') < ?2 "
                  "ORDER BY json_extract(doc, '$.date') DESC, key LIMIT ?3");
  std::vector<double> times;
  std::vector<std::int64_t> keys;
  for (int round = 0; round < 5; ++round) {
    keys.clear();
    const auto start = Clock::now();
    sqlite3_bind_text(query.statement, 1, kFrom.data(), static_cast<int>(kFrom.size()), SQLITE_STATIC);
    sqlite3_bind_text(query.statement, 2, kTo.data(), static_cast<int>(kTo.size()), SQLITE_STATIC);
    sqlite3_bind_int(query.statement, 3, kQueryLimit);
    while (sqlite3_step(query.statement) == SQLITE_ROW) {
      keys.push_back(sqlite3_column_int64(query.statement, 0));
      (void)sqlite3_column_text(query.statement, 1);
    }
    sqlite3_reset(query.statement);
    times.push_back(millisecondsSince(start));
  }
  milliseconds = median(times);
  return keys;
}

// A saved bill: the sale, the stock of its variants, the invoice counter.
QCoro::Task<> saveBill(Database& db, const Value& sale, const std::vector<Value>& stock, std::int64_t number) {
  co_await db.transaction([&](Transaction& txn) -> QCoro::Task<> {
    co_await sales.record(number).put(txn, sale);
    for (std::size_t i = 0; i < stock.size(); ++i)
      co_await variants.record(static_cast<std::int64_t>(i + 1)).put(txn, stock[i]);
    co_await meta.record("invoiceCounter").put(txn, Value(number));
  });
}

struct CommitFigures {
  double korvanMs, appendMs, sqliteMs;
  std::size_t bytes;
  double korvanFastestMs, appendFastestMs;
};

CommitFigures measureCommits(const fs::path& dir, const bench::ShopData& data) {
  constexpr int kCommits = 200;
  const fs::path journal = dir / "commit.db";
  fs::remove(journal);
  std::vector<Value> stock(data.variants.begin(), data.variants.begin() + 6);
  auto db = run(Database::open(journal.string()));

  // The bytes a saved bill appends, taken from a first commit.
  const auto before = fs::file_size(journal);
  run(saveBill(*db, data.sales[0], stock, 1));
  const std::string billBytes = slurp(journal).substr(before);

  const fs::path bare = dir / "bare-append.log";
  fs::remove(bare);
  const int fd = ::open(bare.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd < 0) throw std::runtime_error("cannot open " + bare.string());

  // SQLite with equal durability: WAL and a full sync at every commit.
  const fs::path sqlitePath = dir / "commit.sqlite";
  for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(sqlitePath.string() + suffix);
  sqlite3* sql = nullptr;
  check(sqlite3_open(sqlitePath.c_str(), &sql), sql, "open");
  exec(sql, "PRAGMA journal_mode=WAL");
  exec(sql, "PRAGMA synchronous=FULL");
  exec(sql, "CREATE TABLE records(store TEXT NOT NULL, key TEXT NOT NULL, doc TEXT NOT NULL, PRIMARY KEY(store, key))");
  Statement put(sql, "INSERT OR REPLACE INTO records(store, key, doc) VALUES(?1, ?2, ?3)");
  auto bind = [&](const char* store, const std::string& key, const std::string& doc) {
    sqlite3_bind_text(put.statement, 1, store, -1, SQLITE_STATIC);
    sqlite3_bind_text(put.statement, 2, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(put.statement, 3, doc.data(), static_cast<int>(doc.size()), SQLITE_TRANSIENT);
    check(sqlite3_step(put.statement), sql, "insert");
    sqlite3_reset(put.statement);
  };

  // In turns, so that the three see the same disk.
  std::vector<double> korvanTimes, appendTimes, sqliteTimes;
  for (int i = 1; i < kCommits; ++i) {
    const Value& sale = data.sales[static_cast<std::size_t>(i)];
    auto start = Clock::now();
    run(saveBill(*db, sale, stock, i + 1));
    korvanTimes.push_back(millisecondsSince(start));

    start = Clock::now();
    if (::write(fd, billBytes.data(), billBytes.size()) != static_cast<ssize_t>(billBytes.size()) ||
        ::fdatasync(fd) != 0)
      throw std::runtime_error("bare append failed");
    appendTimes.push_back(millisecondsSince(start));

    start = Clock::now();
    exec(sql, "BEGIN");
    bind("sales", std::to_string(i + 1), toJson(sale));
    for (std::size_t v = 0; v < stock.size(); ++v) bind("variants", std::to_string(v + 1), toJson(stock[v]));
    bind("meta", "invoiceCounter", std::to_string(i + 1));
    exec(sql, "COMMIT");
    sqliteTimes.push_back(millisecondsSince(start));
  }
  ::close(fd);
  sqlite3_finalize(put.statement);
  put.statement = nullptr;
  sqlite3_close(sql);
  return {median(korvanTimes), median(appendTimes), median(sqliteTimes), billBytes.size(),
          *std::min_element(korvanTimes.begin(), korvanTimes.end()),
          *std::min_element(appendTimes.begin(), appendTimes.end())};
}

double bareWrite(const fs::path& path, const std::string& bytes) {
  fs::remove(path);
  const auto start = Clock::now();
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) throw std::runtime_error("cannot open " + path.string());
  constexpr std::size_t kChunk = 5'000'000;
  for (std::size_t at = 0; at < bytes.size(); at += kChunk) {
    const std::size_t size = std::min(kChunk, bytes.size() - at);
    if (::write(fd, bytes.data() + at, size) != static_cast<ssize_t>(size)) throw std::runtime_error("write failed");
  }
  if (::fsync(fd) != 0) throw std::runtime_error("fsync failed");
  ::close(fd);
  const double milliseconds = millisecondsSince(start);
  fs::remove(path);
  return milliseconds;
}

std::string fixed(double value, int decimals = 2) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

void printTable(const std::vector<Row>& rows) {
  std::printf("\n%-44s %14s  %-44s %s\n", "measure", "korvan", "peers (figure, korvan's ratio)", "goal");
  for (const Row& row : rows) {
    std::string peers;
    for (const auto& [name, figure] : row.peers) {
      if (!peers.empty()) peers += "; ";
      peers += name + " " + fixed(figure) + " (" + fixed(row.korvan / figure, 3) + "x)";
    }
    std::printf("%-44s %11s %-2s  %-44s %s: %s\n", row.name.c_str(), fixed(row.korvan).c_str(), row.unit.c_str(),
                peers.c_str(), row.goal.c_str(), row.met ? "met" : "MISSED");
  }
}

void writeJson(const fs::path& path, const std::vector<Row>& rows, const Map& extra) {
  List list;
  for (const Row& row : rows) {
    Map peers;
    for (const auto& [name, figure] : row.peers) peers.append(name, Value(figure));
    list.push_back(Value(Map{{"measure", Value(row.name)},
                             {"korvan", Value(row.korvan)},
                             {"unit", Value(row.unit)},
                             {"peers", Value(std::move(peers))},
                             {"goal", Value(row.goal)},
                             {"met", Value(row.met)}}));
  }
  std::ofstream(path) << toJson(Value(Map{{"results", Value(std::move(list))}, {"details", Value(extra)}}),
                                JsonStyle::Indented)
                      << '\n';
}

int measure(const fs::path& dir, const std::string& nedbScript, const fs::path& resultsPath) {
  const int saleCount = std::stoi(slurp(dir / "shop.count"));
  const fs::path master = dir / "shop.db";
  const fs::path journal = dir / "run.db";
  fs::copy_file(master, journal, fs::copy_options::overwrite_existing);
  const auto journalBytes = fs::file_size(journal);
  std::cout << "journal: " << saleCount << " sales, " << fixed(static_cast<double>(journalBytes) / 1e6, 1) << " MB\n";
  StallMeter stall;

  // 1. Open.
  std::size_t parsedLines = 0;
  const double bareParseMs = bareSimdjsonParse(journal, parsedLines);
  std::cout << "bare simdjson parse: " << fixed(bareParseMs, 1) << " ms for " << parsedLines << " lines\n";
  malloc_trim(0);
  const std::size_t residentBefore = residentBytes();
  stall.start();
  auto start = Clock::now();
  auto db = run(Database::open(journal.string()));
  const double openMs = millisecondsSince(start);
  const double openStallMs = stall.stop();
  const std::size_t residentAfter = residentBytes();
  malloc_trim(0);
  const std::size_t residentTrimmed = residentBytes();
  std::cout << "korvan open: " << fixed(openMs, 1) << " ms, longest stall " << fixed(openStallMs) << " ms\n";

  std::cout << "NeDB (node) loading and querying..." << std::endl;
  const NedbFigures nedb = runNedb(nedbScript, dir / "shop.nedb");
  std::cout << "NeDB load " << fixed(nedb.loadMs, 0) << " ms, find " << fixed(nedb.findMs) << " ms\n";

  // 3. Filter + sort + limit.
  const Finder query = monthQuery();
  std::vector<double> findTimes;
  std::vector<std::int64_t> korvanKeys;
  double findStallMs = 0;
  for (int round = 0; round < 20; ++round) {
    stall.start();
    start = Clock::now();
    const auto found = run(sales.find(*db, query));
    findTimes.push_back(millisecondsSince(start));
    findStallMs = std::max(findStallMs, stall.stop());
    korvanKeys.clear();
    for (const auto& snapshot : found) korvanKeys.push_back(snapshot.key.asInt());
  }
  const double findMs = median(findTimes);
  sqlite3* sql = nullptr;
  check(sqlite3_open_v2((dir / "shop.sqlite").c_str(), &sql, SQLITE_OPEN_READONLY, nullptr), sql, "open");
  double sqliteFindMs = 0;
  const std::vector<std::int64_t> sqliteKeys = sqliteQuery(sql, sqliteFindMs);
  sqlite3_close(sql);
  if (korvanKeys != sqliteKeys) std::cout << "WARNING: korvan and SQLite found different records\n";
  std::cout << "find: korvan " << fixed(findMs) << " ms, SQLite " << fixed(sqliteFindMs) << " ms\n";

  // 2. Commits.
  const bench::ShopData commitData = bench::makeShopData(200);
  const CommitFigures commits = measureCommits(dir, commitData);
  std::cout << "commit: korvan " << fixed(commits.korvanMs, 3) << " ms, bare append " << fixed(commits.appendMs, 3)
            << " ms, SQLite " << fixed(commits.sqliteMs, 3) << " ms (" << commits.bytes << " bytes); fastest: korvan "
            << fixed(commits.korvanFastestMs, 3) << " ms, bare append " << fixed(commits.appendFastestMs, 3) << " ms\n";

  // 4. Compaction, from the records in memory.
  stall.start();
  start = Clock::now();
  run(implOf(*db).compact());
  const double compactMs = millisecondsSince(start);
  const double compactStallMs = stall.stop();
  const std::string compacted = slurp(journal);
  const double bareWriteMs = bareWrite(dir / "bare-write.tmp", compacted);
  std::cout << "compaction: " << fixed(compactMs, 1) << " ms, bare write " << fixed(bareWriteMs, 1) << " ms\n";

  const double longestStall = std::max({openStallMs, findStallMs, compactStallMs});
  const double residentGrowth = static_cast<double>(residentAfter - residentBefore);
  const double residentRatio = residentGrowth / static_cast<double>(journalBytes);
  const std::vector<Row> rows = {
      {"1. open of the journal", openMs, "ms", {{"simdjson parse", bareParseMs}, {"NeDB load", nedb.loadMs}},
       "<= 2x the bare parse", openMs <= 2 * bareParseMs},
      {"2. commit of a saved bill (8 records)", commits.korvanMs, "ms",
       {{"bare append+fdatasync", commits.appendMs}, {"SQLite WAL FULL", commits.sqliteMs}}, "<= 1.2x the bare append",
       commits.korvanMs <= 1.2 * commits.appendMs},
      {"3. month filter, date desc, limit 50", findMs, "ms", {{"SQLite json_extract", sqliteFindMs}, {"NeDB find", nedb.findMs}},
       ">= 20x faster than SQLite, >= 5x than NeDB", findMs * 20 <= sqliteFindMs && findMs * 5 <= nedb.findMs},
      {"4. compaction", compactMs, "ms", {{"bare write+fsync", bareWriteMs}}, "<= 1.5x the bare write",
       compactMs <= 1.5 * bareWriteMs},
      {"5. longest loop stall (1, 3, 4)", longestStall, "ms", {}, "<= 8 ms", longestStall <= 8},
      {"6. resident memory / journal size", residentRatio, "x", {}, "<= 2x", residentRatio <= 2},
  };
  printTable(rows);
  std::printf("\nstalls: open %.2f ms, find %.2f ms, compaction %.2f ms; resident growth %.1f MB (%.1f MB after "
              "malloc_trim) for a %.1f MB journal\n",
              openStallMs, findStallMs, compactStallMs, residentGrowth / 1e6,
              static_cast<double>(residentTrimmed - residentBefore) / 1e6, static_cast<double>(journalBytes) / 1e6);
  writeJson(resultsPath, rows,
            Map{{"sales", Value(saleCount)},
                {"journalBytes", Value(static_cast<std::int64_t>(journalBytes))},
                {"commitBytes", Value(static_cast<std::int64_t>(commits.bytes))},
                {"commitFastestMs", Value(commits.korvanFastestMs)},
                {"bareAppendFastestMs", Value(commits.appendFastestMs)},
                {"openStallMs", Value(openStallMs)},
                {"findStallMs", Value(findStallMs)},
                {"compactStallMs", Value(compactStallMs)},
                {"residentGrowthBytes", Value(residentGrowth)},
                {"residentGrowthAfterTrimBytes", Value(static_cast<double>(residentTrimmed - residentBefore))},
                {"nedbFound", Value(nedb.found)},
                {"queryMatchesSqlite", Value(korvanKeys == sqliteKeys)}});
  std::cout << "figures written to " << resultsPath << '\n';
  return 0;
}

// Only the query, many times over, for a profiler.
int profileFind(const fs::path& dir, int rounds) {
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
  const CommitFigures commits = measureCommits(dir, bench::makeShopData(200));
  std::cout << "commit: korvan " << fixed(commits.korvanMs, 3) << " ms, bare append " << fixed(commits.appendMs, 3)
            << " ms, SQLite " << fixed(commits.sqliteMs, 3) << " ms; fastest: korvan " << fixed(commits.korvanFastestMs, 3)
            << " ms, bare append " << fixed(commits.appendFastestMs, 3) << " ms\n";
  return 0;
}

// Only the compaction, for a profiler or strace.
int profileCompact(const fs::path& dir) {
  fs::copy_file(dir / "shop.db", dir / "run.db", fs::copy_options::overwrite_existing);
  auto db = run(Database::open((dir / "run.db").string()));
  StallMeter stall;
  stall.start();
  const auto start = Clock::now();
  run(implOf(*db).compact());
  const double milliseconds = millisecondsSince(start);
  std::cout << "compaction: " << fixed(milliseconds, 1) << " ms, longest stall " << fixed(stall.stop()) << " ms\n";
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  try {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 3 && args[0] == "generate") return generate(args[1], std::stoi(args[2]));
    if (args.size() == 2 && args[0] == "commit") return profileCommits(args[1]);
    if (args.size() == 2 && args[0] == "compact") return profileCompact(args[1]);
    if (args.size() == 3 && args[0] == "find") return profileFind(args[1], std::stoi(args[2]));
    if ((args.size() == 3 || args.size() == 4) && args[0] == "measure")
      return measure(args[1], args[2], args.size() == 4 ? fs::path(args[3]) : fs::path(args[1]) / "results.json");
    std::cerr << "usage: engine_bench generate DIR SALES | engine_bench measure DIR NEDB_SCRIPT [RESULTS_JSON]\n";
    return 2;
  } catch (const std::exception& error) {
    std::cerr << "engine_bench: " << error.what() << '\n';
    return 1;
  }
}
