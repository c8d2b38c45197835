// Entry points of the two server modes. The HTTP server is not built yet:
// its entry reports that and returns. The console lives in net/console.h.
#pragma once

#include <cstdint>

#include "net/console.h"  // RunConsoleServer

// Starts the HTTP server on the port; clears HttpServerPort when it cannot,
// so that the main thread does not wait for it.
int StartHttpServer(uint16_t port);
