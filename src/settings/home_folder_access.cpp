/*
 * Holds the home folder in one static buffer and converts paths to and from a form relative to it.
 * The first GetHomeFolder reads the environment unless SetHomeFolder came before; later changes of
 * the variable have no effect.
 */
#include "settings/home_folder_access.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <sys/stat.h>

namespace {

constexpr size_t kHomeFolderSize = 256;
char g_home_folder[kHomeFolderSize];
bool g_home_folder_set = false;

void StoreHomeFolder(const char* path) {
  // Two bytes stay free for the '/' and the NUL: of a 300-character path 254 are kept, and the '/'
  // makes 255.
  size_t n = strnlen(path, kHomeFolderSize - 2);
  memcpy(g_home_folder, path, n);
  if (n == 0 || g_home_folder[n - 1] != '/') g_home_folder[n++] = '/';
  g_home_folder[n] = '\0';
  g_home_folder_set = true;
}

}  // namespace

const char* GetHomeFolder() {
  if (!g_home_folder_set) {
    const char* env = getenv("VLTXHOME");
    StoreHomeFolder(env && *env ? env : "./");
  }
  return g_home_folder;
}

void SetHomeFolder(const char* path) {
  if (!path) return;
  StoreHomeFolder(path);
}

namespace {

// The path with every run of '/' made one.
std::string OneSlash(const char* path) {
  std::string out;
  for (const char* p = path; *p; ++p)
    if (*p != '/' || out.empty() || out.back() != '/') out += *p;
  return out;
}

bool IsFile(const std::string& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

}  // namespace

std::string HomeRelativePath(const char* path) {
  if (!path) return "";
  const std::string home = OneSlash(GetHomeFolder());
  const std::string whole = OneSlash(path);
  // The closing '/' of home keeps "/opt/ab/f" from matching "/opt/a/". A home of "/" or a relative
  // one shortens nothing.
  if (home.size() > 1 && home[0] == '/' && whole.size() > home.size() && whole.compare(0, home.size(), home) == 0)
    return whole.substr(home.size());
  return path;
}

void ResolveInHomeFolder(char* path, size_t size) {
  // A file found from the current folder wins over one below the home folder.
  if (!path || !path[0] || path[0] == '/' || path[0] == '{' || IsFile(path)) return;
  const std::string below = std::string(GetHomeFolder()) + path;
  if (IsFile(below) && below.size() < size) std::snprintf(path, size, "%s", below.c_str());
}
