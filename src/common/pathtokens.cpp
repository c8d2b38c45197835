/*
 * Replaces brace tokens in path text with values taken from the settings, the current time or the
 * first or last day of the run. ExpandPathTokens reads the clock if needed and calls
 * ExpandPathTokensAt, which finds each token, asks TokenValue for its text and lets ReplaceEvery
 * put it in. TokenDay, TokenMonth and TokenYear read the offset out of the token text themselves.
 * KnownBeforeRunDayTokens expands nothing; it measures how much of a path does not depend on the
 * run's days.
 */
#include "common/pathtokens.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <strings.h>

#include "common/dates.h"
#include "common/settings_access.h"

namespace {

constexpr size_t kMaxPath = kPathTokenBufferSize - 1;
// Counts both braces; a longer brace pair is left in the path as plain text.
constexpr size_t kMaxToken = 31;
constexpr int kMaxOffset = 1000000;  // keeps the arithmetic below in range

const char* const kDayNames[7] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                  "Thursday", "Friday", "Saturday"};
const char* const kQuarterWords[4] = {"first", "second", "third", "fourth"};
const char* const kQuarterOrdinals[4] = {"1st", "2nd", "3rd", "4th"};

// Longer names first: each is tried as a prefix of the token text.
enum TokenName {
  // Same order as kTokenNames, because TokenValue uses the index of the matching name as this
  // enum's value. A new name goes into both at the same place.
  kSiteName, kPrefsName, kDD, kMMM, kMM, kYYYY, kYY, kQQQQ, kQQ, kQ, kDAYN, kDAY, kHH
};
// With "MM" ahead of "MMM", {MMM} would be taken for the month number; the same holds for "YY" and
// "YYYY", the Q names, and "DAY" and "DAYN".
const char* const kTokenNames[] = {"SITENAME", "PREFSNAME", "DD", "MMM",  "MM",  "YYYY", "YY",
                                   "QQQQ",     "QQ",        "Q",  "DAYN", "DAY", "HH"};

bool HasNoCase(const std::string& text, const char* part) {
  size_t n = std::strlen(part);
  for (size_t i = 0; i + n <= text.size(); ++i)
    if (strncasecmp(text.c_str() + i, part, n) == 0) return true;
  return false;
}

// A value that goes into a path never climbs out of it: ".." components
// become "__"; '/' stays, it may be meant for sub-folders.
void NeutraliseDotDot(std::string& s) {
  for (size_t i = 0; i + 1 < s.size(); ++i) {
    // Only a whole component counts: "../a" becomes "__/a", while "a..b" stays as it is.
    bool starts = i == 0 || s[i - 1] == '/';
    bool ends = i + 2 == s.size() || s[i + 2] == '/';
    if (starts && ends && s[i] == '.' && s[i + 1] == '.') s[i] = s[i + 1] = '_';
  }
}

std::string SiteName() {
  std::string s = SettingSiteUrl();
  if (strncasecmp(s.c_str(), "http://", 7) == 0) s.erase(0, 7);
  NeutraliseDotDot(s);
  return s;
}

std::string PrefsName() {
  const char* path = SettingProfilePath();
  const char* slash = std::strrchr(path, '/');
  std::string s = slash ? slash + 1 : path;
  // Cuts at the first '.', not the last: "conf/site.a.cfg" gives "site", and a name that starts
  // with '.' gives an empty text.
  size_t dot = s.find('.');
  if (dot != std::string::npos) s.resize(dot);
  NeutraliseDotDot(s);
  return s;
}

struct tm Breakdown(int64_t time) {
  // Offsets can push the time outside 32 bits, so it is held to the range SecondsToTm's argument
  // can carry instead of being cut by the cast.
  if (time < 0) time = 0;
  if (time > INT32_MAX) time = INT32_MAX;
  struct tm t{};
  SecondsToTm(static_cast<int32_t>(time), &t, 0);  // full year
  return t;
}

// The replacement of a token, false for an unknown name (the token stays).
bool TokenValue(const std::string& token, int32_t now, std::string* value) {
  const char* name = token.c_str() + 1;
  int which = -1;
  for (int i = 0; i < static_cast<int>(sizeof kTokenNames / sizeof *kTokenNames); ++i) {
    // Only the start has to match, which lets the offset and the suffix follow: {MM-1_END} is
    // found as "MM".
    if (strncasecmp(name, kTokenNames[i], std::strlen(kTokenNames[i])) == 0) {
      which = i;
      break;
    }
  }
  if (which < 0) return false;

  int32_t date = now;
  // The brace is part of the searched text, so the suffix counts only at the very end of the
  // token.
  if (HasNoCase(token, "_BEG}")) {
    date = RunFirstDay();
  } else if (HasNoCase(token, "_END}")) {
    date = RunLastDay();
  }
  if (date == 0) date = now;  // no run data yet
  const struct tm t = Breakdown(date);
  const char* tok = token.c_str();
  char buf[32];
  switch (which) {
    case kSiteName:
      *value = SiteName();
      return true;
    case kPrefsName:
      *value = PrefsName();
      return true;
    case kDD:
      std::snprintf(buf, sizeof buf, "%02d", TokenDay(date, tok));
      break;
    case kMMM:
      std::snprintf(buf, sizeof buf, "%s", EnglishMonthAbbrev(TokenMonth(date, tok) - 1));
      break;
    case kMM:
      std::snprintf(buf, sizeof buf, "%02d", TokenMonth(date, tok));
      break;
    case kYYYY:
      std::snprintf(buf, sizeof buf, "%04d", TokenYear(date, tok));
      break;
    case kYY:
      // A large negative offset can make the year negative; adding 100 before the second remainder
      // keeps two digits without a sign. 2003 gives "03", -1 gives "99".
      std::snprintf(buf, sizeof buf, "%02d", ((TokenYear(date, tok) % 100) + 100) % 100);
      break;
    case kQQQQ:
      // tm_mon counts from 0, so July is 6 / 3 = 2, "third".
      std::snprintf(buf, sizeof buf, "%s", kQuarterWords[t.tm_mon / 3]);
      break;
    case kQQ:
      std::snprintf(buf, sizeof buf, "%s", kQuarterOrdinals[t.tm_mon / 3]);
      break;
    case kQ:
      std::snprintf(buf, sizeof buf, "%d", t.tm_mon / 3 + 1);
      break;
    case kDAYN:
      std::snprintf(buf, sizeof buf, "%d", t.tm_wday);
      break;
    case kDAY:
      std::snprintf(buf, sizeof buf, "%s", kDayNames[t.tm_wday]);
      break;
    default:
      std::snprintf(buf, sizeof buf, "%02d", t.tm_hour);
      break;
  }
  *value = buf;
  return true;
}

void ReplaceEvery(std::string& text, const std::string& find, const std::string& with) {
  // Goes on behind the inserted text, so a value that contains the token itself cannot keep the
  // loop running. The match is exact, so {dd} and {DD} are replaced separately.
  for (size_t at = text.find(find); at != std::string::npos;
       at = text.find(find, at + with.size())) {
    text.replace(at, find.size(), with);
    if (text.size() > kMaxPath) text.resize(kMaxPath);
  }
}

int ReadOffset(const char* s) {
  int v = 0;
  for (;; ++s) {
    if (*s == ' ') continue;
    if (*s < '0' || *s > '9') break;
    // The test comes before the step, so v stays below 10000000 and cannot overflow; further
    // digits are read but change nothing.
    if (v < kMaxOffset) v = v * 10 + (*s - '0');
  }
  return v < kMaxOffset ? v : kMaxOffset;
}

}  // namespace

int ParseTokenOffset(const char* token) {
  if (!token) return 0;
  // The whole token can be searched because no token name contains a sign. {MM-1_END} gives -1:
  // reading stops at the '_'.
  if (const char* minus = std::strchr(token, '-')) return -ReadOffset(minus + 1);
  if (const char* plus = std::strchr(token, '+')) return ReadOffset(plus + 1);
  return 0;
}

int TokenDay(int32_t time, const char* token) {
  // Worked out in 64 bits, since the largest offset times 86400 is far beyond 32 bits; Breakdown
  // then holds the result in range.
  return Breakdown(int64_t{time} + int64_t{ParseTokenOffset(token)} * 86400).tm_mday;
}

int TokenMonth(int32_t time, const char* token) {
  int index = Breakdown(time).tm_mon + ParseTokenOffset(token);
  // The remainder of a negative index is negative in C++, hence the added 12. January with -1 is
  // index -1, then 11, and so month 12.
  return ((index % 12) + 12) % 12 + 1;
}

int TokenYear(int32_t time, const char* token) {
  return Breakdown(time).tm_year + ParseTokenOffset(token);
}

char* ExpandPathTokensAt(char* path, char* dest, size_t size, int32_t now) {
  if (!path) return nullptr;
  char* out = dest ? dest : path;
  // Works on a copy, so the result may go back into path itself.
  std::string work(path, strnlen(path, kMaxPath));
  for (size_t pos = work.find('{'); pos != std::string::npos; pos = work.find('{', pos + 1)) {
    size_t close = work.find('}', pos + 1);
    // Skips just this '{'; a later one is still tried.
    if (close == std::string::npos || close - pos + 1 > kMaxToken) continue;  // not a token
    const std::string token = work.substr(pos, close - pos + 1);
    std::string value;
    // An unknown name leaves the token in the path as written.
    if (TokenValue(token, now, &value)) ReplaceEvery(work, token, value);
  }
  // A size of 0 writes nothing, not even a terminator.
  if (size) std::snprintf(out, size, "%s", work.c_str());
  return out;
}

char* ExpandPathTokens(char* path, char* dest, size_t size) {
  // Most paths hold no token: don't read the clock for them.
  const int32_t now = (path && std::strchr(path, '{')) ? NowSeconds() : 0;
  return ExpandPathTokensAt(path, dest, size, now);
}

std::string ExpandedPathTokens(const char* path) {
  char raw[kPathTokenBufferSize];
  std::snprintf(raw, sizeof raw, "%s", path ? path : "");
  char out[kPathTokenBufferSize];
  ExpandPathTokens(raw, out, sizeof out);
  return out;
}

size_t KnownBeforeRunDayTokens(const char* path) {
  if (!path) return 0;
  const char* first = nullptr;
  for (const char* open = std::strchr(path, '{'); open; open = std::strchr(open + 1, '{')) {
    const char* close = std::strchr(open, '}');
    // Without a '}' from here on, no later '{' can be closed either.
    if (!close) break;
    const std::string token(open, static_cast<size_t>(close - open + 1));
    if (HasNoCase(token, "_BEG}") || HasNoCase(token, "_END}")) {
      first = open;
      break;
    }
  }
  if (!first) return std::strlen(path);
  while (first > path && first[-1] != '/') --first;
  // The length is that of the unexpanded text: "out/{YYYY}/r{MM_END}.html" backs up from the
  // second token to the 'r' and gives 11, for "out/{YYYY}/".
  return static_cast<size_t>(first - path);
}
