/*
 * Compares, copies, searches, cuts and rewrites NUL-terminated byte strings in buffers the caller
 * owns, keeping no state between calls. Case folding is done by small ASCII helpers except in
 * StrICompare and StrCopyLowerN, which go through the C library. The functions that return a
 * pointer give a place inside the text they were handed, not a copy. Sizes come in two kinds: the
 * n of StrCopyBounded and StrCopyLowerN and the maxLength of ExtractVersionNumber count text
 * bytes, so the buffer needs one more, while size, destSize and capacity include the terminator.
 */
#include "common/strings.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

inline int AsciiUpper(unsigned char c) { return (c >= 'a' && c <= 'z') ? c - 32 : c; }
inline int AsciiLower(unsigned char c) { return (c >= 'A' && c <= 'Z') ? c + 32 : c; }
inline bool IsAsciiLetter(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
inline bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }

}  // namespace

// --- Keyword checks ----------------------------------------------------------

int StrPrefixCompareNoCase(const char* keyword, const char* text) {
  if (!keyword || !text) return 1;
  const unsigned char* k = reinterpret_cast<const unsigned char*>(keyword);
  const unsigned char* t = reinterpret_cast<const unsigned char*>(text);
  // The first bytes are compared before the keyword's end is looked at, so an
  // empty keyword only matches an empty text.
  if (AsciiUpper(*k) != AsciiUpper(*t)) return AsciiUpper(*k) - AsciiUpper(*t);
  if (*k == 0) return 0;
  for (;;) {
    ++k;
    ++t;
    // Only the keyword's end needs a test: where the text ends first, its 0 byte differs and
    // leaves the loop below. "GET" against "get /" gives 0, against "GE" it gives 'T' - 0 = 84.
    if (*k == 0) return 0;
    int dk = AsciiUpper(*k), dt = AsciiUpper(*t);
    if (dk != dt) return dk - dt;
  }
}

int StrICompare(const char* a, const char* b) {
  if (!a || !b) return 0;
  const unsigned char* x = reinterpret_cast<const unsigned char*>(a);
  const unsigned char* y = reinterpret_cast<const unsigned char*>(b);
  for (;; ++x, ++y) {
    int cx = std::toupper(*x), cy = std::toupper(*y);
    if (cx != cy) return cx - cy;
    if (*x == 0) return 0;
  }
}

int StrNICompare(const char* a, const char* b, size_t n) {
  if (!a || !b) return 0;
  for (size_t i = 0; i < n; ++i) {
    int cx = AsciiUpper(static_cast<unsigned char>(a[i]));
    int cy = AsciiUpper(static_cast<unsigned char>(b[i]));
    if (cx != cy) return cx < cy ? -1 : 1;
    if (cx == 0) break;
  }
  return 0;
}

// Unlike in StrPrefixCompareNoCase, an empty prefix matches here whatever the text. A text that
// ends early yields 1, since its 0 byte sorts below the prefix's byte.
int StrPrefixOrderNoCase(const char* prefix, const char* text) {
  if (!prefix || !text) return 0;
  for (size_t i = 0; prefix[i]; ++i) {
    int cp = AsciiUpper(static_cast<unsigned char>(prefix[i]));
    int ct = AsciiUpper(static_cast<unsigned char>(text[i]));
    if (cp != ct) return cp < ct ? -1 : 1;
  }
  return 0;
}

int StrPrefixListCompare(const char* text, const char* const* prefixes) {
  if (!prefixes) return 1;
  for (; *prefixes; ++prefixes)
    if (StrPrefixOrderNoCase(*prefixes, text) == 0) return 0;
  return 1;
}

// --- Lengths, copies and appends ----------------------------------------------

int StrCopyN(char* dest, const char* src, size_t n) {
  if (!dest || !src) return 0;
  // The text and its end when it ends inside n bytes (memmove: a caller may
  // copy a text onto itself shifted).
  const size_t length = strnlen(src, n);
  // With n = 4, "ab" moves 3 bytes, end included, while "abcdef" moves 4 bytes and stays
  // unterminated.
  memmove(dest, src, length < n ? length + 1 : n);
  return static_cast<int>(length);
}

int StrCopyBounded(char* dest, const char* src, size_t n) {
  if (!dest) return 0;
  if (!src) {
    dest[0] = 0;
    return 0;
  }
  int count = StrCopyN(dest, src, n);
  dest[count] = 0;
  return count;
}

int StrCopyLowerN(char* dest, const char* src, size_t n) {
  if (!dest) return 0;
  size_t i = 0;
  if (src)
    for (; i < n && src[i]; ++i)
      dest[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(src[i])));
  dest[i] = 0;
  return static_cast<int>(i);
}

int StrAppendBounded(char* dest, const char* src, size_t size) {
  if (!dest || size == 0) return 0;
  size_t d = strnlen(dest, size);
  if (d >= size) {  // not terminated inside the buffer: cut it there
    dest[size - 1] = 0;
    return static_cast<int>(size - 1);
  }
  if (src) {
    // d is below size here, so the subtraction cannot wrap. With size 8 and "abcde" in dest there
    // is room for 2 bytes: adding "xyz" gives "abcdexy" and 7.
    const size_t n = strnlen(src, size - 1 - d);
    memmove(dest + d, src, n);
    d += n;
  }
  dest[d] = 0;
  return static_cast<int>(d);
}

// --- Searches -------------------------------------------------------------------

const char* StrFind(const char* text, const char* pattern) {
  if (!text || !pattern) return nullptr;
  return std::strstr(text, pattern);
}

char* StrFind(char* text, const char* pattern) {
  return const_cast<char*>(StrFind(static_cast<const char*>(text), pattern));
}

namespace {

// The program never sets a locale, so tolower is the C locale's: A-Z only.
// Inline, as classifying an agent folds it against many patterns.
inline unsigned char FoldC(char c) {
  const auto u = static_cast<unsigned char>(c);
  // One unsigned comparison tests both ends of A-Z: 'Z' gives 25, '[' gives 26, and '@' gives -1,
  // which wraps to a huge number.
  return static_cast<unsigned char>(static_cast<unsigned>(u - 'A') < 26u ? u + ('a' - 'A') : u);
}

}  // namespace

const char* StrFindNoCase(const char* text, const char* pattern) {
  if (!text || !pattern) return nullptr;
  if (!*pattern) return text;
  // The places to try are the bytes that fold to the pattern's first: found
  // by strchr for either case, far faster than folding every byte (agents
  // are searched for dozens of patterns each).
  const unsigned char first = FoldC(*pattern);
  const bool letter = first >= 'a' && first <= 'z';
  const char lower = static_cast<char>(first);
  const char upper = static_cast<char>(letter ? first - ('a' - 'A') : first);
  const char* nextLower = strchr(text, lower);
  const char* nextUpper = letter ? strchr(text, upper) : nullptr;
  for (;;) {
    // Takes the earlier of the two candidates, so the first match in the text is found whatever
    // its case; a null one has run out. Searching "Axab" for "ab" tries the A at 0, fails on the
    // x, then matches at 2.
    const char* t = !nextUpper || (nextLower && nextLower < nextUpper) ? nextLower : nextUpper;
    if (!t) return nullptr;
    size_t i = 1;
    while (pattern[i] && FoldC(t[i]) == FoldC(pattern[i])) ++i;
    if (!pattern[i]) return t;
    if (t == nextLower) nextLower = strchr(t + 1, lower);
    else nextUpper = strchr(t + 1, upper);
  }
}

char* StrFindNoCase(char* text, const char* pattern) {
  return const_cast<char*>(StrFindNoCase(static_cast<const char*>(text), pattern));
}

const char* StrFindCharBackward(const char* start, const char* position, int c) {
  // position must lie in the same text as start; the byte at position is searched too, hence the +
  // 1 below.
  if (!start || !position || position < start) return nullptr;
  return static_cast<const char*>(
      memrchr(start, static_cast<unsigned char>(c), static_cast<size_t>(position - start) + 1));
}

char* StrFindCharBackward(char* start, char* position, int c) {
  return const_cast<char*>(StrFindCharBackward(static_cast<const char*>(start),
                                               static_cast<const char*>(position), c));
}

int CountChar(const char* text, int c) {
  // strchr finds the end byte when asked for 0, and the next search from p + 1 would then leave
  // the text.
  if (!text || static_cast<char>(c) == 0) return 0;
  int n = 0;
  for (const char* p = strchr(text, static_cast<char>(c)); p; p = strchr(p + 1, static_cast<char>(c))) ++n;
  return n;
}

// --- Tokens, lines and pieces -----------------------------------------------------

namespace {

// The n-th c of text (null when it has fewer, or c is the end byte); *seen
// tells how many it passed, the n-th included.
const char* NthChar(const char* text, int c, int n, int* seen) {
  int count = 0;
  const char* found = nullptr;
  if (static_cast<char>(c) != 0)
    for (const char* p = strchr(text, static_cast<char>(c)); p; p = strchr(p + 1, static_cast<char>(c)))
      if (++count == n) {
        found = p;
        break;
      }
  // When the text has fewer than n, this is the number it does have.
  if (seen) *seen = count;
  return found;
}

}  // namespace

int CopyUntilNthChar(char* dest, const char* src, int c, int n) {
  if (!dest) return 0;
  size_t i = 0;
  if (src && n > 0) {
    // For "a,b,c" and the second comma the copy is "a,b" and the result 3. With too few commas the
    // whole text is copied, so dest must have room for all of src.
    const char* end = NthChar(src, c, n, nullptr);
    i = end ? static_cast<size_t>(end - src) : strlen(src);
    memmove(dest, src, i);
  }
  dest[i] = 0;
  return static_cast<int>(i);
}

int CutAtNthChar(char* text, int c, int n) {
  if (!text) return 0;
  if (n <= 0) {
    text[0] = 0;
    return 0;
  }
  int seen = 0;
  // "a/b/c" cut at the second slash becomes "a/b" and gives 2; asked for the fifth it stays whole
  // and also gives 2.
  if (const char* at = NthChar(text, c, n, &seen)) text[at - text] = 0;
  return seen;
}

void TrimLineEnd(char* text) {
  size_t n = std::strlen(text);
  while (n > 0 && (text[n - 1] == '\r' || text[n - 1] == '\n')) text[--n] = 0;
}

int StripTrailingChar(char* text, int c) {
  size_t n = std::strlen(text);
  if (n > 0 && text[n - 1] == static_cast<char>(c)) text[n - 1] = 0;
  return static_cast<int>(n);
}

int ReplaceAll(char* src, char* dest, const char* find, const char* replacement,
               int wholeWord, size_t capacity) {
  if (!src || !find || !*find || capacity == 0) return 0;
  if (!replacement) replacement = "";
  std::vector<char> scratch;
  char* out = dest;
  if (!dest) {
    // In place, the result goes back over src, so capacity must not exceed the buffer src lies in;
    // the default of 10000 fits only a buffer at least that large.
    if (capacity > kReplaceAllScratch) capacity = kReplaceAllScratch;
    scratch.resize(capacity);
    out = scratch.data();
  }
  const size_t findLen = std::strlen(find);
  const size_t replLen = std::strlen(replacement);
  size_t o = 0;
  // Copies bytes to the output, cutting at capacity-1.
  auto put = [&](const char* s, size_t n) {
    size_t room = capacity - 1 - o;
    if (n > room) n = room;
    std::memcpy(out + o, s, n);
    o += n;
  };
  int count = 0;
  const char* copied = src;  // source bytes before this are in the output
  const char* scan = src;
  while (const char* hit = std::strstr(scan, find)) {
    const char* after = hit + findLen;
    bool replace = true;
    if (wholeWord) {
      // At the start of the text there is no byte before, and 0 stands in for it. Digits do not
      // block, so "cat" is replaced in "cat2" but not in "cats".
      unsigned char before = hit > src ? static_cast<unsigned char>(hit[-1]) : 0;
      unsigned char next = static_cast<unsigned char>(*after);
      if (before == '"' || IsAsciiLetter(before) || IsAsciiLetter(next) || next == '/' ||
          next == '.')
        replace = false;
    }
    if (replace) {
      put(copied, static_cast<size_t>(hit - copied));
      put(replacement, replLen);
      copied = after;
      ++count;
    }
    // A rejected hit moves scan but not copied, so its bytes go out with the next piece.
    // Whole-word "cat" to "dog" in "cat cats cat" writes "dog", then " cats " and "dog", and
    // returns 2.
    scan = after;
  }
  if (count) put(copied, std::strlen(copied));
  out[o] = 0;
  if (!dest && count) std::memcpy(src, out, o + 1);
  return count;
}

int ExtractVersionNumber(char* dest, const char* text, int maxLength) {
  if (!dest || !text) return 0;
  for (const char* p = text; *p; ++p) {
    if (!IsDigit(static_cast<unsigned char>(*p))) continue;
    const char* q = p;
    while (IsDigit(static_cast<unsigned char>(*q))) ++q;
    // A digit run without a dot and digit behind it is passed over: in "X11 5.12" the 11 fails and
    // 5.1 is taken. q[1] is read only behind a dot, so never past the end byte.
    if (*q != '.' || !IsDigit(static_cast<unsigned char>(q[1]))) continue;
    size_t len = static_cast<size_t>(q + 2 - p);
    if (maxLength < 0) maxLength = 0;
    if (len > static_cast<size_t>(maxLength)) len = static_cast<size_t>(maxLength);
    std::memcpy(dest, p, len);
    dest[len] = 0;
    return 1;
  }
  return 0;
}

int GetUrlHostName(char* dest, size_t destSize, const char* url) {
  if (!dest || destSize == 0) return 0;
  dest[0] = 0;
  if (!url) return 0;
  static const char kScheme[] = "http://";
  const char* p = url;
  for (size_t i = 0; kScheme[i] && *p == kScheme[i]; ++i) ++p;
  // Most referrers are https today: without this their host came out as "s".
  if (p - url == 4 && std::strncmp(p, "s://", 4) == 0) p += 4;
  auto isEnd = [](char c) { return c == 0 || c == '/' || c == ':' || c == '\\'; };
  // "www2.example.org" also gives "example.org", as the scan runs to the first dot; in "www/a.b"
  // the slash comes first and "www" is kept.
  if (p[0] == 'w' && p[1] == 'w' && p[2] == 'w') {
    // Skip the "www" label only when its '.' lies inside the host part.
    const char* q = p + 3;
    while (!isEnd(*q) && *q != '.') ++q;
    if (*q == '.') p = q + 1;
  }
  size_t n = 0;
  while (!isEnd(p[n]) && n + 1 < destSize) {
    dest[n] = p[n];
    ++n;
  }
  dest[n] = 0;
  return static_cast<int>(n);
}

const char* SkipWwwPrefix(const char* text) {
  if (std::strncmp(text, "www.", 4) == 0 || std::strncmp(text, "WWW.", 4) == 0) return text + 4;
  return nullptr;
}

void LowerUrlAfterScheme(const char* url, char* dest, size_t destSize) {
  if (!dest || destSize == 0) return;
  dest[0] = 0;
  if (!url) return;
  const char* p = std::strstr(url, "//");
  p = p ? p + 2 : url;
  size_t i = 0;
  for (; p[i] && i + 1 < destSize; ++i)
    dest[i] = static_cast<char>(AsciiLower(static_cast<unsigned char>(p[i])));
  dest[i] = 0;
}
