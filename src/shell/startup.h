// Start-up of the process: the home folder, the definitions file and the
// untitled profile.
#pragma once

#include "settings/settings_files.h"

inline constexpr int kHomeFolderSize = 256;
extern char HomeFolder[kHomeFolderSize];

// Sets HomeFolder from VLTXHOME (a '/' appended when missing), or else the
// first of the install places that holds the definitions file (the first
// place when none does; start-up then stops naming the places tried). A
// VLTXHOME too long for the buffer is ignored with a warning. Returns 1
// when VLTXHOME was used.
int SetHomeFolderFromEnvironment();

// Looks for the definitions file in the home folder and then the fallback
// folders; the first that holds it becomes the home folder. Prints the
// warning and keeps the home folder when none does. 1 when found.
int FindDefinitionsFile();

// Definitions, defaults with the language loaded, "Untitled.vxs". Returns 1.
int InitUntitledProfile();

// The version banner, for the options `ver` and `-version`.
void PrintVersionBanner();
void PrintVersionInfo();

// Hands the lower layers what they call upward: the report run that follows
// reading, and the batch run the console and the HTTP server start. Called
// first thing by main (and by the test entry).
void InstallLayerHooks();
