// The timed rounds of the benchmarks: a kvx command timed from its start to
// its end, and the figures printed of the rounds: the median, and every
// round's time.
#pragma once

#include <string>
#include <vector>

namespace kv::bench {

// Runs `kvx_command` (a kvx path and its arguments, through the shell) with
// its standard output discarded, into the empty folder `out`, made anew;
// the seconds it took. A failure ends the benchmark `bench` with a message.
double TimeKvx(const std::string& kvx_command, const std::string& out, const char* bench);

// The median of the rounds' times (the upper one of an even count).
double Median(std::vector<double> seconds);

// Every round's time in seconds with `decimals` decimals, as "a b c".
std::string Rounds(const std::vector<double>& seconds, int decimals = 2);

}  // namespace kv::bench
