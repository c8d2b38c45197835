#include "engine/core/diagnostics.h"
#include "engine/reading/w3c_log_parser.h"

#include <cstring>

#include "common/dateformats.h"
#include "common/numbers.h"
#include "engine/reading/field_maps.h"
#include "engine/reading/logentry.h"
#include "engine/reading/logformat.h"

namespace {

constexpr int kMaxFields = 63;
constexpr int kTooManyFields = 62;
constexpr int kHeaderDateSlotLimit = 25;

inline bool IsDigit(char c) { return c >= '0' && c <= '9'; }
inline bool IsDash(const char* text) { return text && text[0] == '-' && text[1] == '\0'; }
inline char* DashAbsent(char* text) { return IsDash(text) ? nullptr : text; }

// Splits the line into the tokens from 1 on: blanks and tabs separate (only tabs
// with `tabs_only`); a field that opens with a double quote runs to the next
// one. The first character of a field is never a separator. Returns the
// field count.
int SplitW3CFields(LineFields& f, char* line, bool tabs_only) {
  int n = 1;
  f.tokens[1] = line;
  char* p = line;
  if (*p) ++p;
  while (*p) {
    const bool sep = *p == '\t' || (!tabs_only && *p == ' ');
    if (!sep) {
      ++p;
      continue;
    }
    *p = '\0';
    if (p[1] == '\0' || n == kMaxFields) break;
    if (p[1] == '"') {
      char* start = p + 2;
      f.tokens[++n] = start;
      char* q = std::strchr(start, '"');
      if (!q) break;
      *q = '\0';
      p = q + 1;
      continue;
    }
    f.tokens[++n] = p + 1;
    p += 2;
  }
  return n;
}

// Where a header column is read once the line's surplus fields are known.
struct ColumnShift {
  int from = 0;   // columns from here on read one field later (user with a blank)
  int after = 0;  // columns after this one read `extra` fields later (agent with blanks)
  int extra = 0;
};

int FieldIndex(const ColumnShift& s, int column) {
  if (column <= 0) return 0;
  if (s.from && column >= s.from) {
    ++column;
  } else if (s.after && column > s.after) {
    column += s.extra;
  }
  return column < kLogTokenCount ? column : 0;
}

// A W3C time field: "-" (none) or h[h]:mm[:ss[.fraction]] inside a day.
// Anything else ("-1:00:00", "1e9:0:0") is no time a server wrote.
bool IsW3CTime(const char* text) {
  if (!text || !text[0] || IsDash(text)) return true;
  if (!ValidClockText(text)) return false;
  const char* p = text;
  int digits = 0;
  while (IsDigit(*p)) ++p, ++digits;
  if (digits < 1 || digits > 2 || *p != ':') return false;
  for (int part = 0; part < 2 && *p == ':'; ++part) {
    if (!IsDigit(p[1]) || !IsDigit(p[2])) return false;
    p += 3;
  }
  if (*p == '.') {
    ++p;
    while (IsDigit(*p)) ++p;
  }
  return *p == '\0';
}

}  // namespace

int ParseW3CLine(LineFields& f, char* line, LogEntry* entry) {
  for (char*& token : f.tokens) token = nullptr;
  if (!line) return 0;
  const int32_t* m = gLogFieldMap.column;
  if (m[kSlotEventFlag] == 1) return -2;
  if (line[0] == ' ') return -1;

  char* const line_end = line + std::strlen(line);
  const int n = SplitW3CFields(f, line, LogFormatCode == kFormatIsaProxy);
  f.last = static_cast<int16_t>(n + 1);
  if (n >= kTooManyFields || !entry) return 0;

  const int names = f.expected - 1;
  ColumnShift shift;
  if (n == names) {
    // fits
  } else if (n == names + 1 && m[kSlotServer] > 0) {
    const int server = m[kSlotServer];
    const char* field = server < kLogTokenCount ? f.tokens[server] : nullptr;
    if (field && !IsDigit(field[0])) {
      // A user name of two words ("DOMAIN name") split into two fields.
      const int user = m[kSlotUser];
      if (user > 0 && user < server && f.tokens[user]) {
        char* end = f.tokens[user] + std::strlen(f.tokens[user]);
        if (end < line_end) *end = ' ';
      }
      shift.from = server;
    }
  } else if (n < names) {
    return 0;
  } else {
    // The agent was logged with unescaped blanks: its pieces are joined with
    // '+' and the columns after it read as many fields later.
    const int agent = m[kSlotAgent];
    if (agent <= 0 || agent >= kLogTokenCount) return 0;
    const char* text = f.tokens[agent];
    if (text && text[0] && !IsDash(text)) {
      const int extra = n - names;
      // A map that disagrees with the field count may name no last piece.
      if (agent + extra >= kLogTokenCount || !f.tokens[agent + extra]) return 0;
      char* last = f.tokens[agent + extra];
      char* stop = last + std::strlen(last);
      for (char* p = f.tokens[agent]; p < stop; ++p) {
        if (*p == '\0') *p = '+';
      }
      shift.after = agent;
      shift.extra = extra;
    }
  }
  auto column = [&](int slot) -> char* { return f.tokens[FieldIndex(shift, m[slot])]; };

  const int date_slot = m[kSlotDate];
  const char* date = (date_slot == 0 || date_slot > kHeaderDateSlotLimit) ? HeaderDateText
                                                                          : column(kSlotDate);
  if (!ConvertIsoDate(date, entry->date_buffer, sizeof(entry->date_buffer))) return 0;
  entry->date = entry->date_buffer;

  // stem, '?', query: the separator before the query becomes '?'.
  const int query_at = FieldIndex(shift, m[kSlotQuery]);
  char* query = f.tokens[query_at];
  if (query && query_at > 1 && !IsDash(query)) {
    char* before = f.tokens[query_at - 1];
    if (before && !std::strchr(before, '?') && before + std::strlen(before) == query - 1) {
      query[-1] = '?';
    }
  }

  entry->client = column(kSlotClient);
  entry->time = column(kSlotTime);
  if (!IsW3CTime(entry->time)) return 0;
  entry->status = column(kSlotStatus);
  entry->url = DashAbsent(column(kSlotUrl));
  entry->agent = DashAbsent(column(kSlotAgent));
  entry->bytes = LineByteCount(column(kSlotBytes));
  if (m[kSlotBytesIn] > 0) entry->bytes_in = static_cast<uint64_t>(LineByteCount(column(kSlotBytesIn)));
  entry->referrer = DashAbsent(column(kSlotReferrer));
  entry->user = DashAbsent(column(kSlotUser));
  entry->vhost = DashAbsent(column(kSlotServer));
  entry->method = column(kSlotMethod);
  entry->cookie = DashAbsent(column(kSlotCookie));
  return 1;
}
