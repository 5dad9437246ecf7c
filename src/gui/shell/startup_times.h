// Start-up timings for diagnosis: with KUNDVX_STARTUP_TIMES set in the
// environment, each step of the program's start is written to stderr with the
// milliseconds since the process entered main. Without it nothing is written.
#pragma once

namespace kv::shell {

// Starts the clock; main calls it first.
void StartStartupClock();
// Writes one step when timings are on.
void StartupMark(const char* step);

}  // namespace kv::shell
