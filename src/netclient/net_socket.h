// Plain TCP sockets for the network clients: name resolution, connecting
// with a time-out, and bounded sends and receives. Every call blocks at most
// for the time-outs below, so a silent peer cannot hang a run for ever.
#pragma once

#include <cstddef>
#include <cstdint>

// Time-outs of every client connection, in seconds (connect; each send or
// receive). Process-wide.
struct NetTimeouts {
  int connect_seconds = 30;
  int io_seconds = 60;
};
extern NetTimeouts gNetTimeouts;

// The first IPv4 address of a host name or dotted address (network byte
// order); 0 when it does not resolve.
uint32_t ResolveHostIPv4(const char* host);

// A TCP connection to an IPv4 address (network byte order) and port, with the
// connect time-out and the i/o time-outs set on the socket. -2 when no socket
// can be made, -3 when the connection fails (errno tells why).
int ConnectIPv4(uint32_t address, int port);

// A connected TCP socket to host:port; -1 when the name does not resolve
// ("No domain entry for %s\n"), -2 when no socket can be made, -3 when the
// connection fails. The messages go to the debug log.
int OpenHost(const char* host, int port);

// Sends all bytes; 1 done, 0 on a failure or time-out.
int SendAll(int fd, const void* data, size_t length);
int SendText(int fd, const char* text);

// One receive of at most `size` bytes: the count, 0 at the end, -1 on an
// error or time-out.
int RecvSome(int fd, char* buffer, int size);

// Closes a socket when it is one (>= 0).
void CloseSocket(int fd);

// The text of the current system error (errno) in a process-wide buffer;
// null when there is none. `code` gets the error number when wanted.
const char* GetSystemErrorText(int* code);

// Shows that text with ShowMessage when there is one; returns the code.
int ShowSystemError();

// Splits "host[:port]" into the host (cut at host_size - 1) and the port,
// which keeps `port` when none is given or it is not a number in 1..65535.
void SplitHostPort(const char* text, char* host, size_t host_size, int* port);
