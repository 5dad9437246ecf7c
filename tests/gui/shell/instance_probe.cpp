// Helper process for the single-instance test: takes the lock, says whether
// it was the first, and with "hold" keeps it until killed.
#include <cstdio>
#include <cstring>

#include <unistd.h>

#include "gui/shell/single_instance.h"

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  kv::shell::SingleInstance instance(argv[1]);
  std::printf("%s\n", instance.first() ? "first" : "second");
  std::fflush(stdout);
  if (std::strcmp(argv[2], "hold") == 0) {
    for (;;) pause();
  }
  return 0;
}
