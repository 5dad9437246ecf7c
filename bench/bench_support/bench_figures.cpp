/*
 * Times a shell command on the steady clock and reduces the rounds' seconds to a median and a
 * printable list.
 */
#include "bench_support/bench_figures.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace kv::bench {

double TimeKvx(const std::string& kvx_command, const std::string& out, const char* bench) {
  // The folder is emptied before the clock starts, so only the command and its shell are timed.
  std::filesystem::remove_all(out);
  std::filesystem::create_directories(out);
  const std::string command = kvx_command + " >/dev/null";
  const auto start = std::chrono::steady_clock::now();
  if (std::system(command.c_str()) != 0) {
    std::fprintf(stderr, "%s: \"%s\" failed\n", bench, kvx_command.c_str());
    std::exit(1);
  }
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Sorts its own copy, so the caller's rounds keep their order. Four times give index 2, the third
// smallest; none give 0.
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
