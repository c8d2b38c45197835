#include "engine/inputs/logprobe.h"

#include <strings.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <ctime>

#include "common/dates.h"
#include "common/state.h"
#include "engine/database/compact_db.h"
#include "engine/database/database.h"
#include "engine/reading/linereader.h"
#include "engine/reading/logentry.h"
#include "engine/reading/logformat.h"
#include "engine/reading/logsource.h"

namespace {

constexpr int kVhostFlag = 0x1000;

bool IsNetworkLogName(const char* name) {
  const size_t n = std::strlen(name);
  return strcasestr(name, "ftp://") || strcasestr(name, "http://") ||
         (n >= 4 && strcasecmp(name + n - 4, ".url") == 0);
}

struct FormatName {
  int code;
  const char* name;
};

constexpr FormatName kFormatNames[] = {
    {kFormatCommon, "Common"},
    {kFormatCombined, "NCSA Extended"},
    {kFormatWebstar, "Webstar"},
    {kFormatPurveyer, "Purveyer"},
    {kFormatNetscape, "Netscape"},
    {kFormatIis, "MS-IIS"},
    {kFormatWebsite, "Website"},
    {kFormatFilemaker, "Filemaker"},
    {kFormatFirstClass, "FirstClass"},
    {kFormatW3C, "W3C"},
    {kFormatOpenMarket, "OpenMarket"},
    {kFormatSendmail, "Sendmail"},
    {kFormatHomeDoor, "HomeDoor"},
    {kFormatZeus, "Zeus"},
    {kFormatBounce, "Bounce"},
    {kFormatWelcome, "Welcome"},
    {kFormatHotline, "Hotline"},
    {kFormatNetCache, "NetCache NetApp"},
    {kFormatW3CAlt, "W3C"},
    {kFormatUnixFtp, "UnixFTP"},
    {kFormatWuFtpd, "Wu.FTPd Server"},
    {kFormatSquid, "Squid"},
    {kFormatIsaProxy, "MS-ISA"},
    {kFormatMsProxy, "MSproxy"},
    {kFormatWsProxy, "WSproxy"},
    {kFormatRealServer, "RealServer"},
    {kFormatQtss, "QTSS"},
    {kFormatWindowsMedia, "WindowsMedia"},
    {kFormatRadius, "Radius"},
    {kFormatCisco, "Cisco"},
    {kFormatFirewall1, "FireWall-1"},
    {kFormatRaptor, "Raptor Firewall"},
    {kFormatDatabase, "VTX DB"},
    {kFormatCompactDatabase, "VTX XDB"},
};

}  // namespace

int64_t ProbeLogFile(const char* name, int* format, int* first_date, int* field_count,
                     int* compact) {
  if (!name) return -1;
  if (IsNetworkLogName(name)) {
    if (format) *format = 0;
    if (field_count) *field_count = 0;
    if (first_date) *first_date = 0;
    return 0;
  }
  int32_t compactFirstDay = 0;
  int compactExtended = 0;
  if (ProbeCompactDatabase(name, &compactFirstDay, nullptr, &compactExtended)) {
    if (format) *format = kFormatCompactDatabase;
    if (first_date) *first_date = compactFirstDay;
    if (field_count) *field_count = 0;
    if (compact) *compact = compactExtended ? 2 : 1;
    char path[1024];
    MakeCompactDatabaseName(name, 1, path, sizeof path);
    struct stat info;
    return stat(path, &info) == 0 ? static_cast<int64_t>(info.st_size) : 0;
  }
  if (compact) *compact = 0;
  int64_t size = 0;
  // Silent: the run tells about a log it cannot open when it reads it.
  LogSource* source = TryOpenLogSource(name, &size);
  if (!source) return -1;
  // A statistics database is known by its magic, not by its lines (which
  // hold NUL bytes, and so are no lines a log reader takes).
  if (IsDatabaseFile(name)) {
    CloseLogSource(source, name);
    if (format) *format = kFormatDatabase;
    if (first_date) *first_date = 0;
    if (field_count) *field_count = 0;
    LogFormatCode = kFormatUnknown;
    return size;
  }
  LogEntry entry;
  LineFields fields;
  DetectLogFormat(fields, source, &entry, name);
  CloseLogSource(source, name);

  int code = LogFormatCode;
  if (first_date || field_count) {
    if (field_count) *field_count = fields.saved;
    int when = 0;
    if (entry.date) {
      struct tm tm;
      std::memset(&tm, 0, sizeof(tm));
      ParseDateText(entry.date, &tm, 0);
      if (entry.time) ParseClockText(entry.time, &tm);
      when = TmToSeconds(&tm, nullptr);
    }
    if (first_date) *first_date = when;
    if (entry.vhost && entry.vhost[0] != '-') code |= kVhostFlag;
  }
  if (format) *format = code;
  LogFormatCode = kFormatUnknown;
  return size;
}

char* GetLogFormatName(int code, char* buffer, size_t size) {
  if (!buffer || size == 0) return buffer;
  const int low = code & 0xff;
  const char* name = nullptr;
  for (const FormatName& f : kFormatNames) {
    if (f.code == low) name = f.name;
  }
  if (!name) {
    std::snprintf(buffer, size, "%s", "[Unknown]");
  } else if (DebugLevel > 0 && (code & kVhostFlag)) {
    std::snprintf(buffer, size, "%s Vhost", name);
  } else {
    std::snprintf(buffer, size, "%s", name);
  }
  return buffer;
}

namespace {

// Files this program writes (report pages, graphs, PDF and RTF documents,
// settings files, the DNS cache) by their first bytes: a page of tables can
// hold a line that reads like a log line, yet no log begins like these.
bool IsWrittenByProgram(const char* path) {
  FILE* file = std::fopen(path, "rb");
  if (!file) return false;
  char head[256] = {};
  const size_t n = std::fread(head, 1, sizeof head - 1, file);
  std::fclose(file);
  // Graph images (a BMP's "BM" is followed by its size and four zero bytes).
  for (const char* magic : {"GIF8", "\x89PNG", "\xFF\xD8\xFF"})
    if (n >= 4 && std::memcmp(head, magic, std::strlen(magic)) == 0) return true;
  if (n >= 10 && head[0] == 'B' && head[1] == 'M' && std::memcmp(head + 6, "\0\0\0\0", 4) == 0) return true;
  const char* p = head;
  if (n >= 3 && std::memcmp(p, "\xEF\xBB\xBF", 3) == 0) p += 3;
  while (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n') ++p;
  for (const char* lead : {"<", "%PDF-", "{\\rtf", "#Vel", "VLTX"})
    if (std::strncmp(p, lead, std::strlen(lead)) == 0) return true;
  return std::strstr(head, "\n# DNS Cache data file") != nullptr;
}

}  // namespace

bool IsExistingLogFile(const char* path) {
  struct stat st;
  if (!path || ::stat(path, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size == 0) return false;
  if (IsDatabaseFile(path) || IsWrittenByProgram(path)) return false;
  int format = 0, compact = 0;
  // Whether a file is a log never rests on the user-defined layout, which
  // takes any line for one.
  RecogniseWithoutUserLayout = true;
  const int64_t probed = ProbeLogFile(path, &format, nullptr, nullptr, &compact);
  RecogniseWithoutUserLayout = false;
  if (probed < 0) return false;
  const int code = format & 0xff;
  return compact == 0 && code != kFormatUnknown && code != kFormatDatabase && code != kFormatCompactDatabase;
}
