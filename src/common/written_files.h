// The files a run has written (report pages, images, documents), so that
// post-processing can zip, upload or delete exactly those. Process-wide and
// unlocked; it serves the one run in progress.
#pragma once

#include <cstdio>

// Empties the list and switches recording on / off.
void StartWrittenFileList();
void StopWrittenFileList();

// Records a copy of the path, newest first, while recording is on and no
// entry holds it already (ASCII case ignored).
void AddWrittenFile(const char* path);

// Removes the entry that equals the path (case ignored); 1 when one went.
int RemoveWrittenFile(const char* path);

// The path of entry n, 1 being the newest; null for 0 or past the end.
const char* GetWrittenFile(int n);

int CountWrittenFiles();
// 1 while the list records (a batch run between its pre- and post-processing).
int IsRecordingWrittenFiles();

// Opens a file that a run writes: path tokens expanded, the file-name part
// cleaned of %-escapes and unsafe characters when the mode writes ('w'), and
// the file recorded when it is opened for writing, appending or update. Null
// when the path is absent, its expansion too long, or the file cannot be
// opened.
FILE* OpenOutputFile(const char* path, const char* mode);

// Empties a file that OpenOutputFile opened (the stream is flushed first);
// 0 on success. Report files are not plain descriptors: use this, never
// ftruncate(fileno(file)).
int TruncateOutputFile(FILE* file);
