// The engine against its peers on shop-shaped data, side by side in one run:
// open, commit, filtered sorted query, compaction, event-loop stalls and
// memory. "engine_bench generate <dir>" writes the data files (fixed seed);
// "engine_bench measure <dir> <nedb.json>" measures and prints the table, and
// writes the figures as JSON to <dir>/../results.json.
#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>
#include <simdjson.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "database_impl.h"
#include "line_reader.h"
#include "korvan/database.h"
#include "korvan/finder.h"
#include "korvan/json.h"
#include "korvan/store_ref.h"

namespace {

using namespace korvan;

constexpr int kSales = 100000;
constexpr int kProducts = 800;
constexpr int kVariants = 4000;
const StoreRef sales = intMapStore("sales");
const StoreRef variants = intMapStore("variants");
const StoreRef products = intMapStore("products");
const StoreRef meta("meta", KeyType::Text);

template <typename T>
T run(QCoro::Task<T> task) {
  QEventLoop loop;
  bool done = false;
  std::exception_ptr error;
  std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> result;
  const auto wait = [&]() -> QCoro::Task<> {
    try {
      if constexpr (std::is_void_v<T>) {
        co_await task;
      } else {
        result.emplace(co_await task);
      }
    } catch (...) {
      error = std::current_exception();
    }
    done = true;
    loop.quit();
  };
  auto waiter = wait();
  if (!done) loop.exec();
  if (error) std::rethrow_exception(error);
  if constexpr (!std::is_void_v<T>) return std::move(*result);
}

// How late a 1 ms timer fires, at worst, while work runs on the loop.
class StallMeter {
 public:
  StallMeter() {
    timer_.setInterval(1);
    timer_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      worstMs_ = std::max(worstMs_, clock_.nsecsElapsed() / 1e6 - 1.0);
      clock_.restart();
    });
  }
  void start() {
    worstMs_ = 0;
    clock_.start();
    timer_.start();
  }
  double stop() {
    timer_.stop();
    return std::max(worstMs_, clock_.nsecsElapsed() / 1e6 - 1.0);
  }

 private:
  QTimer timer_;
  QElapsedTimer clock_;
  double worstMs_ = 0;
};

double msSince(const QElapsedTimer& timer) { return timer.nsecsElapsed() / 1e6; }

long residentKb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  return 0;
}

std::string dayKey(int day) {
  // Days from 2026-01-01 over two years, as YYYY-MM-DD.
  static const int monthDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  int year = 2026;
  day %= 730;
  if (day >= 365) {
    year = 2027;
    day -= 365;
  }
  int month = 0;
  while (day >= monthDays[month]) day -= monthDays[month++];
  char text[40];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", year, month + 1, day + 1);
  return text;
}

Value saleRecord(int number, std::mt19937& random) {
  List lines;
  const int count = 5 + static_cast<int>(random() % 6);
  double total = 0;
  for (int i = 0; i < count; ++i) {
    const int variant = 1 + static_cast<int>(random() % kVariants);
    const int qty = 1 + static_cast<int>(random() % 3);
    const double rate = 199.0 + static_cast<double>(random() % 3000);
    total += rate * qty;
    lines.push_back(Value(Map{{"variantId", variant},
                              {"name", "Cotton kurta " + std::to_string(variant % 97)},
                              {"size", "M"},
                              {"qty", qty},
                              {"rate", rate},
                              {"gst", 5},
                              {"hsn", "6109"}}));
  }
  return Value(Map{{"invoiceNo", "ZC" + std::to_string(number)},
                   {"date", dayKey(number * 730 / kSales)},
                   {"createdAt", dayKey(number * 730 / kSales) + "T10:15:00"},
                   {"customer", "Priya Sharma"},
                   {"phone", "9876543210"},
                   {"items", Value(std::move(lines))},
                   {"total", total},
                   {"mode", "UPI"}});
}

Value variantRecord(int number) {
  return Value(Map{{"productId", 1 + number % kProducts},
                   {"size", "M"},
                   {"colour", "Indigo"},
                   {"barcode", "2" + std::to_string(1000000 + number)},
                   {"qty", 40},
                   {"price", 799.0}});
}

Value productRecord(int number) {
  return Value(Map{{"name", "Cotton kurta " + std::to_string(number)}, {"hsn", "6109"}, {"gst", 5}, {"price", 799.0}});
}

void generate(const std::string& dir) {
  std::mt19937 random(41);
  std::ofstream journal(dir + "/journal.db", std::ios::trunc);
  std::ofstream nedb(dir + "/sales.nedb", std::ios::trunc);
  journal << metaLineText(Meta{}) << "\n";
  for (int p = 1; p <= kProducts; ++p) journal << recordLineText({p, "products", false, productRecord(p)}) << "\n";
  for (int v = 1; v <= kVariants; ++v) journal << recordLineText({v, "variants", false, variantRecord(v)}) << "\n";
  for (int s = 1; s <= kSales; ++s) {
    const Value sale = saleRecord(s, random);
    journal << recordLineText({s, "sales", false, sale}) << "\n";
    Value doc = sale;
    Map withId;
    withId.append("_id", std::to_string(s));
    for (const auto& entry : sale.asMap()) withId.append(entry.name(), entry.value);
    nedb << toJson(Value(std::move(withId))) << "\n";
  }
  std::printf("generated %s/journal.db and %s/sales.nedb\n", dir.c_str(), dir.c_str());
}

struct Row {
  std::string name;
  double value;
  std::string unit;
  std::string note;
};

// Bare parse of every line with simdjson, keeping no tree.
double bareParseMs(const std::string& path) {
  QElapsedTimer timer;
  timer.start();
  std::ifstream file(path);
  std::string line;
  simdjson::dom::parser parser;
  std::size_t elements = 0;
  while (std::getline(file, line)) {
    simdjson::dom::element root;
    if (parser.parse(line.data(), line.size(), true).get(root) == simdjson::SUCCESS) ++elements;
  }
  if (elements == 0) std::printf("bare parse read nothing\n");
  return msSince(timer);
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

struct CommitTimes {
  double korvan;
  double bare;
  std::string bytes;  // one commit's lines
};

// A saved bill's commit and a bare append of the same bytes with fdatasync,
// taken in turns on the same disk so that both see the same load.
CommitTimes commitTimes(const std::string& dir) {
  const std::string path = dir + "/commit.db";
  posixFileSystem().remove(path);
  auto db = run(Database::open(path));
  std::mt19937 random(7);
  const auto commit = [&](int i) {
    const Value sale = saleRecord(i, random);
    QElapsedTimer timer;
    timer.start();
    run(db->transaction([&](Transaction& txn) -> QCoro::Task<> {
      co_await sales.record(i).put(txn, sale);
      for (int v = 0; v < 6; ++v) co_await variants.record(1 + (i * 7 + v) % kVariants).put(txn, variantRecord(v));
      co_await meta.record("counter_invoice").put(txn, i);
    }));
    return msSince(timer);
  };
  commit(1);
  CommitTimes result;
  const std::string content = posixFileSystem().readAll(path);
  result.bytes = content.substr(content.find('\n') + 1);

  const std::string barePath = dir + "/bare.db";
  const int fd = ::open(barePath.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_TRUNC, 0600);
  std::vector<double> korvanTimes, bareTimes;
  for (int i = 2; i <= 400; ++i) {
    korvanTimes.push_back(commit(i));
    QElapsedTimer timer;
    timer.start();
    if (::write(fd, result.bytes.data(), result.bytes.size()) != static_cast<ssize_t>(result.bytes.size()))
      std::printf("short write\n");
    ::fdatasync(fd);
    bareTimes.push_back(msSince(timer));
  }
  ::close(fd);
  result.korvan = median(korvanTimes);
  result.bare = median(bareTimes);
  return result;
}

void sqliteExec(sqlite3* db, const char* sql) {
  char* error = nullptr;
  if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
    std::printf("sqlite: %s\n", error ? error : "?");
    sqlite3_free(error);
  }
}

double sqliteCommitMs(const std::string& dir, const std::string& bytes) {
  const std::string path = dir + "/commit.sqlite";
  std::remove(path.c_str());
  std::remove((path + "-wal").c_str());
  sqlite3* db = nullptr;
  sqlite3_open(path.c_str(), &db);
  sqliteExec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;");
  sqliteExec(db, "CREATE TABLE records(store TEXT, key TEXT, value TEXT, PRIMARY KEY(store, key))");
  // The same eight records the engine commits, one row each.
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < bytes.size()) {
    const auto end = bytes.find('\n', start);
    lines.push_back(bytes.substr(start, end - start));
    start = end + 1;
  }
  sqlite3_stmt* insert = nullptr;
  sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO records VALUES(?, ?, ?)", -1, &insert, nullptr);
  std::vector<double> times;
  for (int i = 0; i < 300; ++i) {
    QElapsedTimer timer;
    timer.start();
    sqliteExec(db, "BEGIN");
    for (std::size_t l = 0; l < lines.size(); ++l) {
      const std::string key = std::to_string(i * 10 + static_cast<int>(l));
      sqlite3_bind_text(insert, 1, "sales", -1, SQLITE_STATIC);
      sqlite3_bind_text(insert, 2, key.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(insert, 3, lines[l].c_str(), static_cast<int>(lines[l].size()), SQLITE_STATIC);
      sqlite3_step(insert);
      sqlite3_reset(insert);
    }
    sqliteExec(db, "COMMIT");
    times.push_back(msSince(timer));
  }
  sqlite3_finalize(insert);
  sqlite3_close(db);
  return median(times);
}

constexpr const char* kFrom = "2026-06-01";
constexpr const char* kTo = "2026-07-01";

Finder monthFinder() {
  return Finder{Filter::and_({Filter::greaterThanOrEquals("date", kFrom), Filter::lessThan("date", kTo)}),
                {SortOrder("date", false)},
                50};
}

double sqliteQueryMs(const std::string& dir, const std::string& journal, std::size_t& found) {
  const std::string path = dir + "/query.sqlite";
  std::remove(path.c_str());
  sqlite3* db = nullptr;
  sqlite3_open(path.c_str(), &db);
  sqliteExec(db, "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF;");
  sqliteExec(db, "CREATE TABLE sales(id INTEGER PRIMARY KEY, doc TEXT)");
  sqliteExec(db, "BEGIN");
  sqlite3_stmt* insert = nullptr;
  sqlite3_prepare_v2(db, "INSERT INTO sales VALUES(?, ?)", -1, &insert, nullptr);
  std::ifstream file(journal);
  std::string line;
  while (std::getline(file, line)) {
    const Value object = parseJson(line);
    if (object["store"].isText() && object["store"].asText() == "sales") {
      const std::string doc = toJson(object["value"]);
      sqlite3_bind_int64(insert, 1, object["key"].asInt());
      sqlite3_bind_text(insert, 2, doc.c_str(), static_cast<int>(doc.size()), SQLITE_TRANSIENT);
      sqlite3_step(insert);
      sqlite3_reset(insert);
    }
  }
  sqlite3_finalize(insert);
  sqliteExec(db, "COMMIT");
  sqlite3_stmt* query = nullptr;
  sqlite3_prepare_v2(db,
                     "SELECT id, doc FROM sales WHERE json_extract(doc, '$.date') >= ?1 AND "
                     "json_extract(doc, '$.date') < ?2 ORDER BY json_extract(doc, '$.date') DESC, id LIMIT 50",
                     -1, &query, nullptr);
  std::vector<double> times;
  for (int i = 0; i < 5; ++i) {
    QElapsedTimer timer;
    timer.start();
    sqlite3_bind_text(query, 1, kFrom, -1, SQLITE_STATIC);
    sqlite3_bind_text(query, 2, kTo, -1, SQLITE_STATIC);
    found = 0;
    while (sqlite3_step(query) == SQLITE_ROW) ++found;
    sqlite3_reset(query);
    times.push_back(msSince(timer));
  }
  sqlite3_finalize(query);
  sqlite3_close(db);
  return median(times);
}

double writeAndSyncMs(const std::string& path, const std::string& bytes) {
  QElapsedTimer timer;
  timer.start();
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) std::printf("short write\n");
  ::fsync(fd);
  ::close(fd);
  return msSince(timer);
}

int measure(const std::string& dir, const std::string& nedbResults) {
  std::vector<Row> rows;
  QJsonObject json;
  const auto add = [&](const std::string& name, double value, const std::string& unit, const std::string& note = "") {
    rows.push_back({name, value, unit, note});
    json[QString::fromStdString(name)] = value;
  };
  QJsonObject nedb;
  {
    QFile file(QString::fromStdString(nedbResults));
    if (file.open(QIODevice::ReadOnly)) nedb = QJsonDocument::fromJson(file.readAll()).object();
  }
  const std::string journal = dir + "/journal.db";
  const double journalBytes = static_cast<double>(posixFileSystem().readAll(journal).size());

  // 1. Open, and what a reader of the lines costs step by step.
  const double bare = bareParseMs(journal);
  {
    QElapsedTimer step;
    step.start();
    LineReader reader(posixFileSystem().openRead(journal), LineReader::Mode::Strict);
    std::size_t count = 0;
    while (reader.next()) ++count;
    add("open step: read and split lines ms", msSince(step), "ms");
    step.restart();
    LineReader parsing(posixFileSystem().openRead(journal), LineReader::Mode::Strict);
    while (auto line = parsing.next()) (void)parseJson(*line);
    add("open step: + parseJson (values dropped) ms", msSince(step), "ms");
    step.restart();
    LineReader decoding(posixFileSystem().openRead(journal), LineReader::Mode::Strict);
    while (auto line = decoding.next()) (void)readLine(*line);
    add("open step: + codec and record line ms", msSince(step), "ms");
    if (count == 0) std::printf("no lines\n");
  }
  StallMeter stall;
  const long rssBefore = residentKb();
  stall.start();
  QElapsedTimer timer;
  timer.start();
  auto db = run(Database::open(journal));
  const double openMs = msSince(timer);
  const double openStall = stall.stop();
  const long rssAfter = residentKb();
  add("open korvan ms", openMs, "ms");
  add("open bare simdjson parse ms", bare, "ms");
  add("open korvan / bare parse", openMs / bare, "x", "goal <= 2");
  if (nedb.contains("loadMs")) {
    add("open NeDB ms", nedb["loadMs"].toDouble(), "ms");
    add("open NeDB / korvan", nedb["loadMs"].toDouble() / openMs, "x");
  }
  add("stall during open ms", openStall, "ms", "goal <= 8");
  const double rssBytes = static_cast<double>(rssAfter - rssBefore) * 1024.0;
  add("resident memory MB", rssBytes / 1e6, "MB");
  add("journal size MB", journalBytes / 1e6, "MB");
  add("resident memory / journal", rssBytes / journalBytes, "x", "goal <= 2");

  // 3. Filter, sort, limit 50.
  std::vector<double> queryTimes;
  std::size_t korvanFound = 0;
  stall.start();
  for (int i = 0; i < 5; ++i) {
    timer.restart();
    korvanFound = run(sales.find(*db, monthFinder())).size();
    queryTimes.push_back(msSince(timer));
  }
  const double queryStall = stall.stop();
  const double queryMs = median(queryTimes);
  std::size_t sqliteFound = 0;
  const double sqliteQuery = sqliteQueryMs(dir, journal, sqliteFound);
  add("query korvan ms", queryMs, "ms");
  add("query SQLite json_extract ms", sqliteQuery, "ms");
  add("query SQLite / korvan", sqliteQuery / queryMs, "x", "goal >= 20");
  if (nedb.contains("findMs")) {
    add("query NeDB ms", nedb["findMs"].toDouble(), "ms");
    add("query NeDB / korvan", nedb["findMs"].toDouble() / queryMs, "x", "goal >= 5");
  }
  add("stall during query ms", queryStall, "ms", "goal <= 8");
  if (korvanFound != 50 || sqliteFound != 50) std::printf("query found %zu and %zu rows\n", korvanFound, sqliteFound);

  // 4. Compaction, against writing the same bytes with fsync.
  stall.start();
  timer.restart();
  run(db->impl().compact());
  const double compactMs = msSince(timer);
  const double compactStall = stall.stop();
  const std::string compacted = posixFileSystem().readAll(journal);
  const double plainWrite = writeAndSyncMs(dir + "/plain-write.db", compacted);
  add("compaction korvan ms", compactMs, "ms");
  add("write same bytes + fsync ms", plainWrite, "ms");
  add("compaction / plain write", compactMs / plainWrite, "x", "goal <= 1.5");
  add("stall during compaction ms", compactStall, "ms", "goal <= 8");

  // 2. A saved bill's commit.
  const CommitTimes times = commitTimes(dir);
  const double commit = times.korvan;
  const double bareAppend = times.bare;
  const double sqliteCommit = sqliteCommitMs(dir, times.bytes);
  add("commit korvan ms (median)", commit, "ms");
  add("bare append + fdatasync ms (median)", bareAppend, "ms");
  add("commit korvan / bare append", commit / bareAppend, "x", "goal <= 1.2");
  add("commit SQLite WAL FULL ms (median)", sqliteCommit, "ms");
  add("commit SQLite / korvan", sqliteCommit / commit, "x");

  std::printf("\n%-40s %12s  %s\n", "figure", "value", "goal");
  for (const auto& row : rows) std::printf("%-40s %12.3f  %s\n", row.name.c_str(), row.value, row.note.c_str());
  QFile out(QString::fromStdString(dir + "/../results.json"));
  if (out.open(QIODevice::WriteOnly | QIODevice::Truncate)) out.write(QJsonDocument(json).toJson());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() >= 2 && args[0] == "generate") {
    generate(args[1]);
    return 0;
  }
  if (args.size() >= 2 && args[0] == "measure") return measure(args[1], args.size() >= 3 ? args[2] : "");
  std::fprintf(stderr, "usage: engine_bench generate <dir> | measure <dir> [nedb.json]\n");
  return 2;
}
