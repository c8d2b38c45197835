#include "engine/export/w3c_export.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "common/confined_output.h"
#include "common/pathtokens.h"
#include "common/run_failures.h"

#include "common/dates.h"
#include "common/debuglog.h"
#include "common/status.h"
#include "engine/core/diagnostics.h"
#include "engine/reading/logentry.h"
#include "common/written_files.h"

namespace {

constexpr size_t kMaxEscapedUrl = 9999;

// The one export of the process: opened by the run before its line loop,
// closed after its last pass. The line buffer is reused for every hit.
struct W3CExportState {
  FILE* file = nullptr;
  bool failed = false;  // a write failed; the close reports it
  int error = 0;        // errno of the first failed write
  std::string line;
  char url[kMaxEscapedUrl + 1] = {};
  char givenName[kPathTokenBufferSize] = "";  // the name the option was given
  // The export is written under "<name>.tmp", renamed when whole.
  char finalName[kPathTokenBufferSize] = "";
  char tempName[kPathTokenBufferSize + 8] = "";
  int tempSlot = -1;
};
W3CExportState gExport;

const char kHexDigits[] = "0123456789abcdef";

// Text columns: "-" for nothing; blanks and control bytes (a tab or line
// end would shift columns or split the line) become '+'; a leading '"'
// would make the reader take the field as quoted, so it is escaped.
void W3CWriteText(std::string& out, const char* text) {
  if (!text || !*text) {
    out += '-';
    return;
  }
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
  if (*p == '"') {
    out += "%22";
    ++p;
  }
  for (; *p; ++p) out += (*p <= ' ' || *p == 0x7f) ? '+' : static_cast<char>(*p);
}

void W3CWriteNumber(std::string& out, long long value) {
  char digits[24];
  int n = snprintf(digits, sizeof digits, "%lld", value);
  if (n > 0) out.append(digits, static_cast<size_t>(n));
}

// The columns of an exported line, in order: the name the field list gives
// each, how its value is written and the entry field it comes from.
struct W3CColumn {
  enum Kind : uint8_t { kDate, kTime, kText, kUriStem, kUriQuery, kNumber };
  const char* name;
  Kind kind;
  char* LogEntry::*text;                  // kDate, kTime, kText, kUriStem
  long long (*number)(const LogEntry&);  // kNumber
};

// The query column follows the stem: both come from the one escaped URL.
constexpr W3CColumn kW3CColumns[] = {
    {"date", W3CColumn::kDate, &LogEntry::date, nullptr},
    {"time", W3CColumn::kTime, &LogEntry::time, nullptr},
    {"s-ip", W3CColumn::kText, &LogEntry::vhost, nullptr},
    {"c-ip", W3CColumn::kText, &LogEntry::client, nullptr},
    {"cs-username", W3CColumn::kText, &LogEntry::user, nullptr},
    {"cs-method", W3CColumn::kText, &LogEntry::method, nullptr},
    {"cs-uri-stem", W3CColumn::kUriStem, &LogEntry::url, nullptr},
    {"cs-uri-query", W3CColumn::kUriQuery, nullptr, nullptr},
    {"sc-status", W3CColumn::kText, &LogEntry::status, nullptr},
    {"sc-bytes", W3CColumn::kNumber, nullptr, [](const LogEntry& e) -> long long { return e.bytes; }},
    {"cs-bytes", W3CColumn::kNumber, nullptr,
     [](const LogEntry& e) -> long long { return static_cast<long long>(e.bytes_in); }},
    {"s-port", W3CColumn::kNumber, nullptr, [](const LogEntry& e) -> long long { return e.port; }},
    {"cs(User-Agent)", W3CColumn::kText, &LogEntry::agent, nullptr},
    {"cs(Referer)", W3CColumn::kText, &LogEntry::referrer, nullptr},
    {"cs(Cookie)", W3CColumn::kText, &LogEntry::cookie, nullptr},
};

// One line of the entry's columns, tab-separated, into out.
void W3CWriteLine(std::string& out, const LogEntry& entry) {
  const char* query = nullptr;
  for (const W3CColumn& column : kW3CColumns) {
    if (&column != kW3CColumns) out += '\t';
    switch (column.kind) {
      case W3CColumn::kDate: {
        char date[16];
        out += W3CFormatDate(entry.*column.text, date, sizeof date);
        break;
      }
      case W3CColumn::kTime: {
        // The clock alone: a common log's time carries its zone (" +0000").
        const char* time = entry.*column.text;
        const size_t n = time ? strspn(time, "0123456789:.") : 0;
        if (n == 0) out += '-';
        else out.append(time, n);
        break;
      }
      case W3CColumn::kText:
        W3CWriteText(out, entry.*column.text);
        break;
      case W3CColumn::kUriStem: {
        const char* url = entry.*column.text;
        query = nullptr;
        if (url) {
          W3CEscapeUrl(url, gExport.url, sizeof gExport.url);
          char* mark = std::strchr(gExport.url, '?');
          if (mark) {
            *mark = 0;
            query = mark + 1;
          }
        }
        W3CWriteText(out, url ? gExport.url : nullptr);
        break;
      }
      case W3CColumn::kUriQuery:
        W3CWriteText(out, query);
        break;
      case W3CColumn::kNumber:
        W3CWriteNumber(out, column.number(entry));
        break;
    }
  }
  out += '\n';
}

int WriteHeader(FILE* file) {
  char today[16];
  FormatDate(NowSeconds(), today, sizeof today, kDateOrderYMD, '/', 1, 1);
  int ok = fputs("#Software: Veltrax Riruzero generated log file.\n", file) >= 0;
  ok = ok && fputs("#Version: 1.0\n", file) >= 0;
  ok = ok && fprintf(file, "#Date: %s\n", today) >= 0;
  std::string fields = "#Fields: ";
  for (const W3CColumn& column : kW3CColumns) {
    if (&column != kW3CColumns) fields += '\t';
    fields += column.name;
  }
  fields += '\n';
  ok = ok && fputs(fields.c_str(), file) >= 0;
  return ok;
}

void NoteWriteFailure() {
  if (!gExport.failed) gExport.error = errno;
  gExport.failed = true;
}

// Closes the export: renamed into place when whole, its temporary removed
// otherwise (a stopped run keeps the file it would have replaced). 0 when
// it could not be written, which is told with the file and the reason.
int CloseExport() {
  if (!gExport.file) return 1;
  W3CExportState& x = gExport;
  if (fflush(x.file) != 0 || fsync(fileno(x.file)) != 0) NoteWriteFailure();
  if (fclose(x.file) != 0) NoteWriteFailure();
  x.file = nullptr;
  const bool whole = !x.failed && GetProcessStatus() == kStatusOk;
  if (whole && RenameOutput(x.tempName, x.finalName) != 0) NoteWriteFailure();
  int ok = 1;
  if (!whole || x.failed) {
    RemoveOutput(x.tempName);
    if (x.failed) {
      ReportFailure(kExitOutput, "cannot write W3C export", x.finalName,
                    x.error ? strerror(x.error) : "write failed");
      ok = 0;
    }
  } else {
    AddWrittenFile(x.finalName);
  }
  ForgetRunTemp(x.tempSlot);
  x.tempSlot = -1;
  x.failed = false;
  x.error = 0;
  x.line.clear();
  x.line.shrink_to_fit();
  return ok;
}

// Opens "<path>.tmp" for the export (tokens expanded, through the
// confinement of a web run). Null when it cannot be: told with the reason.
FILE* OpenExport(const char* path) {
  W3CExportState& x = gExport;
  snprintf(x.finalName, sizeof x.finalName, "%s", path);
  ExpandPathTokens(x.finalName, nullptr, sizeof x.finalName);
  const int length = snprintf(x.tempName, sizeof x.tempName, "%s.tmp", x.finalName);
  if (length < 0 || static_cast<size_t>(length) >= sizeof x.tempName) {
    ReportFailure(kExitOutput, "cannot write W3C export", x.finalName, strerror(ENAMETOOLONG));
    return nullptr;
  }
  ForgetRunTemp(x.tempSlot);
  x.tempSlot = RegisterRunTemp(x.tempName);
  const int fd = OpenOutputFd(x.tempName, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  FILE* file = fd < 0 ? nullptr : fdopen(fd, "w");
  if (!file) {
    const int error = errno;
    if (fd >= 0) close(fd);
    RemoveOutput(x.tempName);
    ForgetRunTemp(x.tempSlot);
    x.tempSlot = -1;
    ReportFailure(kExitOutput, "cannot write W3C export", x.finalName, strerror(error));
  }
  return file;
}

}  // namespace

void SetW3CExportName(const char* name) {
  snprintf(gExport.givenName, sizeof gExport.givenName, "%s", name ? name : "");
}

char* W3CExportPath(const char* outPath, char* out, size_t size) {
  if (!out || size == 0) return out;
  out[0] = 0;
  if (!outPath) return out;
  if (gExport.givenName[0]) {
    char expanded[kPathTokenBufferSize];
    snprintf(expanded, sizeof expanded, "%s", gExport.givenName);
    ExpandPathTokens(expanded, nullptr, sizeof expanded);
    if (strcmp(outPath, gExport.givenName) == 0 || strcmp(outPath, expanded) == 0) {
      snprintf(out, size, "%s", outPath);
      return out;
    }
  }
  const char* dot = std::strrchr(outPath, '.');
  if (!dot) {
    snprintf(out, size, "%s", outPath);
  } else {
    snprintf(out, size, "%.*s.log", static_cast<int>(dot - outPath), outPath);
  }
  return out;
}

char* W3CFormatDate(const char* date, char* out, size_t size) {
  if (!out || size == 0) return out;
  auto digits = [](const char* p, int n) {
    for (int i = 0; i < n; ++i)
      if (p[i] < '0' || p[i] > '9') return false;
    return true;
  };
  // Only the full "MM/DD/YYYY" form is rewritten; anything else would give
  // a date the reader takes wrongly.
  if (!date || std::strlen(date) < 10 || !digits(date, 2) || date[2] != '/' ||
      !digits(date + 3, 2) || date[5] != '/' || !digits(date + 6, 4)) {
    snprintf(out, size, "-");
    return out;
  }
  snprintf(out, size, "%.4s-%.2s-%.2s", date + 6, date, date + 3);
  return out;
}

char* W3CEscapeUrl(const char* url, char* out, size_t size) {
  if (!out || size == 0) return out;
  const size_t limit = size - 1 < kMaxEscapedUrl ? size - 1 : kMaxEscapedUrl;
  size_t n = 0;
  unsigned char previous = 0;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(url ? url : "");
       *p && n < limit; ++p) {
    const unsigned char c = *p;
    if (c >= 0x80 || c == '"') {
      // Bytes of a multi-byte character are all kept, repeated or not.
      if (n + 3 > limit) break;
      out[n++] = '%';
      out[n++] = kHexDigits[c >> 4];
      out[n++] = kHexDigits[c & 15];
    } else if (c <= ' ' || c == 0x7f) {
      if (c == previous) continue;  // a run of blanks is one escape
      if (n + 3 > limit) break;
      out[n++] = '%';
      out[n++] = kHexDigits[c >> 4];
      out[n++] = kHexDigits[c & 15];
    } else {
      out[n++] = static_cast<char>(c);
    }
    previous = c;
  }
  out[n] = 0;
  return out;
}

int IsW3CExportOpen() { return gExport.file != nullptr; }

int WriteW3CLog(const char* path, LogEntry* entry) {
  if (!entry) {
    if (!path || !*path) return CloseExport();
    CloseExport();
    FILE* file = OpenExport(path);
    if (!file) {
      DebugPrintf("W3C export: cannot create '%s'", path);
      return 0;
    }
    gExport.file = file;
    gExport.failed = false;
    gExport.line.reserve(4096);
    if (!WriteHeader(file)) NoteWriteFailure();
    return !gExport.failed;
  }
  if (!gExport.file) {
    ClearLogEntry(entry);
    return 0;
  }

  std::string& out = gExport.line;
  out.clear();
  W3CWriteLine(out, *entry);

  ClearLogEntry(entry);
  if (fwrite(out.data(), 1, out.size(), gExport.file) != out.size()) {
    NoteWriteFailure();
    return 0;
  }
  return 1;
}

int ExportW3CHit(LogEntry* entry, int status) {
  char code[16];
  snprintf(code, sizeof code, "%d", status);
  entry->status = code;
  if (WriteW3CLog(nullptr, entry)) return 1;
  if (GetProcessStatus() == kStatusOk) {
    ShowStatus("Cannot write the W3C log");
    SetProcessStatus(kStatusCantWriteExport);
  }
  return 0;
}
