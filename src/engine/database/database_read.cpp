// Reading the statistics database back into fresh domains. The file is
// outside input: every count, length and flag is checked before use, memory
// grows only with the records actually read, and a damaged file loads
// nothing rather than part of its statistics.
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <span>

#include "common/debuglog.h"
#include "common/files.h"
#include "common/pathtokens.h"
#include "common/status.h"
#include "common/strings.h"
#include "common/system.h"
#include "common/url.h"
#include "engine/classify/classify.h"
#include "engine/database/database.h"
#include "engine/database/database_layout.h"
#include "engine/core/diagnostics.h"
#include "engine/lists/domains.h"
#include "engine/lists/statlist.h"
#include "settings/settings_record.h"

namespace {

constexpr int kDamaged = -1;
constexpr int32_t kFirstEntryRoom = 1024;

bool ReadExact(gzFile stream, void* buffer, size_t size) {
  if (size == 0) return true;
  return gzread(stream, buffer, static_cast<unsigned>(size)) == static_cast<int>(size);
}

bool ReadInt32(gzFile stream, int32_t* value) {
  uint8_t b[4];
  if (!ReadExact(stream, b, sizeof b)) return false;
  *value = GetBE32(b);
  return true;
}

bool SameNoCase(const char* a, const char* b) { return StrICompare(a, b) == 0; }

// Counts, totals, byte counts and times the program writes are never
// negative; a file that holds one was not written by it.
bool NoneNegative(std::initializer_list<int64_t> values) {
  for (const int64_t v : values)
    if (v < 0) return false;
  return true;
}

// Grows an array of `size`-byte records geometrically so that it holds at
// least `needed`; new records are zero-filled.
bool GrowArray(void** array, int32_t* allocated, int32_t needed, size_t size) {
  if (needed <= *allocated) return true;
  int64_t grown = *allocated < 8 ? 8 : static_cast<int64_t>(*allocated) * 2;
  if (grown < needed) grown = needed;
  if (grown > std::numeric_limits<int32_t>::max() / 2) return false;
  void* p = EngineRealloc(*array, static_cast<size_t>(grown) * size);
  if (!p) {
    ReportOutOfMemory("Database record alloc failed", static_cast<long>(grown));
    return false;
  }
  memset(static_cast<char*>(p) + static_cast<size_t>(*allocated) * size, 0,
         static_cast<size_t>(grown - *allocated) * size);
  *array = p;
  *allocated = static_cast<int32_t>(grown);
  return true;
}

// One history (and nothing of its second): header, then its items.
TimeRec* ReadTimeRec(gzFile stream, double version, int32_t* secondFlag) {
  uint8_t header[kDatabaseTimeRecHeaderSize];
  if (!ReadExact(stream, header, sizeof header)) return nullptr;
  const int32_t count = GetBE32(header + kTimeRecCountAt);
  const int32_t slots = GetBE32(header + kTimeRecSlotsAt);
  *secondFlag = GetBE32(header + kTimeRecSecondAt);
  if (count < 0 || slots < 0) return nullptr;
  TimeRec* rec = NewTimeRec();
  if (!rec) return nullptr;
  const bool wide = version >= 5.0;
  for (int32_t i = 0; i < count; ++i) {
    void* items = rec->items;
    if (!GrowArray(&items, &rec->allocated, i + 1, sizeof(TimeRecItem))) break;
    rec->items = static_cast<TimeRecItem*>(items);
    uint8_t b[kTimeItemSize];
    TimeRecItem& item = rec->items[i];
    if (wide) {
      if (!ReadExact(stream, b, kTimeItemSize)) break;
      UnpackFields<kTimeItemFields>(b, kTimeItemSize, item);
    } else {
      if (!ReadExact(stream, b, kNarrowTimeItemSize)) break;
      UnpackFields<kNarrowTimeItemFields>(b, kNarrowTimeItemSize, item);
    }
    if (item.count < 0) break;
    rec->count = i + 1;
  }
  if (rec->count != count) {
    FreeTimeRec(rec);
    return nullptr;
  }
  // The stored slot count is only a hint; the array really holds this many.
  rec->slots = rec->allocated;
  return rec;
}

SessionRec* ReadSessionRec(gzFile stream, double version) {
  const size_t size = version < 4.05 ? 40 : (version < 5.0 ? 44 : kDatabaseSessionRecSize);
  uint8_t b[kDatabaseSessionRecSize] = {};
  if (!ReadExact(stream, b, size)) return nullptr;
  const int32_t count = GetBE32(b + kSessionEventCountAt);
  if (count < 0) return nullptr;
  SessionRec* rec = NewSessionRec();
  if (!rec) return nullptr;
  UnpackFields<kSessionFields>(b, size, *rec);
  if (!NoneNegative({rec->pagesInSession, rec->longestSessionPages, rec->longestSessionTime, rec->pathStart})) {
    FreeSessionRec(rec);
    return nullptr;
  }
  for (int32_t i = 0; i < count; ++i) {
    void* events = rec->events;
    if (!GrowArray(&events, &rec->eventSlots, i + 1, sizeof(SessionEvent))) break;
    rec->events = static_cast<SessionEvent*>(events);
    uint8_t e[kSessionEventSize];
    if (!ReadExact(stream, e, sizeof e)) break;
    UnpackFields<kSessionEventFields>(e, sizeof e, rec->events[i]);
    rec->eventCount = i + 1;
  }
  if (rec->eventCount != count) {
    FreeSessionRec(rec);
    return nullptr;
  }
  return rec;
}

bool ReadClientMap(gzFile stream, ClientCounterMap* map) {
  int32_t keys = 0;
  if (!ReadInt32(stream, &keys) || keys < 0) return false;
  for (int32_t k = 0; k < keys; ++k) {
    int32_t key = 0, count = 0, values = 0;
    if (!ReadInt32(stream, &key) || !ReadInt32(stream, &count) || !ReadInt32(stream, &values) ||
        values < 0)
      return false;
    ClientCounterRecord& record = (*map)[static_cast<uint32_t>(key)];
    record.count = count;
    for (int32_t v = 0; v < values; ++v) {
      int32_t value = 0;
      if (!ReadInt32(stream, &value)) return false;
      record.values.insert(static_cast<uint32_t>(value));
    }
  }
  return true;
}

// A borrowed name is not in the file: it comes back from the fixed tables
// or from the list that owns it.
void RestoreBorrowedName(DomainStats* d, StatEntry* e, const char* tag) {
  if (SameNoCase(tag, "hour") || SameNoCase(tag, "wdays")) {
    RestoreHourName(e);
  } else if (SameNoCase(tag, "wkday")) {
    RestoreWeekdayName(e);
  } else if (SameNoCase(tag, "oper")) {
    RestoreOsName(e);
  } else if (SameNoCase(tag, "errs") || SameNoCase(tag, "errtoprefs")) {
    RestoreStatusName(e);
  } else if (d && (SameNoCase(tag, "pages") || SameNoCase(tag, "down") || SameNoCase(tag, "audio") ||
                   SameNoCase(tag, "video"))) {
    RestoreNameByHash(e, d->url);
  } else if (d && (SameNoCase(tag, "broklnk") || SameNoCase(tag, "intbroklnk"))) {
    RestoreNameByHash(e, d->refer);
  }
}

// One entry record with what follows it. 1 read, kDamaged otherwise.
int ReadEntry(DomainStats* d, StatList* list, StatEntry* e, gzFile stream, const char* tag,
              double version, bool withMap, bool mapIntoDomain) {
  uint8_t b[kDatabaseEntrySize];
  if (!ReadExact(stream, b, sizeof b)) return kDamaged;
  const int32_t nameField = GetBE32(b + kEntryNameAt);
  const int16_t length = static_cast<int16_t>(GetBE16(b + kEntryNameLengthAt));
  UnpackFields<kEntryFields>(b, sizeof b, *e);
  const bool history = GetBE32(b + kEntryHistoryFlagAt) != 0;
  const bool session = GetBE32(b + kEntryDetailFlagAt) != 0;
  if (length < kNamePackedAddress) return kDamaged;
  // Some lists keep other things in the visitors, pages and time fields
  // (a status code, an agent's position): only the plain counts are checked.
  if (!NoneNegative({e->index, static_cast<int32_t>(e->hits), e->bytes, e->bytesIn, e->sessions, e->errors,
                     e->duration}))
    return kDamaged;

  bool named = true;
  if (length == kNamePackedAddress) {
    e->nameLength = kNamePackedAddress;
    e->address = static_cast<uint32_t>(nameField);
  } else if (list->nameMode == kNameCopy || list->nameMode == kNamePackIPv4) {
    if (nameField != 0 && length > 0) {
      char* name = AllocateName(e, length);
      if (!name) return kDamaged;
      e->nameLength = length;
      if (!ReadExact(stream, name, static_cast<size_t>(length))) {
        name[0] = '\0';
        return kDamaged;
      }
      name[length] = '\0';
    } else {
      e->name = "";
    }
  } else {
    if (nameField == 1) RestoreBorrowedName(d, e, tag);
    named = e->name != nullptr;
  }

  if (history && list->historyFlags != 0) {
    int32_t second = 0;
    e->history = ReadTimeRec(stream, version, &second);
    if (!e->history) return kDamaged;
    if ((list->historyFlags & kHistorySecond) && second != 0) {
      int32_t ignored = 0;
      e->history->second = ReadTimeRec(stream, version, &ignored);
      if (!e->history->second) return kDamaged;
    }
  }
  if (session && list->detailMode == kDetailSession) {
    e->session = ReadSessionRec(stream, version);
    if (!e->session) return kDamaged;
  } else if (session && list->detailMode == kDetailClip) {
    uint8_t clip[kDatabaseClipRecSize];
    if (!ReadExact(stream, clip, sizeof clip)) return kDamaged;
    e->clip = NewClipRecord();
    if (!e->clip) return kDamaged;
    UnpackFields<kClipFields>(clip, sizeof clip, *e->clip);
  }
  if (!named) DebugLog("GetName Error");
  if (withMap) {
    ClientCounterMap stored;
    if (!ReadClientMap(stream, &stored)) return kDamaged;
    if (mapIntoDomain && d && d->entryMap) (*d->entryMap)[e->hash] = std::move(stored);
  }
  return 1;
}

int LoadStatBlock(DomainStats* d, StatList* target, gzFile stream, const char* tag, double version) {
  if (!stream || !tag) return 0;
  StatList scratch;
  StatList* list = target;
  if (!list) {
    // The current settings keep no such list: the block is read and dropped.
    DebugLog("byStat is 'NULL', due to report setting being turned off.  We need to look at DB "
             "loading issues relating to Settings files.");
    InitStatList(&scratch, nullptr, 0);
    list = &scratch;
  }
  uint8_t h[kDatabaseListHeaderSize];
  if (!ReadExact(stream, h, sizeof h)) return kDamaged;
  const int32_t used = GetBE32(h + kListUsedAt);
  const int32_t growStep = GetBE32(h + kListGrowStepAt);
  if (used < 0 || h[kListHistoryFlagsAt] > 3 || h[kListDetailModeAt] > kDetailClip ||
      h[kListNameModeAt] > kNamePackIPv4)
    return kDamaged;

  DestroyStatList(list);
  UnpackFields<kListFields>(h, sizeof h, *list);
  if (!NoneNegative({static_cast<int32_t>(list->hits), list->visitors, list->pages, list->sessions, list->errors, list->bytes,
                     list->bytesIn, list->duration}))
    return kDamaged;  // nothing of the list is held yet
  if (growStep > 0 && growStep <= (1 << 20)) list->growStep = growStep;
  list->rebuild = true;
  DebugPrintf("Reading %d records into %s...", used, tag);

  // The weekday records run from Sunday; the list starts at the week's first day.
  const bool weekdays = SameNoCase(tag, "wkday") && used == 7 && target == (d ? d->wkday : nullptr);
  const bool withMap = (d && target && (target == d->broklnk || target == d->intbroklnk)) ||
                       strcmp(tag, "errtoprefs") == 0 || (!target && DatabaseBlockHasClientMap(tag));
  int32_t allocated = 0;
  void* entries = nullptr;
  int result = 1;
  int64_t sums[3] = {};
  if (!GrowArray(&entries, &allocated, used < kFirstEntryRoom ? (used > 0 ? used : 1) : kFirstEntryRoom,
                 sizeof(StatEntry))) {
    result = kDamaged;
  }
  list->entries = static_cast<StatEntry*>(entries);
  list->capacity = allocated;
  if (weekdays && result == 1) list->used = 7;  // all seven are zero-filled already
  for (int32_t i = 0; i < used && result == 1; ++i) {
    int32_t position = i;
    if (weekdays) {
      position = (i - gSettings.weekstartday % 7 + 7) % 7;
    } else {
      entries = list->entries;
      if (!GrowArray(&entries, &list->capacity, i + 1, sizeof(StatEntry))) {
        result = kDamaged;
        break;
      }
      list->entries = static_cast<StatEntry*>(entries);
      list->used = i + 1;
    }
    result = ReadEntry(d, list, &list->entries[position], stream, tag, version, withMap, target != nullptr);
    if (result != 1) break;
    // A hit, session or error counts in one entry of a list at most: the
    // entries' sums stay within the totals' range.
    const StatEntry& e = list->entries[position];
    sums[0] += e.hits;
    sums[1] += e.sessions;
    sums[2] += e.errors;
    for (const int64_t sum : sums)
      if (sum > std::numeric_limits<int32_t>::max()) result = kDamaged;
  }

  if (result == 1 && SameNoCase(tag, "pages")) {
    for (int32_t i = 0; i < list->used; ++i) {
      list->entries[i].sessions = list->entries[i].visitors = list->entries[i].duration = 0;
    }
    list->sessions = list->visitors = list->duration = 0;
  } else if (result == 1 && (SameNoCase(tag, "wkday") || SameNoCase(tag, "wkdays") ||
                             SameNoCase(tag, "hourly") || SameNoCase(tag, "date") ||
                             SameNoCase(tag, "month"))) {
    // Post-calculation counts these again.
    for (int32_t i = 0; i < list->used; ++i) {
      list->entries[i].sessions = list->entries[i].visitors = list->entries[i].duration = 0;
    }
    list->sessions = list->visitors = 0;
  }
  if (!target) {
    DestroyStatList(&scratch);
  } else if (result == 1) {
    RehashStatList(list);
  }
  return result;
}

// The list a block tag selects: a tag matches a name it is a leading part
// of. Weekday blocks go to the weekday lists in turn. False for a tag this
// format does not hold.
bool SelectBlockList(DomainStats* d, const char* tag, int* weekdayBlock, StatList** list) {
  // Files of old still name the status block "errs".
  static constexpr DatabaseBlock kOldNames[] = {{"errs", &DomainStats::errtoprefs, false}};
  using Names = std::span<const DatabaseBlock>;
  for (const Names names : {Names(kDatabaseBlocks), Names(kOldNames)}) {
    for (const DatabaseBlock& n : names) {
      if (StrPrefixCompareNoCase(tag, n.tag) != 0) continue;
      if (n.weekdayList) {
        // More weekday blocks than lists are read and dropped.
        *list = *weekdayBlock < 7 ? d->wdays[*weekdayBlock] : nullptr;
        ++*weekdayBlock;
      } else {
        *list = d->*(n.list);
      }
      return true;
    }
  }
  return false;
}

double MagicVersion(const uint8_t* magic) {
  if (StrPrefixCompareNoCase("VXDBASE", reinterpret_cast<const char*>(magic)) == 0) return 4.0;
  char text[5] = {};
  memcpy(text, magic + 4, 4);
  return strtod(text, nullptr);
}

bool HasMagic(const uint8_t* magic) {
  char text[kDatabaseMagicSize + 1] = {};
  memcpy(text, magic, kDatabaseMagicSize);
  return StrPrefixCompareNoCase("VXDB", text) == 0;
}

// The fields of the domain block that a load takes back.
// False when the totals cannot be: negative, or days out of order.
bool TakeDomainBlock(const uint8_t* b, DomainStats* d) {
  UnpackFields<kDomainFields>(b, kDatabaseDomainBlockSize, *d);
  d->reserved[0] = d->reserved[1] = 0;
  return NoneNegative({d->errors, d->hits, d->cachedHits, d->days, d->repeatVisitors, d->bytes, d->bytesIn,
                       d->firstDay, static_cast<int64_t>(d->lastDay) - d->firstDay});
}

}  // namespace

gzFile OpenDatabaseFile(const char* path) {
  if (!path || !path[0] || strlen(path) >= kPathTokenBufferSize) return nullptr;
  char name[kPathTokenBufferSize];
  snprintf(name, sizeof name, "%s", path);
  ExpandPathTokens(name, nullptr, sizeof name);
  if (IsUrl(name)) return nullptr;
  char kind[kArchiveTypeSize] = {};
  if (DescribeArchiveType(name, kind)) {
    DebugPrintf("Cannot open %s because it is a %s file.", name, kind);
    return nullptr;
  }
  if (IsBzip2File(name)) return nullptr;
  gzFile stream = gzopen(name, "rb");
  if (!stream) return nullptr;
  uint8_t magic[kDatabaseMagicSize];
  if (!ReadExact(stream, magic, sizeof magic) || !HasMagic(magic) || gzrewind(stream) != 0) {
    gzclose(stream);
    return nullptr;
  }
  return stream;
}

int DatabaseFileExists(const char* path) {
  if (!path || !path[0] || strlen(path) >= kPathTokenBufferSize) return 0;
  char name[kPathTokenBufferSize];
  snprintf(name, sizeof name, "%s", path);
  ExpandPathTokens(name, nullptr, sizeof name);
  struct stat st;
  return stat(name, &st) == 0 ? 1 : 0;
}

int IsDatabaseFile(const char* path) {
  gzFile stream = OpenDatabaseFile(path);
  if (!stream) return 0;
  gzclose(stream);
  return 1;
}

void CloseDatabaseStream(gzFile stream) {
  if (stream) gzclose(stream);
}

int LoadDatabase(gzFile stream, int first_index, int* hit_total, bool* damaged_out) {
  if (damaged_out) *damaged_out = false;
  if (!stream) return first_index - 1;
  int n = first_index;
  constexpr int64_t kMaxTotal = std::numeric_limits<int32_t>::max();
  int64_t hits = 0, errors = 0, cached = 0, bytesIn = 0;
  bool damaged = false;
  DomainStats* previous = nullptr;
  uint8_t magic[kDatabaseMagicSize];
  // A stream that ends inside a magic, a domain block or a tag ends the load
  // as the end of the file does; anything cut inside a block is damage.
  bool more = ReadExact(stream, magic, sizeof magic);
  while (more) {
    more = false;
    if (!HasMagic(magic)) {
      DebugLog("File is not a database");
      damaged = true;
      break;
    }
    const double version = MagicVersion(magic);
    uint8_t block[kDatabaseDomainBlockSize];
    if (!ReadExact(stream, block, sizeof block)) break;
    char name[kDomainNameSize] = {};
    memcpy(name, block + kDomainNameAt, kDomainNameSize - 1);
    DebugPrintf("Reading Host #%d, %s", n, name);
    char progress[300];
    snprintf(progress, sizeof progress, "Loading Host #%d, %s", n, name);
    ShowProgressStatus(0, progress);
    DomainStats* d = CreateDomain(n, name, 1, block[kDomainExactCaseAt] != 0, true);
    if (!d) {
      damaged = true;
      break;
    }
    if (previous) previous->next = d;
    ++n;
    previous = d;
    // The run adds every domain's totals up: they must fit as well.
    const bool possible = TakeDomainBlock(block, d);
    errors += d->errors;
    cached += d->cachedHits;
    hits += d->hits;
    if (!possible || hits > kMaxTotal || errors > kMaxTotal || cached > kMaxTotal ||
        __builtin_add_overflow(bytesIn, d->bytesIn, &bytesIn)) {
      damaged = true;
      break;
    }

    int weekdayBlock = 0;
    int blocks = 0;
    for (;;) {
      char tag[kDatabaseTagSize + 1] = {};
      if (!ReadExact(stream, tag, 8)) break;
      if (HasMagic(reinterpret_cast<const uint8_t*>(tag))) {
        DebugLog("New host found");
        memcpy(magic, tag, sizeof magic);
        more = true;
        break;
      }
      if (!ReadExact(stream, tag + 8, 8)) break;
      tag[kDatabaseTagSize - 1] = '\0';
      StatList* list = nullptr;
      if (strncmp(tag, "STAT-", 5) != 0 || !SelectBlockList(d, tag + 5, &weekdayBlock, &list)) {
        DebugPrintf("Unknown database block %.16s", tag);
        damaged = true;
        break;
      }
      ShowProgressStatus(++blocks * 100 / 37, nullptr);
      if (LoadStatBlock(d, list, stream, tag + 5, version) != 1) {
        damaged = true;
        break;
      }
    }
    if (damaged) break;
    RemapClientAgents(d);
  }

  if (damaged) {
    // Nothing of a damaged database stays: a later save would write it back short.
    for (int i = first_index; i < n; ++i) {
      DeleteDomain(DomainTable[i]);
      DomainTable[i] = nullptr;
    }
    if (damaged_out) *damaged_out = true;
    return -1;
  }
  DebugLog("End of database");
  if (previous) {
    previous->processingTime = NowFloatSeconds() - previous->startTime;
    if (previous->processingTime == 0) previous->processingTime = 1.0;
  }
  if (hit_total) {
    const int64_t sum = *hit_total + hits;
    *hit_total = static_cast<int>(sum > std::numeric_limits<int>::max() ? std::numeric_limits<int>::max()
                                                                          : (sum < 0 ? 0 : sum));
  }
  return n - 1;
}
