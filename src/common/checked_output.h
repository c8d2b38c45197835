// Report files written safely: every write and the close are checked, and a
// file opened with "w" is written under a temporary name in its folder and
// renamed into place only once it is complete, so a full disk never leaves
// a page of an earlier run half-replaced. The first failure is told (file
// and reason), ends the run's report writing and makes the exit status 3.
#pragma once

#include <cstdio>
#include <string>

// Opens `path` (already expanded) for a "w" mode ("w", "wb", "w+", "wb+").
// A path that exists and is not a regular file (a device, a FIFO) is
// written in place. Null with errno set when it cannot be opened or an
// earlier output failure stopped the writing.
FILE* OpenCheckedOutput(const char* path, const char* mode);

// Closes every checked file still open (a writer that forgot one must not
// lose it); returns how many were closed.
int CloseCheckedOutputs();

// While renames are held, a completed page stays under its temporary name
// (a stop still removes it) until the run knows whether it has a report:
// ReleaseHeldOutputs renames the pages into place in the order they were
// completed (0 when one could not be, or a page failed before: the held
// pages are then removed as by DiscardHeldOutputs),
// DiscardHeldOutputs removes them, so the earlier report stays as it was.
// Either ends the holding; pages completed after it are renamed at once.
void HoldOutputRenames();
int ReleaseHeldOutputs();
void DiscardHeldOutputs();
// Where the latest content of the page `path` is to be read: its held
// temporary while it waits for its rename, else `path` itself.
std::string HeldOutputPath(const std::string& path);
// Removes a page the run wrote and no longer wants: a held copy goes at
// once, the file itself in its turn among the held renames.
void RemoveOutputFile(const std::string& path);
// Whether a report file failed in this run (told already).
bool OutputWritingFailed();
// Tells that the report file at path could not be opened (error), unless an
// earlier page's failure already stopped the run: that one was told, and the
// pages the writers still begin before they see the stop are refused quietly.
void TellReportOpenFailure(const char* path, int error);
// Forgets an earlier failure (a new run).
void ClearOutputFailure();

// The first failure also stops the run through the hook its owner registers
// (CommonLayerHooks, common/settings_access.h).
