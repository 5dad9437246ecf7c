// The figures the benchmarks print of their timed rounds: the median, and
// every round's time.
#pragma once

#include <string>
#include <vector>

namespace kv::bench {

// The median of the rounds' times (the upper one of an even count).
double Median(std::vector<double> seconds);

// Every round's time in seconds with `decimals` decimals, as "a b c".
std::string Rounds(const std::vector<double>& seconds, int decimals = 2);

}  // namespace kv::bench
