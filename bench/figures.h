#pragma once

// The timing figures the screen benchmarks print: samples in milliseconds,
// their median and other shares, and one line each with the goal beside it.
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace bench {

inline double median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

struct Figures {
  std::vector<double> ms;
  void add(const QElapsedTimer& timer) { ms.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6); }
  void add(double value) { ms.push_back(value); }
  // The sample at this share of the sorted ones: 0.5 the median, 1 the largest.
  double at(double share) {
    std::sort(ms.begin(), ms.end());
    return ms.empty() ? 0 : ms[std::min(ms.size() - 1, static_cast<std::size_t>(share * static_cast<double>(ms.size())))];
  }
};

// A goal of 0 prints the figure alone.
inline void report(const char* what, Figures& figures, double goal) {
  std::printf("%-48s median %7.2f ms   p90 %7.2f ms   max %7.2f ms   (n=%zu)%s\n", what, figures.at(0.5),
              figures.at(0.9), figures.at(1.0), figures.ms.size(),
              goal > 0 ? (figures.at(0.5) <= goal ? "   goal met" : "   GOAL MISSED") : "");
}

}  // namespace bench
