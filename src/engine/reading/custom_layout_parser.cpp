/*
 * Turns one line of a user-defined log layout into a LogEntry, driven by the column numbers and
 * format codes in gSettings. ParseCustomLogLine clears the tokens, lets SplitCustom cut the line
 * in place, then looks up the fields by column through Column. TakeDate must run before TakeTime:
 * a Unix date column also yields the seconds from which the time of day is made, and a common-log
 * date sets a time that a separate time column may replace. Many entry fields end up as pointers
 * into the caller's line, so that buffer must stay unchanged while the entry is in use.
 */
#include "engine/core/diagnostics.h"
#include "engine/reading/custom_layout_parser.h"

#include <cstdio>
#include <cstring>

#include "common/dateformats.h"
#include "common/dates.h"
#include "common/numbers.h"
#include "engine/reading/logentry.h"
#include "engine/reading/logformat.h"
#include "settings/settings_record.h"

namespace {

constexpr int kMaxFields = 63;

inline bool IsDash(const char* t) { return t && t[0] == '-' && t[1] == '\0'; }
// Logs write "-" for a field without a value. Just the lone dash counts, so a text such as "-x" is
// kept.
inline char* DashAbsent(char* t) { return IsDash(t) ? nullptr : t; }

// The field the setting puts in `field`; nullptr when no column is set.
char* Column(const LineFields& f, int field) {
  // Column 0 means not configured. A column beyond the end of this line also gives nullptr,
  // because ParseCustomLogLine clears the tokens before the split.
  const int c = gSettings.custom_dataIndex[field];
  return c > 0 && c < kLogTokenCount ? f.tokens[c] : nullptr;
}

// Splits the line at the separator; a field opened by a double quote or '['
// right after a separator runs to the matching close. In the date column,
// once a '[' was seen, only a separator after ']' splits, so a bracketed
// date with blanks stays whole. Returns the field count.
int SplitCustom(LineFields& f, char* line, int separator, int date_column) {
  int n = 1;
  f.tokens[1] = line;
  bool bracket_seen = false;
  for (char* p = line; *p; ++p) {
    if (*p == '[') bracket_seen = true;
    // The cast keeps separators above 127 comparable with the int setting where char is signed.
    if (static_cast<unsigned char>(*p) != separator) continue;
    // With the date in column 1, "[06/Aug/2000:14:59:29 -0400]" reaches the blank after "29" with
    // '9' before it, so the blank stays part of the date.
    if (n == date_column && bracket_seen && (p == line || p[-1] != ']')) continue;
    *p = '\0';
    // A separator at the very end opens no empty field, while two in a row inside the line do give
    // one. At 63 fields the rest of the line is dropped; the last token is already terminated at
    // this point.
    if (p[1] == '\0' || n == kMaxFields) break;
    if (p[1] == '"' || p[1] == '[') {
      if (p[1] == '[') bracket_seen = true;
      const char close = p[1] == '"' ? '"' : ']';
      char* start = p + 2;
      f.tokens[++n] = start;
      char* q = std::strchr(start, close);
      // Without a closing character the field runs to the end of the line and is the last one.
      if (!q) break;
      *q = '\0';
      p = q;  // the separator after the closing character is looked for next
      continue;
    }
    f.tokens[++n] = p + 1;
  }
  return n;
}

// Both brackets are optional, since SplitCustom may already have removed them. A null text passes
// through.
char* StripBracket(char* text) {
  if (text && text[0] == '[') ++text;
  if (text) {
    if (char* close = std::strchr(text, ']')) *close = '\0';
  }
  return text;
}

// Reads the date column; sets the time for the common-log form. `unix_time`
// receives the seconds of the Unix form.
void TakeDate(LogEntry* entry, int format, char* text, TimeValue* unix_time) {
  // The converted date is written into the entry's own buffer, so it lives as long as the entry.
  char* buf = entry->date_buffer;
  const size_t size = sizeof(entry->date_buffer);
  if (!text || !text[0]) return;
  switch (format) {
    case kCustomDateWeekday:
    case kCustomDateDayMonth:
    case kCustomDateMdy:
      entry->date = NormalizeLogDate(text, buf, size);
      break;
    case kCustomDateDmy:
      entry->date = NormalizeLogDateByOrder(text, buf, size, kLogDateDMY);
      break;
    case kCustomDateIso:
      entry->date = ConvertIsoDate(text, buf, size);
      break;
    case kCustomDateCtime:
      entry->date = ConvertCtimeDate(text);
      break;
    case kCustomDateUnix: {
      *unix_time = ParseDecimal(text);
      const DateParts d = SplitTimeValue(*unix_time);
      std::snprintf(buf, size, "%02d/%02d/%04d", d.month, d.day, d.year);
      entry->date = buf;
      break;
    }
    // "06/Aug/2000:14:59:29 -0400" is cut at the first colon into the date "06/Aug/2000" and the
    // time "14:59:29"; the zone offset is cut off at the blank.
    case kCustomDateCommon: {
      text = StripBracket(text);
      char* colon = std::strchr(text, ':');
      if (colon) *colon = '\0';
      entry->date = NormalizeLogDate(text, buf, size);
      if (colon) {
        char* time = colon + 1;
        if (char* blank = std::strchr(time, ' ')) *blank = '\0';
        entry->time = time;
      }
      break;
    }
    default:
      break;
  }
}

// A missing column leaves entry->time as TakeDate set it. have_unix is passed apart from unix_time
// because 0 is itself a valid number of seconds.
void TakeTime(LogEntry* entry, int format, char* text, TimeValue unix_time, bool have_unix) {
  switch (format) {
    case kCustomTimeClock:
      if (text) entry->time = text;
      break;
    case kCustomTimeAmPm:
      if (text) {
        char clock[kAmPmClockSize];
        const char* time = ConvertAmPmClock(text, clock, sizeof clock);
        // Getting text itself back means the token can be used directly. Any other result goes
        // through StoreEntryTime, since clock is a local array and a pointer to it must not
        // outlive this call.
        if (time == text) {
          entry->time = text;
        } else {
          StoreEntryTime(entry, time);
        }
      }
      break;
    case kCustomTimeUnix:
      if (have_unix) {
        const DateParts d = SplitTimeValue(unix_time);
        char clock[16];
        std::snprintf(clock, sizeof clock, "%02d:%02d:%02d", d.hour, d.minute, d.second);
        StoreEntryTime(entry, clock);
      }
      break;
    default:
      break;
  }
}

}  // namespace

int ParseCustomLogLine(LineFields& f, char* line, LogEntry* entry) {
  for (char*& token : f.tokens) token = nullptr;
  if (!line || !entry) return 0;
  ClearParsedFields(entry);
  const SettingsRecord& s = gSettings;
  const int n = SplitCustom(f, line, s.custom_seperator, s.custom_dataIndex[kCustomDate]);
  // One past the last filled token, set even for a line that is then rejected as too short.
  f.last = static_cast<int16_t>(n + 1);
  if (n < 2) return 0;

  TimeValue unix_time = 0;
  TakeDate(entry, s.custom_dateformat, Column(f, kCustomDate), &unix_time);
  // A conversion that gives an empty string counts as no date, so later code has one case to test:
  // nullptr.
  if (entry->date && !entry->date[0]) entry->date = nullptr;
  TakeTime(entry, s.custom_timeformat, Column(f, kCustomTime), unix_time,
           s.custom_dateformat == kCustomDateUnix && Column(f, kCustomDate));

  entry->status = Column(f, kCustomStatus);
  entry->client = Column(f, kCustomClient);
  entry->destination = Column(f, kCustomDestination);
  // The dash is turned into nullptr for agent, referrer, user, virtual host and cookie. Status,
  // client, destination and protocol keep it as text.
  entry->agent = DashAbsent(Column(f, kCustomAgent));
  entry->bytes = LineByteCount(Column(f, kCustomBytes));
  entry->bytes_in = static_cast<uint64_t>(LineByteCount(Column(f, kCustomBytesIn)));
  entry->duration = ParseDecimal(Column(f, kCustomDuration));
  entry->referrer = DashAbsent(Column(f, kCustomReferrer));
  entry->user = DashAbsent(Column(f, kCustomUser));
  entry->vhost = DashAbsent(Column(f, kCustomVhost));
  entry->protocol = Column(f, kCustomProtocol);
  entry->port = ParseDecimal(Column(f, kCustomPort));
  entry->cookie = DashAbsent(Column(f, kCustomCookie));

  // "METHOD URL PROTOCOL": the method before the first blank, the URL after
  // it up to " HTTP".
  if (char* request = Column(f, kCustomRequest)) {
    // "GET /a.html HTTP/1.0" gives the method "GET" and the URL "/a.html"; the protocol text is
    // cut off and not stored. A request without a blank is taken whole as the method and sets no
    // URL.
    entry->method = request;
    if (char* blank = std::strchr(request, ' ')) {
      *blank = '\0';
      entry->url = blank + 1;
      if (char* http = std::strstr(entry->url, " HTTP")) *http = '\0';
    }
  }
  // Comes after the request so that a configured method column overrides the method found there.
  if (s.custom_dataIndex[kCustomMethod] != 0) entry->method = Column(f, kCustomMethod);
  return 1;
}
