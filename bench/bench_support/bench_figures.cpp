#include "bench_support/bench_figures.h"

#include <algorithm>
#include <cstdio>

namespace kv::bench {

double Median(std::vector<double> seconds) {
  if (seconds.empty()) return 0;
  std::sort(seconds.begin(), seconds.end());
  return seconds[seconds.size() / 2];
}

std::string Rounds(const std::vector<double>& seconds, int decimals) {
  std::string text;
  char buf[32];
  for (double x : seconds) {
    std::snprintf(buf, sizeof buf, "%s%.*f", text.empty() ? "" : " ", decimals, x);
    text += buf;
  }
  return text;
}

}  // namespace kv::bench
