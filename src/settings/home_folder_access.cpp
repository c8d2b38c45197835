#include "settings/home_folder_access.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr size_t kHomeFolderSize = 256;
char g_home_folder[kHomeFolderSize];
bool g_home_folder_set = false;

void StoreHomeFolder(const char* path) {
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
    StoreHomeFolder(env && *env ? env : "/Applications/VX Riruzero Ambrel 5.0/");
  }
  return g_home_folder;
}

void SetHomeFolder(const char* path) {
  if (!path) return;
  StoreHomeFolder(path);
}
