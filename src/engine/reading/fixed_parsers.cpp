/*
 * Turns one log line at a time into a LogEntry by field position. The parsers that do work clear
 * the tokens and the entry, cut the line by overwriting separators with terminators, and then
 * point the entry's fields at the pieces. Those fields therefore hold only while the line buffer
 * is unchanged, except dates and converted clock times, which use the entry's own storage. A line
 * can be rejected after cutting has begun, so on a result other than 1 both the line and the entry
 * may be half processed.
 */
#include "engine/core/diagnostics.h"
#include "engine/reading/fixed_parsers.h"

#include <cstring>

#include "common/dateformats.h"
#include "common/ipv4.h"
#include "common/numbers.h"
#include "engine/reading/logentry.h"
#include "engine/reading/logformat.h"
#include "settings/settings_record.h"

namespace {

constexpr int kMaxFields = 63;
constexpr int kIisMinFields = 10;
constexpr int kIisMaxFields = 24;
constexpr int kWebsiteMinFields = 10;
constexpr int kFirstClassMinFields = 6;

inline bool IsDigit(char c) { return c >= '0' && c <= '9'; }
inline bool IsDash(const char* t) { return t && t[0] == '-' && t[1] == '\0'; }
inline bool IsEmpty(const char* t) { return !t || !t[0]; }
// Absent when "-" or empty.
inline char* Usable(char* t) { return IsEmpty(t) || IsDash(t) ? nullptr : t; }

void ClearTokens(LineFields& f) {
  for (char*& token : f.tokens) token = nullptr;
}

// Gives nullptr outside the token array, and also for a column the line did not reach, because the
// tokens were cleared first.
inline char* Field(const LineFields& f, int n) { return n > 0 && n < kLogTokenCount ? f.tokens[n] : nullptr; }

// Splits at every character of `separators`; returns the field count.
int SplitAt(LineFields& f, char* line, const char* separators) {
  // Fields count from 1, and neighbouring separators give an empty field: "a", tab, tab, "b" makes
  // three. At the limit the separator is already cut, so the last field ends there and the rest of
  // the line is ignored.
  int n = 1;
  f.tokens[1] = line;
  for (char* p = line; *p; ++p) {
    if (!std::strchr(separators, *p)) continue;
    *p = '\0';
    if (n == kMaxFields) break;
    f.tokens[++n] = p + 1;
  }
  return n;
}

// Reads the date in the order set by forcedateformat, where AnyDate passes no order.
int DateByOrder(LogEntry* entry, const char* text) {
  if (IsEmpty(text)) return 0;
  char* date = NormalizeLogDateByOrder(text, entry->date_buffer, sizeof(entry->date_buffer),
                                       gSettings.forcedateformat);
  if (!date || !date[0]) return 0;
  entry->date = date;
  return 1;
}

int AnyDate(LogEntry* entry, const char* text) {
  if (IsEmpty(text)) return 0;
  char* date = NormalizeLogDate(text, entry->date_buffer, sizeof(entry->date_buffer));
  if (!date || !date[0]) return 0;
  entry->date = date;
  return 1;
}

// A 12-hour clock text; a converted one goes to the entry's own buffer.
void TwelveHourTime(LogEntry* entry, char* text) {
  char clock[kAmPmClockSize];
  const char* time = ConvertAmPmClock(text, clock, sizeof clock);
  // A result other than the input may lie in the local clock buffer, so it has to be stored before
  // this function returns.
  if (time == text) {
    entry->time = text;
  } else {
    StoreEntryTime(entry, time);
  }
}

}  // namespace

int ParseIisLine(LineFields& f, char* line, LogEntry* entry) {
  ClearTokens(f);
  if (!line || !entry) return 0;
  ClearParsedFields(entry);
  int n = 1;
  f.tokens[1] = line;
  for (char* p = line; *p; ++p) {
    if (*p != ',') continue;
    *p = '\0';
    if (n == kMaxFields) break;
    // The blank after the comma is not part of the next field.
    char* next = p[1] == ' ' ? p + 2 : p + 1;
    f.tokens[++n] = next;
    // The loop's own step then lands on the first character of the next field, so a comma there is
    // still seen and yields an empty field.
    p = next - 1;
  }
  f.expected = static_cast<int16_t>(n + 1);
  f.last = static_cast<int16_t>(n + 1);
  // Ten fields are enough for a hit; the status (11) and URL (14) are then null.
  if (n < kIisMinFields || n > kIisMaxFields) return 0;

  if (!DateByOrder(entry, f.tokens[3])) return 0;
  entry->time = f.tokens[4];
  entry->client = f.tokens[1];
  entry->user = f.tokens[2];
  entry->vhost = f.tokens[7];
  entry->duration = ParseDecimal(f.tokens[8]);
  entry->bytes_in = static_cast<uint64_t>(LineByteCount(f.tokens[9]));
  entry->bytes = LineByteCount(f.tokens[10]);
  entry->status = f.tokens[11];

  entry->url = Usable(f.tokens[14]);
  char* query = Field(f, 15);
  // With "/a, x=1" the cut comma is at offset 2 and the query at 4. The query moves to 3 with its
  // terminator, and the comma's place becomes '?', giving "/a?x=1". entry->url already points at
  // the start of this text, so it grows along with it. Without the blank, no move is needed.
  if (query && !IsDash(query) && f.tokens[14]) {
    // URL, '?', query: the query moves left over the blank after its comma.
    char* comma = f.tokens[14] + std::strlen(f.tokens[14]);
    if (query == comma + 2) {
      std::memmove(comma + 1, query, std::strlen(query) + 1);
      f.tokens[15] = comma + 1;
    }
    if (f.tokens[15] == comma + 1) *comma = '?';
  }

  char* referrer = Field(f, 16);
  entry->referrer = IsEmpty(referrer) || IsDigit(referrer[0]) || referrer[0] == '-' ? nullptr
                                                                                  : referrer;
  // An agent of "-" is absent like any other missing agent.
  char* agent = Field(f, 17);
  if (!agent) return 1;
  entry->agent = IsEmpty(agent) || IsDigit(agent[0]) || IsDash(agent) ? nullptr : agent;
  return 1;
}

int ParseWebsiteLine(LineFields& f, char* line, LogEntry* entry) {
  ClearTokens(f);
  if (!line || !entry) return 0;
  ClearParsedFields(entry);
  // Has to run before the split, since the search would stop at the first terminator written.
  if (std::strstr(line, "!!")) return -1;
  const int n = SplitAt(f, line, "\t");
  f.expected = static_cast<int16_t>(n + 1);
  f.last = static_cast<int16_t>(n + 1);
  // From here tokens 1 to 10 are set; 11 and 12 may be missing and go through Field.
  if (n < kWebsiteMinFields) return 0;

  char* stamp = f.tokens[1];
  char* time = std::strchr(stamp, ' ');
  if (time) *time++ = '\0';
  if (!AnyDate(entry, stamp)) return 0;
  entry->time = time;
  entry->client = f.tokens[2];
  entry->vhost = f.tokens[3];
  entry->user = f.tokens[5];
  entry->url = f.tokens[7];
  entry->referrer = IsDash(f.tokens[8]) ? nullptr : f.tokens[8];
  entry->agent = f.tokens[10];
  entry->status = Field(f, 11);
  entry->bytes = LineByteCount(Field(f, 12));
  return 1;
}

int ParseZeusLine(LineFields& f, char* line, LogEntry* entry) {
  ClearTokens(f);
  if (!line || !entry) return 0;
  ClearParsedFields(entry);
  SplitAt(f, line, "|\t");

  // "YYMMDD hhmmss"
  char* stamp = f.tokens[1];
  if (!ConvertYymmddDate(stamp, entry->date_buffer, sizeof(entry->date_buffer))) return 0;
  entry->date = entry->date_buffer;
  char clock[kClockTextSize];
  // Eight characters mean six of date, a blank and at least one of clock, so stamp + 7 is inside
  // the text. A shorter stamp gives no time.
  if (strnlen(stamp, 8) == 8) StoreEntryTime(entry, FormatCompactClock(stamp + 7, clock, sizeof clock));

  entry->client = Field(f, 2);
  char* request = Field(f, 3);
  entry->method = request;
  if (request) {
    int words = 1;
    // "GET /a HTTP/1.0" becomes three words, the second being the URL. Two blanks in a row or a
    // fifth word reject the line, while a single trailing blank is accepted.
    for (char* p = request; *p; ++p) {
      if (*p != ' ') continue;
      *p = '\0';
      if (p[1] == ' ') return 0;
      if (p[1] == '\0') break;
      if (++words > 4) return 0;
      if (words == 2) entry->url = p + 1;
    }
  }
  // The status is in field 5 if that begins with a digit, otherwise in 6, and the later columns
  // shift with it: bytes 7 or 8, referrer 9 or 10, agent 10 or 11.
  const int at = IsDigit(Field(f, 5) ? Field(f, 5)[0] : '\0') ? 5 : 6;
  entry->status = Field(f, at);
  entry->bytes = LineByteCount(Field(f, at + 2));
  entry->referrer = Usable(Field(f, at + 4));
  entry->agent = Usable(Field(f, at + 5));
  return 1;
}

int ParseFirstClassLine(LineFields& f, char* line, LogEntry* entry) {
  ClearTokens(f);
  if (!line || !entry) return 0;
  ClearParsedFields(entry);
  const int n = SplitAt(f, line, "\t");
  f.expected = static_cast<int16_t>(n + 1);
  f.last = static_cast<int16_t>(n + 1);
  if (n < kFirstClassMinFields) return 0;

  // "[date time] client"
  char* first = f.tokens[1];
  if (first[0] != '[') return 0;
  char* date = first + 1;
  char* close = std::strchr(date, ']');
  char* blank = std::strchr(date, ' ');
  if (close) *close = '\0';
  // The blank counts only inside the brackets. "[1/31/24 1:40:05 PM] host" gives the date,
  // "1:40:05 PM" and "host"; without a time, the first blank is the one behind ']' and must not be
  // taken for a divider.
  if (blank && (!close || blank < close)) {
    *blank = '\0';
  } else {
    blank = nullptr;
  }
  if (!DateByOrder(entry, date)) return 0;
  if (blank) TwelveHourTime(entry, blank + 1);
  // Skips the character after ']'. Testing close[1] first keeps close[2] from being read beyond
  // the terminator.
  if (close && close[1] != '\0' && close[2] != '\0') entry->client = close + 2;

  entry->user = f.tokens[2];
  entry->url = f.tokens[5];
  entry->agent = f.tokens[6];
  entry->referrer = Field(f, 7);
  return 1;
}

int ParseFilemakerLine(LineFields& f, char* line, LogEntry* entry) {
  ClearTokens(f);
  if (!line || !entry) return 0;
  ClearParsedFields(entry);
  int n = 1;
  f.tokens[1] = line;
  for (char* p = line; *p; ++p) {
    if (*p != ' ') continue;
    if (p[1] == ' ') return 0;
    *p = '\0';
    if (n == kMaxFields) break;
    f.tokens[++n] = p + 1;
  }
  f.last = static_cast<int16_t>(n + 1);
  if (n != 4 && n != 5) return 0;
  if (!DateByOrder(entry, f.tokens[1])) return 0;

  char* third = f.tokens[3];
  // An 'M' in second place marks a 12-hour clock, which moves the client from field 3 to 4 and the
  // URL from 4 to 5. With only four fields the URL is then null.
  const bool twelve_hour = third[0] && (third[1] == 'M' || third[1] == 'm');
  int client_at = 3;
  if (twelve_hour) {
    third[-1] = ' ';  // "1:40:05" and "PM" are one clock text
    TwelveHourTime(entry, f.tokens[2]);
    client_at = 4;
  } else {
    entry->time = f.tokens[2];
    if (third[0] == 'U') client_at = 4;
  }
  char* client = Field(f, client_at);
  // The client must parse as an IPv4 address, which also rejects lines whose columns do not follow
  // the chosen layout.
  if (!client || ParseIPv4Loose(client) == 0) return 0;
  entry->client = client;
  entry->url = Field(f, client_at + 1);
  return 1;
}

// Touches nothing, not even the tokens, so the fields and entry keep whatever they held before.
int ParseNetPresenzLine(LineFields& /*f*/, char* /*line*/, LogEntry* /*entry*/) { return 0; }
