// Text helpers over NUL-terminated byte strings: keyword checks, bounded
// copies and appends, searches, tokens, lines, trimming and replacement.
//
// Unless a comment says otherwise a NULL text argument gives 0, NULL or no
// action. Characters are bytes; "ASCII folding" touches only 'a'-'z'/'A'-'Z',
// "locale folding" goes through toupper/tolower of the current locale.
#pragma once

#include <cstddef>

// --- Keyword checks and comparisons ---------------------------------------

// 0 when `keyword` is an ASCII case-insensitive prefix of `text`, else the
// difference of the first differing upper-cased bytes (keyword minus text).
// 1 when either is NULL. An empty keyword never matches a non-empty text;
// two empty texts match.
int StrPrefixCompareNoCase(const char* keyword, const char* text);

// Whole-text comparison with locale upper-case folding; 0 when equal and
// also when either side is NULL.
int StrICompare(const char* a, const char* b);

// ASCII case-insensitive comparison of at most n bytes: -1, 0 or 1.
int StrNICompare(const char* a, const char* b, size_t n);

// 0 when `prefix` is an ASCII case-insensitive prefix of `text` (and when
// either is NULL), else -1 or 1 by the first differing byte.
int StrPrefixOrderNoCase(const char* prefix, const char* text);

// 0 when any entry of the NULL-terminated list is a prefix of `text`
// (by StrPrefixOrderNoCase), 1 when none is.
int StrPrefixListCompare(const char* text, const char* const* prefixes);

// --- Lengths, copies and appends -------------------------------------------

// Copies at most n bytes, stopping after the terminator. When n bytes were
// copied no terminator is written. Returns the bytes before the terminator.
int StrCopyN(char* dest, const char* src, size_t n);

// As StrCopyN, then always terminated at the count: dest holds n+1 bytes.
int StrCopyBounded(char* dest, const char* src, size_t n);

// At most n bytes with locale lower-casing, always terminated (n+1 bytes).
int StrCopyLowerN(char* dest, const char* src, size_t n);

// Append inside a buffer of `size` bytes: at most size-1 characters, always
// terminated. Returns the new length (size-1 when the source was cut).
int StrAppendBounded(char* dest, const char* src, size_t size);

// --- Searches --------------------------------------------------------------

// First occurrence; an empty pattern gives the text.
const char* StrFind(const char* text, const char* pattern);
char* StrFind(char* text, const char* pattern);
// As StrFind with locale lower-case folding of both sides.
const char* StrFindNoCase(const char* text, const char* pattern);
char* StrFindNoCase(char* text, const char* pattern);
// Searches from `position` down to `start`; NULL when not found.
const char* StrFindCharBackward(const char* start, const char* position, int c);
char* StrFindCharBackward(char* start, char* position, int c);
int CountChar(const char* text, int c);

// --- Tokens, lines and pieces ----------------------------------------------

// Copies up to (not including) the n-th `c`, terminated; returns the bytes
// copied.
int CopyUntilNthChar(char* dest, const char* src, int c, int n);

// Terminates `text` at its n-th `c` (n = 0 empties it); returns the
// occurrences seen.
int CutAtNthChar(char* text, int c, int n);

void TrimLineEnd(char* text);
// Removes the last character when it is `c`; returns the old length.
int StripTrailingChar(char* text, int c);

// Size of the scratch buffer of an in-place ReplaceAll, and the default
// capacity of its output.
constexpr size_t kReplaceAllScratch = 10000;

// Replaces every `find` of `src` by `replacement`, left to right without
// overlap. With `dest` NULL the result is built in a scratch buffer and
// copied back over `src` when something was replaced. `capacity` bounds the
// output (dest, or src when in place) including its terminator. With the
// whole-word flag an occurrence is replaced only when the byte before is
// neither '"' nor a letter and the byte after is not a letter, '/' or '.'.
// Returns the number of replacements; dest is complete only when non-zero.
int ReplaceAll(char* src, char* dest, const char* find, const char* replacement,
               int wholeWord, size_t capacity = kReplaceAllScratch);

// The first "digits.digit" of `text` (4.0 out of Mozilla/4.08), at most
// maxLength bytes (dest holds maxLength+1). 1 when found, else 0.
int ExtractVersionNumber(char* dest, const char* text, int maxLength);

// Host of a URL: a leading part of "http://" is skipped, then a "www"
// label, then bytes up to '/', ':' or '\'. At most destSize-1 bytes.
// Returns the bytes copied.
int GetUrlHostName(char* dest, size_t destSize, const char* url);

// Position after a leading "www." or "WWW."; NULL otherwise.
const char* SkipWwwPrefix(const char* text);

// ASCII lower-cased copy of the URL from behind its first "//" (the whole
// text when there is none), at most destSize-1 bytes.
void LowerUrlAfterScheme(const char* url, char* dest, size_t destSize);
