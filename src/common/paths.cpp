/*
 * Splits, joins and rewrites path text in buffers the caller owns, and creates directories. The
 * splitting functions take their cut from PathLastSeparator; the overloads that edit in place pass
 * the path as its own destination, which is why text is moved with memmove. MakeDirs hands growing
 * prefixes of a path to MakeDir, unless output is confined, when both leave the work to
 * MakeOutputFolders.
 */
#include "common/paths.h"

#include <sys/stat.h>
#include <sys/types.h>

#include <cerrno>
#include <cstring>

#include "common/confined_output.h"

const char* PathLastSeparator(const char* path) {
  if (!path) return nullptr;
  const char* p = std::strrchr(path, '/');
  // Tried only when there is no '/', so position does not decide between the kinds: "a/b:c" splits
  // at the '/' and leaves "b:c" as the name.
  if (!p) p = std::strrchr(path, '\\');
  if (!p) p = std::strrchr(path, ':');
  return p;
}

int PathDirPart(const char* path, char* copy) {
  if (!path || !copy) return 0;
  const char* sep = PathLastSeparator(path);
  // The count includes the separator: "logs/a.txt" keeps 5 bytes, "logs/". Without a separator the
  // copy ends up empty.
  size_t keep = sep ? static_cast<size_t>(sep - path) + 1 : 0;
  std::memmove(copy, path, keep);
  copy[keep] = 0;
  return static_cast<int>(keep);
}

int PathDirPart(char* path, char* copy) {
  if (!path) return 0;
  return PathDirPart(static_cast<const char*>(path), copy ? copy : path);
}

int PathAsDirectory(const char* path, char* copy) {
  if (!path || !copy) return 0;
  const char* sep = PathLastSeparator(path);
  if (!sep) {
    copy[0] = 0;
    return 0;
  }
  size_t len = std::strlen(path);
  size_t dirLen = static_cast<size_t>(sep - path) + 1;
  // Only a '.' behind the separator marks a file: "out/x.html" becomes "out/", while "v1.2/out"
  // becomes "v1.2/out/".
  if (std::strchr(sep + 1, '.')) {
    std::memmove(copy, path, dirLen);
    copy[dirLen] = 0;
    return static_cast<int>(dirLen);
  }
  std::memmove(copy, path, len + 1);
  if (dirLen == len) return static_cast<int>(len);
  copy[len] = '/';
  copy[len + 1] = 0;
  return static_cast<int>(len + 1);
}

int PathAsDirectory(char* path, char* copy) {
  if (!path) return 0;
  return PathAsDirectory(static_cast<const char*>(path), copy ? copy : path);
}

const char* PathFileName(const char* path, char* dest) {
  if (!path) {
    if (dest) dest[0] = 0;
    return nullptr;
  }
  const char* sep = PathLastSeparator(path);
  const char* name = sep ? sep + 1 : path;
  if (dest) std::memmove(dest, name, std::strlen(name) + 1);
  return name;
}

void PathJoin(char* dest, const char* path, const char* name) {
  if (!dest) return;
  // A path without a separator adds nothing: "out" and "a.html" give "a.html", but "out/" and
  // "a.html" give "out/a.html".
  size_t n = path ? static_cast<size_t>(PathDirPart(path, dest)) : 0;
  dest[n] = 0;
  if (name) std::memmove(dest + n, name, std::strlen(name) + 1);
}

void ReplaceExtension(char* path, const char* extension) {
  if (!path || !extension) return;
  // Only a '.' in the file name starts an extension, never one in a folder.
  const char* name = PathFileName(path);
  char* dot = std::strrchr(path + (name - path), '.');
  if (!dot) return;
  std::memmove(dot, extension, std::strlen(extension) + 1);
}

char* ToForwardSlashes(char* text) {
  if (!text) return text;
  for (char* p = text; *p; ++p)
    if (*p == ':' || *p == '\\') *p = '/';
  return text;
}

void StripTrailingSlash(char* text) {
  if (!text) return;
  size_t n = std::strlen(text);
  if (n == 0 || text[n - 1] != '/') return;
  if (n >= 2 && text[n - 2] == '/') return;
  text[n - 1] = 0;
}

int MakeDir(const char* path) {
  if (!path) return -1;
  // Looks at most one byte past the limit, enough to tell a path that is too long from one that
  // just fits.
  size_t n = strnlen(path, kMakeDirMaxPath + 1);
  if (n > kMakeDirMaxPath) {
    errno = ENAMETOOLONG;
    return -1;
  }
  char dir[kMakeDirMaxPath + 1];
  std::memcpy(dir, path, n);
  dir[n] = 0;
  if (n > 0 && dir[n - 1] == '/') dir[n - 1] = 0;
  // A web run's folders are made below its start folders (the start folder
  // itself included), never through a link.
  if (IsOutputConfined()) return MakeOutputFolders(dir);
  // The user's umask decides who may read the reports (0755 by default).
  return mkdir(dir, 0777);
}

int MakeDirs(const char* path) {
  if (!path) return -1;
  size_t n = strnlen(path, kMakeDirMaxPath + 1);
  if (n > kMakeDirMaxPath) {
    errno = ENAMETOOLONG;
    return -1;
  }
  if (IsOutputConfined()) return MakeOutputFolders(path);  // as in MakeDir
  char step[kMakeDirMaxPath + 1];
  int result = -1;
  // Runs through the terminator so that the last component gets its step too: "a/b" makes "a",
  // then "a/b". A leading '/' gives an empty first step, whose failure is passed over.
  for (size_t i = 0; i <= n; ++i) {
    char c = path[i];
    if (c != '/' && c != '\\' && c != 0) continue;
    // A trailing separator would only repeat the step before it.
    if (c == 0 && i > 0 && (path[i - 1] == '/' || path[i - 1] == '\\')) break;
    // A separator at index 2 stays, so a drive prefix such as X:/ is kept.
    size_t len = (i == 2 && c != 0) ? i + 1 : i;
    std::memcpy(step, path, len);
    step[len] = 0;
    result = MakeDir(step);
    if (c == 0) break;
  }
  // When the last folder already exists this is mkdir's -1, so -1 alone does not mean the folder
  // is missing.
  return result;
}
