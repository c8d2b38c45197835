/*
 * Opens http and ftp URLs as one kind of byte stream and fetches page titles through it. INetOpen
 * picks the protocol, sends the request and returns a NetStream only once the HTTP header was
 * accepted or the FTP transfer has begun. The caller then repeats NetRead until it gives 0 or -1,
 * asks NetStreamDamage whether the data is whole, and releases everything with INetClose.
 * GetPageTitle runs this sequence itself, without the damage check, and keeps titles in a cache
 * under a mutex; the proxy settings are shared by all requests without a lock.
 */
#include "netclient/http_client.h"

#include <strings.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <unordered_map>

#include "common/base64.h"
#include "common/debuglog.h"
#include "common/http_status.h"
#include "common/status.h"
#include "common/url.h"
#include "settings/settings_record.h"
#include "netclient/ftp_client.h"
#include "netclient/net_socket.h"

namespace {

// An empty host means no proxy, and OpenSocket then connects directly. Credentials are sent only
// when both user and password are set.
struct ProxySettings {
  char host[256] = "";
  int port = 8080;
  char user[128] = "";
  char password[128] = "";
};
// Set it before requests run on other threads, since nothing guards it.
ProxySettings proxy;

// Guards title_cache and is not held during a download, so a slow server does not block lookups of
// other titles. Two threads may therefore fetch the same page, and the later result stays.
std::mutex title_mutex;
std::unordered_map<std::string, std::string> title_cache;

// Why this thread's last INetOpen failed, when errno says too little.
thread_local char open_refusal[160] = "";

// Bytes a request line may not carry: they would end it or split it.
bool HasRequestBreakers(const char* text) {
  // The limit is 0x21, not 0x20, because a blank separates the parts of a request line.
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p)
    if (*p < 0x21 || *p == 0x7f) return true;
  return false;
}

const char* FindNoCase(const char* text, const char* word) {
  const size_t n = std::strlen(word);
  for (const char* p = text; *p; ++p)
    if (strncasecmp(p, word, n) == 0) return p;
  return nullptr;
}

// The Content-Length of a header, -1 when it has none that is a number.
long long ContentLength(const std::string& head, size_t end) {
  static const char kName[] = "content-length:";
  const size_t n = sizeof kName - 1;
  // Starts at the first line end, so the status line is skipped. `end` is where the blank line
  // begins, which keeps body text from being taken for a header. The first Content-Length line
  // decides.
  for (size_t line = head.find('\n'); line != std::string::npos && line < end; line = head.find('\n', line + 1)) {
    const size_t at = line + 1;
    if (at + n > end || strncasecmp(head.c_str() + at, kName, n) != 0) continue;
    size_t p = at + n;
    while (p < end && (head[p] == ' ' || head[p] == '\t')) ++p;
    long long value = 0;
    size_t digits = 0;
    // Eighteen digits fit a long long. A longer number leaves a digit unread, and the test after
    // the loop then gives -1, as it does for "12, 12".
    while (p < end && head[p] >= '0' && head[p] <= '9' && digits < 18) {
      value = value * 10 + (head[p++] - '0');
      ++digits;
    }
    while (p < end && (head[p] == ' ' || head[p] == '\t' || head[p] == '\r')) ++p;
    return digits > 0 && (p >= end || head[p] == '\n') ? value : -1;
  }
  return -1;
}

// Reads the response header: the status and the announced length are kept
// and the body bytes that came with it wait for NetRead. 1 for a 2xx
// response (or a response without a header), else 0.
int ReadResponseHeader(NetStream* stream) {
  std::string head;
  char chunk[2048];
  size_t end = std::string::npos;
  size_t body = 0;
  while (end == std::string::npos) {
    const int got = RecvSome(stream->fd, chunk, sizeof chunk);
    if (got < 0) return 0;
    if (got == 0) break;
    head.append(chunk, static_cast<size_t>(got));
    // With fewer than six bytes the kind of response is still open, so reading goes on. Anything
    // else than "HTTP/1" is a response without a header, and all of it is body.
    if (head.size() >= 6 && strncasecmp(head.c_str(), "HTTP/1", 6) != 0) break;  // no header
    // Searched in all of `head` after each read, because the blank line may be split between two
    // reads. Of the two forms the earlier one wins, since the other may be part of the body.
    const size_t crlf = head.find("\r\n\r\n");
    const size_t lf = head.find("\n\n");
    if (crlf != std::string::npos && (lf == std::string::npos || crlf < lf)) {
      end = crlf;
      body = crlf + 4;
    } else if (lf != std::string::npos) {
      end = lf;
      body = lf + 2;
    }
    if (end == std::string::npos && head.size() > static_cast<size_t>(kMaxHttpHeader)) {
      DebugLog("HTTP response header too long");
      errno = EMSGSIZE;
      return 0;
    }
  }
  stream->header_done = 1;
  std::string rest;
  if (end == std::string::npos) {
    // Without a blank line, a response that began as HTTP is an error. Other data, even an empty
    // or very short response, is passed on as a body with status 200.
    if (head.size() >= 6 && strncasecmp(head.c_str(), "HTTP/1", 6) == 0) {
      errno = EPROTO;  // the connection ended inside the header
      return 0;
    }
    stream->status = kHttpOk;
    rest = head;
  } else {
    const char* line = head.c_str();
    const char* blank = std::strchr(line, ' ');
    // "HTTP/1.1 404 Not Found" gives 404; without a blank the status is 0, which is refused below.
    stream->status = blank ? std::atoi(blank + 1) : 0;
    stream->length = ContentLength(head, end);
    rest = head.substr(body);
    DebugLog("skipped http header...");
  }
  if (stream->status < kHttpOk || stream->status >= kHttpRedirection) {
    DebugPrintf("HTTP response status %d", stream->status);
    // A redirect could lead anywhere, a local service included.
    std::snprintf(open_refusal, sizeof open_refusal, "the server answered %d%s", stream->status,
                  stream->status >= kHttpRedirection && stream->status < kHttpClientError ? "; redirects are not followed" : "");
    errno = ENOENT;
    return 0;
  }
  // The last read usually runs past the header. NetRead hands out these bytes before it reads from
  // the socket again.
  stream->pending = std::move(rest);
  stream->pending_pos = 0;
  return 1;
}

int SendRequest(int fd, const std::string& request) {
  // The socket is closed here on failure, so a caller owns it only when it gets it back.
  if (!SendAll(fd, request.data(), request.size())) {
    CloseSocket(fd);
    return -1;
  }
  return fd;
}

}  // namespace

// A null argument leaves that part of the settings as it was.
void SetHttpProxy(const char* server, const char* user, const char* password) {
  if (server) {
    SplitHostPort(server, proxy.host, sizeof proxy.host, &proxy.port);
  }
  if (user) std::snprintf(proxy.user, sizeof proxy.user, "%s", user);
  if (password) std::snprintf(proxy.password, sizeof proxy.password, "%s", password);
}

char* FormatProxyAuthorization(char* out, size_t size) {
  if (!out || size == 0) return out;
  out[0] = '\0';
  std::string credentials = std::string(proxy.user) + ":" + proxy.password;
  ByteBuffer encoded;
  // User and password hold at most 127 characters each, so the credentials reach 255 characters
  // with the colon. That is 340 characters in Base64 and 367 with the header name, which fits the
  // 512 bytes HttpProxy_FileOpen provides.
  if (!ByteBufferInit(&encoded, credentials.size() * 2 + 16)) return out;
  Base64EncodeLines(&encoded, reinterpret_cast<const unsigned char*>(credentials.data()),
                    credentials.size());
  std::string text;
  // The encoder breaks its output into lines, but a header value has to stay on one. The caller
  // adds the line end after the header.
  for (size_t i = 0; i < encoded.count; ++i)
    if (encoded.data[i] != '\r' && encoded.data[i] != '\n') text += static_cast<char>(encoded.data[i]);
  ByteBufferRelease(&encoded);
  std::snprintf(out, size, "Proxy-Authorization: Basic %s", text.c_str());
  return out;
}

int HttpProxy_FileOpen(const char* host, const char* path) {
  if (!host || !path || HasRequestBreakers(host) || HasRequestBreakers(path)) {
    errno = EINVAL;
    return -1;
  }
  DebugPrintf("HttpProxy_FileOpen/OpenHost(%s,%d)....", proxy.host, proxy.port);
  const int fd = OpenHost(proxy.host, proxy.port);
  DebugPrintf("HttpProxy_FileOpen/OpenHost()....returned = %d", fd);
  if (fd < 0) return -1;
  // A proxy needs the whole URL in the request line, as it has to find the server itself. `host`
  // may still carry its port.
  std::string line = std::string("GET http://") + host + (path[0] == '/' ? "" : "/") + path +
                     " HTTP/1.0";
  DebugPrintf("Sending to proxy : '%s'", line.c_str());
  std::string request = line + "\r\n";
  if (proxy.user[0] && proxy.password[0]) {
    char auth[512];
    request += FormatProxyAuthorization(auth, sizeof auth);
    request += "\r\n";
  }
  request += "\r\n";
  return SendRequest(fd, request);
}

int OpenSocket(const char* host, const char* path) {
  if (!host || !path || HasRequestBreakers(host) || HasRequestBreakers(path)) {
    errno = EINVAL;
    return -1;
  }
  if (proxy.host[0]) return HttpProxy_FileOpen(host, path);
  char name[256];
  int port = 80;
  SplitHostPort(host, name, sizeof name, &port);
  DebugPrintf("OpenSocket( %s:%d )", name, port);
  const int fd = OpenHost(name, port);
  DebugPrintf("OpenSocket() returned = %d", fd);
  if (fd < 0) return -1;
  DebugPrintf("Sending request '%s'", path);
  // HTTP/1.0 keeps the response simple: the server may not send it in chunks, which NetRead could
  // not decode, and the closing of the connection can mark its end.
  std::string request = std::string("GET ") + path + " HTTP/1.0\r\nHost: " + host + "\r\n\r\n";
  return SendRequest(fd, request);
}

// The text belongs to the calling thread and lasts until that thread's next INetOpen, which clears
// it.
const char* NetOpenRefusal() { return open_refusal[0] ? open_refusal : nullptr; }

NetStream* INetOpen(const char* url, long long* /*size*/) {
  open_refusal[0] = '\0';
  if (!url) return nullptr;
  {
    // The URL is copied because its password is masked in place before it reaches the debug log.
    char shown[1024];
    std::snprintf(shown, sizeof shown, "%s", url);
    MaskUrlPassword(shown);
    DebugPrintf("INetOpen( %s )", shown);
  }
  if (strncasecmp(url, "http:", 5) == 0) {
    const char* rest = url + 5;
    if (std::strncmp(rest, "//", 2) == 0) rest += 2;
    const char* slash = std::strchr(rest, '/');
    std::string host = slash ? std::string(rest, static_cast<size_t>(slash - rest)) : rest;
    std::string path = slash ? slash : "/";
    if (host.empty()) {
      errno = EINVAL;
      return nullptr;
    }
    DebugPrintf("HttpFileOpen( %s/%s )", host.c_str(), path.c_str());
    const int fd = OpenSocket(host.c_str(), path.c_str());
    if (fd < 0) {
      ShowSystemError();
      return nullptr;
    }
    auto* stream = new NetStream;
    stream->fd = fd;
    stream->is_http = 1;
    if (!ReadResponseHeader(stream)) {
      // Saved before INetClose, which may change errno. A failure that left it at 0 is told as
      // EPROTO.
      const int err = errno;
      INetClose(stream);
      errno = err ? err : EPROTO;
      return nullptr;
    }
    DebugPrintf("HttpFileOpen returned %08x", static_cast<unsigned>(fd));
    return stream;
  }
  if (strncasecmp(url, "ftp:", 4) == 0) {
    std::string host, user, password, path;
    if (!SplitFtpUrl(url, host, user, password, path) || host.empty()) {
      errno = EINVAL;
      return nullptr;
    }
    if (user.empty()) user = "ftp";
    if (password.empty()) password = GetFtpAnonymousPassword();
    FtpConnection* conn = FtpServerOpen(host.c_str(), user.c_str(), password.c_str());
    if (!conn) {
      DebugPrintf("Cannot connect to ftp %s@%s", user.c_str(), host.c_str());
      if (errno == 0) errno = ECONNREFUSED;
      return nullptr;
    }
    const char* remote = path.c_str();
    // Without the leading slash the path is relative to the folder the login starts in.
    if (*remote == '/') ++remote;
    const int data = FTP_OpenRead(conn, remote);
    if (data < 0) {
      const int err = errno;
      FtpClose(conn);
      errno = err ? err : ENOENT;
      ShowSystemError();
      return nullptr;
    }
    DebugPrintf("Ftp File Open %s size = %lld", remote, conn->announced < 0 ? 0LL : conn->announced);
    // From here the stream owns both the data socket and the control connection, and INetClose
    // releases them.
    auto* stream = new NetStream;
    stream->fd = data;
    stream->control = conn;
    stream->length = conn->announced;
    return stream;
  }
  errno = EPROTONOSUPPORT;
  return nullptr;
}

namespace {

// The end of the data: an FTP transfer is confirmed by the server's reply,
// and a resource shorter than announced is cut.
void NoteEnd(NetStream* stream) {
  // Setting fd to -1 makes this run once, so a further read at the end does not wait for a second
  // reply. The first damage noted is kept.
  if (stream->control && stream->fd >= 0) {
    const int confirmed = FtpEndTransfer(stream->control, stream->fd);
    stream->fd = -1;
    if (!confirmed && !stream->damage[0])
      std::snprintf(stream->damage, sizeof stream->damage, "the server did not confirm the transfer (%.100s)",
                    stream->control->reply[0] ? stream->control->reply : "no reply");
  }
  // An FTP file that grew past its announced size is not damaged; only a shorter one is.
  if (stream->length >= 0 && stream->received < stream->length && !stream->damage[0])
    std::snprintf(stream->damage, sizeof stream->damage, "cut short at byte %lld of the %lld announced",
                  stream->received, stream->length);
}

}  // namespace

int NetRead(NetStream* stream, char* buffer, int size) {
  if (!stream || !buffer || size <= 0) return -1;
  // Bytes past the Content-Length are not the resource's. (An FTP log may
  // grow after its size was asked: it is read to the end of the transfer.)
  if (stream->is_http && stream->length >= 0) {
    const long long left = stream->length - stream->received;
    if (left <= 0) {
      NoteEnd(stream);
      return 0;
    }
    // With 1000 bytes announced and 900 received, a request for 4096 is cut to 100.
    if (left < size) size = static_cast<int>(left);
  }
  int got = 0;
  // Bytes left from the header read go out first, and the call returns with those alone, so it
  // does not wait on the socket while it already has data.
  if (stream->pending_pos < stream->pending.size()) {
    const size_t left = stream->pending.size() - stream->pending_pos;
    const size_t n = left < static_cast<size_t>(size) ? left : static_cast<size_t>(size);
    std::memcpy(buffer, stream->pending.data() + stream->pending_pos, n);
    stream->pending_pos += n;
    got = static_cast<int>(n);
  } else if (stream->fd < 0) {
    got = 0;
  } else {
    got = RecvSome(stream->fd, buffer, size);
  }
  if (got > 0) {
    stream->received += got;
  } else if (got == 0) {
    NoteEnd(stream);
  } else if (!stream->damage[0]) {
    // Taken at once, before a later call can change errno.
    const int err = errno;
    std::snprintf(stream->damage, sizeof stream->damage, "read error at byte %lld: %s", stream->received,
                  err == EAGAIN || err == EWOULDBLOCK ? "no data within the time-out" : std::strerror(err));
  }
  return got;
}

const char* NetStreamDamage(const NetStream* stream) {
  return stream && stream->damage[0] ? stream->damage : nullptr;
}

void INetClose(NetStream* stream) {
  if (!stream) return;
  if (stream->control) {
    // Still open when the caller stopped early. The transfer's closing reply has to be read first,
    // or FtpClose would take it for the answer to QUIT.
    if (stream->fd >= 0) FtpEndTransfer(stream->control, stream->fd);
    FtpClose(stream->control);
  } else {
    CloseSocket(stream->fd);
  }
  delete stream;
}

const char* GetPageTitle(const char* url, char* output, size_t size) {
  if (!url || !output || size == 0) return nullptr;
  {
    std::lock_guard<std::mutex> lock(title_mutex);
    // The key is the URL exactly as given. Failures are not stored, so such a page is tried again
    // on the next call.
    auto it = title_cache.find(url);
    if (it != title_cache.end()) {
      std::snprintf(output, size, "%s", it->second.c_str());
      return output;
    }
  }
  if (!IsUrl(url)) return nullptr;
  NetStream* stream = INetOpen(url, nullptr);
  if (!stream) {
    DebugLog("INetOpen failed to open url");
    return nullptr;
  }
  constexpr int kPageBytes = 4000;
  char text[kPageBytes];
  std::memset(text, 0, sizeof text);
  int count = 0;
  // Reads at most 3999 bytes, up to 200 at a time, so that little is fetched after the title. The
  // whole text is searched each time because a tag may be split between two reads.
  while (count < kPageBytes - 1) {
    int want = kPageBytes - 1 - count;
    if (want > 200) want = 200;
    const int got = NetRead(stream, text + count, want);
    if (got <= 0) break;
    count += got;
    text[count] = '\0';
    if (FindNoCase(text, "<TITLE>") && FindNoCase(text, "</TITLE>")) break;
  }
  INetClose(stream);
  // Some servers and firewalls send their error pages with a success status, so INetOpen lets them
  // through.
  for (const char* bad : {"404 Not Found", "site cannot be found", "Firewall Error",
                          "The page cannot be displayed"})
    if (FindNoCase(text, bad)) return nullptr;
  const char* start = FindNoCase(text, "<TITLE>");
  if (!start) return nullptr;
  // Seven is the length of "<TITLE>". The title ends at the next '<' or, without one, at the end
  // of what was read.
  start += 7;
  const char* stop = std::strchr(start, '<');
  const size_t length = stop ? static_cast<size_t>(stop - start) : std::strlen(start);
  std::string title(start, length);
  std::snprintf(output, size, "%s", title.c_str());
  std::lock_guard<std::mutex> lock(title_mutex);
  // The whole title is stored although `output` may hold a cut one, so a later caller with a
  // larger buffer gets more of it.
  title_cache[url] = title;
  return output;
}

void ClearPageTitleCache() {
  std::lock_guard<std::mutex> lock(title_mutex);
  title_cache.clear();
}

const char* RemotePageTitle(const char* url, char* out, size_t size) {
  if (!gSettings.remotetitle || !url || !*url || !out || size == 0)
    return nullptr;
  char raw[1024];
  raw[0] = '\0';
  if (!GetPageTitle(url, raw, sizeof raw)) return nullptr;
  // A title is text from another site: one line of printable text.
  size_t n = 0;
  // Starts as true so that leading blanks are dropped. Control characters become blanks and runs
  // shrink to one: "  Home\r\n\tPage " gives "Home Page".
  bool blank = true;
  for (const char* p = raw; *p && n + 1 < size; ++p) {
    unsigned char c = static_cast<unsigned char>(*p);
    if (c < 32 || c == 127) c = ' ';
    if (c == ' ' && blank) continue;
    blank = c == ' ';
    out[n++] = static_cast<char>(c);
  }
  while (n > 0 && out[n - 1] == ' ') --n;
  out[n] = '\0';
  // A title of nothing but blanks counts as none.
  return n > 0 ? out : nullptr;
}
