#include "common/url.h"

#include <cstdio>
#include <cctype>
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

bool IsHostChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '_' || c == '[' || c == ']';
}

// Whether a host begins at `at`: host characters, an optional ":port", then
// the end of the address ('/', '?', '#', a quote, a blank, a closing
// bracket, a comma or the end of the text).
bool HostFollows(std::string_view text, size_t at) {
  size_t i = at;
  while (i < text.size() && IsHostChar(text[i])) ++i;
  if (i == at) return false;
  if (i < text.size() && text[i] == ':') {
    size_t digits = ++i;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i;
    if (i == digits) return false;
  }
  return i == text.size() || std::strchr("/?#'\" \t),;>]", text[i]) != nullptr;
}

// The '@' that ends the user information of the address whose authority
// begins at `start`: the last one before `limit` that a host follows, so a
// password may hold '@', '/', ':' or blanks. npos when there is none.
size_t UserInfoEnd(std::string_view text, size_t start, size_t limit) {
  size_t at = std::string_view::npos;
  for (size_t i = start; i < limit && i < text.size(); ++i)
    if (text[i] == '@' && HostFollows(text, i + 1)) at = i;
  return at;
}

bool LoopbackHost(std::string_view host) {
  // "localhost", any 127.x.y.z, or "[::1]"
  auto same = [&](std::string_view name) {
    return host.size() == name.size() && strncasecmp(host.data(), name.data(), name.size()) == 0;
  };
  if (same("localhost") || same("[::1]")) return true;
  if (host.size() > 4 && host.compare(0, 4, "127.") == 0)
    return host.find_first_not_of("0123456789.") == std::string_view::npos;
  return false;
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

  // The last '@' that a host follows counts, so a password may itself
  // hold an '@' or a '/'.
  const char* at = nullptr;
  const size_t user_end = UserInfoEnd(s, 0, std::strlen(s));
  if (user_end != std::string_view::npos) at = s + user_end;
  else at = std::strrchr(s, '@');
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

bool UrlPasswordSpan(std::string_view text, size_t start, size_t* begin, size_t* end) {
  size_t limit = text.find("://", start);
  if (limit == std::string_view::npos) limit = text.size();
  const size_t at = UserInfoEnd(text, start, limit);
  if (at == std::string_view::npos) return false;
  const size_t colon = text.find(':', start);
  const size_t slash = text.find('/', start);
  // A user name holds no '/'; a ':' after one is a port or a path.
  if (colon == std::string_view::npos || colon >= at || (slash != std::string_view::npos && slash < colon))
    return false;
  *begin = colon + 1;
  *end = at;
  return true;
}

void MaskUrlPasswords(std::string& text, const char* replacement) {
  size_t from = 0;
  while ((from = text.find("://", from)) != std::string::npos) {
    const size_t start = from + 3;
    size_t begin = 0, end = 0;
    if (UrlPasswordSpan(text, start, &begin, &end)) {
      if (replacement)
        text.replace(begin, end - begin, replacement);
      else
        for (size_t i = begin; i < end; ++i) text[i] = '*';
    }
    from = start;
  }
}

std::string MaskedUrlText(const char* text, const char* replacement) {
  std::string shown = text ? text : "";
  MaskUrlPasswords(shown, replacement);
  return shown;
}

char* MaskUrlPassword(char* url) {
  if (!url) return url;
  std::string shown = url;
  MaskUrlPasswords(shown, nullptr);
  std::memcpy(url, shown.data(), shown.size());  // same length: '*' for each byte
  return url;
}

namespace {

// Appends `text` to the `used` bytes of `dest`, cut as snprintf cuts.
size_t AppendCut(char* dest, size_t destSize, size_t used, const char* text) {
  if (used + 1 >= destSize) return used;
  size_t n = std::strlen(text);
  if (n > destSize - 1 - used) n = destSize - 1 - used;
  std::memcpy(dest + used, text, n);
  dest[used + n] = '\0';
  return used + n;
}

}  // namespace

char* JoinUrl(char* dest, size_t destSize, const char* base, const char* path) {
  if (!dest || destSize == 0) return dest;
  if (!base) base = "";
  if (!path) path = "";
  dest[0] = '\0';
  if (std::strstr(path, "://") || !*base) {
    AppendCut(dest, destSize, 0, path);
    return dest;
  }
  size_t baseLen = std::strlen(base);
  bool baseSlash = base[baseLen - 1] == '/';
  bool pathSlash = *path == '/';
  size_t used = AppendCut(dest, destSize, 0, base);
  if (!*path) return dest;
  if (baseSlash && pathSlash) {
    AppendCut(dest, destSize, used, path + 1);
  } else if (!baseSlash && !pathSlash) {
    AppendCut(dest, destSize, AppendCut(dest, destSize, used, "/"), path);
  } else {
    AppendCut(dest, destSize, used, path);
  }
  return dest;
}

bool IsSiteOrWebAddress(const char* value) {
  if (!value || !*value) return false;
  if (value[0] == '/') return value[1] != '/' && value[1] != '\\';
  for (const char* scheme : {"http://", "https://", "ftp://"}) {
    const size_t n = std::strlen(scheme);
    if (strncasecmp(value, scheme, n) != 0) continue;
    if (!value[n] || value[n] == '/') return false;
    // A link to this machine would carry the browser, and the cookies it
    // holds for every local port, to another local service.
    std::string_view rest(value + n);
    size_t user_end = UserInfoEnd(rest, 0, rest.size());
    std::string_view host = rest.substr(user_end == std::string_view::npos ? 0 : user_end + 1);
    size_t host_end = host[0] == '[' ? host.find(']') : host.find_first_of(":/?#");
    if (host_end != std::string_view::npos && host[0] == '[') ++host_end;
    return !LoopbackHost(host.substr(0, host_end));
  }
  return false;
}
