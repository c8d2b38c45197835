#include "shell/server_modes.h"

#include <cstdio>

#include "shell/frontend.h"

int StartHttpServer(uint16_t port) {
  printf("The HTTP server (port %u) is not available yet.\n", static_cast<unsigned>(port));
  HttpServerPort = 0;
  return 0;
}
