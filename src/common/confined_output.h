// Where a run from the web may write. Its paths were checked when saved and
// as the run started, but the writers open files by path: a folder swapped
// for a link during the run would carry the output elsewhere. While a
// confinement is set, every file a run writes is opened below one of the
// folders resolved when the server started, walking the path part by part
// without following a link; elsewhere, or through a link, it is refused.
// Without one (command-line runs) each call is the plain system call.
// Process-wide state: the folders, set by the net layer around a web run
// (runs never overlap), read by the writers.
#pragma once

#include <sys/types.h>

#include <cstdio>
#include <string>
#include <vector>

// `roots` are real paths (no links, no "."/".."); an empty list ends it.
void SetOutputConfinement(const std::vector<std::string>& roots);
void ClearOutputConfinement();
bool IsOutputConfined();

// The folder that holds `path`, open for the *at calls, with the file's
// name in `name`; `create` makes missing folders on the way. -1 with errno
// set: ELOOP for a link on the way, EXDEV outside every folder.
int OpenOutputFolder(const char* path, std::string* name, bool create);

// open(2), fopen, rename and unlink of a file a run writes.
int OpenOutputFd(const char* path, int flags, mode_t mode);
FILE* OpenOutputStream(const char* path, const char* mode);
int RenameOutput(const char* from, const char* to);
int RemoveOutput(const char* path);
// While confined: the folder and those above it, made as needed below a
// root (0 when it exists).
int MakeOutputFolders(const char* path);

// The reason told for a failed output (the confinement's refusals in words).
const char* OutputErrorText(int error);
