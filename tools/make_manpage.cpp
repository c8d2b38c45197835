// Writes the manual page xvltx.1 from the program's own command syntax
// overview, so the page and -h cannot disagree. Run by the build.
#include <cstdio>
#include <string>

#include "settings/usage_text.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTPUT\n", argc > 0 ? argv[0] : "xvltx_make_manpage");
    return 2;
  }
  const std::string page = FormatManualPage();
  FILE* out = std::fopen(argv[1], "w");
  if (!out) {
    std::perror(argv[1]);
    return 1;
  }
  bool ok = std::fwrite(page.data(), 1, page.size(), out) == page.size();
  ok = std::fclose(out) == 0 && ok;
  if (!ok) std::fprintf(stderr, "%s: write failed\n", argv[1]);
  return ok ? 0 : 1;
}
