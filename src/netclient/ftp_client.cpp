/*
 * Speaks the client side of FTP over a control connection for commands and replies and a new data
 * connection for each transfer. FtpServerOpen connects, reads the greeting and logs in. The
 * FtpConnection it returns also buffers bytes received but not yet taken as lines, so replies must
 * be read through FtpReadReply. A transfer opened with FTP_OpenRead or FtpOpenWrite has to be
 * finished with FtpEndTransfer before the next command, because its closing reply is still due on
 * the control connection. FtpClose or FtpDisconnect frees the connection.
 */
#include "netclient/ftp_client.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/debuglog.h"
#include "common/pathtokens.h"
#include "common/status.h"
#include "common/url.h"
#include "netclient/net_socket.h"
#include "settings/input_logs.h"

namespace {

char anonymous_password[128] = "xvltx@local";

// Null passes because FtpCommand then sends the verb alone. A CR or LF would end the command line
// early and turn the rest into a second command. Bytes from 0x80 up pass, so names outside ASCII
// can be sent.
bool SafeArgument(const char* text) {
  if (!text) return true;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p)
    if (*p < 0x20 || *p == 0x7f) return false;
  return true;
}

// The next line of the control connection without its line end, cut at
// `size` - 1 characters (the rest of a long line is consumed). False at the
// end of the connection, on an error or when the line grows past 64 KB.
bool ReadLine(FtpConnection* conn, char* line, size_t size) {
  // `used` counts the characters kept and `total` those consumed, so the 64 KB limit also holds
  // while the tail of a long line is being dropped.
  size_t used = 0;
  size_t total = 0;
  for (;;) {
    for (int i = 0; i < conn->in_count; ++i) {
      const char c = conn->in[i];
      if (c == '\n') {
        // What follows the line end may already belong to the next line or reply, so it moves to
        // the front for the next call.
        std::memmove(conn->in, conn->in + i + 1, static_cast<size_t>(conn->in_count - i - 1));
        conn->in_count -= i + 1;
        if (used > 0 && line[used - 1] == '\r') --used;
        line[used] = '\0';
        return true;
      }
      if (used + 1 < size) line[used++] = c;
      if (++total > 65536) return false;
    }
    conn->in_count = 0;
    const int got = RecvSome(conn->fd, conn->in, sizeof conn->in);
    if (got <= 0) return false;
    conn->in_count = got;
  }
}

int ReplyCode(const char* line) {
  // Tested from left to right, so a line shorter than three characters stops the test at its
  // terminator.
  if (!std::isdigit(static_cast<unsigned char>(line[0])) ||
      !std::isdigit(static_cast<unsigned char>(line[1])) ||
      !std::isdigit(static_cast<unsigned char>(line[2])))
    return -1;
  return (line[0] - '0') * 100 + (line[1] - '0') * 10 + (line[2] - '0');
}

}  // namespace

const char* GetFtpAnonymousPassword() { return anonymous_password; }

int FtpReadReply(FtpConnection* conn) {
  if (!conn || conn->fd < 0) return -1;
  // Cleared first, so that a failed read does not leave the previous reply looking like the
  // current one.
  conn->code = 0;
  conn->reply[0] = '\0';
  char line[1024];
  if (!ReadLine(conn, line, sizeof line)) return -1;
  const int code = ReplyCode(line);
  if (code < 100 || code > 599) return -1;
  std::snprintf(conn->reply, sizeof conn->reply, "%.*s", static_cast<int>(sizeof conn->reply) - 1, line);
  if (line[3] == '-') {
    // A multi-line reply ends with a line of the same code and a blank.
    for (int n = 1;; ++n) {
      // `n` counts the lines after the first. Inner lines may begin with digits too, even with the
      // same code and a '-', so only the code followed by a blank ends the reply.
      if (n > kMaxFtpReplyLines || !ReadLine(conn, line, sizeof line)) return -1;
      if (ReplyCode(line) == code && line[3] == ' ') break;
    }
  }
  conn->code = code;
  return code;
}

int FtpCommand(FtpConnection* conn, const char* verb, const char* arg) {
  if (!conn || conn->fd < 0 || !verb || !SafeArgument(arg)) {
    errno = EINVAL;
    return -1;
  }
  std::string command = verb;
  if (arg) command += std::string(" ") + arg;
  command += "\r\n";
  if (!SendText(conn->fd, command.c_str())) return -1;
  const int code = FtpReadReply(conn);
  // The password never reaches the debug log.
  const bool secret = std::strcmp(verb, "PASS") == 0;
  DebugPrintf("Sending %s %s, reply = %s", verb, secret ? "****" : (arg ? arg : ""), conn->reply);
  return code;
}

FtpConnection* FtpConnect(const char* host, int port) {
  const uint32_t address = ResolveHostIPv4(host);
  if (!address) {
    errno = EHOSTUNREACH;
    return nullptr;
  }
  const int fd = ConnectIPv4(address, port);
  if (fd < 0) return nullptr;
  auto* conn = new FtpConnection;
  conn->fd = fd;
  conn->server = address;
  const int code = FtpReadReply(conn);
  DebugPrintf("Connected to %d : %s ", fd, conn->reply);
  if (code < 200 || code > 299) {
    // errno is set after the disconnect, since closing the socket may change it.
    FtpDisconnect(conn);
    errno = ECONNREFUSED;
    return nullptr;
  }
  return conn;
}

FtpConnection* FtpLogin(FtpConnection* conn, const char* user, const char* password) {
  if (!conn) return nullptr;
  DebugPrintf("FTP Login as '%s'", user ? user : "");
  int code = FtpCommand(conn, "USER", user ? user : "");
  // A 3xx reply to USER asks for the password; a server that answers 2xx at once has accepted the
  // user and gets no PASS. A 3xx reply to PASS itself counts as a failed login.
  if (code >= 300 && code <= 399) code = FtpCommand(conn, "PASS", password ? password : "");
  if (code >= 200 && code <= 299) {
    DebugPrintf("User Logged In %s", user ? user : "");
    return conn;
  }
  if (code >= 500) DebugPrintf("Error logging in : %s", conn->reply);
  errno = EACCES;
  return nullptr;
}

FtpConnection* FtpServerOpen(const char* host, const char* user, const char* password) {
  char name[256];
  int port = 21;
  SplitHostPort(host, name, sizeof name, &port);
  // Cleared so that a caller can recognise a failure that set no errno, as INetOpen does.
  errno = 0;
  FtpConnection* conn = FtpConnect(name, port);
  if (!conn) return nullptr;
  if (!FtpLogin(conn, user, password)) {
    // Kept aside because the QUIT exchange in FtpClose may overwrite it.
    const int err = errno;
    FtpClose(conn);
    errno = err;
    return nullptr;
  }
  return conn;
}

int FTP_InitTransfer(FtpConnection* conn, int /*passive*/) {
  if (!conn) return -1;
  // Stream mode is the protocol's default, so the reply to MODE is not judged. Binary type is
  // required: in text mode line ends could be converted and byte counts would no longer match.
  FtpCommand(conn, "MODE", "S");
  if (FtpCommand(conn, "TYPE", "I") / 100 != 2) return -1;
  if (FtpCommand(conn, "PASV", nullptr) != 227) return -1;
  const char* open = std::strchr(conn->reply, '(');
  if (!open) return -1;
  long numbers[6];
  const char* p = open + 1;
  // Six numbers from 0 to 255, separated by commas: four for the address and two for the port. A
  // list ending in 19,137 gives port 19 * 256 + 137 = 5001.
  for (int i = 0; i < 6; ++i) {
    char* end = nullptr;
    numbers[i] = std::strtol(p, &end, 10);
    if (end == p || numbers[i] < 0 || numbers[i] > 255) return -1;
    p = end;
    if (i < 5) {
      if (*p != ',') return -1;
      ++p;
    }
  }
  const int port = static_cast<int>(numbers[4] * 256 + numbers[5]);
  if (port <= 0) return -1;
  // The address in the reply is not used: data goes only to the server we
  // logged in to.
  const int data = ConnectIPv4(conn->server, port);
  if (data < 0) return -1;
  DebugLog("FTP_InitTransfer done.");
  return data;
}

namespace {

// A whole number of bytes: the "213 N" of SIZE, or the "(N bytes)" a 150
// reply may announce; -1 when the reply tells none.
long long AnnouncedSize(const char* reply, bool size_reply) {
  const char* p = reply + 4;
  if (!size_reply) {
    // The last parenthesis counts, because a file name before it may hold one: "150 Opening
    // a(1).log (1234 bytes)" gives 1234.
    const char* open = std::strrchr(reply, '(');
    if (!open) return -1;
    p = open + 1;
  }
  long long value = 0;
  int digits = 0;
  // Eighteen digits fit a long long. With a nineteenth the loop stops in front of a digit, and
  // both checks below then give -1.
  while (*p >= '0' && *p <= '9' && digits < 18) {
    value = value * 10 + (*p++ - '0');
    ++digits;
  }
  if (digits == 0) return -1;
  if (size_reply) return *p == '\0' || *p == ' ' || *p == '\r' ? value : -1;
  return std::strncmp(p, " bytes", 6) == 0 ? value : -1;
}

int OpenTransfer(FtpConnection* conn, const char* verb, const char* path) {
  if (!conn || !path || !SafeArgument(path)) {
    errno = EINVAL;
    return -1;
  }
  conn->announced = -1;
  const int data = FTP_InitTransfer(conn, 1);
  if (data < 0) return -1;
  const bool retrieve = std::strcmp(verb, "RETR") == 0;
  // The size in binary mode, so that a transfer that ends early is known.
  if (retrieve && FtpCommand(conn, "SIZE", path) == 213) conn->announced = AnnouncedSize(conn->reply, true);
  const int code = FtpCommand(conn, verb, path);
  // A 1xx reply means the transfer has begun, and its closing reply stays unread until
  // FtpEndTransfer. After any other reply the data connection is closed here, so the caller has
  // nothing to release.
  if (code >= 100 && code <= 199) {
    if (retrieve && conn->announced < 0) conn->announced = AnnouncedSize(conn->reply, false);
    return data;
  }
  CloseSocket(data);
  errno = ENOENT;
  return -1;
}

}  // namespace

int FTP_OpenRead(FtpConnection* conn, const char* path) {
  DebugPrintf("FTP_OpenRead %s", path ? path : "");
  return OpenTransfer(conn, "RETR", path);
}

int FtpOpenWrite(FtpConnection* conn, const char* path) { return OpenTransfer(conn, "STOR", path); }

int FtpEndTransfer(FtpConnection* conn, int data_fd) {
  // Closed before the reply is read: in a store, the end of the data connection tells the server
  // that the file is complete, so waiting first would leave both sides waiting.
  CloseSocket(data_fd);
  if (!conn) return 0;
  const int code = FtpReadReply(conn);
  return code >= 200 && code <= 299 ? 1 : 0;
}

int FtpMakeDir(FtpConnection* /*conn*/, const char* /*folder*/) { return 1; }

void FtpClose(FtpConnection* conn) {
  if (!conn) return;
  if (conn->fd >= 0) {
    SendText(conn->fd, "QUIT\r\n");
    FtpReadReply(conn);
  }
  CloseSocket(conn->fd);
  delete conn;
}

void FtpDisconnect(FtpConnection* conn) {
  if (!conn) return;
  DebugLog("Closing ftp connection.");
  CloseSocket(conn->fd);
  delete conn;
}

int ReportFtpServerOpenFailure(const char* host) {
  int code = 0;
  const char* text = GetSystemErrorText(&code);
  if (text)
    ShowMessage("Server %s is unreachable because ...\n%s", host ? host : "", text);
  else
    ShowMessage("Server %s is unreachable\n\nMake sure you have spelled the domain name correctly.",
                host ? host : "");
  DebugPrintf("FtpServerOpen failed return code = %d", code);
  return code;
}
