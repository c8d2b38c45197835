// Wildcard and IPv4 last-octet range matching, %-decoding of URL texts and
// splitting of a line into fields with quoted fields kept whole.
#pragma once

#include <cstddef>
#include <string>

// Pattern language of filters and lists: '*', '?', "[set]", '\' escapes and,
// after the pattern's third '.', an address range "#low/bits", "#low-high",
// "(low-high)". A leading '!' negates. With ignoreCase, 'a'-'z' compare as
// 'A'-'Z' on both sides. Returns non-zero on a match (0 or 1 with the '!').
int WildcardMatch(const char* text, const char* pattern, int ignoreCase);

// The matcher itself, without the '!' rule: 0 when no match; otherwise the low
// 16 bits hold the length of text consumed (a range match answers 1).
int WildcardMatchCore(const char* text, const char* pattern, int ignoreCase);

// Value of one hexadecimal digit, -1 when c is none.
int HexDigitValue(char c);

// The byte of two hexadecimal digits (a non-digit counts as 0).
int HexPairToByte(char high, char low);

// Copies text into dest (at most destSize - 1 bytes, always terminated), each
// "%XY" replaced by its byte. A '%' not followed by two hex digits, and "%00",
// stay as they are. dest may be text itself. Returns dest.
char* UrlDecode(const char* text, char* dest, size_t destSize);

// In place: %-decoding, then every character unfit for a file name ('"', '#',
// '*', '<', '>', '?', '|', bytes from 0x80), every '/' or '\' that came out of
// an escape, a leading '/' and each ".." component become '_'.
char* UrlDecodeToFileName(char* name);

// %-decoded copy (at most 1023 characters) for report cells; past the 128th
// character a blank follows each '/', so long URLs can wrap.
std::string UrlDecodeForDisplay(const char* text);
