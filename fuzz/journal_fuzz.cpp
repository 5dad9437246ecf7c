// Fuzz target: the journal replay. The input is the journal file of the
// sample fileblock (fuzz_files.h), sound data and index files made once at
// the start; the open the normal way replays it, then the fileblock is read,
// walked, changed and checked. A read-only open (which leaves the journal
// alone and only notes it) comes first.
#include <cstddef>
#include <cstdint>

#include "fuzz_files.h"

namespace {

struct Sample {
  std::string name;
  kv::fuzz::Bytes data, index;
};

const Sample& TheSample() {
  static const Sample sample = [] {
    Sample s;
    s.name = kv::fuzz::WorkFolder() + "/FUZZ";
    kv::fuzz::MakeSampleFileBlock(s.name);
    s.data = kv::fuzz::ReadFile(s.name + ".DAT");
    s.index = kv::fuzz::ReadFile(s.name + ".IX");
    return s;
  }();
  return sample;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  kv::fuzz::StartEngine();
  TheSample();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const Sample& s = TheSample();
  for (bool read_only : {true, false}) {
    kv::fuzz::WriteFile(s.name + ".DAT", s.data);
    kv::fuzz::WriteFile(s.name + ".IX", s.index);
    kv::fuzz::WriteFile(s.name + ".DIA", data, size);
    kv::fuzz::ExerciseFileBlock(s.name, read_only);
  }
  return 0;
}
