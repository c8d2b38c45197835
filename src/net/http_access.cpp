#include "net/http_access.h"

#include <strings.h>
#include <sys/random.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <map>
#include <vector>
#include <mutex>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "net/http_server.h"
#include "reports/html_escape.h"

namespace {

// Set as the server starts, read by every connection thread before it takes
// any lock. Never destroyed: connection threads may still read them while
// the process ends.
std::string& gToken = *new std::string;
std::string& gSession = *new std::string;
int gOwnPort = 0;

struct PeerPenalty {
  int count = 0;
  int64_t last_ms = 0;
  int64_t free_at_ms = 0;  // the answer of the next wrong token waits for this
};
// Under gPenaltyLock; never destroyed, like the token.
std::mutex& gPenaltyLock = *new std::mutex;
std::map<std::string, PeerPenalty>& gPenalties = *new std::map<std::string, PeerPenalty>;
constexpr size_t kMaxPenaltyPeers = 1024;

int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

struct RoutePrefix {
  const char* prefix;  // lower case; a trailing '?' asks for a query part
  HttpRouteKind kind;
};

const RoutePrefix kRoutes[] = {
    {"/query?", kRouteQuery},
    {"/settings.xml?", kRouteSettingsXmlSelect},
    {"/settings.xml", kRouteSettingsXml},
    {"/ver", kRouteVersion},
    {"/logs", kRouteLogs},
    {"/savesettings.cgi", kRouteSaveSettings},
    {"/livereport/", kRouteLiveReport},
    {"/report/", kRouteReport},
    {"/process.cgi", kRouteProcess},
    {"/showprogress.cgi", kRouteProgress},
};

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// %-escapes only: a '+' stays, as in any path. An encoded NUL becomes a
// control byte, which every file check refuses.
std::string DecodePath(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 && HexValue(text[i + 2]) >= 0) {
      char byte = static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
      out += byte == 0 ? '\x01' : byte;
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

bool IsStaticImageName(const std::string& name) {
  static const char* const kImages[] = {".gif", ".png", ".jpg", ".jpeg", ".ico", ".bmp"};
  for (const char* ext : kImages) {
    size_t n = std::strlen(ext);
    if (name.size() > n && strcasecmp(name.c_str() + name.size() - n, ext) == 0) return true;
  }
  return false;
}

bool IsLoopbackHost(const std::string& host) {
  return strcasecmp(host.c_str(), "127.0.0.1") == 0 || strcasecmp(host.c_str(), "localhost") == 0;
}

// "host[:port]" naming this server: a loopback name and our port (a Host
// without a port means port 80).
bool IsOwnAuthority(const std::string& authority) {
  size_t colon = authority.rfind(':');
  std::string host = authority.substr(0, colon);
  int port = 80;
  if (colon != std::string::npos) {
    std::string digits = authority.substr(colon + 1);
    if (digits.empty() || digits.size() > 5 || digits.find_first_not_of("0123456789") != std::string::npos)
      return false;
    port = std::atoi(digits.c_str());
  }
  return IsLoopbackHost(host) && (gOwnPort == 0 || port == gOwnPort);
}

// "http://host[:port]" exactly, as a browser sends it in Origin.
bool IsOwnOrigin(const std::string& origin) {
  if (strncasecmp(origin.c_str(), "http://", 7) != 0) return false;
  return IsOwnAuthority(origin.substr(7));
}

// The origin part of an address ("http://host:port" of "http://host:port/a").
std::string OriginOf(const std::string& url) {
  size_t scheme = url.find("://");
  if (scheme == std::string::npos) return url;
  size_t end = url.find_first_of("/?#", scheme + 3);
  return end == std::string::npos ? url : url.substr(0, end);
}

}  // namespace

HttpRoute ParseHttpRoute(const char* raw_path) {
  HttpRoute route;
  std::string raw(raw_path ? raw_path : "");
  size_t question = raw.find('?');
  std::string route_part = raw.substr(0, question);
  if (question != std::string::npos) {
    route.has_query = true;
    // Take the token pair out, so that no handler sees it and no log shows it.
    std::string rest = raw.substr(question + 1);
    size_t start = 0;
    while (start <= rest.size()) {
      size_t amp = rest.find('&', start);
      std::string pair = rest.substr(start, amp == std::string::npos ? std::string::npos : amp - start);
      if (strncasecmp(pair.c_str(), "token=", 6) == 0) {
        route.token = DecodePath(pair.substr(6));
      } else if (!pair.empty() || amp != std::string::npos) {
        if (!route.query.empty()) route.query += '&';
        route.query += pair;
      }
      if (amp == std::string::npos) break;
      start = amp + 1;
    }
  }
  // Matched as prefixes of the decoded, lower-cased route part; a route
  // that ends in '?' also needs the query part.
  std::string decoded = DecodePath(route_part);
  std::string lowered = decoded;
  for (char& c : lowered) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  std::string key = lowered + (route.has_query ? "?" : "");
  route.kind = kRoutePage;
  size_t skip = lowered.empty() || lowered[0] != '/' ? 0 : 1;
  for (const RoutePrefix& r : kRoutes) {
    size_t n = std::strlen(r.prefix);
    if (key.compare(0, n, r.prefix) == 0) {
      route.kind = r.kind;
      skip = std::min(n, decoded.size());
      break;
    }
  }
  route.name = decoded.substr(std::min(skip, decoded.size()));
  route.path = route_part + (route.has_query ? "?" + route.query : "");
  route.static_image = route.kind == kRoutePage && IsStaticImageName(route.name);
  return route;
}

namespace {

// 32 bytes of the system's random source as hex; empty when there is none.
std::string RandomHex() {
  unsigned char bytes[32];
  size_t got = 0;
  while (got < sizeof bytes) {
    ssize_t n = getrandom(bytes + got, sizeof bytes - got, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return "";
    got += static_cast<size_t>(n);
  }
  char hex[2 * sizeof bytes + 1];
  for (size_t i = 0; i < sizeof bytes; ++i) std::snprintf(hex + 2 * i, 3, "%02x", bytes[i]);
  return hex;
}

// Compares in the same number of steps, whatever the lengths and contents.
bool SameSecret(const std::string& text, const std::string& secret) {
  if (secret.empty()) return false;
  unsigned diff = text.size() == secret.size() ? 0u : 1u;
  for (size_t i = 0; i <= kHttpTokenMax; ++i) {
    unsigned char a = i < text.size() ? static_cast<unsigned char>(text[i]) : 0;
    unsigned char b = i < secret.size() ? static_cast<unsigned char>(secret[i]) : 0;
    diff |= static_cast<unsigned>(a ^ b);
  }
  return diff == 0 && text.size() <= kHttpTokenMax;
}

}  // namespace

int SetHttpAccessToken(const char* text) {
  // The cookie is a value of its own: the token itself (perhaps fixed in a
  // settings file) never goes to the browser, which sends its cookies to
  // every local port.
  gSession = RandomHex();
  if (gSession.empty()) return 0;
  if (text && *text) {
    gToken.assign(text, strnlen(text, kHttpTokenMax));
    return 1;
  }
  gToken = RandomHex();
  return gToken.empty() ? 0 : 1;
}

const std::string& HttpAccessToken() { return gToken; }

bool HttpTokenMatches(const std::string& text) { return SameSecret(text, gToken); }

const std::string& HttpSessionValue() { return gSession; }

bool HttpSessionMatches(const std::vector<std::string>& values) {
  bool any = false;
  for (const std::string& value : values) any = SameSecret(value, gSession) || any;
  return any;
}

void AddCookieTokens(const std::string& cookie_header, std::vector<std::string>& values) {
  const std::string name = std::string(kHttpTokenCookie) + "=";
  size_t at = 0;
  while (at < cookie_header.size()) {
    while (at < cookie_header.size() && (cookie_header[at] == ' ' || cookie_header[at] == ';')) ++at;
    size_t end = cookie_header.find(';', at);
    if (end == std::string::npos) end = cookie_header.size();
    if (cookie_header.compare(at, name.size(), name) == 0)
      values.push_back(cookie_header.substr(at + name.size(), end - at - name.size()));
    at = end;
  }
}

void SetHttpOwnPort(int port) { gOwnPort = port; }

bool IsStrongAccessToken(const char* text) {
  if (!text) return false;
  size_t length = std::strlen(text);
  if (length < static_cast<size_t>(kHttpTokenMinHex) || length > static_cast<size_t>(kHttpTokenMax)) return false;
  for (size_t i = 0; i < length; ++i)
    if (!std::isxdigit(static_cast<unsigned char>(text[i]))) return false;
  return true;
}

int IsRequestFromThisServer(const char* /*request_line*/, const char* host, const char* origin,
                            const char* referer, const char* fetch_site) {
  // A name that is not ours is a page of another site that had its name
  // pointed at us: nothing is served to it.
  if (host && *host && !IsOwnAuthority(host)) return 0;
  // Only our own pages, or the user typing an address, may ask anything.
  if (fetch_site && *fetch_site && strcasecmp(fetch_site, "same-origin") != 0 && strcasecmp(fetch_site, "none") != 0)
    return 0;
  // Another port of this machine is another site.
  if (origin && *origin && !IsOwnOrigin(origin)) return 0;
  if (referer && *referer && !IsOwnOrigin(OriginOf(referer))) return 0;
  return 1;
}

HttpTokenPenalty gHttpTokenPenalty;

int NoteWrongToken(const std::string& peer, int64_t* retry_ms) {
  std::lock_guard<std::mutex> lock(gPenaltyLock);
  const int64_t now = NowMs();
  auto known = gPenalties.find(peer);
  // While the peer waits, its requests are answered at once and not
  // weighed: nothing of a connection thread waits for it.
  if (known != gPenalties.end() && now < known->second.free_at_ms) {
    if (retry_ms) *retry_ms = known->second.free_at_ms - now;
    return 429;
  }
  if (gPenalties.size() >= kMaxPenaltyPeers && known == gPenalties.end()) {
    auto oldest = std::min_element(gPenalties.begin(), gPenalties.end(),
                                   [](const auto& a, const auto& b) { return a.second.last_ms < b.second.last_ms; });
    gPenalties.erase(oldest);
  }
  PeerPenalty& p = gPenalties[peer];
  if (p.count > 0 && now - p.last_ms > gHttpTokenPenalty.forget_after_ms) p.count = 0;
  ++p.count;
  p.last_ms = now;
  int64_t delay = gHttpTokenPenalty.first_delay_ms;
  for (int i = 1; i < p.count && delay < gHttpTokenPenalty.max_delay_ms; ++i) delay *= 2;
  delay = std::min<int64_t>(delay, gHttpTokenPenalty.max_delay_ms);
  p.free_at_ms = now + delay;
  if (retry_ms) *retry_ms = delay;
  return 403;
}

namespace {

// An answer of the access checks: the status line, the headers, and a small
// page telling why.
void SendHtmlAnswer(int socket, const char* status, const std::string& headers, const char* title,
                    const std::string& body) {
  std::string text = std::string("HTTP/1.0 ") + status + "\r\nServer: VeltraxOskel (3.5)  (Windows)\r\n" +
                     kHttpCommonHeaders + headers + "Connection: close\r\nContent-Type: text/html\r\n\r\n" +
                     HtmlPageStart(title) + "</HEAD><BODY>" + body + "</BODY></HTML>";
  SocketSendString(socket, text.c_str());
}

}  // namespace

void SendTooManyGuesses(int socket, int64_t retry_ms) {
  char retry[48];
  std::snprintf(retry, sizeof retry, "Retry-After: %lld\r\n", static_cast<long long>((retry_ms + 999) / 1000));
  SendHtmlAnswer(socket, "429 Too Many Requests", retry, "Error 429",
                 "<H3>Error 429, wrong access tokens from this address: wait before the next try</H3>");
}

void SendMethodNotAllowed(int socket) {
  SendHtmlAnswer(socket, "405 Method Not Allowed", "Allow: GET\r\n", "Error 405",
                 "<H3>Error 405, only GET is answered</H3>");
}

void SendBusy(int socket) {
  SendHtmlAnswer(socket, "503 Service Unavailable", "", "Error 503", "<H3>Error 503, server busy</H3>");
}

void SendBadRequest(int socket, const char* reason) {
  SendHtmlAnswer(socket, "400 Bad Request", "", "Error 400",
                 "<H3>Error 400, " + HtmlText(reason ? reason : "bad request") + "</H3>");
}

void SendTokenRedirect(int socket, const std::string& location, const std::string& cookie) {
  // The location is our own path; a line break in it would end the header.
  std::string clean;
  for (char c : location)
    if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7f) clean += c;
  // One leading '/': "//host" or "/\\host" would send the browser to another site.
  size_t first = clean.find_first_not_of("/\\");
  clean.erase(0, first == std::string::npos ? clean.size() : first);
  clean.insert(clean.begin(), '/');
  SendHtmlAnswer(socket, "303 See Other", "Set-Cookie: " + cookie + "\r\nLocation: " + clean + "\r\n", "Veltrax",
                 "<A HREF=\"" + HtmlAttribute(clean.c_str()) + "\">Continue</A>");
}

void SendForbidden(int socket, const char* reason) {
  std::string body = "<H3>Error 403, forbidden</H3>";
  if (reason && *reason) body += "<P>" + HtmlText(reason) + "</P>";
  SendHtmlAnswer(socket, "403 Forbidden", "", "Error 403", body);
}
