#include "shell/transcript.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <new>
#include <string>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>


#include "common/debuglog.h"
#include "common/paths.h"
#include "common/system.h"
#include "common/url.h"
#include "shell/schedule_files.h"

namespace {

constexpr int kPathSize = 1024;
constexpr int kLineSize = 8000;

}  // namespace

void TranscriptPrintf(const char* format, ...) {
  char line[kLineSize + 512];
  va_list args;
  va_start(args, format);
  vsnprintf(line, sizeof line, format, args);
  va_end(args);
  AppendTranscript(line);
}

const char* HomeDir() {
  const char* home = getenv("HOME");
  return home && *home ? home : ".";
}

// The first log of an entry with its password masked.
void FirstLogMasked(const ScheduleEntry* e, char* out, int size) {
  const char* comma = strchr(e->logs, ',');
  size_t n = comma ? static_cast<size_t>(comma - e->logs) : strlen(e->logs);
  if (n >= static_cast<size_t>(size)) n = static_cast<size_t>(size) - 1;
  memcpy(out, e->logs, n);
  out[n] = 0;
  MaskUrlPassword(out);
}

void TranscriptPath(char* out, int size) {
  snprintf(out, static_cast<size_t>(size), "%s/Library/Preferences/Veltrax/Transcript",
           HomeDir());
}

namespace {

bool IsHostChar(char c) {
  return isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '_' || c == '[' || c == ']';
}

// Whether the text at `at` is a host: host characters, an optional
// ":port", then the end of the address ('/', '?', '#', a quote, a blank,
// a closing bracket, a comma or the end of the text).
bool HostFollows(const std::string& text, size_t at) {
  size_t i = at;
  while (i < text.size() && IsHostChar(text[i])) ++i;
  if (i == at) return false;
  if (i < text.size() && text[i] == ':') {
    size_t digits = ++i;
    while (i < text.size() && isdigit(static_cast<unsigned char>(text[i]))) ++i;
    if (i == digits) return false;
  }
  return i == text.size() || strchr("/?#'\" \t),;>]", text[i]) != nullptr;
}

}  // namespace

// The user information of an address runs from after "://" to the last '@'
// that a host follows (a password may hold '@', '/', blanks, quotes or
// brackets); the password is what follows the user name's ':'.
void MaskTranscriptPasswords(std::string& text) {
  size_t from = 0;
  while ((from = text.find("://", from)) != std::string::npos) {
    const size_t start = from + 3;
    size_t limit = text.find("://", start);
    if (limit == std::string::npos) limit = text.size();
    size_t at = std::string::npos;
    for (size_t i = start; i < limit; ++i)
      if (text[i] == '@' && HostFollows(text, i + 1)) at = i;
    if (at != std::string::npos) {
      const size_t colon = text.find(':', start);
      const size_t slash = text.find('/', start);
      // A user name holds no '/'; a ':' after one is a port or a path.
      if (colon != std::string::npos && colon < at && (slash == std::string::npos || colon < slash))
        for (size_t i = colon + 1; i < at; ++i) text[i] = '*';
    }
    from = start;
  }
}

void AppendTranscript(const char* text) {
  char path[kPathSize];
  TranscriptPath(path, sizeof path);
  char folder[kPathSize];
  snprintf(folder, sizeof folder, "%s", path);
  PathDirPart(folder, nullptr);
  struct stat st;
  if (stat(folder, &st) != 0) MakeDirs(folder);
  // The transcript names logs and locations: only its owner reads it.
  int fd = open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd >= 0) {
    fchmod(fd, 0600);
    close(fd);
  }
  std::string shown(text ? text : "");
  MaskTranscriptPasswords(shown);
  WriteLogLine(path, shown.c_str());
}
