#include "engine/core/diagnostics.h"
#include "engine/reading/fieldmap_parsers.h"

#include <cstring>

#include "common/dateformats.h"
#include "common/debuglog.h"
#include "common/numbers.h"
#include "engine/reading/field_maps.h"
#include "engine/reading/linereader.h"
#include "engine/reading/logentry.h"
#include "engine/reading/logformat.h"

namespace {

constexpr int kMaxFields = 63;
constexpr int kLastDateSlotColumn = 25;  // a WebSTAR date column above this counts as none
constexpr size_t kDumpSize = 2040;
constexpr size_t kDumpLineWidth = 100;

inline bool IsDigit(char c) { return c >= '0' && c <= '9'; }
inline bool IsDash(const char* t) { return t && t[0] == '-' && t[1] == '\0'; }
inline char* NoLeadingDash(char* t) { return t && t[0] == '-' ? nullptr : t; }
inline char* NonEmpty(char* t) { return t && t[0] ? t : nullptr; }

void ClearTokens(LineFields& f) {
  for (char*& token : f.tokens) token = nullptr;
}

// The field of the column a map slot names; nullptr for none.
char* Column(const LineFields& f, int slot) {
  const int c = gLogFieldMap.column[slot];
  return c > 0 && c < kLogTokenCount ? f.tokens[c] : nullptr;
}

// A field that begins with a double quote loses it and ends at the next one.
char* Unquote(char* text) {
  if (text && text[0] == '"') {
    ++text;
    if (char* q = std::strchr(text, '"')) *q = '\0';
  }
  return text;
}

// The entry's date from a log date of any common form; 0 when unusable.
int TakeDate(LogEntry* entry, const char* text) {
  if (!text || !text[0]) return 0;
  char* date = NormalizeLogDate(text, entry->date_buffer, sizeof(entry->date_buffer));
  if (!date || !date[0]) return 0;
  entry->date = date;
  return 1;
}

// Cuts a request at its blanks: the first word is the method, the second the
// URL. A run of more than max_run blanks, or more than max_words words,
// rejects it (0).
int CutRequestWords(char* request, int max_words, int max_run, char** method, char** url) {
  *method = request;
  *url = nullptr;
  if (!request) return 1;
  int words = 1;
  char* p = request;
  while (*p) {
    if (*p != ' ') {
      ++p;
      continue;
    }
    int run = 0;
    while (p[run] == ' ') p[run++] = '\0';
    if (run > max_run) return 0;
    p += run;
    if (!*p) break;
    if (++words > max_words) return 0;
    if (words == 2) *url = p;
  }
  return 1;
}

// The request of a Netscape-style line closes only at a double quote whose
// second following character is a digit (the status), or at one that ends
// the line.
char* FindRequestClose(char* start) {
  for (char* q = std::strchr(start, '"'); q; q = std::strchr(q + 1, '"')) {
    if (q[1] == '\0') return q;
    if (IsDigit(q[2])) return q;
  }
  return nullptr;
}

// Netscape and Purveyer lines: blank-separated words, a word opened by a
// double quote runs to a double quote and one opened by '[' to ']' (the
// opening character dropped, the closing one and the blank after it
// skipped). A field that would begin with a blank rejects the line (-1).
int SplitQuotedLine(LineFields& f, char* line) {
  int n = 0;
  bool request_seen = false;
  char* p = line;
  while (*p && n < kMaxFields) {
    char close = ' ';
    if (*p == '"' || *p == '[') {
      close = *p == '"' ? '"' : ']';
      ++p;
    } else if (*p == ' ') {
      return -1;
    }
    f.tokens[++n] = p;
    char* q = nullptr;
    if (close == '"' && !request_seen) {
      request_seen = true;
      q = FindRequestClose(p);
    } else {
      q = std::strchr(p, close);
    }
    if (!q) break;
    *q = '\0';
    p = q + 1;
    if (close != ' ' && *p == ' ') ++p;
  }
  return n;
}

void Append(char* buf, size_t cap, size_t* len, const char* text) {
  const size_t n = strnlen(text, cap - 1 - *len);
  std::memcpy(buf + *len, text, n);
  *len += n;
  buf[*len] = '\0';
}

// The tab-count diagnostic with a dump of the fields as they were cut.
void LogTabMismatch(const LineFields& f, int line_number, int tabs) {
  if (!GetDebugLevel()) return;
  DebugPrintf("\nLine %d has %d tabs, where we are expecting %d tabs", line_number, tabs,
              static_cast<int>(f.expected));
  int last = tabs > f.expected ? tabs : f.expected;
  if (last > kMaxFields) last = kMaxFields;
  char dump[kDumpSize + 1];
  size_t len = 0;
  size_t width = 0;
  dump[0] = '\0';
  for (int i = 0; i <= last && len < kDumpSize; ++i) {
    const size_t before = len;
    Append(dump, sizeof dump, &len, "=");
    Append(dump, sizeof dump, &len, f.tokens[i] ? f.tokens[i] : "");
    Append(dump, sizeof dump, &len, ",\t");
    width += len - before;
    if (width > kDumpLineWidth) {
      Append(dump, sizeof dump, &len, "\n");
      width = 0;
    }
  }
  DebugLog(dump);
}

// Cuts a request line into the method (up to its first blank) and the URL
// (after it, cut before " HTTP").
void CutRequestLine(char* request, char** method, char** url) {
  *method = request;
  *url = nullptr;
  if (!request) return;
  char* blank = std::strchr(request, ' ');
  if (!blank) return;
  *blank = '\0';
  *url = blank + 1;
  if (char* http = std::strstr(*url, " HTTP")) *http = '\0';
}

}  // namespace

char* JoinBehindLine(char* line, char* end, const char* first, char separator,
                     const char* second) {
  if (!line || !end || !first || end < line) return nullptr;
  char* const limit = line + kLogLineBufferSize;
  char* out = end + 1;
  if (out >= limit) return nullptr;
  const size_t room = static_cast<size_t>(limit - out);  // terminator included
  const size_t a = std::strlen(first);
  if (a + 2 > room) return nullptr;
  std::memmove(out, first, a);
  out[a] = separator;
  size_t len = a + 1;
  if (second) {
    const size_t b = strnlen(second, room - 1 - len);
    std::memmove(out + len, second, b);
    len += b;
  }
  out[len] = '\0';
  return out;
}

int ParseWebstarLine(LineFields& f, char* line, LogEntry* entry) {
  ClearTokens(f);
  if (!line || !entry) return 0;
  ClearParsedFields(entry);
  if (std::strstr(line, "!!")) return -2;
  char* const end = line + std::strlen(line);

  int n = 1;
  bool trailing_tab = false;
  f.tokens[1] = line;
  for (char* p = line; *p; ++p) {
    if (*p != '\t') continue;
    *p = '\0';
    if (p[1] == '\0') {
      trailing_tab = true;
      break;
    }
    if (n == kMaxFields) break;
    f.tokens[++n] = p + 1;
  }
  int tabs = n - 1;
  if (tabs != f.expected) {
    if (tabs == f.expected - 1 && trailing_tab) {
      ++tabs;  // the last column is empty
    } else {
      f.last = static_cast<int16_t>(tabs);
      LogTabMismatch(f, entry->line_number, tabs);
      return 0;
    }
  }
  f.last = static_cast<int16_t>(tabs);

  const int32_t* m = gLogFieldMap.column;
  if (m[kSlotDate] > kLastDateSlotColumn || !TakeDate(entry, Column(f, kSlotDate))) return 0;
  entry->time = Column(f, kSlotTime);
  entry->status = Column(f, kSlotStatus);

  char* client = Column(f, kSlotClient);
  if (client && client[0] == '-') client = Column(f, kSlotClientAddress);
  entry->client = client;

  entry->url = NonEmpty(Column(f, kSlotUrl));
  entry->agent = Unquote(Column(f, kSlotAgent));
  entry->referrer = Unquote(Column(f, kSlotReferrer));
  entry->bytes = LineByteCount(Column(f, kSlotBytes));
  entry->user = Column(f, kSlotUser);

  // A quoted host header may run on into the User-Agent header's name.
  if (char* host = Column(f, kSlotServer)) {
    if (host[0] == '"') {
      ++host;
      char* p = host;
      while (*p && *p != '"') {
        if (*p == ':' && p - host >= 10 && p[-10] == 'U') {
          p -= 10;
          break;
        }
        ++p;
      }
      *p = '\0';
    }
    entry->vhost = NonEmpty(host);
  }

  char* query = Unquote(Column(f, kSlotQuery));
  if (query && query[0] && !IsDash(query) && entry->url) {
    if (char* joined = JoinBehindLine(line, end, entry->url, '?', query)) entry->url = joined;
  }
  entry->cookie = NoLeadingDash(Column(f, kSlotCookie));
  return 1;
}

int ParseNetscapeLine(LineFields& f, char* line, LogEntry* entry) {
  ClearTokens(f);
  if (!line || !entry) return 0;
  ClearParsedFields(entry);
  const int n = SplitQuotedLine(f, line);
  f.last = static_cast<int16_t>(n + 1);
  if (n < 0 || n + 1 != f.expected) return 0;

  // Slot 1 holds the date, ':' and the time.
  char* stamp = Column(f, 1);
  char* colon = stamp ? std::strchr(stamp, ':') : nullptr;
  if (!colon) return 0;
  *colon = '\0';
  char* time = colon + 1;
  if (char* blank = std::strchr(time, ' ')) *blank = '\0';
  if (!TakeDate(entry, stamp)) return 0;
  entry->time = time;

  char* method = nullptr;
  char* url = nullptr;
  if (!CutRequestWords(Column(f, 0), 16, 2, &method, &url)) return 0;
  entry->method = method;
  entry->url = url;
  entry->client = Column(f, 2);
  entry->status = Column(f, 3);
  entry->bytes = LineByteCount(Column(f, 4));
  entry->referrer = NoLeadingDash(Column(f, 5));
  entry->agent = NoLeadingDash(Column(f, 6));
  entry->user = NoLeadingDash(Column(f, 8));
  entry->vhost = NoLeadingDash(Column(f, 9));
  entry->cookie = NoLeadingDash(Column(f, 12));
  return 1;
}

int ParsePurveyerLine(LineFields& f, char* line, LogEntry* entry) {
  ClearTokens(f);
  if (!line || !entry) return 0;
  ClearParsedFields(entry);
  const int n = SplitQuotedLine(f, line);
  if (n < 0) return 0;
  f.expected = static_cast<int16_t>(n + 1);
  f.last = static_cast<int16_t>(n + 1);

  char* date = Column(f, 1);
  char* time = Column(f, 2);
  if (gLogFieldMap.column[2] != 0) {
    // The date column carries the time after its first ':'.
    time = nullptr;
    if (char* colon = date ? std::strchr(date, ':') : nullptr) {
      *colon = '\0';
      time = colon + 1;
      if (char* blank = std::strchr(time, ' ')) *blank = '\0';
    }
  }
  if (!TakeDate(entry, date)) return 0;
  entry->time = time;

  entry->status = Column(f, 3);
  entry->client = Column(f, 0);
  char* method = nullptr;
  char* url = nullptr;
  if (!CutRequestWords(Column(f, 4), kMaxFields, 1, &method, &url)) return 0;
  entry->method = method;
  entry->url = url;
  entry->bytes = LineByteCount(Column(f, 5));
  entry->agent = NoLeadingDash(Column(f, 6));
  entry->referrer = NoLeadingDash(Column(f, 8));
  return 1;
}

int ParseNetCacheLine(LineFields& f, char* line, LogEntry* entry) {
  ClearTokens(f);
  if (!line || !entry) return 0;
  ClearParsedFields(entry);
  int n = 0;
  char* p = line;
  while (*p && n < kMaxFields) {
    char close = 0;
    if (*p == '[') {
      close = ']';
    } else if (*p == '"') {
      close = '"';
    }
    if (close) ++p;
    f.tokens[++n] = p;
    char* q = close ? std::strchr(p, close) : std::strpbrk(p, " \t");
    if (!q) break;
    *q = '\0';
    p = q + 1;
    if (close && (*p == ' ' || *p == '\t')) ++p;
  }
  f.last = static_cast<int16_t>(n + 1);

  char* stamp = Column(f, kSlotDate);
  char* colon = stamp ? std::strchr(stamp, ':') : nullptr;
  if (!colon || strnlen(colon, 4) < 4 || colon[3] != ':') return 0;
  *colon = '\0';
  if (!TakeDate(entry, stamp)) return 0;
  entry->time = colon + 1;

  entry->status = Column(f, kSlotStatus);
  entry->client = Column(f, kSlotClient);
  CutRequestLine(Column(f, kSlotUrl), &entry->method, &entry->url);
  entry->agent = NoLeadingDash(Column(f, kSlotAgent));
  entry->bytes = LineByteCount(Column(f, kSlotBytes));
  entry->referrer = NoLeadingDash(Column(f, kSlotReferrer));
  entry->user = NoLeadingDash(Column(f, kSlotUser));
  entry->vhost = NoLeadingDash(Column(f, kSlotServer));
  entry->cookie = NoLeadingDash(Column(f, kSlotCookie));
  return 1;
}

int ParseOracleWrbLine(LineFields& f, char* line, LogEntry* entry) {
  ClearTokens(f);
  if (!line || !entry) return 0;
  ClearParsedFields(entry);
  int n = 1;
  f.tokens[1] = line;
  char* p = line;
  if (*p) ++p;
  while (*p) {
    if (*p != ' ' && *p != '`') {
      ++p;
      continue;
    }
    *p = '\0';
    if (p[1] == '\0' || n == kMaxFields) break;
    if (p[1] == '`') {
      char* start = p + 2;
      f.tokens[++n] = start;
      char* q = std::strchr(start, '`');
      if (!q) break;
      *q = '\0';
      p = q + 1;
      continue;
    }
    f.tokens[++n] = p + 1;
    p += 2;
  }
  f.last = static_cast<int16_t>(n + 1);
  const int diff = n + 1 - f.expected;
  if (diff < -1 || diff > 1) return 0;

  const int32_t* m = gLogFieldMap.column;
  char* date = Column(f, kSlotDate);
  if (m[kSlotTime] == m[kSlotDate]) {
    // One column holds the date and, after ':' or a blank, the time.
    char* cut = date ? std::strpbrk(date, ": ") : nullptr;
    if (!cut || strnlen(cut, 4) < 4 || cut[3] != ':') return 0;
    *cut = '\0';
    entry->time = cut + 1;
  } else {
    entry->time = Column(f, kSlotTime);
  }
  if (!TakeDate(entry, date)) return 0;

  entry->status = Column(f, kSlotStatus);
  entry->client = Column(f, kSlotClient);
  entry->url = Column(f, kSlotUrl);
  char* method = Column(f, kSlotMethod);
  if (method && method[0] == '"') ++method;
  entry->method = method;
  entry->agent = NoLeadingDash(Column(f, kSlotAgent));
  entry->bytes = LineByteCount(Column(f, kSlotBytes));
  entry->referrer = NoLeadingDash(Column(f, kSlotReferrer));
  entry->user = NoLeadingDash(Column(f, kSlotUser));
  entry->vhost = NoLeadingDash(Column(f, kSlotServer));
  return 1;
}
