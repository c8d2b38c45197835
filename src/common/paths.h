// Path splitting and joining, and directory creation.
//
// Three bytes separate path components: '/', and for paths from other
// systems '\' and ':'. The last separator is the last '/', when there is
// none the last '\', when there is none of those the last ':'.
// Buffers edited in place must have room for what is added.
#pragma once

#include <cstddef>

// Longest path MakeDir and MakeDirs accept; longer ones are refused (-1).
constexpr size_t kMakeDirMaxPath = 512;

// The last separator of a path, or NULL.
const char* PathLastSeparator(const char* path);

// Keeps the path through its last separator (empty when it has none).
// With `copy` the path is copied there first and the copy is cut; without
// it the path itself is cut. Returns the kept length.
int PathDirPart(char* path, char* copy = nullptr);
int PathDirPart(const char* path, char* copy);

// The directory of a path where a last component without '.' counts as a
// directory: cut after the separator when a '.' follows it, kept when
// nothing follows it, else a '/' is appended. No separator empties the
// text. With `copy` the result goes there, which needs strlen(path) + 2
// bytes (the path, a '/' and the end). Returns the new length.
int PathAsDirectory(char* path, char* copy = nullptr);
int PathAsDirectory(const char* path, char* copy);

// The file-name part after the last separator (the whole path when there is
// none), also copied to `dest` when given.
const char* PathFileName(const char* path, char* dest = nullptr);

// The directory part of `path` followed by `name`.
void PathJoin(char* dest, const char* path, const char* name);

// Replaces the file name's extension (from its last '.') by `extension`,
// which brings its own '.'; nothing when the file name has no '.'.
void ReplaceExtension(char* path, const char* extension);

// Every ':' and '\' made '/', in place; returns the text.
char* ToForwardSlashes(char* text);

// Removes a trailing '/' unless the byte before it is '/' too.
void StripTrailingSlash(char* text);

// One directory with mode 01700, one trailing '/' dropped. 0 done, -1 failed.
int MakeDir(const char* path);

// Every directory along the path; failed steps (such as existing folders)
// are passed over. Returns the result of the last step.
int MakeDirs(const char* path);
