// The home folder (language files and other run-time files live below it).
#pragma once

#include <cstddef>
#include <string>

// The home folder, always ending in '/'. Until start-up sets it, it is the
// value of VLTXHOME (with '/' appended when missing), else the built-in
// install folder.
const char* GetHomeFolder();

// Sets the home folder (cut to 255 characters, '/' appended when missing).
void SetHomeFolder(const char* path);

// A path below the home folder as written into settings files: relative to
// the home folder, so the file reads back wherever the program is
// installed. Other paths come back unchanged.
std::string HomeRelativePath(const char* path);
// The reverse when a settings file is read: a relative path that names no
// file from the current folder but one below the home folder becomes that
// one. In place; left as it is when the result would not fit.
void ResolveInHomeFolder(char* path, size_t size);
