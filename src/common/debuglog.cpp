#include "common/debuglog.h"

#include <fcntl.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "common/dates.h"
#include "common/state.h"

const char* const kDebugLogFileName = "debug_log.txt";

namespace {
constexpr size_t kMessageBufferSize = 4000;
}

int FormatLogLinePrefix(const std::tm* when, char* buf, size_t size) {
  if (buf == nullptr || size == 0) return 0;
  if (when == nullptr) {
    buf[0] = '\0';
    return 0;
  }
  int n = snprintf(buf, size, "%02d:%02d:%02d %d/%d/%d :    ", when->tm_hour, when->tm_min,
                   when->tm_sec, when->tm_mday, when->tm_mon + 1, when->tm_year + 1900);
  if (n < 0) {
    buf[0] = '\0';
    return 0;
  }
  return static_cast<size_t>(n) < size ? n : static_cast<int>(size - 1);
}

int WriteLogLine(const char* path, const char* text) {
  if (text == nullptr) return 0;
  if (path == nullptr) path = kDebugLogFileName;
  std::tm now{};
  GetLocalNow(&now);
  char prefix[96];
  int prefixLen = FormatLogLinePrefix(&now, prefix, sizeof prefix);
  int fd = open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) {
    char msg[1100];
    snprintf(msg, sizeof msg, "cannot open logger %s", path);
    perror(msg);
    return 0;
  }
  // One write per line, so lines of different threads do not mix.
  char newline = '\n';
  iovec parts[3] = {{prefix, static_cast<size_t>(prefixLen)},
                    {const_cast<char*>(text), strlen(text)},
                    {&newline, 1}};
  ssize_t ignored = writev(fd, parts, 3);
  (void)ignored;
  close(fd);
  return 0;
}

int DebugLog(const char* text) {
  if (DebugLevel != 0 && text != nullptr) {
    WriteLogLine(nullptr, text);
    if (DebugLevel >= 2) {
      fputs(text, stdout);
      fputc('\n', stdout);
      fflush(stdout);
    }
  }
  return DebugLevel;
}

int DebugPrintf(const char* format, ...) {
  if (DebugLevel == 0 || format == nullptr) return DebugLevel;
  char buf[kMessageBufferSize];
  va_list args;
  va_start(args, format);
  vsnprintf(buf, sizeof buf, format, args);
  va_end(args);
  return DebugLog(buf);
}

int GetDebugLevel() { return DebugLevel; }
