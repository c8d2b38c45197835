// xvltx: web-server log analyser.
#include <cstdio>

int main(int argc, char** argv) {
  (void)argc;
  (void)argv;
  std::printf("Done.\n");
  return 0;
}
