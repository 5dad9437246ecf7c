// kvx: the command-line companion of the customer and invoice register, for
// scripting and support.
#include <cstdio>
#include <cstring>

namespace {

void PrintHelp() {
  std::puts(
      "kvx - kommandoradsverktyg för kund- och fakturaregistret KundVX64\n"
      "\n"
      "Användning:\n"
      "  kvx --help               visa denna hjälp");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0) {
    PrintHelp();
    return argc < 2 ? 2 : 0;
  }
  std::fprintf(stderr, "kvx: okänt kommando \"%s\" (se kvx --help)\n", argv[1]);
  return 2;
}
