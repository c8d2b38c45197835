/*
 * Turns one line of a streaming server's log into a LogEntry. A splitter cuts the line in place,
 * writing end marks over separators and leaving pointers in the shared StreamTokens, counted from
 * 1. The Windows Media and QTSS parsers then find their fields through gStreamFieldMap, the
 * RealServer parser by fixed position. Many of the entry's texts point into the line, so the line
 * must outlive them and must not be split twice. StreamTokens and the maps are shared state, so
 * lines are parsed one at a time.
 */
#include "engine/core/diagnostics.h"
#include "engine/reading/event_codes.h"
#include "engine/reading/streaming_parsers.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "common/dateformats.h"
#include "common/dates.h"
#include "common/numbers.h"
#include "common/strings.h"
#include "common/wildcard.h"
#include "engine/reading/field_maps.h"
#include "engine/reading/fieldmap_parsers.h"
#include "engine/reading/logentry.h"
#include "engine/reading/logformat.h"

namespace {

// Highest slot a splitter fills; StreamTokens needs more elements than this, since slot 0 stays
// unused.
constexpr int kMaxFields = 63;
// Below kMaxFields, so a line whose splitting stopped at the cap is refused as well.
constexpr int kTooManyFields = 62;
constexpr int kHeaderDateSlotLimit = 25;
// Guarantees that fields 1 to 7 are not null; the request in field 5 is searched without a further
// check.
constexpr int kRealMinFields = 7;
// Counts the items looked at, including those not stored.
constexpr int kMaxEvents = 1000;
// Must stay above 9, the highest part TakeRealStats reads.
constexpr int kStatParts = 32;

// One array shared by the entries that point to it: a write through one entry's video_codec would
// show in the others.
char kRealVideoCodec[] = "RealVideo";

inline bool IsDigit(char c) { return c >= '0' && c <= '9'; }
inline bool IsDash(const char* t) { return t && t[0] == '-' && t[1] == '\0'; }
inline bool Usable(const char* t) { return t && t[0] && !IsDash(t); }
inline char* UsableOrNull(char* t) { return Usable(t) ? t : nullptr; }
// Stricter than UsableOrNull: a text that merely begins with a dash, such as "-x", is dropped too.
inline char* NoLeadingDash(char* t) { return t && t[0] == '-' ? nullptr : t; }
inline bool StartsWith(const char* t, const char* prefix) {
  return t && std::strncmp(t, prefix, std::strlen(prefix)) == 0;
}

// Without this, a line with fewer fields than the one before would show that line's leftover
// pointers as its own fields.
void ClearStreamTokens() {
  for (char*& token : StreamTokens) token = nullptr;
}

// Column 0 means the log's format lacks the field, as tokens count from 1.
inline bool HasColumn(int slot) { return gStreamFieldMap.column[slot] != 0; }

// Null when the format lacks the field, when its column is out of range, or when this line ended
// before it.
char* Column(int slot) {
  const int c = gStreamFieldMap.column[slot];
  return c > 0 && c < kLogTokenCount ? StreamTokens[c] : nullptr;
}

inline int32_t Number(int slot) { return ParseDecimal(Column(slot)); }

// Field(0) is null, which ParseRealServerLine uses for positions past the line's end.
inline char* Field(int n) { return n > 0 && n < kLogTokenCount ? StreamTokens[n] : nullptr; }

// The entry's date and time texts of a time value, in its own buffers.
void WriteDateTime(LogEntry* entry, int32_t value) {
  const DateParts d = SplitTimeValue(value);
  std::snprintf(entry->date_buffer, sizeof(entry->date_buffer), "%02d/%02d/%04d", d.month, d.day,
                d.year);
  entry->date = entry->date_buffer;
  char clock[16];
  std::snprintf(clock, sizeof clock, "%02d:%02d:%02d", d.hour, d.minute, d.second);
  // clock is gone after this call, so the entry must not be left pointing at it.
  StoreEntryTime(entry, clock);
}

// Kilobits per second rounded up to a whole 1024, from bytes and seconds.
int32_t BandwidthOf(int64_t bytes, int32_t seconds) {
  if (seconds <= 0 || bytes < 0) return 0;
  const int64_t rate = bytes * 8 / seconds;
  // The result is in bits per second and goes one step up even from an exact multiple. 100000
  // bytes in 10 seconds are 80000 bits per second; 80000 / 1024 gives 78, and 79 * 1024 is 80896.
  // 0 bytes give 1024.
  return static_cast<int32_t>((rate / 1024 + 1) * 1024);
}

// W3C-style splitting: blanks and tabs separate, a field opened by a double
// quote runs to the next one.
int SplitBlankFields(char* line) {
  // Starts at 1, so even an empty line counts as one field.
  int n = 1;
  StreamTokens[1] = line;
  char* p = line;
  // The first character is never tested as a separator, nor as an opening quote.
  if (*p) ++p;
  while (*p) {
    if (*p != ' ' && *p != '\t') {
      ++p;
      continue;
    }
    *p = '\0';
    // A blank at the very end opens no empty field; at the cap the rest of the line is dropped.
    if (p[1] == '\0' || n == kMaxFields) break;
    if (p[1] == '"') {
      char* start = p + 2;
      StreamTokens[++n] = start;
      char* q = std::strchr(start, '"');
      // An unclosed quote takes the rest of the line as the last field.
      if (!q) break;
      *q = '\0';
      p = q + 1;
      continue;
    }
    StreamTokens[++n] = p + 1;
    // Steps over the new field's first character untested, so "a", two blanks and "b" give "a" and
    // " b", not an empty field between them.
    p += 2;
  }
  return n;
}

// QTSS: single blanks separate; " (" keeps the text up to ')' in the field,
// the ')' dropped and the blank after it skipped.
int SplitQtssFields(char* line) {
  int n = 1;
  StreamTokens[1] = line;
  for (char* p = line; *p; ++p) {
    if (*p != ' ') continue;
    // The blank before '(' is kept: "x (b c) d" becomes "x (b c" and "d".
    if (p[1] == '(') {
      char* close = std::strchr(p + 1, ')');
      if (!close) break;
      *close = '\0';
      char* next = close[1] == ' ' ? close + 2 : close + 1;
      if (*next == '\0' || n == kMaxFields) break;
      StreamTokens[++n] = next;
      // The loop's own step then lands on the first character of the next field.
      p = next - 1;
      continue;
    }
    *p = '\0';
    if (n == kMaxFields) break;
    // Two blanks in a row give an empty field, and a blank at the line's end gives an empty last
    // one.
    StreamTokens[++n] = p + 1;
  }
  return n;
}

// RealServer: runs of blanks separate; a field opened by a double quote runs
// to the next one, one opened by '[' to ']'.
int SplitRealFields(char* line) {
  int n = 0;
  char* p = line;
  while (n < kMaxFields) {
    while (*p == ' ') ++p;
    if (!*p) break;
    char close = ' ';
    if (*p == '"' || *p == '[') {
      close = *p == '"' ? '"' : ']';
      ++p;
    }
    // Stored before the closing character is looked for, so an unclosed field still counts and
    // runs to the line's end.
    StreamTokens[++n] = p;
    char* q = std::strchr(p, close);
    if (!q) break;
    *q = '\0';
    p = q + 1;
  }
  return n;
}

// Cuts at runs of blanks into parts[0..max-1]; the last part keeps the rest.
int CutParts(char* text, char** parts, int max) {
  // Parts the text does not reach stay null, so callers can read any index below max.
  for (int i = 0; i < max; ++i) parts[i] = nullptr;
  int count = 0;
  char* p = text;
  while (p && *p && count < max) {
    while (*p == ' ') ++p;
    if (!*p) break;
    parts[count++] = p;
    // Leaves before cutting, which is why the last part keeps its blanks.
    if (count == max) break;
    while (*p && *p != ' ') ++p;
    if (*p) *p++ = '\0';
  }
  return count;
}

// The fields Windows Media and QTSS lines share.
void TakeSharedStreamFields(LogEntry* e) {
  e->status = Column(kStreamStatus);
  char* client = Column(kStreamClientName);
  // A missing name, or one beginning with a dash, gives way to the address.
  if (!client || client[0] == '-') client = Column(kStreamClientAddress);
  e->client = client;
  e->url = Column(kStreamUrl);
  e->method = Column(kStreamMethod);
  e->bytes = Number(kStreamBytes);
  e->referrer = NoLeadingDash(Column(kStreamReferrer));
  e->vhost = NoLeadingDash(Column(kStreamServer));
  e->protocol = NoLeadingDash(Column(kStreamProtocol));

  e->rate = Number(kStreamRate);
  e->server_cpu = Number(kStreamServerCpu);
  e->quality = Number(kStreamQuality);
  e->file_length = Number(kStreamFileLength);
  e->file_size = Number(kStreamFileSize);
  e->buffer_count = Number(kStreamBufferCount);
  e->buffer_time = Number(kStreamBufferTime);
  e->packets_sent = Number(kStreamPacketsSent);
  e->events.clear();

  e->client_cpu = UsableOrNull(Column(kStreamClientCpu));
  e->player_language = UsableOrNull(Column(kStreamPlayerLanguage));
  e->audio_codec = UsableOrNull(Column(kStreamAudioCodec));
  e->video_codec = UsableOrNull(Column(kStreamVideoCodec));
  // These four are taken as they stand, so a "-" remains; ParseWindowsMediaLine tests
  // player_version again before using it.
  e->client_os = Column(kStreamClientOs);
  e->os_version = Column(kStreamOsVersion);
  e->player_id = Column(kStreamPlayerId);
  e->player_version = Column(kStreamPlayerVersion);
}

// A seek has no code of its own: with the last position at 10, a seek to 25 is forward and one to
// 5 is rewind. A seek to the same place, or an unknown name, repeats the previous code, which is 0
// before the first event.
int32_t EventCode(const char* name, int32_t position, int32_t last_position, int32_t previous) {
  while (*name == ' ') ++name;
  if (StrPrefixCompareNoCase("ABORT", name) == 0) return kEventAbort;
  if (StrPrefixCompareNoCase("PAUSE", name) == 0) return kEventPause;
  if (StrPrefixCompareNoCase("RESUME", name) == 0) return kEventResume;
  if (StrPrefixCompareNoCase("SEEK", name) == 0) {
    if (position > last_position) return kEventForward;
    if (position < last_position) return kEventRewind;
    return previous;
  }
  if (StrPrefixCompareNoCase("STOP", name) == 0) return kEventPlayEnd;
  if (StrPrefixCompareNoCase("RECSTART", name) == 0) return kEventRecordStart;
  if (StrPrefixCompareNoCase("RECEND", name) == 0) return kEventRecordEnd;
  return previous;
}

// "offset|position|name;..." (milliseconds) into (code, time) pairs ended by
// a 0.
void TakeEvents(LogEntry* e, char* text) {
  // Needs hit_time to be the start of playing already, as offsets are added to it. With hit_time
  // 1000, "5000|12000|PAUSE" stores the pause code and 1005, and leaves 12 as the last position.
  int32_t previous = 0;
  int32_t last_position = 0;
  bool stored = false;
  int count = 0;
  char* p = text;
  while (p && *p && count < kMaxEvents) {
    char* item = p;
    char* semi = std::strchr(p, ';');
    if (semi) *semi = '\0';
    p = semi ? semi + 1 : nullptr;
    ++count;
    char* bar1 = std::strchr(item, '|');
    char* bar2 = bar1 ? std::strchr(bar1 + 1, '|') : nullptr;
    if (!bar2) continue;
    *bar1 = '\0';
    *bar2 = '\0';
    const int32_t offset = ParseDecimal(item);
    const int32_t position = ParseDecimal(bar1 + 1) / 1000;
    const int32_t code = EventCode(bar2 + 1, position, last_position, previous);
    previous = code;
    if (code == kEventPause) last_position = position;
    // A pause or resume within the first second of the media is dropped while nothing is stored
    // yet, but it has already become the previous code for the next item.
    if ((code == kEventPause || code == kEventResume) && position == 0 && !stored) continue;
    // A code of 0 would end the list for its readers.
    if (code == 0) continue;
    e->events.push_back(code);
    // A start held at the top of the time range keeps its events there.
    const int64_t at = static_cast<int64_t>(e->hit_time) + offset / 1000;
    e->events.push_back(static_cast<int32_t>(std::clamp<int64_t>(at, INT32_MIN, INT32_MAX)));
    stored = true;
    last_position = position;
  }
  // Added even when no event was stored, so the list always has its end mark.
  e->events.push_back(0);
}

// "dd/Mon/yyyy:hh:mm:ss[ zone]" into the entry's date and time; 0 when the
// date is unusable.
int TakeStamp(LogEntry* e, char* stamp) {
  // "dd/Mon/yyyy:10:20:30 +0100" gives the date before the first colon and the time "10:20:30".
  // The zone is cut off, not applied. The time points into the stamp itself.
  if (!stamp) return 0;
  char* colon = std::strchr(stamp, ':');
  if (colon) {
    *colon = '\0';
    if (char* blank = std::strchr(colon + 1, ' ')) *blank = '\0';
  }
  char* date = NormalizeLogDate(stamp, e->date_buffer, sizeof(e->date_buffer));
  if (!date || !date[0]) return 0;
  e->date = date;
  e->time = colon ? colon + 1 : nullptr;
  return 1;
}

}  // namespace

// Sets hit_time from the entry's date and time texts, then moves it back by seconds and rewrites
// both texts: 00:00:10 less 30 seconds becomes 23:59:40 of the day before. With seconds 0 the
// texts stay as they are; without a date nothing changes.
int32_t ShiftToStartTime(LogEntry* entry, int32_t seconds) {
  if (!entry) return 0;
  if (entry->date && entry->date[0]) {
    std::tm when{};
    // Month first, the order in which WriteDateTime writes.
    if (ParseDateText(entry->date, &when, kDateOrderMDY)) {
      if (entry->time) ParseClockText(entry->time, &when);
      entry->hit_time = TmToSeconds(&when);
    }
    if (seconds > 0) {
      // A date before the range is held at its start; stay there.
      entry->hit_time = entry->hit_time >= INT32_MIN + seconds ? entry->hit_time - seconds : INT32_MIN;
      WriteDateTime(entry, entry->hit_time);
    }
  }
  return entry->hit_time;
}

int ParseWindowsMediaLine(LineFields& f, char* line, LogEntry* entry) {
  ClearStreamTokens();
  if (!line || !entry) return 0;
  ClearParsedFields(entry);
  if (line[0] == ' ') return -1;
  // Taken before the splitting, after which strlen would stop at the end of the first field.
  char* const end = line + std::strlen(line);
  const int n = SplitBlankFields(line);
  f.last = static_cast<int16_t>(n + 1);
  if (n >= kTooManyFields) return 0;

  // Without a date column in reach, the date comes from the log's header.
  const int date_slot = gStreamFieldMap.column[kStreamDate];
  const char* date = date_slot >= 1 && date_slot <= kHeaderDateSlotLimit ? Column(kStreamDate)
                                                                          : HeaderDateText;
  if (!ConvertIsoDate(date, entry->date_buffer, sizeof(entry->date_buffer))) return 0;
  entry->date = entry->date_buffer;
  entry->time = Column(kStreamTime);

  TakeSharedStreamFields(entry);
  entry->user = NoLeadingDash(Column(kStreamUser));
  entry->cookie = NoLeadingDash(Column(kStreamCookie));
  entry->start_time = Number(kStreamStartTimeWms);
  entry->play_duration = Number(kStreamPlayDuration);

  // Without a received count it is worked out: 500 sent and 20 lost give 480, and with neither
  // known all sent packets count as received. Relies on packets_sent from TakeSharedStreamFields.
  const char* received = Column(kStreamPacketsReceived);
  const char* lost = Column(kStreamPacketsLost);
  if (HasColumn(kStreamPacketsReceived) && received && !IsDash(received)) {
    entry->packets_received = ParseDecimal(received);
  } else if (HasColumn(kStreamPacketsLost) && lost && !IsDash(lost)) {
    entry->packets_received = entry->packets_sent - ParseDecimal(lost);
  } else {
    entry->packets_received = entry->packets_sent;
  }

  const char* bandwidth = Column(kStreamAverageBandwidth);
  if (HasColumn(kStreamAverageBandwidth) && bandwidth && !IsDash(bandwidth)) {
    entry->average_bandwidth = ParseDecimal(bandwidth);
  } else {
    entry->average_bandwidth = BandwidthOf(entry->bytes, entry->play_duration);
  }

  char* agent = Column(kStreamAgent);
  if (IsDash(agent)) {
    // No agent: the player program and its version stand for it.
    entry->agent = nullptr;
    if (HasColumn(kStreamHostProgram)) {
      char* host = Column(kStreamHostProgram);
      char* version = entry->player_version;
      if (Usable(host) && Usable(version)) {
        // The joined text is put behind the line's end; when that yields nothing, the program name
        // stands alone.
        char* joined = JoinBehindLine(line, end, host, ' ', version);
        entry->agent = joined ? joined : host;
      } else if (Usable(host)) {
        entry->agent = host;
      } else {
        entry->agent = end;  // an empty text
      }
    }
  } else if (agent) {
    entry->agent = UrlDecodeToFileName(agent);
  }
  return 1;
}

int ParseQtssLine(LineFields& f, char* line, LogEntry* entry) {
  ClearStreamTokens();
  if (!line || !entry) return 0;
  ClearParsedFields(entry);
  const int n = SplitQtssFields(line);
  f.last = static_cast<int16_t>(n + 1);
  // One field more than expected also passes; a blank at the line's end makes such an empty extra
  // field.
  if (n + 1 != f.expected && n + 1 != f.expected + 1) return 0;

  // Read before the date, since ShiftToStartTime below moves the time back by it.
  entry->play_duration = Number(kStreamPlayDuration);
  int32_t start = 0;
  if (HasColumn(kStreamStartTimeQtss)) start = Number(kStreamStartTimeQtss);
  // A logged start time is used directly; otherwise date and time are taken as the end of playing.
  if (start != 0) {
    entry->hit_time = start;
    WriteDateTime(entry, start);
  } else {
    const char* date = Column(kStreamDate);
    if (!date || !date[0]) return 0;
    if (!ConvertIsoDate(date, entry->date_buffer, sizeof(entry->date_buffer))) return 0;
    entry->date = entry->date_buffer;
    entry->time = Column(kStreamTime);
    ShiftToStartTime(entry, entry->play_duration);
  }

  TakeSharedStreamFields(entry);
  entry->packets_received = Number(kStreamPacketsReceived);
  entry->average_bandwidth = Number(kStreamAverageBandwidth);
  char* agent = Column(kStreamAgent);
  entry->agent = IsDash(agent) ? nullptr : agent ? UrlDecodeToFileName(agent) : nullptr;
  return 1;
}

namespace {

// "os_osversion_playerversion_agent_..._language_cpu...": the player's
// system, version, language and processor; the agent is the fourth part and
// the third behind it (joined behind the line's end).
void TakeRealPlayerInfo(char* line, char* end, char* info, LogEntry* entry) {
  // Stays the whole text when it holds no underscore. "OS_5.0_6.1_PLAYER_x_EN_586" gives system
  // "OS", its version 5.0, player version 6.1, language "EN", processor 586 and agent "PLAYER
  // 6.1".
  entry->agent = info;
  char* underscore = info ? std::strchr(info, '_') : nullptr;
  if (!underscore) return;
  *underscore = '\0';
  entry->client_os = info;
  char* parts[8] = {};
  int count = 0;
  char* p = underscore + 1;
  // Parts count from 1, so the last index is 7 and fits the array of 8.
  while (p && count < 7) {
    parts[++count] = p;
    char* next = std::strchr(p, '_');
    if (next) *next++ = '\0';
    p = next;
  }
  entry->os_version = parts[1];
  entry->player_version = parts[2];
  entry->player_language = UsableOrNull(parts[5]);
  entry->client_cpu = UsableOrNull(parts[6]);
  entry->agent = nullptr;
  if (parts[3]) {
    char* joined = JoinBehindLine(line, end, parts[3], ' ', parts[2]);
    entry->agent = joined ? joined : parts[3];
  }
}

// The statistics fields ("Stat1:" packets and codecs, "Stat2:" bandwidth
// and buffering, "Stat3:" the events) from field `i` on. Returns the first
// field after them; `events` gets the events' text.
int TakeRealStats(int i, int n, LogEntry* entry, char*& events) {
  entry->packets_received = 0;
  entry->packets_sent = 0;
  entry->buffer_count = 0;
  entry->buffer_time = 0;
  for (; i <= n && StartsWith(Field(i), "Stat"); ++i) {
    char* stat = Field(i);
    char* parts[kStatParts];
    if (StartsWith(stat, "Stat1:")) {
      CutParts(stat, parts, 7);
      entry->packets_received = ParseDecimal(parts[1]);
      // "Stat1: 90 0 4 3 3" gives 90 received and 90 + 4 + 3 + 3 = 100 sent.
      entry->packets_sent = ParseDecimal(parts[1]) + ParseDecimal(parts[3]) +
                            ParseDecimal(parts[4]) + ParseDecimal(parts[5]);
      char* codecs = parts[6];
      if (StartsWith(codecs, "Windows")) {
        entry->audio_codec = codecs;
        // "Windows A Windows B" splits into audio "Windows A" and video "Windows B"; the search
        // starts one character in to pass the first name.
        if (char* video = std::strstr(codecs + 1, " Windows")) {
          *video = '\0';
          entry->video_codec = video + 1;
        }
      } else if (codecs && codecs[0]) {
        entry->audio_codec = codecs;
      }
    } else if (StartsWith(stat, "Stat2:")) {
      CutParts(stat, parts, kStatParts);
      entry->average_bandwidth = ParseDecimal(parts[1]);
      // Still a percentage here; ParseRealServerLine scales it by the file length.
      entry->buffer_time = ParseDecimal(parts[9]);
      entry->buffer_count = 0;
    } else if (StartsWith(stat, "Stat3:")) {
      // Only remembered: the events need the start time, which is not known yet.
      events = stat + 6;
    }
  }
  return i;
}

}  // namespace

int ParseRealServerLine(LineFields& f, char* line, LogEntry* entry) {
  ClearStreamTokens();
  if (!line || !entry) return 0;
  ClearParsedFields(entry);
  char* const end = line + std::strlen(line);
  const int n = SplitRealFields(line);
  // Set from the line itself, so the field count is checked only against the minimum.
  f.expected = static_cast<int16_t>(n + 1);
  f.last = static_cast<int16_t>(n + 1);
  if (n < kRealMinFields) return 0;

  entry->client = Field(1);
  entry->status = Field(6);
  entry->bytes = LineByteCount(Field(7));
  char* request = Field(5);
  if (IsDash(request)) return -1;
  // The address lies between the first and the last blank and may hold blanks itself. With a
  // single blank, all behind it is the address and no protocol is set.
  if (char* first = std::strchr(request, ' ')) {
    entry->url = first + 1;
    char* last = std::strrchr(request, ' ');
    if (last != first) {
      *last = '\0';
      entry->protocol = last + 1;
    }
  }

  TakeRealPlayerInfo(line, end, Field(8), entry);
  entry->player_id = Field(9);

  char* events = nullptr;
  int i = TakeRealStats(10, n, entry, events);

  // The trailing group: size, length, duration, ..., start stamp, ...
  while (i <= n && StartsWith(Field(i), "UNKNOWN")) ++i;
  entry->file_size = 0;
  entry->file_length = 0;
  entry->play_duration = 0;
  bool dated = false;
  if (i <= n && IsDigit(Field(i)[0])) {
    // Counts from 1 at field i; a position past the last field gives Field(0), which is null.
    auto group = [&](int k) { return Field(i + k - 1 <= n ? i + k - 1 : 0); };
    entry->file_size = ParseDecimal(group(1));
    entry->file_length = ParseDecimal(group(2));
    entry->play_duration = ParseDecimal(group(3));
    const char* sixth = group(6);
    // strnlen keeps the look at the third character inside a shorter text.
    if (sixth && strnlen(sixth, 3) == 3 && sixth[2] == '1') entry->video_codec = kRealVideoCodec;
    if (char* stamp = group(7)) {
      if (!TakeStamp(entry, stamp)) return 0;
      // This stamp is the start already, so the shift of 0 only sets hit_time.
      ShiftToStartTime(entry, 0);
      dated = true;
    }
    // Where present, these replace the values taken from the Stat2 and Stat1 fields.
    if (group(9)) entry->average_bandwidth = ParseDecimal(group(9));
    if (group(10)) entry->packets_sent = ParseDecimal(group(10));
  }
  if (!dated) {
    // The bracketed end time, moved back to the start of playing.
    if (!TakeStamp(entry, Field(4))) return 0;
    ShiftToStartTime(entry, entry->play_duration);
  }
  if (entry->average_bandwidth == 0) {
    entry->average_bandwidth = BandwidthOf(entry->bytes, entry->play_duration);
  }

  entry->events.clear();
  // Comes after the dating above, as event times count from hit_time.
  if (events) TakeEvents(entry, events);

  if (entry->buffer_time > 0) {
    entry->buffer_count = 1;
    // A percentage of 5 with a file length of 240 gives 12; the product is formed in 64 bits so it
    // cannot overflow.
    entry->buffer_time =
        static_cast<int32_t>(static_cast<int64_t>(entry->buffer_time) * entry->file_length / 100);
  }
  entry->quality = -1;
  return 1;
}
