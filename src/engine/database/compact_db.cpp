/*
 * Turns a user's text into a database path and checks whether the file there starts with a
 * compact-database header. The probe builds its path with the same naming function, so a log name
 * without the extension is tested with ".vkdb" appended.
 */
#include "engine/database/compact_db.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "common/pathtokens.h"
#include "common/strings.h"
#include "common/url.h"
#include "engine/database/database_layout.h"

namespace {

bool IsTrimmed(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

char* MakeCompactDatabaseName(const char* name, int compact, char* out, size_t size) {
  if (!out || size == 0) return out;
  out[0] = '\0';
  if (!name) return out;
  while (IsTrimmed(*name)) ++name;
  size_t length = strlen(name);
  while (length && IsTrimmed(name[length - 1])) --length;
  if (length == 0) return out;
  // With compact 0, "log.vkdb" does not end in ".vdb" and becomes "log.vkdb.vdb".
  const char* extension = compact ? ".vkdb" : ".vdb";
  const size_t extensionLength = strlen(extension);
  char text[kPathTokenBufferSize];
  snprintf(text, sizeof text, "%.*s", static_cast<int>(length), name);
  const size_t n = strlen(text);
  // The length test keeps the comparison from starting before the text.
  if (n < extensionLength || StrICompare(text + n - extensionLength, extension) != 0)
    StrAppendBounded(text, extension, sizeof text);
  ExpandPathTokens(text, out, size);
  if (IsUrl(out)) out[0] = '\0';
  return out;
}

int ProbeCompactDatabase(const char* name, int32_t* first_day, int64_t* total_bytes, int* extended) {
  char path[kPathTokenBufferSize];
  MakeCompactDatabaseName(name, 1, path, sizeof path);
  if (!path[0]) return 0;
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  uint8_t header[kCompactDbHeaderSize];
  // A file shorter than the header is no database. The comparisons include the closing NULs of
  // magic and version.
  const ssize_t got = read(fd, header, sizeof header);
  close(fd);
  if (got != static_cast<ssize_t>(sizeof header)) return 0;
  if (memcmp(header, "VXXDB", 6) != 0 || memcmp(header + 6, "5.0", 4) != 0) return 0;
  if (first_day) *first_day = GetBE32(header + 16);
  if (total_bytes) *total_bytes = GetBE64(header + 20);
  if (extended) *extended = header[28] != 0 ? 1 : 0;
  return 1;
}
