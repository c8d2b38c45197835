// Statistics-list helpers only the tests use: merging and counting by name,
// entry filters by kind and the clip filters a report keyword names.
#pragma once

#include <cstdint>

#include "engine/lists/statlist.h"

namespace testsupport {

// ---- Lists ----
// FindOrAddStat, then CountStatHit on the entry; the entry, null when none could be made.
StatEntry* AddStat(StatList* list, int64_t bytes, int64_t bytesIn, const char* name, int32_t time,
                   int32_t mask);
// FindOrAddStat with the source's name, then MergeStatEntry with the totals.
StatEntry* MergeStatByName(StatList* list, const StatEntry* source);
// FindOrAddStat and MergeStatEntry without the totals; the entry keeps its own records.
StatEntry* AddMergedStat(StatList* list, const char* name, const StatEntry* source);
// One more session for the named entry and the list, when the entry exists;
// the list's session total.
int32_t IncStatSessionsByName(StatList* list, const char* name);
// In detail mode 1, the code of the entry's last session event when it is a
// page code (not 1 to 20); else 0.
int32_t LastSessionPageCode(const StatList* list, const StatEntry* entry);
// The last event of a session record; its event count, 0 when empty.
int32_t SessionRecLast(const SessionRec* rec, int32_t* code, int32_t* value);

// ---- Entry filters ----
// By the kind a hit gave its entry: a page, a download, an upload, or none yet.
int FilterPages(const StatEntry* e, int position);
int FilterDownloads(const StatEntry* e, int position);
int FilterUploads(const StatEntry* e, int position);
int FilterUnclassified(const StatEntry* e, int position);
int FilterAnyClip(const StatEntry* e, int position);
int FilterClipErrors(const StatEntry* e, int position);
int FilterClipTransferRate(const StatEntry* e, int position);
int FilterClipSecsBuffered(const StatEntry* e, int position);
int FilterClipsCompleted(const StatEntry* e, int position);
int FilterClipMaxConcurrent(const StatEntry* e, int position);
int FilterLiveMaxConcurrent(const StatEntry* e, int position);
int FilterClipForwards(const StatEntry* e, int position);
int FilterClipRewinds(const StatEntry* e, int position);
// The filter of a report keyword: a whole name first, else the first row
// the keyword begins; null for none.
StatFilter FindClipFilter(const char* keyword);

}  // namespace testsupport
