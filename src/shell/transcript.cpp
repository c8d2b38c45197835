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
  // Masked before the cut: a comma inside a password must not leave the
  // part before it standing alone, and so unmasked.
  std::string logs = e->logs;
  MaskUrlPasswords(logs);
  size_t n = logs.find(',');
  if (n == std::string::npos) n = logs.size();
  if (n >= static_cast<size_t>(size)) n = static_cast<size_t>(size) - 1;
  memcpy(out, logs.data(), n);
  out[n] = 0;
}

void TranscriptPath(char* out, int size) {
  snprintf(out, static_cast<size_t>(size), "%s/Library/Preferences/Veltrax/Transcript",
           HomeDir());
}

void MaskTranscriptPasswords(std::string& text) { MaskUrlPasswords(text); }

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
