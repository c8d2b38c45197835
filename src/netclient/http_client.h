// Fetching logs and pages over HTTP/1.0 (directly or through a proxy with
// Basic authorisation) and FTP: the streams that log sources read, and the
// page-title lookup of the report writers.
#pragma once

#include <cstddef>
#include <string>

struct FtpConnection;

// An open stream of a remote resource.
struct NetStream {
  int fd = -1;                        // the socket the data comes from
  FtpConnection* control = nullptr;   // FTP: the control connection, kept to end it properly
  int is_http = 0;
  int header_done = 0;                // HTTP: the response header has been taken off
  int status = 0;                     // HTTP: the status code of the response
  std::string pending;                // body bytes that came with the header
  size_t pending_pos = 0;
  long long length = -1;              // bytes announced (Content-Length, FTP size); -1 unknown
  long long received = 0;             // bytes of the resource given so far
  char damage[160] = {};              // why the resource ended early; empty while it is whole
};

// Largest HTTP response header accepted.
inline constexpr int kMaxHttpHeader = 16384;

// Proxy settings (process-wide). Each argument may be null and is then left
// as it was; a server without ":port" keeps the port it had (8080 at start).
void SetHttpProxy(const char* server, const char* user, const char* password);
// The proxy host ("" when none is set) and port.

// "Proxy-Authorization: Basic <base64 of user:password>" without a line end;
// returns out. Never written to the debug log.
char* FormatProxyAuthorization(char* out, size_t size);

// A stream for an "http:" or "ftp:" URL; null on failure (errno tells why,
// NetOpenRefusal more when it has more to say). An HTTP stream has its
// response header read and checked: a status other than 2xx fails, and a
// redirect is not followed. `size` is left as the caller set it.
NetStream* INetOpen(const char* url, long long* size);

// Why the last INetOpen of this thread failed when errno alone says too
// little ("the server answered 302; redirects are not followed"); null
// otherwise. Valid until the thread's next INetOpen.
const char* NetOpenRefusal();

// Bytes of the resource (never of the HTTP header, never past its
// Content-Length); 0 at the end, -1 on an error or time-out. A
// resource that ends before its announced length, a read error and an FTP
// transfer the server does not confirm leave their reason in
// stream->damage (see NetStreamDamage).
int NetRead(NetStream* stream, char* buffer, int size);

// Why the stream ended before the whole resource came; null while nothing
// is known to be missing.
const char* NetStreamDamage(const NetStream* stream);

// Ends the stream (an FTP transfer is finished and the session ended) and
// frees it; nothing for null.
void INetClose(NetStream* stream);

// Sends an HTTP GET for the path to the host ("name[:port]", port 80 by
// default) directly or, when a proxy is set, through it. The socket, or -1.
int OpenSocket(const char* host, const char* path);
int HttpProxy_FileOpen(const char* host, const char* path);

// The title of a web page (the text after "<TITLE>" up to the next '<'),
// cached per URL; null when the page cannot be had or has no title.
const char* GetPageTitle(const char* url, char* output, size_t size);
void ClearPageTitleCache();

// With the `remotetitle` setting on, the title of the page at `url` into
// `out` (control characters and surrounding blanks removed); nullptr when
// the setting is off or the page has no title.
const char* RemotePageTitle(const char* url, char* out, size_t size);
