// Who may use the HTTP server: the one decision about a request's route,
// the access token, and the cross-site refusals.
// Process-wide state of this unit: the access token (set once when the
// server starts, read by every connection thread).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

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
// The value the browser gets as its cookie for the token: random, made
// with the token, gone when the server ends.
const std::string& HttpSessionValue();
// Whether any of a request's cookie values is the session value (another
// local service may have set cookies of the same name).
bool HttpSessionMatches(const std::vector<std::string>& values);

// Appends every value of our cookie in a Cookie header value (as many as
// the request holds: planted ones must not crowd ours out; the request's
// size bounds them).
void AddCookieTokens(const std::string& cookie_header, std::vector<std::string>& values);

// The port the server answers on; Host, Origin and Referer must name it.
void SetHttpOwnPort(int port);

// 0 for a request another web site made the browser send: a Host that is
// not the loopback address at our port, an Origin that is not exactly our
// own, a Referer of another origin, or a Sec-Fetch-Site naming another site.
int IsRequestFromThisServer(const char* request_line, const char* host, const char* origin,
                            const char* referer, const char* fetch_site);

// Wrong tokens of one peer address: after each one the address waits,
// longer after every further wrong token; while it waits, its requests
// without the right token are answered 429 at once, unweighed. The wait is
// a time kept per address, never a thread held: a request with the right
// token is answered at once whatever the address did.
struct HttpTokenPenalty {
  int first_delay_ms = 250;
  int max_delay_ms = 8000;
  int forget_after_ms = 600000;  // quiet this long: the address starts again
};
extern HttpTokenPenalty gHttpTokenPenalty;
// A request of the peer without the right token: 403 when it is counted as
// a guess (the peer waits from now), 429 when the peer is still waiting.
// *retry_ms: how long the wait lasts.
int NoteWrongToken(const std::string& peer, int64_t* retry_ms);

// Every answer of the server carries these header lines.
inline constexpr const char* kHttpCommonHeaders = "Referrer-Policy: no-referrer\r\n";

// 429 with Retry-After, for a peer that waits after wrong tokens.
void SendTooManyGuesses(int socket, int64_t retry_ms);
// 405: the method is not exactly GET.
void SendMethodNotAllowed(int socket);
// 503: no thread to answer with, or the queue full.
void SendBusy(int socket);
// The answer to a refused request, with the reason shown.
void SendForbidden(int socket, const char* reason = nullptr);
// 400 for a request that cannot be answered as sent (two Host lines).
void SendBadRequest(int socket, const char* reason);
// Sets the token's cookie and sends the browser to the same address
// without the token.
void SendTokenRedirect(int socket, const std::string& location, const std::string& cookie);
