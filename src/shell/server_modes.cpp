#include "shell/server_modes.h"

#include <cstdio>

#include "net/http_server.h"
#include "shell/frontend.h"

int StartHttpServer(uint16_t port) {
  if (RunHttpServer(port)) return 1;
  HttpServerPort = 0;  // nothing to serve: the main thread need not wait
  return 0;
}
