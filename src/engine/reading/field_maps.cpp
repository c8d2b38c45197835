/*
 * Learns from a log's header line which column holds which field, and defines the global maps that
 * carry the result. A Map function cuts the header in place into words, compares them with the
 * names or format codes it knows, and writes column numbers into gLogFieldMap or, for the
 * streaming formats, gStreamFieldMap. Where the format needs it, the function also sets
 * LogFormatCode and the expected field count. Not every function clears its map first, so columns
 * from an earlier header can remain and, under SetFirst, even win over new ones. Two of the
 * formats number their slots in their own way instead of by FieldSlot.
 */
#include "engine/reading/field_maps.h"

#include <cstring>

#include "common/strings.h"
#include "engine/reading/logformat.h"
#include "settings/settings_record.h"

// ---- Engine globals (see field_maps.h) --------------------------------------
LogFieldMap gLogFieldMap = {};
LogFieldMap SavedFieldMap = {};
StreamFieldMap gStreamFieldMap = {};
// SplitHeaderWords clears and fills entries 0 to 63 without being told the size, so this array
// must not get smaller. Words start at entry 1.
char* StreamTokens[64] = {};

// Several names may lead to one slot. The order of the table does not decide between them; the
// order of the columns does: with s-ip in column 2 and s-dns in column 3, the server slot ends as
// 3.
const FieldNameSlot WindowsMediaFieldNames[] = {
    {"s-ip", kStreamServer},
    {"cs-host", kStreamServer},
    {"s-dns", kStreamServer},
    {"s-computername", kStreamServer},
    {"date", kStreamDate},
    {"time", kStreamTime},
    {"c-status", kStreamStatus},
    {"s-cpu-util", kStreamServerCpu},
    {"c-ip", kStreamClientAddress},
    {"cs-ip", kStreamClientAddress},
    {"c-dns", kStreamClientName},
    {"cs-username", kStreamUser},
    {"sc-bytes", kStreamBytes},
    {"cs(Referer)", kStreamReferrer},
    {"cs(Cookie)", kStreamCookie},
    {"cs(User-Agent)", kStreamAgent},
    {"c-cpu", kStreamClientCpu},
    {"c-os", kStreamClientOs},
    {"c-osversion", kStreamOsVersion},
    {"c-playerid", kStreamPlayerId},
    {"c-playerlanguage", kStreamPlayerLanguage},
    {"c-playerversion", kStreamPlayerVersion},
    {"c-hostexe", kStreamHostProgram},
    {"cs-uri", kStreamUrl},
    {"cs-uri-stem", kStreamUrl},
    {"filelength", kStreamFileLength},
    {"filesize", kStreamFileSize},
    {"c-buffercount", kStreamBufferCount},
    {"c-buffertime", kStreamBufferTime},
    {"audiocodec", kStreamAudioCodec},
    {"videocodec", kStreamVideoCodec},
    {"c-quality", kStreamQuality},
    {"s-pkts-sent", kStreamPacketsSent},
    {"c-pkts-received", kStreamPacketsReceived},
    {"c-pkts-lost-client", kStreamPacketsLost},
    {"protocol", kStreamProtocol},
    {"transport", kStreamTransport},
    {"avgbandwidth", kStreamAverageBandwidth},
    {"c-rate", kStreamRate},
    {"c-starttime", kStreamStartTimeWms},
    {"x-duration", kStreamPlayDuration},
    {nullptr, 0},
};

// Differs from the Windows Media table where the same data has another name or meaning: the buffer
// time is "c-totalbuffertime", and "c-starttime" goes to a slot of its own, so a reader can tell
// the two kinds of start time apart.
const FieldNameSlot QtssFieldNames[] = {
    {"s-ip", kStreamServer},
    {"s-dns", kStreamServer},
    {"date", kStreamDate},
    {"time", kStreamTime},
    {"c-status", kStreamStatus},
    {"s-cpu-util", kStreamServerCpu},
    {"c-ip", kStreamClientAddress},
    {"c-dns", kStreamClientName},
    {"cs-username", kStreamUser},
    {"sc-bytes", kStreamBytes},
    {"cs(Referer)", kStreamReferrer},
    {"cs(Cookie)", kStreamCookie},
    {"cs(User-Agent)", kStreamAgent},
    {"c-cpu", kStreamClientCpu},
    {"c-os", kStreamClientOs},
    {"c-osversion", kStreamOsVersion},
    {"c-playerid", kStreamPlayerId},
    {"c-playerlanguage", kStreamPlayerLanguage},
    {"c-playerversion", kStreamPlayerVersion},
    {"cs-uri", kStreamUrl},
    {"c-uri-stem", kStreamUrl},
    {"cs-uri-stem", kStreamUrl},
    {"filelength", kStreamFileLength},
    {"filesize", kStreamFileSize},
    {"c-buffercount", kStreamBufferCount},
    {"c-totalbuffertime", kStreamBufferTime},
    {"audiocodec", kStreamAudioCodec},
    {"videocodec", kStreamVideoCodec},
    {"c-quality", kStreamQuality},
    {"s-pkts-sent", kStreamPacketsSent},
    {"c-pkts-received", kStreamPacketsReceived},
    {"protocol", kStreamProtocol},
    {"transport", kStreamTransport},
    {"avgbandwidth", kStreamAverageBandwidth},
    {"c-starttime", kStreamStartTimeQtss},
    {"cs-starttime", kStreamStartTimeQtss},
    {"x-duration", kStreamPlayDuration},
    {nullptr, 0},
};

namespace {

enum class Split {
  kSingleBlank,  // every blank starts a word; two blanks make an empty one
  kBlankRuns,    // runs of characters up to and including the blank
  kNetCache,     // single blanks, but a blank before a character below '!' starts none
};

// Covers tabs, carriage returns and line feeds too; the cast keeps bytes above 127 out. The
// terminating zero also counts, so loops over blanks must test for the end of the string
// themselves.
inline bool IsBlankish(char c) { return static_cast<unsigned char>(c) <= ' '; }

// Cuts a header line into words in place. The first word (the keyword) is
// dropped; the next ones go to tokens[1..], at most kMaxHeaderColumns of
// them (later words are cut but not kept). Returns the number kept.
int SplitHeaderWords(char* line, char** tokens, Split mode) {
  // Clears all 64 entries so that no name from a longer, earlier header survives. The caller's
  // array must have that many.
  for (int i = 0; i < 64; ++i) tokens[i] = nullptr;
  // A word is counted when the separator before it is met, which is how the keyword drops out:
  // "#Fields: date time" gives "date" as word 1, "time" as word 2 and returns 2.
  int words = 0;
  for (char* p = line; *p; ++p) {
    const bool sep = mode == Split::kBlankRuns ? IsBlankish(*p) : *p == ' ';
    if (!sep) continue;
    *p = '\0';
    // In a run of blanks the earlier ones just end the previous word, and the last one starts the
    // next. A trailing blank starts nothing, because the terminating zero is blankish too.
    if (mode == Split::kNetCache && IsBlankish(p[1])) continue;
    if (mode == Split::kBlankRuns) {
      while (p[1] && IsBlankish(p[1])) *++p = '\0';
      // Blanks or a line end after the last name add no empty word here. In kSingleBlank mode a
      // trailing blank does add one, which MapQtssFields allows for.
      if (!p[1]) break;
    }
    ++words;
    if (words <= kMaxHeaderColumns) tokens[words] = p + 1;
  }
  return words < kMaxHeaderColumns ? words : kMaxHeaderColumns;
}

// Cuts a "format=" or "#!PARAMETER" line like a data line of those logs:
// blank-separated words, a word opened by a double quote runs to the next
// double quote and one opened by '[' to the next ']' (the opening character
// dropped, the closing one and the blank after it skipped). The first word
// is word 1. Returns the number kept (at most kMaxHeaderColumns).
int SplitQuotedWords(char* line, char** tokens) {
  for (int i = 0; i < 64; ++i) tokens[i] = nullptr;
  // Unlike SplitHeaderWords, this keeps the keyword as word 1, since "format=" is joined to the
  // first field description.
  int words = 0;
  char* p = line;
  while (*p) {
    char close = ' ';
    if (*p == '"' || *p == '[') {
      close = *p == '"' ? '"' : ']';
      ++p;
    }
    ++words;
    if (words <= kMaxHeaderColumns) tokens[words] = p;
    char* q = std::strchr(p, close);
    // A word without its closing character takes the rest of the line and ends the split.
    if (!q) break;
    *q = '\0';
    p = q + 1;
    // Without this step the blank after a closing quote or bracket would be read as an empty word,
    // and the later columns would be one too high.
    if (close != ' ' && *p == ' ') ++p;
  }
  return words < kMaxHeaderColumns ? words : kMaxHeaderColumns;
}

// A null name matches nothing, so callers need not test the tokens.
inline bool NameIs(const char* name, const char* word) {
  return name && StrICompare(name, word) == 0;
}

bool NameIsAny(const char* name, std::initializer_list<const char*> words) {
  for (const char* w : words) {
    if (NameIs(name, w)) return true;
  }
  return false;
}

// Zero means unset, so the first matching column wins. In functions that don't clear the map, a
// column left from an earlier header also blocks a new one.
inline void SetFirst(int32_t* slot, int column) {
  if (*slot == 0) *slot = column;
}

}  // namespace

void ClearFieldMap(LogFieldMap* map) {
  if (map) std::memset(map->column, 0, sizeof(map->column));
}

// Two slots may name the same column: date and time both hold 4, method and URL both hold 5. The
// reader has to take such a column apart.
void SetCommonFieldMap() {
  int32_t* m = gLogFieldMap.column;
  ClearFieldMap(&gLogFieldMap);
  m[kSlotClient] = 1;
  m[kSlotUser] = 2;
  m[kSlotDate] = 4;
  m[kSlotTime] = 4;
  m[kSlotMethod] = 5;
  m[kSlotUrl] = 5;
  m[kSlotStatus] = 6;
  m[kSlotBytes] = 7;
  m[kSlotAgent] = 9;
  m[kSlotReferrer] = 10;
  m[kSlotServer] = 11;
  m[kSlotCookie] = 0;
}

void MapUpperFieldNames(LineFields& f, char* line) {
  // Set before the null test, so the code changes even when there is no line.
  LogFormatCode = kFormatWebstar;
  if (!line) return;
  const int n = SplitHeaderWords(line, f.tokens, Split::kSingleBlank);
  int32_t* m = gLogFieldMap.column;
  // These candidates are collected over the whole header first, because the choice among them
  // depends on which other names occur, not on which comes first.
  int result = 0, status = 0, hostname = 0, client_name = 0, address = 0;
  for (int c = 1; c <= n; ++c) {
    const char* name = f.tokens[c];
    if (NameIs(name, "DATE")) SetFirst(&m[kSlotDate], c);
    if (NameIs(name, "TIME")) SetFirst(&m[kSlotTime], c);
    if (NameIs(name, "RESULT") && !result) result = c;
    if (NameIsAny(name, {"CS-STATUS", "SC-STATUS", "RESULT_CODE", "STATUS"}) && !status) status = c;
    if (NameIs(name, "HOSTNAME") && !hostname) hostname = c;
    if (NameIsAny(name, {"C-DNS", "CS-Host"}) && !client_name) client_name = c;
    if (NameIsAny(name, {"C-IP", "CS-IP"}) && !address) address = c;
    if (NameIsAny(name, {"URL", "CS-URI", "CS-URI-STEM"})) SetFirst(&m[kSlotUrl], c);
    if (NameIsAny(name, {"AGENT", "CS(USER-AGENT)"})) SetFirst(&m[kSlotAgent], c);
    if (NameIsAny(name, {"BYTES", "BYTES_SENT"})) SetFirst(&m[kSlotBytes], c);
    if (NameIsAny(name, {"REFERER", "CS(REFERER)"})) SetFirst(&m[kSlotReferrer], c);
    if (NameIs(name, "USER")) SetFirst(&m[kSlotUser], c);
    if (NameIsAny(name, {"CS(HOST)", "HOSTFIELD", "HOST"})) SetFirst(&m[kSlotServer], c);
    if (NameIsAny(name, {"SEARCH_ARGS", "CS-URI-QUERY"})) SetFirst(&m[kSlotQuery], c);
    if (NameIsAny(name, {"CS(COOKIE)", "CS-COOKIE", "COOKIE"})) SetFirst(&m[kSlotCookie], c);
  }
  // RESULT is used just when no other status name was found. This slot and the client slot are
  // overwritten even with 0, unlike those filled through SetFirst.
  m[kSlotStatus] = status ? status : result;
  m[kSlotClient] = hostname ? hostname : client_name;
  // An address gets its own slot only beside a name column. With HOSTNAME in column 3 and C-IP in
  // column 5 the client is 3 and the client address 5; without HOSTNAME and the other name columns
  // the client itself is 5.
  if (address) {
    if (m[kSlotClient]) {
      m[kSlotClientAddress] = address;
    } else {
      m[kSlotClient] = address;
    }
  }
  // A WebSTAR data line has one tab fewer than it has columns.
  f.expected = static_cast<int16_t>(n - 1);
  // Tests the map, not just this header, so a byte column left from an earlier header counts as
  // well.
  if (!m[kSlotBytes]) KeepZeroByteHits();
}

// The map is cleared even for a null line. LogFormatCode must be set before the call, as it
// decides how the URI names are read.
void MapW3CFields(LineFields& f, char* line) {
  ClearFieldMap(&gLogFieldMap);
  if (!line) return;
  const int n = SplitHeaderWords(line, f.tokens, Split::kBlankRuns);
  int32_t* m = gLogFieldMap.column;
  const bool welcome = LogFormatCode == kFormatWelcome;
  const bool cluster = gSettings.clustering_enabled != 0;
  // Kept apart from the byte slot because "cs-bytes" alone also counts as having byte data.
  bool has_bytes = false;
  int clf = 0;
  for (int c = 1; c <= n; ++c) {
    const char* name = f.tokens[c];
    if (NameIs(name, "cs-uri-query")) {
      // In a kFormatWelcome log the query column serves as the URL while no URL column is known.
      // The result depends on the column order, and a later "cs-uri-stem" takes the URL slot over.
      if (welcome && m[kSlotUrl] == 0) {
        m[kSlotUrl] = c;
      } else {
        m[kSlotQuery] = c;
      }
    }
    // Plain assignment, so the last matching column wins, in contrast to the SetFirst fields
    // below.
    if (NameIs(name, "cs-uri-stem") || (!welcome && NameIs(name, "cs-uri"))) m[kSlotUrl] = c;

    if (NameIs(name, "date")) SetFirst(&m[kSlotDate], c);
    if (NameIs(name, "time")) SetFirst(&m[kSlotTime], c);
    if (NameIs(name, "sc-status")) SetFirst(&m[kSlotStatus], c);
    // Address and name columns compete for one slot here, and the leftmost is taken; no separate
    // client address is kept as in MapUpperFieldNames.
    if (NameIsAny(name, {"c-ip", "cs-ip", "c-dns"})) SetFirst(&m[kSlotClient], c);
    if (NameIsAny(name, {"cs(User-Agent)", "c-agent"})) SetFirst(&m[kSlotAgent], c);
    if (NameIsAny(name, {"sc-bytes", "bytes"})) {
      SetFirst(&m[kSlotBytes], c);
      has_bytes = true;
    }
    if (NameIs(name, "cs-bytes")) {
      SetFirst(&m[kSlotBytesIn], c);
      has_bytes = true;
    }
    if (NameIsAny(name, {"cs(Referer)", "cs(referrer)", "cs-referred"})) {
      SetFirst(&m[kSlotReferrer], c);
    }
    if (NameIs(name, "cs-username")) SetFirst(&m[kSlotUser], c);

    // Under cluster analysis the server column must name the machine itself.
    if (NameIs(name, "s-ip") ||
        (!cluster && NameIsAny(name, {"cs(host)", "cs-host", "s-computername"}))) {
      m[kSlotServer] = c;
    }

    if (NameIs(name, "cs-method")) m[kSlotMethod] = c;
    if (NameIs(name, "cs(Cookie)")) m[kSlotCookie] = c;
    if (NameIs(name, "r-port")) m[kSlotPort] = c;
    if (NameIs(name, "cs-protocol")) m[kSlotProtocol] = c;
    if (NameIs(name, "time-taken")) m[kSlotTimeTaken] = c;
    if (NameIs(name, "s-event")) m[kSlotEventFlag] = 1;
    if (NameIs(name, "clf") && !clf) clf = c;
  }
  // One more than the number of columns, in line with the count that ParseCommonLogLine and the
  // other header parsers use for their fields.
  int expected = n + 1;
  if (clf) {
    // "clf" stands for the ten columns of a common-log line.
    m[kSlotClient] = clf;
    m[kSlotUser] = clf + 1;
    // Date and time share one column. The blank before the zone offset splits the bracketed date
    // in two, so the method follows at clf + 5: with clf at 1, the date is in column 4, the method
    // in 6, the status in 9 and the bytes in 10.
    m[kSlotDate] = clf + 3;
    m[kSlotTime] = clf + 3;
    m[kSlotMethod] = clf + 5;
    m[kSlotUrl] = clf + 6;
    m[kSlotStatus] = clf + 8;
    m[kSlotBytes] = clf + 9;
    for (int slot : {kSlotAgent, kSlotReferrer, kSlotServer, kSlotCookie}) {
      // One header word stands for ten data columns, so a column named after it lies nine further
      // on: with clf at 1 and the agent named in column 2, the agent is read from column 11. A
      // slot of 0 must stay 0, as it means absent.
      if (m[slot]) m[slot] += 9;
    }
    expected += 10;
    // The common-log columns include a byte count, so the call below is not needed.
    has_bytes = true;
  }
  f.expected = static_cast<int16_t>(expected);
  if (!has_bytes) KeepZeroByteHits();
}

// Adds to the map without clearing it. Assignments are plain, so a column named here replaces one
// from an earlier header.
void MapNetCacheFields(LineFields& f, char* line) {
  if (!line) return;
  const int n = SplitHeaderWords(line, f.tokens, Split::kNetCache);
  int32_t* m = gLogFieldMap.column;
  for (int c = 1; c <= n; ++c) {
    const char* name = f.tokens[c];
    if (NameIs(name, "c-ip")) m[kSlotClient] = c;
    if (NameIs(name, "x-localtime")) m[kSlotDate] = c;
    if (NameIs(name, "x-username")) m[kSlotUser] = c;
    if (NameIs(name, "x-request-line")) m[kSlotUrl] = c;
    if (NameIs(name, "sc-status")) m[kSlotStatus] = c;
    if (NameIs(name, "x-sc-contentlength")) m[kSlotBytes] = c;
    if (NameIs(name, "cs(User-Agent)")) m[kSlotAgent] = c;
    if (NameIs(name, "cs(Referer)")) m[kSlotReferrer] = c;
    // Shares the status slot with "sc-status"; when a header has both, the one further right is
    // used.
    if (NameIs(name, "x-transaction")) m[kSlotStatus] = c;
  }
  f.expected = static_cast<int16_t>(n + 1);
  // Called whether or not a byte column was found, unlike in the other parsers.
  KeepZeroByteHits();
}

void MapNetscapeFormat(LineFields& f, char* line) {
  if (!line) return;
  static const char kCommonLayout[] =
      "%Ses->client.ip% - %Req->vars.auth-user% [%SYSDATE%] \"%Req->reqpb.clf-request%\" "
      "%Req->srvhdrs.clf-status% %Req->srvhdrs.content-length%";
  // The layout is 135 characters long, so a limit of 144 leaves nine for text around it, such as
  // "format=". A longer line has further fields and needs a map. For the common layout the
  // function returns with the line uncut and the map and expected count untouched.
  if (std::strstr(line, kCommonLayout) && std::strlen(line) <= 144) {
    LogFormatCode = kFormatCommon;
    return;
  }
  LogFormatCode = kFormatNetscape;
  const int n = SplitQuotedWords(line, f.tokens);
  f.expected = static_cast<int16_t>(n + 1);
  struct Token {
    const char* text;
    int slot;
  };
  // These slot numbers are not FieldSlot values: here 0 is the request, 1 the date, 2 the client
  // and 4 the byte count. Code that reads the map for this format must use the same numbers.
  static const Token kTokens[] = {
      {"%Req->reqpb.uri%", 0},
      {"%Req->reqpb.clf-request%", 0},
      {"%Req->reqpb.proxy-request%", 0},
      {"%SYSDATE%", 1},
      {"%Ses->client.ip%", 2},
      {"%Req->srvhdrs.clf-status%", 3},
      {"%Req->srvhdrs.content-length%", 4},
      {"%Req->headers.referer%", 5},
      {"%Req->headers.user-agent%", 6},
      {"%Req->vars.auth-user%", 8},
      {"%Req->headers.host%", 9},
      {"%Req->headers.cookie.user_session_id%", 12},
  };
  int32_t* m = gLogFieldMap.column;
  for (int c = 1; c <= n; ++c) {
    for (const Token& t : kTokens) {
      // Searches inside the word, because the first one still carries "format=" in front of its
      // token. The three request tokens share slot 0, and the first column found keeps it.
      if (std::strstr(f.tokens[c], t.text)) SetFirst(&m[t.slot], c);
    }
  }
  if (!m[4]) KeepZeroByteHits();
}

void MapParameterFormat(LineFields& f, char* line) {
  if (!line) return;
  static const char kCommon[] = "%r %i %u [%d/%b/%Y:%H:%M:%S %O] \"%q\" %s %n";
  static const char kCombined[] =
      "%r %i %u [%d/%b/%Y:%H:%M:%S %O] \"%q\" %s %n \"%:Referer:\" \"%:User-agent:\"";
  const size_t length = std::strlen(line);
  // The combined layout contains the common one, so the length has to tell them apart. They are 42
  // and 71 characters long, and both limits, 69 and 98, leave 27 for the text around them. A
  // combined line therefore fails the first test by its length and passes the second.
  if ((std::strstr(line, kCommon) && length <= 69) ||
      (std::strstr(line, kCombined) && length <= 98)) {
    LogFormatCode = kFormatCommon;
    return;
  }
  LogFormatCode = kFormatPurveyer;
  const int n = SplitQuotedWords(line, f.tokens);
  struct Prefix {
    const char* text;
    int slot;
  };
  // As in MapNetscapeFormat, the slot numbers are this format's own: 5 is the byte count here, and
  // the loop below adds 6 for the agent and 8 for the referrer.
  static const Prefix kPrefixes[] = {
      {"%d", 1}, {"%H:%M:%S", 2}, {"%s", 3}, {"%R", 0}, {"%Q", 4}, {"%n", 5},
  };
  int32_t* m = gLogFieldMap.column;
  // A word may name column 0, so "found" is kept apart from the column.
  bool found[kFieldMapSlots] = {};
  auto take = [&](int slot, int word) {
    if (found[slot]) return;
    found[slot] = true;
    // The first word looked at is word 3, which becomes column 0, and word 5 becomes column 2.
    // Columns therefore count from 0 here, and a 0 in this map may be a real column.
    m[slot] = word - 3;
  };
  for (int w = 3; w <= n; ++w) {
    const char* word = f.tokens[w];
    for (const Prefix& p : kPrefixes) {
      if (StrPrefixOrderNoCase(p.text, word) == 0) take(p.slot, w);
    }
    if (std::strstr(word, "User-agent")) take(6, w);
    if (std::strstr(word, "Referer")) take(8, w);
  }
  // Has to ask found and not the map, where a byte count in column 0 would look absent.
  if (!found[5]) KeepZeroByteHits();
}

// count is one past the last word, so callers pass the number of words plus one. Slots whose names
// don't occur keep their value.
void MapFieldNamesFromTable(const FieldNameSlot* table, int count) {
  if (!table) return;
  // StreamTokens has 64 entries, so a larger count would read past its end.
  if (count > 64) count = 64;
  for (int c = 1; c < count; ++c) {
    const char* name = StreamTokens[c];
    if (!name) continue;
    for (const FieldNameSlot* t = table; t->name; ++t) {
      // The search goes on after a match, and a later column with a name for the same slot
      // overwrites this one.
      if (StrICompare(name, t->name) == 0) gStreamFieldMap.column[t->slot] = c;
    }
  }
}

void MapWindowsMediaFields(LineFields& f, char* line) {
  // Done before the null test, so a missing line leaves an empty map and not the one of the
  // previous header.
  std::memset(gStreamFieldMap.column, 0, sizeof(gStreamFieldMap.column));
  if (!line) return;
  const int n = SplitHeaderWords(line, StreamTokens, Split::kBlankRuns);
  MapFieldNamesFromTable(WindowsMediaFieldNames, n + 1);
  f.expected = static_cast<int16_t>(n + 1);
}

// The map is not cleared here, so slots this header doesn't name keep their earlier columns.
void MapQtssFields(LineFields& f, char* line) {
  if (!line) return;
  const int n = SplitHeaderWords(line, StreamTokens, Split::kSingleBlank);
  MapFieldNamesFromTable(QtssFieldNames, n + 1);
  // A blank at the end of the header gives an empty last word that is no column. "#Fields: c-ip
  // date " splits into three words and expects 3, the same as without the last blank, where two
  // words give 2 + 1.
  const bool empty_last = n > 0 && StreamTokens[n] && StreamTokens[n][0] == '\0';
  f.expected = static_cast<int16_t>(n + 1 - (empty_last ? 1 : 0));
}
