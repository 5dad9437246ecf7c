// An Env for the index tests that lets every flush return at once: the tests
// that need flushes to reach the disk (the crash and power-loss tests) do
// not use it, and the others would spend their time waiting for the disk.
#pragma once

#include "support/no_flush_env.h"

namespace kv::engine::testing {

using NoSyncEnv = kv::test::NoFlushEnv;

}  // namespace kv::engine::testing
