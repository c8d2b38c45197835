// Temporary local versions of the debug-log and message helpers, which are not
// in the tree yet. Replaced by the shared ones when they land; delete then.
#pragma once

#include <cstdarg>
#include <cstdio>

#include "common/state.h"

namespace pending {

inline int DebugPrintf(const char* format, ...) {
  if (!DebugLevel || !format) return DebugLevel;
  char text[4000];
  va_list args;
  va_start(args, format);
  vsnprintf(text, sizeof text, format, args);
  va_end(args);
  if (FILE* f = fopen("debug_log.txt", "a")) {
    fprintf(f, "%s\n", text);
    fclose(f);
  }
  return DebugLevel;
}

inline int ShowMessageText(const char* text) {
  if (text && *text) {
    fputs(text, stdout);
    fflush(stdout);
  }
  return 0;
}

}  // namespace pending
