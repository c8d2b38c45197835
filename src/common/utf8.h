// UTF-8 over byte strings: how long a well-formed character is, where a text
// may be cut without splitting one, and conversion from the one-byte
// character sets the language files and the Excel code page use.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Bytes of the well-formed UTF-8 character at p (1 for ASCII, 2 to 4), 0
// when the bytes there are no well-formed character (a stray continuation
// byte, a cut or over-long sequence, a surrogate, a code point above
// U+10FFFF). `avail` bounds the read; a NUL ends the text.
size_t Utf8CharLength(const char* p, size_t avail);

// Code point of the well-formed character at p (Utf8CharLength bytes long).
uint32_t Utf8Decode(const char* p, size_t len);

// Appends the UTF-8 form of a code point (U+FFFD for one out of range).
void Utf8Append(std::string& out, uint32_t cp);

// Largest n <= limit such that cutting `text` (of `len` bytes) after n bytes
// splits no well-formed character. A byte that starts no character counts as
// a character of its own.
size_t Utf8CutPoint(const char* text, size_t len, size_t limit);

// Byte offset of the character number `chars` (or len when there are fewer).
size_t Utf8Advance(const char* text, size_t len, size_t chars);

// Text of the named character set in UTF-8 (UTF-8 and US-ASCII are returned
// as they stand; a byte the set lacks becomes U+FFFD). `known` is false for a
// set the system cannot convert, and the text is returned unchanged.
std::string ToUtf8FromCharset(const char* text, const char* charset, bool* known = nullptr);

// The windows-1252 byte of a code point, 0 when the code page lacks it.
unsigned char Cp1252FromCodePoint(uint32_t cp);

// UTF-8 text in the named character set (windows-1252 for an empty name, or
// one the system cannot convert to): each character the set lacks, and each byte of no well-formed
// character, becomes '?'.
std::string FromUtf8ToCharset(const char* text, const char* charset);

// Appends text with each control byte (below 32, and 127) and each byte of
// no well-formed UTF-8 character shown as "\xhh"; everything else as it is.
void AppendVisibleUtf8(std::string& out, const char* text);

// True when the `avail` bytes at text begin with such a shown byte ("\xhh"),
// which cutting keeps whole.
bool IsShownByteEscape(const char* text, size_t avail);

// Text for a one-byte font in the windows-1252 (WinAnsi) encoding, shown as
// the pages show it: control bytes and bytes of no well-formed character as
// "\xhh", characters the code page has as their byte, the others as "\uhhhh"
// ("\Uhhhhhhhh" above U+FFFF).
std::string WinAnsiShownText(const char* text);
