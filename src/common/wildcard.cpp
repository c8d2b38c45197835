#include "common/wildcard.h"

#include <cstdint>
#include <cstring>

namespace {

inline unsigned char Fold(unsigned char c, int ignoreCase) {
  return (ignoreCase && c >= 'a' && c <= 'z') ? static_cast<unsigned char>(c - 32) : c;
}

// Decimal digits with blanks skipped anywhere and no sign; stops at the first
// other character. Saturates instead of overflowing.
int64_t ReadDecimal(const unsigned char*& p, int* digits) {
  int64_t v = 0;
  int n = 0;
  for (;; ++p) {
    if (*p == ' ') continue;
    if (*p < '0' || *p > '9') break;
    if (v < (int64_t{1} << 40)) v = v * 10 + (*p - '0');
    ++n;
  }
  *digits = n;
  return v;
}

// The range that ends a pattern: "low/bits" (2^(32-bits) values from low on)
// or "low-high", both inclusive; a closing ')' or anything after is ignored.
int RangeMatch(const unsigned char* range, const unsigned char* text) {
  int n = 0;
  int64_t low = ReadDecimal(range, &n);
  if (n == 0) return 0;
  int64_t high;
  if (*range == '/') {
    ++range;
    int64_t bits = ReadDecimal(range, &n);
    if (n == 0 || bits > 32) return 0;
    high = low + (int64_t{1} << (32 - bits)) - 1;
  } else if (*range == '-') {
    ++range;
    high = ReadDecimal(range, &n);
    if (n == 0) return 0;
  } else {
    return 0;
  }
  int64_t value = ReadDecimal(text, &n);
  if (n == 0) return 0;  // no number in the text at all
  return (value >= low && value <= high) ? 1 : 0;
}

// Tries the set starting just after '['; *end receives the position after ']'.
bool SetMatches(const unsigned char* p, unsigned char c, int ignoreCase,
                const unsigned char** end) {
  bool hit = false;
  while (*p && *p != ']') {
    unsigned char member = *p;
    if (member == '\\' && p[1]) {
      ++p;
      member = *p;
    }
    if (Fold(member, ignoreCase) == c) hit = true;
    ++p;
  }
  *end = (*p == ']') ? p + 1 : p;
  return hit;
}

int MatchResult(size_t consumed) {
  int r = static_cast<int>(consumed & 0xFFFF);
  return r ? r : 0x10000;  // a match is never 0, whatever its length
}

bool IsFileNameUnfit(unsigned char c) {
  return c == '"' || c == '#' || c == '*' || c == '<' || c == '>' || c == '?' ||
         c == '|' || c >= 0x80;
}

}  // namespace

int WildcardMatchCore(const char* textArg, const char* patternArg, int ignoreCase) {
  if (!textArg || !patternArg || !*textArg || !*patternArg) return 0;
  const auto* const text = reinterpret_cast<const unsigned char*>(textArg);
  const auto* t = text;
  const auto* p = reinterpret_cast<const unsigned char*>(patternArg);

  // One return point: the pattern after the last '*' and where it began.
  const unsigned char* starP = nullptr;
  const unsigned char* starT = nullptr;
  int starDots = 0;
  int dots = 0;

  for (;;) {
    if (!*t) {
      while (*p == '*') ++p;
      return *p ? 0 : MatchResult(static_cast<size_t>(t - text));
    }
    bool ok = false;
    if (*p) {
      const unsigned char c = *p;
      if (c == '*') {
        starP = ++p;
        starT = t;
        starDots = dots;
        continue;
      }
      if (c == '#' || c == '(') {
        if (dots >= 3) return RangeMatch(p + 1, t);
        ++p;  // before the address part these mean nothing
        continue;
      }
      const unsigned char tc = Fold(*t, ignoreCase);
      if (c == '?') {
        ok = true;
        ++p;
      } else if (c == '[') {
        const unsigned char* after;
        ok = SetMatches(p + 1, tc, ignoreCase, &after);
        if (ok) p = after;
      } else {
        unsigned char lit = c;
        int len = 1;
        if (c == '\\' && p[1]) {
          lit = p[1];
          len = 2;
        }
        ok = Fold(lit, ignoreCase) == tc;
        if (ok) {
          if (lit == '.') ++dots;
          p += len;
        }
      }
      if (ok) {
        ++t;
        continue;
      }
    }
    // Mismatch or pattern used up: let the last '*' take one more character.
    if (!starP) return 0;
    t = ++starT;
    p = starP;
    dots = starDots;
  }
}

int WildcardMatch(const char* text, const char* pattern, int ignoreCase) {
  if (!pattern) return 0;
  if (*pattern == '!') return WildcardMatchCore(text, pattern + 1, ignoreCase) ? 0 : 1;
  return WildcardMatchCore(text, pattern, ignoreCase);
}

int HexDigitValue(char ch) {
  const unsigned char c = static_cast<unsigned char>(ch);
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

int HexPairToByte(char high, char low) {
  int h = HexDigitValue(high);
  int l = HexDigitValue(low);
  return ((h < 0 ? 0 : h) << 4) | (l < 0 ? 0 : l);
}

namespace {

// The byte of an escape at s ("%XY"), or -1 when s holds none. "%00" is kept
// as text: a NUL would silently cut the rest of the name.
int EscapeAt(const char* s) {
  if (s[0] != '%' || HexDigitValue(s[1]) < 0 || HexDigitValue(s[2]) < 0) return -1;
  int b = HexPairToByte(s[1], s[2]);
  return b ? b : -1;
}

}  // namespace

char* UrlDecode(const char* text, char* dest, size_t destSize) {
  if (!dest || destSize == 0) return dest;
  size_t out = 0;
  if (text) {
    // Reads stay ahead of writes, so decoding in place is safe.
    for (const char* s = text; *s && out + 1 < destSize;) {
      int b = EscapeAt(s);
      if (b >= 0) {
        dest[out++] = static_cast<char>(b);
        s += 3;
      } else {
        dest[out++] = *s++;
      }
    }
  }
  dest[out] = 0;
  return dest;
}

char* UrlDecodeToFileName(char* name) {
  if (!name) return name;
  size_t out = 0;
  for (char* s = name; *s;) {
    int b = EscapeAt(s);
    char c;
    if (b >= 0) {
      c = static_cast<char>(b);
      if (c == '/' || c == '\\') c = '_';
      s += 3;
    } else {
      c = *s++;
    }
    if (IsFileNameUnfit(static_cast<unsigned char>(c))) c = '_';
    name[out++] = c;
  }
  name[out] = 0;

  // Names built from log data must stay inside the output folder.
  if (name[0] == '/') name[0] = '_';
  for (size_t i = 0; i < out; ++i) {
    bool startsComponent = (i == 0 || name[i - 1] == '/' || name[i - 1] == '\\');
    if (startsComponent && name[i] == '.' && name[i + 1] == '.' &&
        (name[i + 2] == 0 || name[i + 2] == '/' || name[i + 2] == '\\')) {
      name[i] = '_';
      name[i + 1] = '_';
    }
  }
  return name;
}

std::string UrlDecodeForDisplay(const char* text) {
  constexpr size_t limit = 1023;
  std::string shown;
  if (text) {
    for (const char* s = text; *s && shown.size() < limit;) {
      int b = EscapeAt(s);
      char c;
      if (b >= 0) {
        c = static_cast<char>(b);
        s += 3;
      } else {
        c = *s++;
      }
      if (c == 0) break;  // a decoded NUL ends the text, as it always has
      shown += c;
      if (c == '/' && shown.size() > 128 && shown.size() < limit) shown += ' ';
    }
  }
  return shown;
}
