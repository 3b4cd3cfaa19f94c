// Opening a journal parses every line; parseJson should stay within twice the
// time of a bare simdjson parse of the same lines.
#include <benchmark/benchmark.h>
#include <simdjson.h>

#include <string>
#include <vector>

#include "korvan/json.h"

namespace {

// Each pass of a benchmark below goes over this many lines, so a printed time is for 100,000
// records, not for one.
constexpr int kLines = 100000;

// Lines shaped like a shop's sale records.
const std::vector<std::string>& journalLines() {
  // Built on the first call and kept until the program ends, so the returned reference stays valid
  // and the benchmarks read the same bytes.
  static const std::vector<std::string> lines = [] {
    std::vector<std::string> result;
    result.reserve(kLines);
    for (int i = 0; i < kLines; ++i) {
      // The numbers vary with i, so no two lines are alike: i = 2 gives key 2, invoice INV-2026-2
      // and variants 6 and 7.
      result.push_back(
          R"({"key":)" + std::to_string(i) +
          R"(,"store":"sales","value":{"no":"INV-2026-)" + std::to_string(i) +
          R"(","at":1766300000000,"customer":"Priya Sharma","phone":"98765 43210","lines":[)"
          R"({"variant":)" + std::to_string(i * 3) +
          R"(,"name":"Cotton kurta, indigo","size":"M","qty":2,"rate":799.0,"gst":5.0,"amount":1598.0},)"
          R"({"variant":)" + std::to_string(i * 3 + 1) +
          R"(,"name":"Silk dupatta","size":"Free","qty":1,"rate":1249.5,"gst":12.0,"amount":1249.5}],)"
          R"("total":2848.0,"paid":true,"mode":"UPI","note":""}})");
    }
    return result;
  }();
  return lines;
}

// Counts the text of one pass over the lines; times the iterations, it gives the byte rate printed
// beside the time.
std::size_t totalBytes() {
  std::size_t bytes = 0;
  for (const auto& line : journalLines()) bytes += line.size();
  return bytes;
}

void BM_SimdjsonDom(benchmark::State& state) {
  // One parser serves all lines, so its buffers are reused. An element points into the parser and
  // is valid only until the next parse.
  simdjson::dom::parser parser;
  for (auto _ : state) {
    for (const auto& line : journalLines()) {
      simdjson::dom::element root;
      // The true lets simdjson copy the line into a padded buffer when needed, because it may read
      // past the end of the text.
      if (parser.parse(line.data(), line.size(), true).get(root) != simdjson::SUCCESS) {
        state.SkipWithError("parse failed");
      }
      benchmark::DoNotOptimize(root);
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * totalBytes()));
}
BENCHMARK(BM_SimdjsonDom)->Unit(benchmark::kMillisecond);

// A bare parse that walks every value, as any reader of the lines must.
std::size_t walk(simdjson::dom::element element) {
  // Counts the element itself plus everything nested in it, but not field names: {"a":[1,2]} gives
  // 4, for the object, the array and two numbers.
  switch (element.type()) {
    case simdjson::dom::element_type::OBJECT: {
      std::size_t count = 1;
      // The switch has already settled the type, so the unchecked access holds here.
      const simdjson::dom::object object = element.get_object().value_unsafe();
      for (const auto field : object) count += walk(field.value);
      return count;
    }
    case simdjson::dom::element_type::ARRAY: {
      std::size_t count = 1;
      const simdjson::dom::array array = element.get_array().value_unsafe();
      for (const auto item : array) count += walk(item);
      return count;
    }
    default: return 1;
  }
}

void BM_SimdjsonDomWalk(benchmark::State& state) {
  simdjson::dom::parser parser;
  for (auto _ : state) {
    for (const auto& line : journalLines()) {
      simdjson::dom::element root;
      if (parser.parse(line.data(), line.size(), true).get(root) != simdjson::SUCCESS) {
        state.SkipWithError("parse failed");
      }
      // Handing over the count keeps the compiler from dropping the walk as unused work.
      benchmark::DoNotOptimize(walk(root));
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * totalBytes()));
}
BENCHMARK(BM_SimdjsonDomWalk)->Unit(benchmark::kMillisecond);

void BM_ParseJson(benchmark::State& state) {
  for (auto _ : state) {
    // The parsed value is a temporary, so destroying it is part of the time here.
    for (const auto& line : journalLines()) benchmark::DoNotOptimize(korvan::parseJson(line));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * totalBytes()));
}
BENCHMARK(BM_ParseJson)->Unit(benchmark::kMillisecond);

// As opening a journal does: every value is kept (memory only grows), so
// neither freeing nor reusing freed memory is part of the time.
void BM_ParseJsonKeep(benchmark::State& state) {
  // Declared outside the loop so that the values of earlier passes stay alive while later ones are
  // parsed.
  std::vector<std::vector<korvan::Value>> kept;
  for (auto _ : state) {
    std::vector<korvan::Value>& values = kept.emplace_back();
    values.reserve(kLines);
    for (const auto& line : journalLines()) values.push_back(korvan::parseJson(line));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * totalBytes()));
}
// The fixed count bounds the memory: 4 passes keep 400,000 parsed values.
BENCHMARK(BM_ParseJsonKeep)->Unit(benchmark::kMillisecond)->Iterations(4);

void BM_ToJson(benchmark::State& state) {
  // Parsed before the loop, so only the writing is timed.
  std::vector<korvan::Value> values;
  values.reserve(kLines);
  for (const auto& line : journalLines()) values.push_back(korvan::parseJson(line));
  std::string out;
  for (auto _ : state) {
    for (const auto& value : values) {
      // appendJson adds to the end, so the text is emptied for each value; the string's capacity
      // is normally kept and reused.
      out.clear();
      korvan::appendJson(out, value);
      benchmark::DoNotOptimize(out.data());
    }
  }
  // The rate counts the bytes of the source lines, not those written to out.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * totalBytes()));
}
BENCHMARK(BM_ToJson)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
