// Who may use the HTTP server: the one decision about a request's route,
// the access token, and the cross-site refusals.
// Process-wide state of this unit: the access token (set once when the
// server starts, read by every connection thread).
#pragma once

#include <cstdint>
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
// A token given by the user holds at least this many hex digits (128 bits).
inline constexpr int kHttpTokenMinHex = 32;
inline constexpr const char* kHttpTokenVariable = "XVLTX_ACCESS_TOKEN";

// Sets the access token: the given text, or, when it is empty, 32 bytes of
// the system's random source written as hex. 0 when no random token could
// be made.
int SetHttpAccessToken(const char* text);
// Whether a token given by the user is strong enough: kHttpTokenMinHex or
// more hex digits and nothing else.
bool IsStrongAccessToken(const char* text);
// Whether the text is the token; the time taken does not depend on how much
// of a wrong text matches.
bool HttpTokenMatches(const std::string& text);
// The token itself, for the start-up line only.
const std::string& HttpAccessToken();

// The value of our cookie in a Cookie header value; empty when absent.
std::string CookieToken(const std::string& cookie_header);

// The port the server answers on; Host, Origin and Referer must name it.
void SetHttpOwnPort(int port);

// 0 for a request another web site made the browser send: a Host that is
// not the loopback address at our port, an Origin that is not exactly our
// own, a Referer of another origin, or a Sec-Fetch-Site naming another site.
int IsRequestFromThisServer(const char* request_line, const char* host, const char* origin,
                            const char* referer, const char* fetch_site);

// Wrong tokens of one peer address: each answer to one waits, longer after
// every further wrong token of that address, and the waits of one address
// follow one another however many connections it opens.
struct HttpTokenPenalty {
  int first_delay_ms = 250;
  int max_delay_ms = 8000;
  int forget_after_ms = 600000;  // quiet this long: the address starts again
};
extern HttpTokenPenalty gHttpTokenPenalty;
// Counts a wrong token of the peer; milliseconds its answer must wait.
int64_t NoteWrongToken(const std::string& peer);

// Every answer of the server carries these header lines.
inline constexpr const char* kHttpCommonHeaders = "Referrer-Policy: no-referrer\r\n";

// The answer to a refused request, with the reason shown.
void SendForbidden(int socket, const char* reason = nullptr);
// 400 for a request that cannot be answered as sent (two Host lines).
void SendBadRequest(int socket, const char* reason);
// Sets the token's cookie and sends the browser to the same address
// without the token.
void SendTokenRedirect(int socket, const std::string& location, const std::string& cookie);
