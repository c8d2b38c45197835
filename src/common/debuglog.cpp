#include "common/debuglog.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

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
  // The debug log holds requests and replies of peers: its owner's only.
  const bool debug_log = path == nullptr;
  if (debug_log) path = kDebugLogFileName;
  std::tm now{};
  GetLocalNow(&now);
  char prefix[96];
  int prefixLen = FormatLogLinePrefix(&now, prefix, sizeof prefix);
  // The debug log lies in the working folder, which others may write to:
  // a link, a FIFO or a file of another user put there is never written.
  const int flags = debug_log ? O_NOFOLLOW | O_NONBLOCK : 0;
  int fd = open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | flags, debug_log ? 0600 : 0644);
  if (fd < 0) {
    char msg[1100];
    snprintf(msg, sizeof msg, "cannot open logger %s", path);
    perror(msg);
    return 0;
  }
  if (debug_log) {
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid() || st.st_nlink != 1) {
      close(fd);
      fprintf(stderr, "cannot open logger %s: not a file of this user's own\n", path);
      return 0;
    }
    fchmod(fd, 0600);  // one made before keeps no wider mode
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

std::string MaskAuthorizationValues(const char* text) {
  std::string shown = text ? text : "";
  static const char kName[] = "authorization:";
  const size_t n = sizeof kName - 1;
  for (size_t at = 0; at + n <= shown.size(); ++at) {
    if (strncasecmp(shown.c_str() + at, kName, n) != 0) continue;
    // "Authorization: Basic xyz" keeps its scheme word; the rest of the
    // line becomes "****".
    size_t start = at + n;
    while (start < shown.size() && shown[start] == ' ') ++start;
    size_t word = start;
    while (word < shown.size() && shown[word] != ' ' && shown[word] != '\r' && shown[word] != '\n') ++word;
    size_t end = shown.find_first_of("\r\n", word);
    if (end == std::string::npos) end = shown.size();
    if (word < end) {
      shown.replace(word, end - word, " ****");
    } else if (start < end) {
      shown.replace(start, end - start, "****");
    }
    at = start;
  }
  return shown;
}

int DebugLog(const char* text) {
  if (DebugLevel == 0 || text == nullptr) return DebugLevel;
  std::string masked;  // made only for a line that holds a header value
  if (strcasestr(text, "authorization:")) {
    masked = MaskAuthorizationValues(text);
    text = masked.c_str();
  }
  WriteLogLine(nullptr, text);
  if (DebugLevel >= 2) {
    fputs(text, stdout);
    fputc('\n', stdout);
    fflush(stdout);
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
