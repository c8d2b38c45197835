/*
 * Turns settings files into options laid over a SettingsRecord, and holds the text helpers that
 * reading and writing such files share. LoadSettingsFile checks the head and resets the record,
 * then hands over to ReadProfileFile, which, like IncludeSettingsFile, runs ReadOpenSettingsFile
 * on the open file. That loop takes a line with ReadTextLine, cuts it with SplitOptionLine and
 * passes the tokens to ParseSettingOption, which gets the record to change. The option reader and
 * line buffers are local to one pass over a file; what lasts is the record. EscapeText and
 * UnescapeText form a pair, so a change to one needs the matching change in the other.
 */
#include "settings/settings_files.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdarg>
#include <cstring>
#include <string>
#include <vector>

#include "common/cipher.h"
#include "common/debuglog.h"
#include "common/pathtokens.h"
#include "common/run_failures.h"
#include "common/status.h"
#include "common/url.h"
#include "settings/colours.h"
#include "settings/option_dispatch.h"
#include "settings/option_table.h"

char ProfileName[kProfileNameSize] = "";

int SettingsFileFailures = 0;

namespace {

// Console passwords of old files: each byte is this constant less the byte.
constexpr unsigned char kConsolePasswordConstant = 0xFF;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

void RemoveTrailingBlanks(char* line) {
  size_t n = std::strlen(line);
  while (n > 0 && (line[n - 1] == '\r' || line[n - 1] == '\n' || IsBlank(line[n - 1]))) line[--n] = '\0';
}

void ShowCatalogLine(int id, const char* path) {
  ShowCatalogMessage(id, path ? path : "");
  ShowMessageText("\n");
}

// Reads every line of an open settings file into the record; 0 when the
// first line is not a settings file's. The file's blocks are its own.
int ReadOpenSettingsFile(FILE* file, const char* path, SettingsRecord* record) {
  OptionReader reader;
  std::vector<char> line(kSettingsLineLength + 1);
  std::vector<char> raw(kSettingsLineLength + 1);
  // One place more than SplitOptionLine may fill, so the list can end in nullptr even with 255
  // tokens.
  char* tokens[kMaxOptionTokens + 1];
  int count = 0;
  int line_number = 0;
  while (ReadTextLine(line.data(), kSettingsLineLength, file) >= 0) {
    ++line_number;
    RemoveTrailingBlanks(line.data());
    if (!line[0]) continue;
    // Not a settings file: the caller tells it, with the line it needs.
    if (count == 0 && std::strncmp(line.data(), "#Vel", 4) != 0) return 0;
    // The copy has to come before the split, which writes terminators into the line;
    // ParseSettingOption gets both the tokens and the uncut text.
    std::memcpy(raw.data(), line.data(), line.size());
    int n = SplitOptionLine(line.data(), tokens, kMaxOptionTokens);
    tokens[n] = nullptr;
    const OptionOutcome outcome = ParseSettingOption(reader, n, tokens, raw.data(), 0, record, kCallerLocal);
    // An unknown line whose first token starts with '#' passes without a warning, and so does a
    // bad value on a line with no value token.
    const bool unknown = outcome.status == OptionStatus::kUnknown && n > 0 && tokens[0][0] != '#';
    const bool bad_value = outcome.status == OptionStatus::kBadValue && n > 1;
    if (unknown || bad_value || outcome.status == OptionStatus::kDefaulted) {
      char where[kSettingsLineLength + 32];
      std::snprintf(where, sizeof where, "%s:%d", path ? path : "", line_number);
      if (outcome.status == OptionStatus::kDefaulted) {
        ReportWarning(where, outcome.reason.c_str(), nullptr);
      } else {
        std::string shown = tokens[0];
        if (bad_value) shown = shown + " " + tokens[1];
        ReportWarning(where, unknown ? "unknown option" : "value out of range, line ignored", shown.c_str());
      }
    }
    // Lines that drew a warning count too, so a result above 0 means the file was recognised, not
    // that each option was accepted.
    ++count;
  }
  return count;
}

}  // namespace

int ReadTextLine(char* buffer, int max, FILE* file) {
  if (!buffer) return -1;
  buffer[0] = '\0';
  if (!file || max < 0) return -1;
  int n = 0;
  int c = EOF;
  // The limit is tested before fgetc, so the character that no longer fits stays in the file and
  // starts the next call's text.
  while (n < max && (c = std::fgetc(file)) != EOF) {
    if (c == '\n' || c == '\r') break;
    buffer[n++] = static_cast<char>(c);
  }
  buffer[n] = '\0';
  // An empty line returns 0 and only the end of the file gives -1, so callers must loop while the
  // result is >= 0. "a" CR LF reads as "a" and then as an empty line.
  if (n == 0 && c == EOF) return -1;
  return n;
}

int ScanOptionToken(const char* text, TokenEnd end) {
  if (!text) return 0;
  int n = 0;
  while (text[n]) {
    char c = text[n];
    if (c == '\\') {
      // A backslash at the very end has nothing to keep; stepping over two characters here would
      // run past the terminator.
      if (!text[n + 1]) break;
      n += 2;
      continue;
    }
    if (end == kEndAtBlank ? IsBlank(c) : c == '"') break;
    ++n;
  }
  return n;
}

// Tokens point into the line itself, so they last only as long as its buffer. For title "My site"
// x the blank after title and the closing quote become terminators, giving title, My site and x.
// Backslashes inside a token are left in place; a single one at the end of the line is overwritten
// and so dropped.
int SplitOptionLine(char* line, char** tokens, int max_tokens) {
  if (!line || !tokens) return 0;
  if (max_tokens > kMaxOptionTokens) max_tokens = kMaxOptionTokens;
  int count = 0;
  char* p = line;
  while (*p && count < max_tokens) {
    bool quoted = *p == '"';
    if (quoted) ++p;
    int length = ScanOptionToken(p, quoted ? kEndAtQuote : kEndAtBlank);
    tokens[count++] = p;
    p += length;
    if (!*p) break;
    *p++ = '\0';
    while (IsBlank(*p)) ++p;
  }
  return count;
}

int IsSettingsFile(const char* path) {
  if (!path || !*path) return 0;
  FILE* file = std::fopen(path, "rb");
  if (!file) return 0;
  char head[4] = {};
  size_t n = std::fread(head, 1, sizeof head, file);
  std::fclose(file);
  return n == 4 && (std::memcmp(head, "VLTX", 4) == 0 || std::memcmp(head, "#Vel", 4) == 0);
}

int ReadProfileFile(const char* path, SettingsRecord* record) {
  if (!record || !path || !*path) return 0;
  FILE* file = std::fopen(path, "rb");
  if (!file) {
    ShowCatalogLine(676, path);
    return 0;
  }
  DebugPrintf("Reading settings %s", path);
  // Set before reading, so an option in the file can still replace it.
  record->settings_version = 4;
  // The file carries the organisation map.
  record->orgmap.count = 0;
  int count = ReadOpenSettingsFile(file, path, record);
  std::fclose(file);
  if (count) ReadBodyColours(record);
  return count;
}

// Unlike ReadProfileFile, leaves the version and the organisation map's count as they stand before
// reading, since the file adds to a record already in use.
int IncludeSettingsFile(const char* path, SettingsRecord* record) {
  if (!record || !path || !*path) return 0;
  char expanded[kPathTokenBufferSize];
  std::snprintf(expanded, sizeof expanded, "%s", path);
  ExpandPathTokens(expanded, nullptr, sizeof expanded);
  FILE* file = std::fopen(expanded, "rb");
  if (!file) {
    ShowCatalogLine(676, expanded);
    return 0;
  }
  int count = ReadOpenSettingsFile(file, expanded, record);
  std::fclose(file);
  return count;
}

int LoadSettingsFile(const char* path, SettingsRecord* record) {
  if (!record) return 0;
  if (!path || !*path) {
    ShowCatalogLine(676, "");
    return 0;
  }
  FILE* file = std::fopen(path, "rb");
  if (!file) {
    ShowCatalogLine(676, path);
    return 0;
  }
  char head[8] = {};
  size_t n = std::fread(head, 1, sizeof head, file);
  std::fclose(file);
  if (n < 4 || std::memcmp(head, "#Vel", 4) != 0) return 0;  // told by the caller
  // Comes after the head test because the old contents are gone from here on. ReadProfileFile
  // opens the file afresh and lays its options over these defaults.
  SetDefaultSettings(record, 1);
  int count = ReadProfileFile(path, record);
  if (!count) {
    ShowCatalogLine(682, path);
    return 0;
  }
  if (std::memcmp(record->colour_tag, "-RGB", 4) != 0) SetDefaultColours(record);
  if (strncasecmp(record->siteurl, "tp://", 5) == 0) {
    std::string fixed = std::string("ht") + record->siteurl;
    SetOptionText(record->siteurl, fixed.c_str());
  }
  // The field is kept within 1..127 minutes, so 0 is replaced by 10.
  if (record->sessiontime == 0) record->sessiontime = 10;
  return count;
}

FILE* OpenPrivateFile(const char* path) {
  if (!path || !*path) return nullptr;
  // The 0600 here applies only when the file is created. O_TRUNC has already emptied an existing
  // file when the mode is narrowed, so its old content is gone even if nullptr comes back.
  int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return nullptr;
  // An older file keeps its mode on open; narrow it as well.
  if (::fchmod(fd, 0600) != 0) {
    ::close(fd);
    return nullptr;
  }
  FILE* file = ::fdopen(fd, "wb");
  // Once fdopen succeeds the stream owns the descriptor and fclose releases both; only on failure
  // must it be closed here.
  if (!file) ::close(fd);
  return file;
}

int FilePrintf(FILE* file, const char* format, ...) {
  if (!file || !format) return 0;
  char buffer[kFilePrintfLimit + 1];
  va_list args;
  va_start(args, format);
  int n = std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  if (n < 0) return 0;
  // vsnprintf returns the length the whole text would need, not what it stored. A text of 12,000
  // characters is therefore cut to the 10,240 in the buffer, without reading past it.
  size_t length = static_cast<size_t>(n) < sizeof buffer ? static_cast<size_t>(n) : sizeof buffer - 1;
  size_t written = std::fwrite(buffer, 1, length, file);
  std::fflush(file);
  return static_cast<int>(written);
}

namespace {

std::string RecodeFtpUrlPassword(const char* url, bool encode) {
  if (!url) return std::string();
  std::string host, user, password, path;
  // A URL that does not split, or has no password, comes back unchanged.
  if (!SplitFtpUrl(url, host, user, password, path) || password.empty()) return url;
  std::string coded = encode ? EncodeStoredPassword(password.c_str()) : DecodeStoredPassword(password.c_str());
  std::string joined = "ftp://";
  JoinFtpUrl(joined, host.c_str(), user.c_str(), coded.c_str(), path.c_str());
  return joined;
}

}  // namespace

std::string EncodeFtpUrlPassword(const char* url) { return RecodeFtpUrlPassword(url, true); }
std::string DecodeFtpUrlPassword(const char* url) { return RecodeFtpUrlPassword(url, false); }

// Works in place and keeps the length: 'A' (0x41) becomes 0xBE, and a second call turns it back
// into 0x41.
void ScrambleConsolePassword(char* text) {
  if (!text) return;
  for (; *text; ++text)
    *text = static_cast<char>(static_cast<unsigned char>(kConsolePasswordConstant - static_cast<unsigned char>(*text)));
}

// Doubling the backslash keeps a real one apart from a line break: C:\new is written as C:\\new,
// otherwise its \n would be read back as CR LF. Line breaks survive through their CR, so CR LF
// comes out as a single \n.
std::string EscapeText(const char* text) {
  std::string out;
  if (!text) return out;
  for (; *text; ++text) {
    if (*text == '\r')
      out += "\\n";
    else if (*text == '\\')
      out += "\\\\";
    else if (*text != '\n')
      out += *text;
  }
  return out;
}

std::string UnescapeText(const char* text) {
  std::string out;
  if (!text) return out;
  for (; *text; ++text) {
    if (*text == '\\') {
      // A lone backslash at the end is dropped; going on would move the loop past the terminator.
      if (!text[1]) break;
      ++text;
      if (*text == 'n')
        out += "\r\n";
      else
        out += *text;
    } else if (*text == '\n') {
      // The test keeps a CR LF that stands unescaped in the text from gaining a second CR.
      if (out.empty() || out.back() != '\r') out += '\r';
      out += '\n';
    } else {
      out += *text;
    }
  }
  return out;
}

void WriteEscapedText(FILE* file, const char* text) {
  if (!file) return;
  std::string escaped = EscapeText(text);
  // Writes by length and adds no line end or quotes; those are up to the caller.
  std::fwrite(escaped.data(), 1, escaped.size(), file);
}
