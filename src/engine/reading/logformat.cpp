/*
 * Learns a log's format and turns its lines into entries, with ParseLogLine as the way in. Header
 * lines set LogFormatCode and the field map; a data line met while the code is still unknown is
 * judged by its shape, and the code found then picks the parser. The code is process-wide and
 * outlives the line, so lines must come in log order: a software header decides how the field list
 * after it is mapped. The server class is derived again once a line has been handled.
 */
#include "engine/reading/logformat.h"

#include <cctype>
#include <cstring>

#include "common/dateformats.h"
#include "common/strings.h"
#include "engine/reading/common_log_parser.h"
#include "engine/reading/custom_layout_parser.h"
#include "engine/reading/field_maps.h"
#include "engine/reading/fieldmap_parsers.h"
#include "engine/reading/fixed_parsers.h"
#include "engine/reading/logentry.h"
#include "engine/core/run_state.h"
#include "engine/reading/streaming_parsers.h"
#include "engine/reading/w3c_log_parser.h"
#include "settings/settings_record.h"

// ---- Engine globals (see logformat.h) ---------------------------------------
int16_t LogFormatCode = kFormatUnknown;
int16_t ServerKind = kServerUnknown;
thread_local bool RecogniseWithoutUserLayout = false;
char HeaderDateText[kHeaderDateTextSize] = {};

namespace {

// Set while the current run keeps zero-byte hits (a log without a bytes
// column was recognised).
bool ZeroByteOverride = false;

inline bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The seventh character is '=' (a "format=" style header); never reads past
// the end of a shorter line.
inline bool HasEqualsAtSeven(const char* line) {
  for (int i = 0; i < 6; ++i) {
    if (line[i] == '\0') return false;
  }
  return line[6] == '=';
}

void ResetDayFirstDetection() { NormalizeLogDateByOrder(nullptr, nullptr, 0, 0); }

// Maps the code's range to a class: 12 lies in 2 to 43 and gives web, 52 lies in 51 to 55 and
// gives proxy. A code outside the four ranges, such as 0, 76 or 300, leaves the class as it was.
void DeriveServerKind() {
  const int code = LogFormatCode;
  int16_t kind = ServerKind;
  if (code >= kFormatWebFirst && code <= kFormatWebLast) {
    kind = kServerWeb;
  } else if (code >= kFormatProxyFirst && code <= kFormatProxyLast) {
    kind = kServerProxy;
  } else if (code >= kFormatStreamingFirst && code <= kFormatStreamingLast) {
    kind = kServerStreaming;
  } else if (code >= kFormatFirewallFirst && code <= kFormatFirewallLast) {
    kind = kServerFirewall;
  }
  // Block workers parse too: the kind, set on the run's thread before they
  // start, is only read by them.
  if (kind != ServerKind) ServerKind = kind;
}

void CopyHeaderDate(const char* at) {
  // The text after "#Date: " (seven characters), cut to the buffer.
  const char* text = at + 6;
  // Steps over the blank only if a character is there. For a bare "#Date:" the pointer stays on
  // the NUL and the stored date is empty.
  if (*text) ++text;
  const size_t n = strnlen(text, kHeaderDateTextSize - 1);
  std::memcpy(HeaderDateText, text, n);
  HeaderDateText[n] = '\0';
}

int ParseHeaderLine(LineFields& f, char* line) {
  f.absentFrom = kLogTokenCount;  // the field maps may set tokens
  const int16_t remembered = LogFormatCode;
  ResetDayFirstDetection();
  int result = -2;
  bool copy_map = true;

  if (std::strstr(line, "#Software:")) {
    struct Software {
      const char* name;
      int16_t code;
    };
    static const Software kSoftware[] = {
        {"Microsoft Internet Information Server", kFormatW3C},
        {"Internet Security and Acceleration", kFormatIsaProxy},
        {"Windows Media Services", kFormatWindowsMedia},
        {"NetCache", kFormatNetCache},
        {"Oracle WRB", kFormatOracleWrb},
        {"Welcome Plugin", kFormatWelcome},
        {"QTSS", kFormatQtss},
    };
    // The first name found wins. The code stays set after this line, and the switch below uses it
    // to choose the mapper when the field list arrives.
    for (const Software& s : kSoftware) {
      if (std::strstr(line, s.name)) {
        LogFormatCode = s.code;
        break;
      }
    }
  }

  if (std::strstr(line, "!!WEBSTAR") || std::strstr(line, "!!WebSTAR")) {
    LogFormatCode = kFormatWebstar;
    // This header names no columns, so the saved map is left as it was.
    copy_map = false;
  } else if (std::strstr(line, "!!LOG_FORMAT") || std::strstr(line, "#Fields:")) {
    // Columns of an earlier field list must not survive into the new one.
    ClearFieldMap(&gLogFieldMap);
    if (std::strstr(line, "COMMON_LOG_FORMAT")) {
      LogFormatCode = kFormatCommon;
      SetCommonFieldMap();
    } else {
      switch (LogFormatCode) {
        case kFormatNetCache:
          MapNetCacheFields(f, line);
          break;
        case kFormatWindowsMedia:
          MapWindowsMediaFields(f, line);
          break;
        case kFormatQtss:
          MapQtssFields(f, line);
          break;
        case kFormatOracleWrb:
        case kFormatWelcome:
          MapW3CFields(f, line);
          break;
        default:
          // The search is case-sensitive: lower-case names mean a W3C list. Only an unknown code
          // becomes W3C here; a code set by a software header, such as the ISA proxy's, is kept
          // while the same mapper runs.
          if (std::strstr(line, "date") || std::strstr(line, "time")) {
            if (LogFormatCode == kFormatUnknown) LogFormatCode = kFormatW3C;
            MapW3CFields(f, line);
          } else if (LogFormatCode != kFormatCommon) {
            MapUpperFieldNames(f, line);  // sets code 4
          }
          break;
      }
      // Without a URL column no line of the log can be a hit.
      if (!gLogFieldMap.column[kSlotUrl]) ++gRunCounters.field_lists_without_url;
    }
  } else if (const char* date = std::strstr(line, "#Date:")) {
    CopyHeaderDate(date);
  } else if (std::strstr(line, "#!PARAMETER")) {
    ClearFieldMap(&gLogFieldMap);
    MapParameterFormat(f, line);
  } else if (std::strstr(line, "!!Bad")) {
    // nothing more
  } else if (HasEqualsAtSeven(line) && std::strstr(line, "format=")) {
    ClearFieldMap(&gLogFieldMap);
    MapNetscapeFormat(f, line);
  } else if (std::strstr(line, "#Veltrax Database")) {
    LogFormatCode = kFormatDatabase;
    // The one header that reports 1 instead of -2, so a caller can tell a database dump from a
    // log.
    result = 1;
  }

  if (copy_map) SavedFieldMap = gLogFieldMap;

  // Under cluster analysis a log keeps the format it started with.
  if (gSettings.clustering_enabled && LogFormatCode != kFormatUnknown && LogFormatCode != remembered) {
    return -2;
  }
  DeriveServerKind();
  return result;
}

// Decides the format from the shape of a log's first data line; 0 when no
// rule holds.
int16_t RecogniseDataLine(LineFields& f, const char* line) {
  f.tokens[0] = nullptr;
  ResetDayFirstDetection();
  const int tabs = CountChar(line, '\t');
  const int blanks = CountChar(line, ' ');
  const int commas = CountChar(line, ',');
  const int bars = CountChar(line, '|');
  const int quotes = CountChar(line, '"');

  // The rules run from here in order and the first match decides, so a looser rule must stay below
  // the stricter ones it would swallow.
  if (StrPrefixCompareNoCase("VXDB", line) == 0) return kFormatDatabase;
  // The user's layout takes any line, so with it on no rule below is reached. The database test
  // stands above it and still works.
  if (gSettings.usecustomformat && !RecogniseWithoutUserLayout) return kFormatCustom;
  // Must precede the next rule, which would take a line holding both " PNA" and a bracket, blank
  // and quote for a common log.
  if (std::strstr(line, " PNA") || std::strstr(line, "]  \"")) return kFormatRealServer;
  // One quoted request makes 2 quotes, so common; a quoted referrer and agent as well make 6, so
  // combined.
  if (std::strstr(line, "] \"")) return quotes > 2 ? kFormatCombined : kFormatCommon;
  if (commas >= 11 && commas <= 21 && std::strstr(line, "SVC")) return kFormatIis;
  if (tabs > 10 && IsSlashDate(line)) return kFormatWebsite;
  if (std::strstr(line, "log {")) return kFormatOpenMarket;
  if (line[0] == '[') return kFormatFirstClass;
  if (std::strstr(line, "NetPresenz")) return kFormatNetPresenz;
  if (std::strstr(line, "Date/time")) return kFormatHotline;
  // The length test keeps line + 9 inside the string. In "01/02/99", a tab, then "12:34:56", the
  // date fills 0 to 7, the tab is at 8 and the clock starts at 9.
  if (tabs == 5 && strnlen(line, 9) == 9 && IsClockText(line + 9)) {
    // A WebSTAR log without its header: date, time, status, client, URL.
    ClearFieldMap(&gLogFieldMap);
    gLogFieldMap.column[kSlotDate] = 1;
    gLogFieldMap.column[kSlotTime] = 2;
    gLogFieldMap.column[kSlotStatus] = 3;
    gLogFieldMap.column[kSlotClient] = 4;
    gLogFieldMap.column[kSlotUrl] = 5;
    f.expected = 5;
    return kFormatWebstar;
  }
  if (bars > 5) return kFormatZeus;
  // A very loose shape, hence the last rule. Recognising it also changes the run: zero-byte hits
  // are kept until ResetZeroByteOverride is called.
  if ((blanks == 3 || blanks == 4) && IsDigit(line[0])) {
    KeepZeroByteHits();
    return kFormatFilemaker;
  }
  return kFormatUnknown;
}

int ParseDataLine(LineFields& f, char* line, LogEntry* entry) {
  // Leaves before absentFrom is raised to 64, because the common parser relies on the value its
  // previous line left to know which tokens to clear.
  if (LogFormatCode == kFormatCommon || LogFormatCode == kFormatCombined) return ParseCommonLogLine(f, line, entry);
  f.absentFrom = kLogTokenCount;  // the other parsers set tokens of their own
  switch (LogFormatCode) {
    case kFormatW3C:
    case kFormatWelcome:
    case kFormatW3CAlt:
    case kFormatIsaProxy:
      return ParseW3CLine(f, line, entry);
    case kFormatWebstar:
      return ParseWebstarLine(f, line, entry);
    case kFormatPurveyer:
      return ParsePurveyerLine(f, line, entry);
    case kFormatNetscape:
      return ParseNetscapeLine(f, line, entry);
    case kFormatIis:
      return ParseIisLine(f, line, entry);
    case kFormatWebsite:
      return ParseWebsiteLine(f, line, entry);
    case kFormatFilemaker:
      return ParseFilemakerLine(f, line, entry);
    case kFormatFirstClass:
      return ParseFirstClassLine(f, line, entry);
    case kFormatZeus:
      return ParseZeusLine(f, line, entry);
    case kFormatOracleWrb:
      return ParseOracleWrbLine(f, line, entry);
    case kFormatNetCache:
      return ParseNetCacheLine(f, line, entry);
    case kFormatRealServer:
      return ParseRealServerLine(f, line, entry);
    case kFormatQtss:
      return ParseQtssLine(f, line, entry);
    case kFormatWindowsMedia:
      return ParseWindowsMediaLine(f, line, entry);
    case kFormatCustom:
      return ParseCustomLogLine(f, line, entry);
    case kFormatNetPresenz:
      return ParseNetPresenzLine(f, line, entry);
    default:
      return 0;  // OpenMarket, Hotline, databases: no hits
  }
}

}  // namespace

void KeepZeroByteHits() { ZeroByteOverride = true; }

void ResetZeroByteOverride() { ZeroByteOverride = false; }

int IgnoreZeroByteHits() { return gSettings.ignorezerobyte && !ZeroByteOverride ? 1 : 0; }

int IsClockText(const char* text) {
  // Index 6 is the furthest one read, so seven characters are enough. "12:34:5" passes; "1:23:45"
  // fails, having no colon at 2.
  if (!text || strnlen(text, 7) < 7) return 0;
  return text[2] == ':' && text[5] == ':' && IsDigit(text[0]) && IsDigit(text[3]) &&
                 IsDigit(text[6])
             ? 1
             : 0;
}

int IsSlashDate(const char* text) {
  if (!text || !IsDigit(text[0])) return 0;
  int slashes = 0;
  // The cast keeps bytes from 0x80 up in the word; as negative chars they would end it. "1/2/99
  // a/b" stops at the blank with 2 slashes and gives 1, while "1/2 3/4" counts just 1 and gives 0.
  for (const char* p = text; static_cast<unsigned char>(*p) >= '!'; ++p) {
    if (*p == '/') ++slashes;
  }
  return slashes == 2 ? 1 : 0;
}

bool IsLogHeaderLine(const char* line) { return line[0] == '!' || line[0] == '#' || HasEqualsAtSeven(line); }

int ParseLogLine(LineFields& f, char* line, LogEntry* entry) {
  // Also guards the calls below, which read line[0] without a null test.
  if (!line || line[0] == '\0') return -1;
  if (IsLogHeaderLine(line)) {
    return ParseHeaderLine(f, line);
  }
  // Tested before recognition, so such a line can never decide the log's format.
  if (static_cast<unsigned char>(line[0]) >= 0x80) return 0;
  if (LogFormatCode == kFormatUnknown) {
    const int16_t code = RecogniseDataLine(f, line);
    // The code stays unknown, so the next data line gets its own try.
    if (code == kFormatUnknown) return -3;
    LogFormatCode = code;
  }
  int result = 0;
  // Without an entry the format is still learned, but no parser runs: the result is 0 and f.saved
  // keeps its value.
  if (entry) {
    result = ParseDataLine(f, line, entry);
    f.saved = f.expected;
    // A time the day does not have makes the line invalid, never a hit of
    // another day (impossible dates fail in the date normalisation).
    if (result > 0 && entry->time && !ValidClockText(entry->time)) result = 0;
  }
  // Comes last so that a format recognised on this very line counts at once; header lines returned
  // earlier and derive the class themselves.
  DeriveServerKind();
  return result;
}
