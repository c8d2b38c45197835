#include "common/url.h"

#include <cstdio>
#include <cstring>
#include <strings.h>

namespace {

const char* g_lastIsUrl = nullptr;  // IsUrl's remembered answer

bool HasPrefixNoCase(const char* text, const char* prefix) {
  return strncasecmp(text, prefix, std::strlen(prefix)) == 0;
}

bool LastDotPartBegins(const char* name, const char* ext) {
  const char* dot = std::strrchr(name, '.');
  return dot && HasPrefixNoCase(dot, ext);
}

bool LooksLikeUrl(const char* name) {
  return name && (HasPrefixNoCase(name, "ftp:") || HasPrefixNoCase(name, "http:") ||
                  LastDotPartBegins(name, ".url"));
}

}  // namespace

const char* IsUrl(const char* name) {
  if (!name) return g_lastIsUrl;
  g_lastIsUrl = LooksLikeUrl(name) ? name : nullptr;
  return g_lastIsUrl;
}

int SplitFtpUrl(const char* location, std::string& host, std::string& user,
                std::string& password, std::string& path) {
  if (!LooksLikeUrl(location)) return 0;
  const char* s = location;
  if (HasPrefixNoCase(s, "ftp://")) s += 6;
  host.clear();
  user.clear();
  password.clear();
  path.clear();

  // The last '@' counts, so a password may itself hold an '@'.
  const char* at = std::strrchr(s, '@');
  const char* hostStart = s;
  if (at) {
    const char* colon = static_cast<const char*>(std::memchr(s, ':', static_cast<size_t>(at - s)));
    if (colon) {
      user.assign(s, colon);
      password.assign(colon + 1, at);
    } else {
      user.assign(s, at);
    }
    hostStart = at + 1;
  }
  const char* slash = std::strchr(hostStart, '/');
  if (slash) {
    host.assign(hostStart, slash);
    path.assign(slash);
  } else {
    host.assign(hostStart);
  }
  return 1;
}

void JoinFtpUrl(std::string& dest, const char* host, const char* user, const char* password,
                const char* path) {
  if (user && *user) {
    dest += user;
    if (password && *password) {
      dest += ':';
      dest += password;
    }
    dest += '@';
  }
  if (host) dest += host;
  if (!path || *path != '/') dest += '/';
  if (path) dest += path;
}

char* MaskUrlPassword(char* url) {
  if (!LooksLikeUrl(url)) return url;
  char* slash = std::strchr(url, '/');
  if (!slash) return url;
  char* colon = std::strchr(slash, ':');
  if (!colon) return url;
  // A password may itself hold '@': the user information ends at the last
  // '@' before the path, so everything up to that one is masked.
  const char* host = slash;
  while (*host == '/') ++host;
  const char* path = std::strchr(host, '/');
  char* at = nullptr;
  for (char* p = colon + 1; *p && (!path || p < path); ++p)
    if (*p == '@') at = p;
  for (char* p = colon + 1; *p && (at ? p < at : *p != '@'); ++p) *p = '*';
  return url;
}

char* JoinUrl(char* dest, size_t destSize, const char* base, const char* path) {
  if (!dest || destSize == 0) return dest;
  if (!base) base = "";
  if (!path) path = "";
  if (std::strstr(path, "://") || !*base) {
    std::snprintf(dest, destSize, "%s", path);
    return dest;
  }
  size_t baseLen = std::strlen(base);
  bool baseSlash = base[baseLen - 1] == '/';
  bool pathSlash = *path == '/';
  if (!*path) {
    std::snprintf(dest, destSize, "%s", base);
  } else if (baseSlash && pathSlash) {
    std::snprintf(dest, destSize, "%s%s", base, path + 1);
  } else if (!baseSlash && !pathSlash) {
    std::snprintf(dest, destSize, "%s/%s", base, path);
  } else {
    std::snprintf(dest, destSize, "%s%s", base, path);
  }
  return dest;
}

bool IsSiteOrWebAddress(const char* value) {
  if (!value || !*value) return false;
  if (value[0] == '/') return value[1] != '/' && value[1] != '\\';
  for (const char* scheme : {"http://", "https://", "ftp://"}) {
    const size_t n = std::strlen(scheme);
    if (strncasecmp(value, scheme, n) == 0) return value[n] && value[n] != '/';
  }
  return false;
}
