// The home folder (language files and other run-time files live below it).
#pragma once

// The home folder, always ending in '/'. Until start-up sets it, it is the
// value of VLTXHOME (with '/' appended when missing), else the built-in
// install folder.
const char* GetHomeFolder();

// Sets the home folder (cut to 255 characters, '/' appended when missing).
void SetHomeFolder(const char* path);
