/*
 * Turns parsed log entries into tab-separated lines of a W3C-style log with its own header.
 * WriteW3CLog picks its action from its arguments: a path without an entry opens the export, an
 * entry appends one line, and neither closes it. The open file, the reused buffers and a failure
 * flag live in one process-wide state, so a write that failed midway still shows in the result of
 * the close. ExportW3CHit is the per-hit wrapper that supplies the status text and turns a failed
 * write into a process status.
 */
#include "engine/w3c_export.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "common/dates.h"
#include "common/debuglog.h"
#include "common/status.h"
#include "engine/diagnostics.h"
#include "engine/logentry.h"
#include "common/written_files.h"

namespace {

constexpr size_t kMaxEscapedUrl = 9999;

// The one export of the process: opened by the run before its line loop,
// closed after its last pass. The line buffer is reused for every hit.
struct W3CExportState {
  FILE* file = nullptr;
  bool failed = false;  // a write failed; the close reports it
  std::string line;
  char url[kMaxEscapedUrl + 1] = {};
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
  // Unsigned, so bytes from 0x80 up pass through; as negative chars they would compare below ' '
  // and become '+'.
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
  if (*p == '"') {
    out += "%22";
    ++p;
  }
  for (; *p; ++p) out += (*p <= ' ' || *p == 0x7f) ? '+' : static_cast<char>(*p);
}

void W3CWriteNumber(std::string& out, long long value) {
  // Room for the longest 64-bit value, 20 characters with its sign, and the terminator.
  char digits[24];
  int n = snprintf(digits, sizeof digits, "%lld", value);
  if (n > 0) out.append(digits, static_cast<size_t>(n));
}

void AppendField(std::string& out) { out += '\t'; }

// The names in #Fields must keep the order in which WriteW3CLog appends its columns. After the
// first failed write the rest is skipped.
int WriteHeader(FILE* file) {
  char today[16];
  FormatDate(NowSeconds(), today, sizeof today, kDateOrderYMD, '/', 1, 1);
  int ok = fputs("#Software: Veltrax Riruzero generated log file.\n", file) >= 0;
  ok = ok && fputs("#Version: 1.0\n", file) >= 0;
  ok = ok && fprintf(file, "#Date: %s\n", today) >= 0;
  ok = ok && fputs("#Fields: date\ttime\ts-ip\tc-ip\tcs-username\tcs-method\tcs-uri-stem\t"
                   "cs-uri-query\tsc-status\tsc-bytes\tcs-bytes\ts-port\tcs(User-Agent)\t"
                   "cs(Referer)\tcs(Cookie)\n",
                   file) >= 0;
  return ok;
}

int CloseExport() {
  if (!gExport.file) return 1;
  int ok = !gExport.failed;
  // Buffered data may reach the disk only here, so a failed close counts as a failed export.
  if (fclose(gExport.file) != 0) ok = 0;
  gExport.file = nullptr;
  gExport.failed = false;
  gExport.line.clear();
  gExport.line.shrink_to_fit();
  return ok;
}

}  // namespace

// Replaces everything from the last dot: "stats.html" gives "stats.log". A path without a dot is
// copied as it is, and a null one gives an empty string.
char* W3CExportPath(const char* outPath, char* out, size_t size) {
  if (!out || size == 0) return out;
  out[0] = 0;
  if (!outPath) return out;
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
  // "03/09/2024" becomes "2024-03-09"; text after the tenth character is ignored.
  snprintf(out, size, "%.4s-%.2s-%.2s", date + 6, date, date + 3);
  return out;
}

// Blanks and control bytes collapse only when the same byte repeats: "a  b" gives "a%20b", but a
// space and a tab give "%20%09". '%' is copied unchanged, so escapes already in the URL are not
// doubled.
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
      // Stops before an escape that would not fit whole, so the output never ends in a partial
      // one.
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
    FILE* file = OpenOutputFile(path, "w");
    if (!file) {
      DebugPrintf("W3C export: cannot create '%s'", path);
      return 0;
    }
    gExport.file = file;
    gExport.failed = false;
    gExport.line.reserve(4096);
    // The file stays open after a failed header, with the flag set until the export is closed.
    if (!WriteHeader(file)) gExport.failed = true;
    return !gExport.failed;
  }
  if (!gExport.file) {
    ClearLogEntry(entry);
    return 0;
  }

  std::string& out = gExport.line;
  out.clear();
  char date[16];
  out += W3CFormatDate(entry->date, date, sizeof date);
  AppendField(out);
  W3CWriteText(out, entry->time);
  AppendField(out);
  W3CWriteText(out, entry->vhost);
  AppendField(out);
  W3CWriteText(out, entry->client);
  AppendField(out);
  W3CWriteText(out, entry->user);
  AppendField(out);
  W3CWriteText(out, entry->method);
  AppendField(out);
  if (entry->url) {
    // Escaping leaves '?' alone, so the split can follow it: "/a?b=1" gives "/a" and "b=1".
    // Without a '?' the query stays null and is written as "-".
    W3CEscapeUrl(entry->url, gExport.url, sizeof gExport.url);
    char* query = std::strchr(gExport.url, '?');
    if (query) *query++ = 0;
    W3CWriteText(out, gExport.url);
    AppendField(out);
    W3CWriteText(out, query);
  } else {
    // Fills both the stem and the query column, keeping later fields in place.
    out += "-\t-";
  }
  AppendField(out);
  W3CWriteText(out, entry->status);
  AppendField(out);
  W3CWriteNumber(out, entry->bytes);
  AppendField(out);
  W3CWriteNumber(out, static_cast<long long>(entry->bytes_in));
  AppendField(out);
  W3CWriteNumber(out, entry->port);
  AppendField(out);
  W3CWriteText(out, entry->agent);
  AppendField(out);
  W3CWriteText(out, entry->referrer);
  AppendField(out);
  W3CWriteText(out, entry->cookie);
  out += '\n';

  // The line already holds copies of the fields, so the entry can be cleared before the write,
  // whether or not that succeeds.
  ClearLogEntry(entry);
  if (fwrite(out.data(), 1, out.size(), gExport.file) != out.size()) {
    gExport.failed = true;
    return 0;
  }
  return 1;
}

int ExportW3CHit(LogEntry* entry, int status) {
  // This buffer lasts only for this call, which is enough because WriteW3CLog copies the text into
  // its line.
  char code[16];
  snprintf(code, sizeof code, "%d", status);
  entry->status = code;
  if (WriteW3CLog(nullptr, entry)) return 1;
  // A status set earlier is kept and no message is shown.
  if (GetProcessStatus() == 0) {
    ShowStatus("Cannot write the W3C log");
    SetProcessStatus(kStatusCantWriteExport);
  }
  return 0;
}
