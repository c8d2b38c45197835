// Entry points of the two server modes.
#pragma once

#include <cstdint>

// Starts the HTTP server on the port; clears HttpServerPort when it cannot,
// so that the main thread does not wait for it.
int StartHttpServer(uint16_t port);

// Serves the remote console on the port; returns when it cannot.
int RunConsoleServer(int port);
