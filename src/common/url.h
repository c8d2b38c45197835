// Helpers for the names of logs and remote locations.
#pragma once

#include <cstddef>
#include <string>

// The name when it begins with "ftp:" or "http:" (any case) or its last
// '.'-part begins with ".url"; else NULL. A NULL argument gives the answer of
// the previous call.
const char* IsUrl(const char* name);

// Splits "ftp://[user[:password]@]host[/path]" into its parts, without the
// separators (the path keeps its leading '/'). Returns 1, or 0 and changes
// nothing when the location is not a URL.
int SplitFtpUrl(const char* location, std::string& host, std::string& user,
                std::string& password, std::string& path);

// Appends "[user[:password]@]host/path" to dest (which holds "ftp://").
void JoinFtpUrl(std::string& dest, const char* host, const char* user, const char* password,
                const char* path);

// In place, for a URL: every character after the first ':' that follows the
// first '/', up to an '@' or the end, becomes '*'.
char* MaskUrlPassword(char* url);

// dest = path when it holds "://"; else base and path joined with exactly one
// '/' between them (an empty side adds none). Cut at destSize - 1.
char* JoinUrl(char* dest, size_t destSize, const char* base, const char* path);

// True for a value that can stand as a link: a site path ("/x", not "//x")
// or an absolute http, https or ftp address ("scheme://host..."). Other
// values seen in logs ("*", "mstshash", "host.example/") are no address.
bool IsSiteOrWebAddress(const char* value);
