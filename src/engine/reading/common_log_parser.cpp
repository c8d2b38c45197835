#include "engine/core/diagnostics.h"
#include "engine/reading/common_log_parser.h"

#include <cstring>

#include "common/dateformats.h"
#include "common/numbers.h"
#include "common/strings.h"
#include "engine/reading/logentry.h"
#include "engine/reading/logformat.h"
#include "settings/settings_record.h"

namespace {

constexpr int kMaxFields = 63;
constexpr size_t kMaxFirstField = 255;
constexpr int kMinFields = 7;
constexpr int kMaxValidFields = 27;
constexpr long kMaxUserSpan = 128;

inline bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The request may hold double quotes: one closes it only when a blank
// follows, when the status (a digit or '-') follows after one character, or
// when the third character before it is '-'. A quote that ends the line
// closes it too.
char* FindRequestEnd(char* line, char* start) {
  for (char* q = std::strchr(start, '"'); q; q = std::strchr(q + 1, '"')) {
    if (q[1] == '\0' || q[1] == ' ') return q;
    if (IsDigit(q[2]) || q[2] == '-') return q;
    if (q - line >= 3 && q[-3] == '-') return q;
  }
  return nullptr;
}

// The referrer closes only at a quote whose second following character opens
// the agent (or at a quote that ends the line).
char* FindReferrerEnd(char* start) {
  for (char* q = std::strchr(start, '"'); q; q = std::strchr(q + 1, '"')) {
    if (q[1] == '\0' || q[2] == '"') return q;
  }
  return nullptr;
}

// Drops `count` fields from position `at` on; later fields move down.
void RemoveFields(LineFields& f, int at, int count, int* n) {
  if (count <= 0 || at > *n) return;
  if (at + count > *n + 1) count = *n + 1 - at;
  std::memmove(&f.tokens[at], &f.tokens[at + count],
               sizeof(f.tokens[0]) * static_cast<size_t>(*n + 1 - at - count));
  for (int i = *n + 1 - count; i <= *n; ++i) f.tokens[i] = nullptr;
  *n -= count;
}

inline bool IsDash(const char* text) { return text && text[0] == '-' && text[1] == '\0'; }

// A request method is a word of letters ("GET", "PROPFIND", "VERSION-CONTROL")
// up to the first blank; binary text the server escaped (a TLS handshake sent
// to a plain port) is none. Gives the word's end (its blank or the text's
// end), null when the text is no method.
char* MethodWordEnd(char* text) {
  if (*text == '\0' || *text == ' ') return nullptr;
  for (; *text && *text != ' '; ++text) {
    const char c = *text;
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-' || c == '_')) return nullptr;
  }
  return text;
}

// Splits the line into the tokens from 1 on. Returns the field count, set to
// -1 in *count when the line is rejected while splitting (the tokens up to
// the returned count may be set then too). The counts are kept in locals:
// every cut stores a byte, which could alias them in memory.
int SplitCommonFields(LineFields& f, char* line, int* count, int* date_pos, int* backquotes, bool* angle) {
  char** const tokens = f.tokens;
  int n = 0;
  int quoted = 0;
  int datePos = 0;
  int backquoted = 0;
  bool angled = false;
  char* p = line;
  char open = 0;  // opening delimiter of the field at p, 0 for a plain field
  while (n < kMaxFields) {
    char* start = p;
    tokens[++n] = start;
    char* q;
    switch (open) {
      case 0:
        // Identity and user are mostly a lone '-': looked at before a search.
        q = start[0] != '\0' && start[0] != ' ' && start[1] == ' ' ? start + 1 : std::strchr(start, ' ');
        break;
      case '"':
        ++quoted;
        q = quoted == 1 ? FindRequestEnd(line, start) : quoted == 2 ? FindReferrerEnd(start) : std::strchr(start, '"');
        break;
      case '[':
        if (datePos == 0) datePos = n;
        q = std::strchr(start, ']');
        break;
      case '`':
        ++backquoted;
        q = std::strchr(start, '`');
        break;
      default:  // '<'
        angled = true;
        q = std::strchr(start, '>');
        break;
    }
    if (n == 1 && (q ? static_cast<size_t>(q - start) : strnlen(start, kMaxFirstField + 1)) >
                      kMaxFirstField) {
      *count = -1;
      return n;
    }
    if (!q) break;  // the field runs to the end of the line
    *q = '\0';
    char* next = q + 1;
    if (open && *next) ++next;  // the blank after a closing delimiter
    const char c = *next;
    if (c == '\0') break;  // an empty last field is not counted
    open = 0;
    if (c == ' ') {
      // A doubled blank is allowed only before '-' or a bracketed field.
      if (next[1] == '-') {
        p = next + 1;
      } else if (next[1] == '[') {
        open = '[';
        p = next + 2;
      } else {
        *count = -1;
        return n;
      }
    } else if (c == '"' || c == '`' || c == '[' || c == '<') {
      open = c;
      p = next + 1;
    } else {
      p = next;
    }
  }
  *count = n;
  *date_pos = datePos;
  *backquotes = backquoted;
  *angle = angled;
  return n;
}

// An absolute proxy URL gives the virtual host: "http://host:port/path"
// becomes the host (moved to the start of the URL text) and the path.
void SplitProxyUrl(LogEntry* entry) {
  char* url = entry->url;
  if (!url || StrNICompare(url, "http://", 7) != 0 || strnlen(url, 7) < 7) return;
  char* host = url + 7;
  char* slash = std::strchr(host, '/');
  const size_t host_len = slash ? static_cast<size_t>(slash - host) : std::strlen(host);
  std::memmove(url, host, host_len);
  url[host_len] = '\0';
  entry->vhost = url;
  entry->url = slash;  // none when the URL had no path
}

// [day/month/year:hh:mm:ss zone]: the date and the clock text. False when
// the field is no such date.
[[gnu::always_inline]] inline bool TakeCommonDate(char* date, LogEntry* entry) {
  if (!date) return false;
  char* colon = std::strchr(date, ':');
  if (!colon || !colon[1] || !colon[2] || colon[3] != ':') return false;
  *colon = '\0';
  if (!NormalizeLogDate(date, entry->date_buffer, sizeof(entry->date_buffer))) return false;
  entry->date = entry->date_buffer;
  entry->time = colon + 1;
  return true;
}

// The request field: method, URL and protocol.
[[gnu::always_inline]] inline void TakeCommonRequest(char* request, LogEntry* entry) {
  entry->method = request;
  entry->url = nullptr;
  entry->protocol = nullptr;
  char* const methodEnd = request && !IsDash(request) ? MethodWordEnd(request) : nullptr;
  if (request && !IsDash(request) && !methodEnd) {
    // Not an HTTP request at all: still a hit, its whole text the URL.
    entry->method = nullptr;
    entry->url = request;
  } else if (request && !IsDash(request)) {
    // Method, URL and protocol at the first two blanks; the protocol keeps
    // any blanks after them.
    if (char* blank = *methodEnd == ' ' ? methodEnd : nullptr) {
      *blank = '\0';
      entry->url = blank + 1;
      if (char* second = std::strchr(blank + 1, ' ')) {
        *second = '\0';
        entry->protocol = second + 1;
      }
    }
  } else if (request) {
    entry->url = request;
  }
}

}  // namespace

int ParseCommonLogLine(LineFields& fields, char* line, LogEntry* entry) {
  // Only the tokens an earlier line set are cleared (clearing all of them
  // was a tenth of the parse).
  auto clearFrom = [&fields](int first) {
    for (int i = first; i < fields.absentFrom; ++i) fields.tokens[i] = nullptr;
    fields.absentFrom = static_cast<int16_t>(first);
  };
  if (!line || !entry) {
    clearFrom(0);
    return 0;
  }
  fields.tokens[0] = nullptr;

  int date_pos = 0;
  int backquotes = 0;
  bool angle = false;
  int n = 0;
  clearFrom(SplitCommonFields(fields, line, &n, &date_pos, &backquotes, &angle) + 1);
  if (n < 0) return 0;
  fields.expected = static_cast<int16_t>(n + 1);
  fields.last = fields.expected;
  if (n < kMinFields || n > kMaxValidFields) return 0;

  char** f = fields.tokens;
  bool moved = false;

  // A leading virtual-host column: identity and user are then fields 3, 4.
  char* vhost;
  if (f[3][0] == '-' && f[4][0] == '-') {
    vhost = f[1];
    RemoveFields(fields, 1, 1, &n);
    if (date_pos > 1) --date_pos;
    moved = true;
  } else {
    vhost = f[2];
  }

  // A user name with blanks pushes the date back by one to three fields.
  if (date_pos >= 5 && date_pos <= 7 && f[3] && f[3][0] != '-') {
    for (int k = 3; k < date_pos - 1; ++k) f[k][std::strlen(f[k])] = ' ';
    RemoveFields(fields, 4, date_pos - 4, &n);
    date_pos = 4;
    moved = true;
  }

  entry->client = f[1];
  char* user = f[3];
  if (user && (user[0] == '-' || (f[4] && f[4] - user > kMaxUserSpan))) user = nullptr;
  entry->user = user;

  if (!TakeCommonDate(f[4], entry)) return 0;
  TakeCommonRequest(f[5], entry);

  entry->status = f[6];
  entry->bytes = LineByteCount(f[7]);

  int referrer_at = 8, agent_at = 9;
  if (angle) {
    referrer_at = 10;
    agent_at = 9;
  } else if (backquotes > 1) {
    referrer_at = 9;
    agent_at = 8;
  }
  // An extra number between the bytes and the referrer is passed over.
  if (f[referrer_at] && IsDigit(f[referrer_at][0])) {
    RemoveFields(fields, referrer_at, 1, &n);
    moved = true;
  }
  char* referrer = f[referrer_at];
  entry->referrer = IsDash(referrer) ? nullptr : referrer;
  entry->agent = f[agent_at];

  entry->cookie = nullptr;
  if (n > 9 && !moved) {
    char* last = f[n];
    if (std::strchr(last, '=')) {
      entry->cookie = last;
    } else {
      vhost = last;
    }
  }
  if (vhost) {
    const unsigned char c = static_cast<unsigned char>(vhost[0]);
    if (c == '-' || c < ' ' || c >= 0x80) vhost = nullptr;
  }
  entry->vhost = vhost;

  if (!entry->vhost &&
      (MultiReportModeOf(gSettings.multireport_mode) == kMultiReportVirtualHost || (gSettings.database_active && gSettings.database_extended))) {
    SplitProxyUrl(entry);
  }
  return 1;
}
