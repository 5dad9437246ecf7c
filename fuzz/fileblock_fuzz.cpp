// Fuzz target: a fileblock's data file and index file (fuzz_files.h tells how
// an input holds both), with an empty journal. The fileblock is opened for
// reading only and then the normal way, read, walked, changed and checked;
// whatever the files hold, nothing may crash, leak or trip a sanitizer.
#include <cstddef>
#include <cstdint>

#include "fuzz_files.h"

namespace {

const std::string& Name() {
  static const std::string name = kv::fuzz::WorkFolder() + "/FUZZ";
  return name;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  kv::fuzz::StartEngine();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kv::fuzz::FileBlockInput in = kv::fuzz::SplitFileBlockInput(data, size);
  const uint8_t empty_journal = 0;
  for (bool read_only : {true, false}) {
    kv::fuzz::WriteFile(Name() + ".DAT", in.data);
    kv::fuzz::WriteFile(Name() + ".IX", in.index);
    kv::fuzz::WriteFile(Name() + ".DIA", &empty_journal, 1);
    kv::fuzz::ExerciseFileBlock(Name(), read_only);
  }
  return 0;
}
