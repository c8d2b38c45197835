#include "net/http_access.h"

#include <strings.h>
#include <sys/random.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "net/http_server.h"

namespace {

std::string gToken;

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

// The host part of "host[:port]" or of "scheme://host[:port]/...".
std::string HostOf(std::string text) {
  size_t scheme = text.find("://");
  if (scheme != std::string::npos) text = text.substr(scheme + 3);
  size_t end = text.find_first_of(":/");
  return end == std::string::npos ? text : text.substr(0, end);
}

bool IsLoopbackHost(const std::string& host) {
  return strcasecmp(host.c_str(), "127.0.0.1") == 0 || strcasecmp(host.c_str(), "localhost") == 0;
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

int SetHttpAccessToken(const char* text) {
  if (text && *text) {
    gToken.assign(text, strnlen(text, kHttpTokenMax));
    return 1;
  }
  unsigned char bytes[32];
  size_t got = 0;
  while (got < sizeof bytes) {
    ssize_t n = getrandom(bytes + got, sizeof bytes - got, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return 0;
    got += static_cast<size_t>(n);
  }
  char hex[2 * sizeof bytes + 1];
  for (size_t i = 0; i < sizeof bytes; ++i) std::snprintf(hex + 2 * i, 3, "%02x", bytes[i]);
  gToken = hex;
  return 1;
}

const std::string& HttpAccessToken() { return gToken; }

bool HttpTokenMatches(const std::string& text) {
  if (gToken.empty()) return false;
  // Always the same number of steps, whatever the lengths and contents.
  unsigned diff = text.size() == gToken.size() ? 0u : 1u;
  for (size_t i = 0; i <= kHttpTokenMax; ++i) {
    unsigned char a = i < text.size() ? static_cast<unsigned char>(text[i]) : 0;
    unsigned char b = i < gToken.size() ? static_cast<unsigned char>(gToken[i]) : 0;
    diff |= static_cast<unsigned>(a ^ b);
  }
  return diff == 0 && text.size() <= kHttpTokenMax;
}

std::string CookieToken(const std::string& cookie_header) {
  const std::string name = std::string(kHttpTokenCookie) + "=";
  size_t at = 0;
  while (at < cookie_header.size()) {
    while (at < cookie_header.size() && (cookie_header[at] == ' ' || cookie_header[at] == ';')) ++at;
    size_t end = cookie_header.find(';', at);
    if (end == std::string::npos) end = cookie_header.size();
    if (cookie_header.compare(at, name.size(), name) == 0) return cookie_header.substr(at + name.size(), end - at - name.size());
    at = end;
  }
  return "";
}

int IsRequestFromThisServer(const char* /*request_line*/, const char* host, const char* origin,
                            const char* referer, const char* fetch_site) {
  // A name that is not the loopback address is a page of another site that
  // had its name pointed at us: nothing is served to it.
  if (host && *host && !IsLoopbackHost(HostOf(host))) return 0;
  // Only our own pages, or the user typing an address, may ask anything.
  if (fetch_site && *fetch_site && strcasecmp(fetch_site, "same-origin") != 0 && strcasecmp(fetch_site, "none") != 0)
    return 0;
  if (origin && *origin && !IsLoopbackHost(HostOf(origin))) return 0;
  if (referer && *referer && !IsLoopbackHost(HostOf(referer))) return 0;
  return 1;
}

void SendForbidden(int socket) {
  SocketSendString(socket,
                   "HTTP/1.0 403 Forbidden\r\nServer: VeltraxOskel (3.5)  (Windows)\r\nConnection: close\r\n"
                   "Content-Type: text/html\r\n\r\n<H3>Error 403, forbidden</H3>");
}
