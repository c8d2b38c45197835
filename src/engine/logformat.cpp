/*
 * Classifies a log line from its first bytes and the known format code, leaving the entry
 * untouched.
 */
#include "engine/logformat.h"

#include <cstring>

int16_t LogFormatCode = 0;
int16_t ServerKind = 0;

int ParseLogLine(char* line, LogEntry* entry) {
  if (!line || line[0] == '\0') return -1;
  // strnlen keeps line[6] within the text of shorter lines.
  if (line[0] == '!' || line[0] == '#' || (strnlen(line, 7) == 7 && line[6] == '=')) {
    return -2;
  }
  if (static_cast<unsigned char>(line[0]) >= 0x80) return 0;
  if (LogFormatCode == 0) return -3;  // no recogniser yet
  (void)entry;
  return 0;  // no line parser yet
}
