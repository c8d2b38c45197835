/*
 * Finds or adds entries of a statistics list by name, folds hits, session counts or other entries
 * into them, and sorts entries by kind for reports. Adding an entry can move the list's array, so
 * the merging functions copy the source entry before the lookup. The filters share one signature
 * and return nonzero for an entry that belongs; FindClipFilter turns a keyword into such a
 * function.
 */
#include "support/stat_support.h"

#include "common/strings.h"

namespace testsupport {

StatEntry* AddStat(StatList* list, int64_t bytes, int64_t bytesIn, const char* name, int32_t time,
                   int32_t mask) {
  StatEntry* e = FindOrAddStat(list, name);
  if (e) CountStatHit(list, bytes, bytesIn, e, time, mask);
  return e;
}

StatEntry* MergeStatByName(StatList* list, const StatEntry* source) {
  if (!list || !source) return nullptr;
  const StatEntry copy = *source;  // the source may live in an array that moves
  char buffer[16];
  StatEntry* target = FindOrAddStat(list, GetNameInto(&copy, buffer));
  MergeStatEntry(list, target, &copy, true);
  return target;
}

StatEntry* AddMergedStat(StatList* list, const char* name, const StatEntry* source) {
  if (!list || !source) return nullptr;
  // Copied before the lookup because source may be an entry of this same list, and adding the name
  // could leave the pointer stale.
  const StatEntry copy = *source;
  StatEntry* target = FindOrAddStat(list, name);
  if (!target) return nullptr;
  // Records the entry made for itself stay with it; it takes none of the source's.
  TimeRec* history = target->history;
  // Read before the merge and put back after it, so whatever the merge stores in these pointers
  // does not last.
  SessionRec* session = target->session;
  ClipRecord* clip = target->clip;
  MergeStatEntry(list, target, &copy, false);
  target->history = history;
  target->session = session;
  target->clip = clip;
  return target;
}

// Raises the entry's count and the list's total together. An unknown name adds no entry and
// changes neither.
int32_t IncStatSessionsByName(StatList* list, const char* name) {
  if (!list) return 0;
  if (StatEntry* e = FindStat(list, name)) {
    ++e->sessions;
    ++list->sessions;
  }
  return list->sessions;
}

int32_t LastSessionPageCode(const StatList* list, const StatEntry* entry) {
  if (!list || !entry || list->detailMode != kDetailSession || !entry->session) return 0;
  int32_t code = 0;
  if (!SessionRecLast(entry->session, &code, nullptr)) return 0;
  // A last code of 20 gives 0, while 21 is returned as it is.
  return code >= 1 && code <= 20 ? 0 : code;
}


// With three events it reads events[2]. Either output pointer may be null, and both outputs stay
// untouched when the record is empty.
int32_t SessionRecLast(const SessionRec* rec, int32_t* code, int32_t* value) {
  if (!rec || rec->eventCount <= 0) return 0;
  const SessionEvent& e = rec->events[rec->eventCount - 1];
  if (code) *code = e.code;
  if (value) *value = e.value;
  return rec->eventCount;
}

// Kinds 5 to 8 are the clip kinds; the concurrency filters split them into 5 and 6, and 7 and 8.
static bool AnyClipKind(const StatEntry* e) { return e->kind >= 5 && e->kind <= 8; }

int FilterPages(const StatEntry* e, int) { return e->kind == 1; }
int FilterDownloads(const StatEntry* e, int) { return e->kind == 3; }
int FilterUploads(const StatEntry* e, int) { return e->kind == 4; }
int FilterUnclassified(const StatEntry* e, int) { return e->kind == kKindUnset; }
int FilterAnyClip(const StatEntry* e, int) { return AnyClipKind(e); }
int FilterClipErrors(const StatEntry* e, int) { return AnyClipKind(e) && e->errors > 0; }
// The clip record can be null even for a clip kind, so it is tested before its fields are read.
int FilterClipTransferRate(const StatEntry* e, int) { return AnyClipKind(e) && e->clip && e->clip->transferRate; }
int FilterClipSecsBuffered(const StatEntry* e, int) { return AnyClipKind(e) && e->clip && e->clip->secsBuffered; }
int FilterClipsCompleted(const StatEntry* e, int) {
  return AnyClipKind(e) && e->clip && e->clip->uninterruptedPlays;
}
int FilterClipMaxConcurrent(const StatEntry* e, int) {
  // A peak of 1 means plays never overlapped, so only 2 or more passes.
  return (e->kind == 5 || e->kind == 6) && e->clip && e->clip->maxConcurrent > 1;
}
int FilterLiveMaxConcurrent(const StatEntry* e, int) {
  return (e->kind == 7 || e->kind == 8) && e->clip && e->clip->maxConcurrent > 1;
}
int FilterClipForwards(const StatEntry* e, int) { return AnyClipKind(e) && e->clip && e->clip->forwards; }
int FilterClipRewinds(const StatEntry* e, int) { return AnyClipKind(e) && e->clip && e->clip->rewinds; }

StatFilter FindClipFilter(const char* keyword) {
  struct Row {
    const char* keyword;
    StatFilter filter;
  };
  // Row order matters: a shortened keyword takes the first row it fits.
  static const Row kRows[] = {
      {"clipsaudio", FilterClipAudio},
      {"clipsvideo", FilterClipVideo},
      {"clips", FilterClips},
      {"liveaudio", FilterLiveAudio},
      {"livevideo", FilterLiveVideo},
      {"liveclips", FilterLiveClips},
      {"clips", FilterAnyClip},
      {"clipserrors", FilterClipErrors},
      {"clipslossvsrate", FilterClipLossVsRate},
      {"clipstransferrate", FilterClipTransferRate},
      {"clipssecsbuffered", FilterClipSecsBuffered},
      {"clipscompleted", FilterClipsCompleted},
      {"clipsmaxconcurrent", FilterClipMaxConcurrent},
      {"clipsforwards", FilterClipForwards},
      {"clipsrewinds", FilterClipRewinds},
  };
  if (!keyword) return nullptr;
  // A whole name wins over a longer name it begins ("clips" is not "clipsaudio").
  for (const Row& row : kRows)
    if (StrICompare(keyword, row.keyword) == 0 && keyword[0]) return row.filter;
  // "live" is no whole name, so it ends at "liveaudio", the first row it begins.
  for (const Row& row : kRows)
    if (StrPrefixCompareNoCase(keyword, row.keyword) == 0) return row.filter;
  return nullptr;
}

}  // namespace testsupport
