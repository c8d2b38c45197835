/*
 * Makes client TCP connections whose connect, send and receive waits are bounded. OpenHost
 * resolves a name to one IPv4 address and passes it to ConnectIPv4, which returns a blocking
 * descriptor with the i/o time-outs already set; SendAll and RecvSome rely on those and keep no
 * clock of their own. A failed connection gives a negative code with the reason in errno, so errno
 * is saved around calls that could change it. The caller owns the descriptor and ends it with
 * CloseSocket.
 */
#include "netclient/net_socket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/debuglog.h"
#include "common/status.h"

NetTimeouts gNetTimeouts;

namespace {

// One buffer per thread: the text GetSystemErrorText returns lasts until the same thread asks
// about another error.
thread_local char error_text[256];

void SetIoTimeouts(int fd) {
  timeval tv{};
  // A zero timeval would mean waiting without limit, so a setting of zero or less falls back to 60
  // seconds.
  tv.tv_sec = gNetTimeouts.io_seconds > 0 ? gNetTimeouts.io_seconds : 60;
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
}

}  // namespace

uint32_t ResolveHostIPv4(const char* host) {
  if (!host || !*host) return 0;
  in_addr dotted{};
  if (inet_pton(AF_INET, host, &dotted) == 1) return dotted.s_addr;
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (getaddrinfo(host, nullptr, &hints, &found) != 0 || !found) return 0;
  uint32_t address = reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr.s_addr;
  freeaddrinfo(found);
  return address;
}

int ConnectIPv4(uint32_t address, int port) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -2;
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(static_cast<uint16_t>(port));
  to.sin_addr.s_addr = address;
  // Connect without blocking, so that the wait can be bounded.
  const int flags = fcntl(fd, F_GETFL, 0);
  fcntl(fd, F_SETFL, flags | O_NONBLOCK);
  int rc = connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to);
  if (rc != 0 && errno == EINPROGRESS) {
    pollfd p{fd, POLLOUT, 0};
    const int wait_ms = (gNetTimeouts.connect_seconds > 0 ? gNetTimeouts.connect_seconds : 30) * 1000;
    rc = poll(&p, 1, wait_ms);
    if (rc == 0) {
      errno = ETIMEDOUT;
      rc = -1;
    } else if (rc > 0) {
      // POLLOUT also comes when the connection was refused; only SO_ERROR tells the two apart.
      int err = 0;
      socklen_t len = sizeof err;
      getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len);
      if (err != 0) {
        errno = err;
        rc = -1;
      } else {
        rc = 0;
      }
    }
  }
  if (rc != 0) {
    const int err = errno;
    close(fd);
    errno = err;
    return -3;
  }
  // Back to blocking mode: on a non-blocking socket recv would return at once and the i/o
  // time-outs would have no effect.
  fcntl(fd, F_SETFL, flags);
  SetIoTimeouts(fd);
  return fd;
}

int OpenHost(const char* host, int port) {
  const uint32_t address = ResolveHostIPv4(host);
  if (!address) {
    DebugPrintf("No domain entry for %s\n", host ? host : "");
    // Name lookup reports its failure outside errno, so a value is set for callers that read it.
    errno = EHOSTUNREACH;
    return -1;
  }
  const int fd = ConnectIPv4(address, port);
  if (fd == -2) DebugLog("Couldn't create a socket?\n");
  if (fd == -3) {
    const int err = errno;
    DebugPrintf("Can't connect to host %s: %s\n", host, std::strerror(err));
    errno = err;
  }
  return fd;
}

int SendAll(int fd, const void* data, size_t length) {
  if (fd < 0) return 0;
  const char* p = static_cast<const char*>(data);
  while (length > 0) {
    // send may take only part of the data, hence the loop; MSG_NOSIGNAL turns a closed peer into
    // an error instead of a SIGPIPE.
    const ssize_t sent = send(fd, p, length, MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) continue;
    if (sent <= 0) return 0;
    p += sent;
    length -= static_cast<size_t>(sent);
  }
  return 1;
}

int SendText(int fd, const char* text) { return text ? SendAll(fd, text, std::strlen(text)) : 0; }

int RecvSome(int fd, char* buffer, int size) {
  if (fd < 0 || !buffer || size <= 0) return -1;
  for (;;) {
    const ssize_t got = recv(fd, buffer, static_cast<size_t>(size), 0);
    if (got < 0 && errno == EINTR) continue;
    return got < 0 ? -1 : static_cast<int>(got);
  }
}

void CloseSocket(int fd) {
  if (fd >= 0) close(fd);
}

const char* GetSystemErrorText(int* code) {
  const int err = errno;
  if (code) *code = err;
  if (err == 0) return nullptr;
  std::snprintf(error_text, sizeof error_text, "%s", std::strerror(err));
  return error_text;
}

int ShowSystemError() {
  int code = 0;
  const char* text = GetSystemErrorText(&code);
  if (text) ShowMessageText(text);
  return code;
}

void SplitHostPort(const char* text, char* host, size_t host_size, int* port) {
  if (!host || host_size == 0) return;
  host[0] = '\0';
  if (!text) return;
  const char* colon = std::strchr(text, ':');
  const size_t length = colon ? static_cast<size_t>(colon - text) : std::strlen(text);
  std::snprintf(host, host_size, "%.*s", static_cast<int>(length), text);
  if (colon && port) {
    char* end = nullptr;
    const long value = std::strtol(colon + 1, &end, 10);
    // "proxy:3128" sets 3128; "proxy:70000", "proxy:80x" and "proxy:" leave the port alone.
    if (end != colon + 1 && *end == '\0' && value > 0 && value < 65536) *port = static_cast<int>(value);
  }
}
