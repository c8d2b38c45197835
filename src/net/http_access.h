// Who may use the HTTP server: the one decision about a request's route,
// the access token, and the cross-site refusals.
// Process-wide state of this unit: the access token (set once when the
// server starts, read by every connection thread).
#pragma once

#include <string>

// The routes of the server, in the order they are tried.
enum HttpRouteKind {
  kRouteQuery,
  kRouteSettingsXmlSelect,
  kRouteSettingsXml,
  kRouteVersion,
  kRouteLogs,
  kRouteSaveSettings,
  kRouteLiveReport,
  kRouteReport,
  kRouteProcess,
  kRouteProgress,
  kRoutePage,
};

// The one reading of a request path that routing and every check use: the
// part before the first '?' %-decoded and matched without case, the query
// part kept as sent, minus the token pair.
struct HttpRoute {
  HttpRouteKind kind = kRoutePage;
  std::string path;      // the path as it is handled: route part as sent, '?', query without the token
  std::string name;      // %-decoded text after the route's prefix (page or report file name)
  std::string query;     // the query part as sent, the token pair taken out
  bool has_query = false;
  std::string token;     // the value of a token= pair of the query, when there was one
  bool static_image = false;  // an image of the page folder: served without the token
};

HttpRoute ParseHttpRoute(const char* raw_path);

inline constexpr const char* kHttpTokenCookie = "xvltx_token";
inline constexpr int kHttpTokenMax = 79;

// Sets the access token: the given text, or, when it is empty, 32 bytes of
// the system's random source written as hex. 0 when no random token could
// be made.
int SetHttpAccessToken(const char* text);
// Whether the text is the token; the time taken does not depend on how much
// of a wrong text matches.
bool HttpTokenMatches(const std::string& text);
// The token itself, for the start-up line only.
const std::string& HttpAccessToken();

// The value of our cookie in a Cookie header value; empty when absent.
std::string CookieToken(const std::string& cookie_header);

// 0 for a request another web site made the browser send: a Host that is
// not the loopback address, or an Origin, Referer or Sec-Fetch-Site naming
// another site.
int IsRequestFromThisServer(const char* request_line, const char* host, const char* origin,
                            const char* referer, const char* fetch_site);

// The answer to a refused request.
void SendForbidden(int socket);
