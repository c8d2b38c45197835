/*
 * Hands out settings through one stored record of function pointers, which registration replaces
 * whole. Each getter calls its pointer anew and caches nothing, falling back to a fixed value when
 * the pointer is null; the text getters also do so when the call returns null.
 */
#include "common/settings_access.h"

#include <cstdlib>
#include <cstring>

namespace {

CommonLayerHooks g_hooks;  // written only by RegisterCommonLayerHooks
// Bound to the member inside g_hooks, so a later registration, which assigns in place, shows
// through it at once.
const SettingsAccess& g_access = g_hooks.settings;

// The one place the built-in stored-password key lives; settings files written
// with it stay readable.
constexpr char kDefaultStoredPasswordKey[] = "marigold";

}  // namespace

void RegisterCommonLayerHooks(const CommonLayerHooks& hooks) { g_hooks = hooks; }
const CommonLayerHooks& RegisteredCommonLayerHooks() { return g_hooks; }

int SettingIgnoreCase() { return g_access.ignoreCase ? g_access.ignoreCase() : 0; }

int SettingWeekStartDay() {
  int d = g_access.weekStartDay ? g_access.weekStartDay() : 0;
  // Out-of-range days are not wrapped: 7 gives 0, and so does -1.
  return (d >= 0 && d <= 6) ? d : 0;
}

int32_t RunFirstDay() { return g_access.runFirstDay ? g_access.runFirstDay() : 0; }

int32_t RunLastDay() { return g_access.runLastDay ? g_access.runLastDay() : 0; }

const char* SettingSiteUrl() {
  const char* s = g_access.siteUrl ? g_access.siteUrl() : nullptr;
  return s ? s : "";
}

const char* SettingProfilePath() {
  const char* s = g_access.profilePath ? g_access.profilePath() : nullptr;
  return s ? s : "Untitled.vxs";
}

void GetStoredPasswordKey(unsigned char key[8]) {
  const char* text = std::getenv("VLTX_PASSWORD_KEY");
  if (!text || !*text) text = kDefaultStoredPasswordKey;
  size_t n = std::strlen(text);
  // A text of 8 bytes or more leaves no terminating NUL, so the key must be handled as bytes, not
  // as a string.
  for (size_t i = 0; i < 8; ++i) key[i] = i < n ? static_cast<unsigned char>(text[i]) : 0;
}
