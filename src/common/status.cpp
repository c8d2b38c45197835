/*
 * Shows short texts as a self-overwriting terminal line, as plain lines or only in the debug log,
 * and composes the version text from the build stamp. The printf-style functions format into a
 * local buffer and pass the finished text to ShowStatus, ShowProgressLine or, for notices and
 * alerts, PrintUserMessage. ShowStatus and EndStatusLine share LastStatusLength, the width still
 * to be blanked, and touch it only under StatusLineLock. The version functions run from
 * BuildNumberOf and FormatBuildDateText up to FormatVersionLineOf, which joins their results with
 * catalogue words.
 */
#include "common/status.h"

#include <cstdarg>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <mutex>

#include <sys/ioctl.h>
#include <unistd.h>

#include "common/catalogue.h"
#include "common/dateformats.h"
#include "common/dates.h"
#include "common/debuglog.h"
#include "common/settings_access.h"
#include "common/state.h"

const char* const kProductName = "Veltrax Riruzero Ambrel";
const char* const kProductVersion = "5.0.1";

namespace {

constexpr size_t kMessageBufferSize = 4000;

// The compiler's build stamp: "Jun 26 2003" and "17:29:50".
const char kBuildDate[] = __DATE__;
const char kBuildTime[] = __TIME__;

// Formats into a message buffer; nullptr format gives false.
bool FormatMessage(char (&buf)[kMessageBufferSize], const char* format, va_list args) {
  if (format == nullptr) return false;
  // buf is a reference to the array, so sizeof gives 4000 here; with a plain pointer it would give
  // the size of the pointer.
  vsnprintf(buf, sizeof buf, format, args);
  return true;
}

void WriteBlanks(int count) {
  static const char kBlanks[64] = {
      ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ',
      ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ',
      ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ',
      ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
  while (count > 0) {
    int n = count < 64 ? count : 64;
    fwrite(kBlanks, 1, static_cast<size_t>(n), stdout);
    count -= n;
  }
}

// Formats into a message buffer and hands the text to `show`; 0 for a
// nullptr format, else 1.
int FormatAndShow(int (*show)(const char*), const char* format, va_list args) {
  char buf[kMessageBufferSize];
  if (!FormatMessage(buf, format, args)) return 0;
  show(buf);
  return 1;
}

int ShowCatalogV(int id, bool asAlert, va_list args) {
  if (id == 0) return 0;
  const char* format = GetCatalogString(id);
  if (format == nullptr) return 0;
  char buf[kMessageBufferSize];
  // The catalogue text is the format, so its placeholders must fit the arguments in number and
  // type; the compiler cannot check this, as it sees only the id.
  FormatMessage(buf, format, args);
  if (asAlert) {
    ShowMessageText(buf);
  } else {
    ShowStatus(buf);
  }
  return 1;
}

}  // namespace

// ---- Status line --------------------------------------------------------

bool StatusOnTerminal() {
  const int mode = StatusTerminalMode;
  if (mode != kTerminalAskSystem) return mode != kTerminalNo;
  return isatty(STDOUT_FILENO) == 1;
}

namespace {

// The columns a status line may take: one less than the terminal is wide,
// so it never wraps (a wrapped line is not overwritten by the next one).
// 0 when the width is unknown.
size_t StatusColumns() {
  struct winsize size {};
  // A width of 0 must stop here: the unsigned subtraction below would turn it into a huge limit.
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_col < 2) return 0;
  return size.ws_col - 1u;
}

// Writes the text as one line of at most `columns` characters (0: no
// limit); control bytes become blanks and a UTF-8 character is never cut.
// Returns the characters written.
size_t WriteStatusText(const char* text, size_t columns) {
  size_t shown = 0;
  size_t i = 0;
  for (; text[i]; ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    const bool continues = (c & 0xC0) == 0x80;
    // The limit is tested only at the first byte of a character, so the trailing bytes of the last
    // one still go out. With 79 columns, 79 three-byte characters write 237 bytes and the 80th
    // stops the loop.
    if (!continues && columns && shown == columns) break;
    if (!continues) ++shown;
    fputc(c < 0x20 || c == 0x7f ? ' ' : c, stdout);
  }
  return shown;
}

// The in-place status line and LastStatusLength: connection threads, the
// console and the run all show lines.
std::mutex StatusLineLock;

}  // namespace

int ShowStatus(const char* text) {
  if (text == nullptr) text = "";
  int written = 0;
  if (OutputLevel >= 2) {
    DebugLog(text);
    if (StatusOnTerminal()) {
      std::lock_guard<std::mutex> lock(StatusLineLock);
      int blanks = LastStatusLength;
      // The previous status line ended with a carriage return, so the cursor stands in the first
      // column and the blanks cover the old text. Without them a shorter text would leave the tail
      // of a longer one visible.
      WriteBlanks(blanks);
      fputc('\r', stdout);
      const size_t len = WriteStatusText(text, StatusColumns());
      fputc('\r', stdout);
      fflush(stdout);
      LastStatusLength = len > 0x7fffffff ? 0x7fffffff : static_cast<int>(len);
      written = blanks + 2 + LastStatusLength;
    }
  }
  // This lies outside the level and terminal tests, so a console client gets the text even at
  // level 0. The lock is already released, so a slow sender does not hold up other status lines.
  if (ConsoleEchoFlag) {
    if (auto send = RegisteredCommonLayerHooks().console_status) return send(text);
  }
  return written;
}

int ShowProgressLine(const char* text) {
  if (OutputLevel < 2 || StatusOnTerminal()) return ShowStatus(text);
  if (text == nullptr) text = "";
  DebugLog(text);
  // One plain line: control bytes become blanks, blanks at either end go.
  char line[kMessageBufferSize];
  size_t n = 0;
  for (const char* p = text; *p && n + 1 < sizeof line; ++p) {
    unsigned char c = static_cast<unsigned char>(*p);
    line[n++] = (c < 0x20 || c == 0x7f) ? ' ' : static_cast<char>(c);
  }
  while (n > 0 && line[n - 1] == ' ') --n;
  size_t start = 0;
  while (start < n && line[start] == ' ') ++start;
  int written = 0;
  // A text of blanks alone prints no line. For "\tRead 5\n" the buffer takes 8 bytes, start
  // becomes 1 and n 7, so 6 characters and a line feed go out and written is 7.
  if (n > start) {
    fwrite(line + start, 1, n - start, stdout);
    fputc('\n', stdout);
    fflush(stdout);
    written = static_cast<int>(n - start) + 1;
  }
  if (ConsoleEchoFlag) {
    if (auto send = RegisteredCommonLayerHooks().console_status) return send(text);
  }
  return written;
}

int ProgressLinePrintf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  int r = FormatAndShow(ShowProgressLine, format, args);
  va_end(args);
  return r;
}

void EndStatusLine() {
  // The mutex is not recursive, so this function must not be called while StatusLineLock is held.
  std::lock_guard<std::mutex> lock(StatusLineLock);
  if (LastStatusLength <= 0) return;
  if (StatusOnTerminal()) {
    WriteBlanks(LastStatusLength);
    fputc('\r', stdout);
    fflush(stdout);
  }
  LastStatusLength = 0;
}

void ShowSummaryLine(const char* text) {
  if (text == nullptr || OutputLevel < 1) return;
  // Comes before the text: a summary shorter than the last status line would otherwise end in that
  // line's remains.
  EndStatusLine();
  DebugLog(text);
  fputs(text, stdout);
  fputc('\n', stdout);
  fflush(stdout);
}

int StatusPrintf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  int r = FormatAndShow(ShowStatus, format, args);
  va_end(args);
  return r;
}

int ShowProgressStatus(int percent, const char* text) {
  (void)percent;
  if (text == nullptr) return 0;
  return ShowStatus(text);
}

// ---- Catalogue messages -------------------------------------------------

int PrintCatalogMessage(int id, ...) {
  va_list args;
  va_start(args, id);
  int r = ShowCatalogV(id, false, args);
  va_end(args);
  return r;
}

int ShowCatalogMessage(int id, ...) {
  va_list args;
  va_start(args, id);
  int r = ShowCatalogV(id, true, args);
  va_end(args);
  return r;
}

// ---- Plain lines --------------------------------------------------------

int PrintUserMessage(const char* text, int kind) {
  (void)kind;
  if (text == nullptr || text[0] == '\0') return 0;
  DebugLog(text);
  return 0;
}

int ConsoleNotice(const char* text) { return PrintUserMessage(text, 0); }
int ConsoleAlert(const char* text) { return PrintUserMessage(text, 2); }

int ShowNotice(const char* format, ...) {
  char buf[kMessageBufferSize];
  va_list args;
  va_start(args, format);
  bool ok = FormatMessage(buf, format, args);
  va_end(args);
  if (ok) ConsoleNotice(buf);
  return 0;
}

int ShowMessage(const char* format, ...) {
  char buf[kMessageBufferSize];
  va_list args;
  va_start(args, format);
  bool ok = FormatMessage(buf, format, args);
  va_end(args);
  if (ok) ConsoleAlert(buf);
  return 0;
}

int ShowMessageText(const char* text) { return ConsoleAlert(text); }

// ---- Version ------------------------------------------------------------

int BuildNumberOf(const char* buildDate) {
  std::tm start{};
  std::tm built{};
  if (!ParseDateText("1/1/2001", &start, kDateOrderDMY)) return 0;
  // The compiler's date names the month first ("Jun 26 2003").
  if (!ParseDateText(buildDate, &built, kDateOrderMDY)) return 0;
  // 86400 is the number of seconds in a day. Jun 26 2003 lies 906 days after 1 January 2001 (365 +
  // 365 + 176), and the added one makes build 907, so the first day itself counts as 1.
  int64_t days = (static_cast<int64_t>(TmToSeconds(&built)) - TmToSeconds(&start)) / 86400;
  return static_cast<int>(days + 1);
}

int GetBuildNumber() {
  // A date that fails to parse leaves 0 in the cache, so the next call tries again.
  if (CachedBuildNumber == 0) CachedBuildNumber = BuildNumberOf(kBuildDate);
  return CachedBuildNumber;
}

int FormatBuildDateText(const char* buildDate, const char* buildTime, char* buf, size_t size) {
  if (buf == nullptr || size == 0) return 0;
  char mdy[32];
  ConvertMonthNameDate(buildDate, mdy, sizeof mdy);
  char named[32];
  snprintf(named, sizeof named, "%s", mdy);
  FormatMonthNameDate(mdy, named, sizeof named, 1);
  int n = snprintf(buf, size, "%s %s", named, buildTime ? buildTime : "");
  if (n < 0) return 0;
  // snprintf returns the length the whole text would need. The 20 characters of "Jun 26 2003
  // 17:29:50" give 21 in a large buffer; with size 10 the text is cut to 9 and the result is 10.
  return (static_cast<size_t>(n) < size ? n : static_cast<int>(size - 1)) + 1;
}

int GetBuildDateText(char* buf, size_t size) {
  return FormatBuildDateText(kBuildDate, kBuildTime, buf, size);
}

int FormatVersionLineOf(const char* buildDate, const char* buildTime, char* buf, size_t size) {
  if (buf == nullptr || size == 0) return 0;
  char dateText[64];
  FormatBuildDateText(buildDate, buildTime, dateText, sizeof dateText);
  const char* build = GetCatalogString(605);
  const char* builtOn = GetCatalogString(606);
  // This compares addresses, not characters: only the program's own stamp takes the cached number,
  // and a given date is computed afresh without touching the cache.
  int number = buildDate == kBuildDate ? GetBuildNumber() : BuildNumberOf(buildDate);
  int n = snprintf(buf, size, "%s %s (%s %d - %s %s)", kProductName, kProductVersion,
                   build ? build : "", number, builtOn ? builtOn : "", dateText);
  if (n < 0) return 0;
  return (static_cast<size_t>(n) < size ? n : static_cast<int>(size - 1)) + 1;
}

int FormatVersionLine(char* buf, size_t size) {
  return FormatVersionLineOf(kBuildDate, kBuildTime, buf, size);
}
