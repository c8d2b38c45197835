// Entry points of the two server modes. The HTTP server lives in
// net/http_server.h, the console in net/console.h.
#pragma once

#include <cstdint>

#include "net/console.h"  // RunConsoleServer

// Starts the HTTP server on the port; clears HttpServerPort when it cannot,
// so that the main thread does not wait for it.
int StartHttpServer(uint16_t port);
