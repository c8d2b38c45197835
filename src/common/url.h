// Helpers for the names of logs and remote locations.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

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

// Where the password of the address whose authority begins at `start` (just
// after "://") lies: from after the user name's ':' to the last '@' before
// the host. False when the address holds no password.
bool UrlPasswordSpan(std::string_view text, size_t start, size_t* begin, size_t* end);
// Masks the password of every address ("scheme://user:password@host") in
// the text, whatever characters it holds: each byte becomes '*', or the
// whole password becomes `replacement` when one is given.
void MaskUrlPasswords(std::string& text, const char* replacement = nullptr);
std::string MaskedUrlText(const char* text, const char* replacement = nullptr);
// The same in place (each byte of a password becomes '*').
char* MaskUrlPassword(char* url);

// dest = path when it holds "://"; else base and path joined with exactly one
// '/' between them (an empty side adds none). Cut at destSize - 1.
char* JoinUrl(char* dest, size_t destSize, const char* base, const char* path);

// True for a value that can stand as a link: a site path ("/x", not "//x")
// or an absolute http, https or ftp address ("scheme://host...") of another
// machine (an address at localhost or 127.x is no link). Other
// values seen in logs ("*", "mstshash", "host.example/") are no address.
bool IsSiteOrWebAddress(const char* value);
