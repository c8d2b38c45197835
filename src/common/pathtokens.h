// Tokens in output paths and file names: {SITENAME}, {PREFSNAME}, {DD}, {MMM},
// {MM}, {YYYY}, {YY}, {QQQQ}, {QQ}, {Q}, {DAYN}, {DAY} and {HH}, each with an
// optional +N/-N offset and _BEG/_END (the first or last day of the run's
// data instead of now), as in {MM-1_END}.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Paths are at most 1023 characters.
constexpr size_t kPathTokenBufferSize = 1024;

// Replaces every token of path. The result goes to dest, or back into path
// when dest is NULL; size is the size of that buffer, and the result is cut at
// size - 1 characters (and never beyond 1023). Returns the buffer written,
// NULL when path is NULL.
char* ExpandPathTokens(char* path, char* dest, size_t size);

// The same for a text that may be null (taken as ""), returned whole.
std::string ExpandedPathTokens(const char* path);

// The same against a given current time.
char* ExpandPathTokensAt(char* path, char* dest, size_t size, int32_t now);

// The folder part of a path before its first component that holds a token
// of the run's first or last day (known only once the logs are read), with
// its '/'; the whole path when it holds none; "" when the first component
// holds one.
size_t KnownBeforeRunDayTokens(const char* path);

// The signed offset of a token: the number after its first '-' (negative),
// else after its first '+', else 0.
int ParseTokenOffset(const char* token);

// Day of month of the time moved by N days.
int TokenDay(int32_t time, const char* token);

// Month 1-12 of the time moved by N months (wrapping across years).
int TokenMonth(int32_t time, const char* token);

// Full year of the time plus N.
int TokenYear(int32_t time, const char* token);
