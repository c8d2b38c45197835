/*
 * Handles one row of a statistics list: it stores, renames and frees the name, frees the attached
 * records, computes column values, and orders and filters rows. Ownership of the name hangs on
 * nameLength, which the set, rename and free functions keep in step with the pointer. The
 * percentage functions feed both the column values and the sort keys, so a change to one shows in
 * both. Sorting goes through a single comparison, reached directly, in a ranking form or through a
 * table of callbacks. Name and value functions accept a null entry; comparisons and filters expect
 * real ones.
 */
#include "engine/lists/statentry.h"

#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "engine/core/diagnostics.h"
#include "engine/core/engine_state.h"
#include "common/dates.h"
#include "common/ipv4.h"
#include "common/numbers.h"
#include "common/strings.h"

// ---- Names ----

const char* GetNameInto(const StatEntry* entry, char buffer[16]) {
  if (!entry) return "";
  if (entry->nameLength == kNamePackedAddress) return FormatIPv4(entry->address, buffer);
  return entry->name ? entry->name : "";
}

const char* GetName(const StatEntry* entry) { return GetNameInto(entry, DottedNameBuffer); }

// Reserves `length` characters plus a terminator and hangs them on the entry. It neither frees an
// earlier name nor touches nameLength: the caller fills the text and sets a positive length,
// without which FreeStatName would not free the buffer.
char* AllocateName(StatEntry* entry, int length) {
  if (!entry || length < 0) return nullptr;
  auto* buffer = static_cast<char*>(EngineRealloc(nullptr, static_cast<size_t>(length) + 1));
  if (!buffer) {
    ReportOutOfMemory("AllocateName", static_cast<long>(length) + 1);
    return nullptr;
  }
  entry->name = buffer;
  return buffer;
}

// Copies the text and returns its length; 0 means an empty text, a null argument or a failure. An
// owned name already in the entry is not freed here, which is why RenameStat frees first.
int SetStatName(StatEntry* entry, const char* text) {
  if (!entry || !text) return 0;
  const size_t length = strlen(text);
  if (length == 0) {
    // Nothing to own: an empty name is borrowed, so no byte is ever leaked.
    entry->name = "";
    entry->nameLength = 0;
    return 0;
  }
  // AllocateName takes an int, and the length plus its terminator has to stay within that range
  // too.
  if (length > 0x7FFFFFFE) return 0;
  char* buffer = AllocateName(entry, static_cast<int>(length));
  if (!buffer) return 0;
  memcpy(buffer, text, length + 1);
  // The length field is 16 bits; longer names keep a positive length so the
  // entry still knows that it owns its copy.
  entry->nameLength = static_cast<int16_t>(length > 0x7FFF ? 0x7FFF : length);
  // The full length is returned even when the field is capped: a name of 40000 characters returns
  // 40000 but stores 32767, so nameLength must not be used as the string's length.
  return static_cast<int>(length);
}

void FreeStatName(StatEntry* entry) {
  if (!entry) return;
  // Only a positive length marks a heap copy. An empty name points to a literal and a packed
  // address has no text of its own, so neither may reach free.
  if (entry->nameLength > 0) free(const_cast<char*>(entry->name));
  entry->name = nullptr;
  entry->nameLength = 0;
  entry->address = 0;
}

int RenameStat(StatEntry* entry, const char* text) {
  if (!entry || !text) return 0;
  // The old text is gone before the new one is copied, so `text` must not point into this entry's
  // own name.
  FreeStatName(entry);
  return SetStatName(entry, text);
}

// Frees what the entry owns, not the StatEntry itself, and clears the pointers so that none is
// left dangling.
void FreeStatEntry(StatEntry* entry) {
  if (!entry) return;
  FreeStatName(entry);
  FreeTimeRec(entry->history);
  entry->history = nullptr;
  FreeSessionRec(entry->session);
  entry->session = nullptr;
  FreeClipRecord(entry->clip);
  entry->clip = nullptr;
}

// ---- Counters ----

int64_t GetEntryBytesIn(const StatEntry* e) { return e ? e->bytesIn : 0; }
int32_t GetEntryErrors(const StatEntry* e) { return e ? e->errors : 0; }

// ---- Histories ----

static TimeRec* SecondHistory(const StatEntry* e) { return e && e->history ? e->history->second : nullptr; }

int32_t GetEntryHistory2Count(const StatEntry* e, int32_t key) {
  TimeRec* second = SecondHistory(e);
  if (!second) return 0;
  const int32_t c = TimeRecFindCount(second, key);
  // A negative answer from the search reads as 0, so callers can add counts up without testing
  // them.
  return c < 0 ? 0 : c;
}

int64_t GetEntryHistory2Value(const StatEntry* e, int32_t key) {
  TimeRec* second = SecondHistory(e);
  if (!second) return 0;
  return TimeRecFindValue(second, key);
}

int32_t GetEntryHistory2CountSorted(StatEntry* e, int32_t key) {
  TimeRec* second = SecondHistory(e);
  if (!second) return 0;
  // Sorts the second history in place before searching it, which is why this variant takes a
  // non-const entry.
  TimeRecSort(second, 0);
  const int32_t c = TimeRecFindCount(second, key);
  return c < 0 ? 0 : c;
}

// ---- Clip values ----

double GetEntryPercentPlayed(const StatEntry* e) {
  if (!e || !e->clip || e->clip->clipLength == 0) return 0;
  const uint32_t whole = static_cast<uint32_t>(e->clip->clipLength) * e->hits;
  // Tested after multiplying, because an entry without hits makes the product 0 even when the clip
  // has a length. For example, length 200, 3 hits and a total play time of 300 give 300 / 600, or
  // 50 percent.
  if (whole == 0) return 0;
  return static_cast<double>(e->clip->totalPlayTime) / whole * 100.0;
}

double GetEntryPercentStreamed(const StatEntry* e) {
  if (!e || !e->clip || e->clip->clipSize == 0) return 0;
  const uint32_t whole = e->clip->clipSize * e->hits;
  if (whole == 0) return 0;
  // Clip size 1000, 4 hits and 3000 bytes give 75. Unlike packet loss, the result is not capped at
  // 100.
  return static_cast<double>(e->bytes) / whole * 100.0;
}

double GetEntryPacketLoss(const StatEntry* e) {
  if (!e) return 0;
  // For this value bytesIn is read as two 32-bit counters, received in the upper half and sent in
  // the lower. With 200 sent and 150 received the loss is 50 * 100 / 200 = 25 percent.
  const uint64_t in = static_cast<uint64_t>(e->bytesIn);
  const int32_t received = static_cast<int32_t>(static_cast<uint32_t>(in >> 32));
  const int32_t sent = static_cast<int32_t>(static_cast<uint32_t>(in & 0xFFFFFFFFu));
  if (received >= sent || sent == 0) return 0;
  const double loss =
      static_cast<double>(static_cast<int64_t>(sent) - received) * 100.0 / static_cast<double>(sent);
  // A negative received count pushes the loss past 100: 100 sent and -50 received would give 150.
  return loss > 100.0 ? 100.0 : loss;
}

static int64_t Truncate(double v) {
  // Only NaN differs from itself. Converting NaN or a value outside the int64_t range is
  // undefined, so those cases are answered before the cast; 9.2e18 lies just under the type's
  // limit.
  if (!(v == v)) return 0;
  if (v >= 9.2e18) return INT64_MAX;
  if (v <= -9.2e18) return INT64_MIN;
  return static_cast<int64_t>(v);
}

static uint32_t PlayTimePerHit(const StatEntry* e) {
  // Clip entries are made with a hit; an entry without one reads 0.
  return e->clip && e->hits ? e->clip->totalPlayTime / e->hits : 0;
}

// Numeric codes are tried first, then the four-letter ones. A code that matches neither, such as
// 0, 11 or 16, reads as the hit count.
int64_t GetStatValue(const StatEntry* e, int32_t code) {
  if (!e) return 0;
  const ClipRecord* c = e->clip;
  // Reads a clip field through a member pointer and gives 0 for an entry without a clip record, so
  // the cases below need no test of their own.
  auto clip = [c](auto field) -> int64_t { return c ? static_cast<int64_t>(c->*field) : 0; };
  switch (code) {
    case kValueBytes: return e->bytes;
    case kValueHits: return e->hits;
    case kValuePages:
    case kValuePageViews: return e->pages;
    // Errors and sessions are widened as unsigned, so a stored -1 reads 4294967295, whereas the
    // sort keys compare the signed values.
    case kValueErrors: return static_cast<uint32_t>(e->errors);
    case kValueSessions: return static_cast<uint32_t>(e->sessions);
    case kValueVisitors: return e->visitors;
    case kValueKind: return e->kind;
    case kValueKind2: return e->kind2;
    case kValueBytesIn: return e->bytesIn;
    case kValueIndex: return e->index;
    case kValueSessionStart: return e->sessionStart;
    case kValueLastHit: return e->lastHit;
    case kValueDuration: return e->duration;
    case kValueClipLength: return clip(&ClipRecord::clipLength);
    case kValueClipSize: return clip(&ClipRecord::clipSize);
    case kValuePlayTimePerHit: return PlayTimePerHit(e);
    case kValueTransferRate: return clip(&ClipRecord::transferRate);
    case kValuePercentStreamed: return Truncate(GetEntryPercentStreamed(e));
    case kValueMaxConcurrent: return clip(&ClipRecord::maxConcurrent);
    case kValuePacketLoss: return Truncate(GetEntryPacketLoss(e));
    case kValueQuality: return clip(&ClipRecord::quality);
    case kValueSecsBuffered: return clip(&ClipRecord::secsBuffered);
    case kValueForwards: return clip(&ClipRecord::forwards);
    case kValueRewinds: return clip(&ClipRecord::rewinds);
    case kValueUninterruptedPlays: return clip(&ClipRecord::uninterruptedPlays);
    case kValuePercentPlayed: return Truncate(GetEntryPercentPlayed(e));
    default: break;
  }
  switch (code) {
    case FourCC("catt"): return e->bytes;
    case FourCC("catr"): return clip(&ClipRecord::transferRate);
    case FourCC("cath"):
    case FourCC("catv"): return PlayTimePerHit(e);
    case FourCC("catq"): return clip(&ClipRecord::quality);
    case FourCC("cbuf"): return clip(&ClipRecord::secsBuffered);
    case FourCC("clen"): return clip(&ClipRecord::clipLength);
    case FourCC("csiz"): return clip(&ClipRecord::clipSize);
    // The same 32-bit product that GetEntryPercentStreamed divides by: the bytes there would be if
    // each hit had taken the clip once in full.
    case FourCC("cett"): return c ? static_cast<uint32_t>(c->clipSize * e->hits) : 0;
    case FourCC("cmax"): return clip(&ClipRecord::maxConcurrent);
    case FourCC("cpll"): return clip(&ClipRecord::totalPlayTime);
    case FourCC("ctff"): return clip(&ClipRecord::forwards);
    case FourCC("ctrw"): return clip(&ClipRecord::rewinds);
    case FourCC("cunp"): return clip(&ClipRecord::uninterruptedPlays);
    // The four-letter percentages and averages come in thousandths, to keep three decimals in an
    // integer: a loss of 25.5 percent gives 25500 here and 25 under kValuePacketLoss.
    case FourCC("capl"): return Truncate(GetEntryPacketLoss(e) * 1000.0);
    case FourCC("capp"): return Truncate(GetEntryPercentPlayed(e) * 1000.0);
    case FourCC("caps"): return Truncate(GetEntryPercentStreamed(e) * 1000.0);
    case FourCC("caff"):
      return c && e->hits ? Truncate(static_cast<double>(c->forwards) / e->hits * 1000.0) : 0;
    case FourCC("carw"):
      return c && e->hits ? Truncate(static_cast<double>(c->rewinds) / e->hits * 1000.0) : 0;
    default: return e->hits;
  }
}

// ---- Sorting ----

namespace {

// Compares instead of subtracting, since a difference of two far-apart integers could overflow and
// flip the order.
template <typename T>
int Three(T a, T b) {
  return a < b ? -1 : (a > b ? 1 : 0);
}

// "Most first": the larger value comes first.
template <typename T>
int MostFirst(T a, T b) {
  return Three(b, a);
}

int SignOf(int64_t v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); }

template <typename F>
int ClipMostFirst(const StatEntry* a, const StatEntry* b, F field) {
  // A row without a clip record counts as 0 and so sorts behind rows with a positive value.
  const int64_t x = a->clip ? static_cast<int64_t>(a->clip->*field) : 0;
  const int64_t y = b->clip ? static_cast<int64_t>(b->clip->*field) : 0;
  return MostFirst(x, y);
}

// Floating keys compare by the truncated difference of the values times 100.
int FloatMostFirst(double a, double b) { return SignOf(Truncate(b * 100.0 - a * 100.0)); }

int64_t DateOfName(const StatEntry* e) {
  char buf[16];
  // Zeroed first, so a field the parser does not set still has a defined value when the date is
  // turned into seconds.
  std::tm t{};
  ParseDateText(GetNameInto(e, buf), &t, 0);
  return TmToSeconds(&t);
}

bool StartsWithDigit(const char* s) { return *s >= '0' && *s <= '9'; }

// Compares part by part as numbers, so "10.9" comes before "10.12", which plain text order would
// reverse. "10.1" and "10.1.5" come out equal, because the comparison ends with the shorter name.
int CompareDottedNumbers(const char* a, const char* b) {
  for (;;) {
    const long x = ParseDecimal(a);
    const long y = ParseDecimal(b);
    if (x != y) return Three(x, y);
    a = strchr(a, '.');
    b = strchr(b, '.');
    if (!a || !b) return 0;  // one ran out of parts
    ++a;
    ++b;
  }
}

int CompareNumberedNames(const StatEntry* ea, const StatEntry* eb) {
  char ba[16], bb[16];
  const char* a = GetNameInto(ea, ba);
  const char* b = GetNameInto(eb, bb);
  if (StartsWithDigit(a) && StartsWithDigit(b)) return CompareDottedNumbers(a, b);
  // The prefix comparison is made both ways round, so a name that begins the other one counts as
  // equal on whichever side it stands, as with "Win" and "Windows".
  const int r = StrPrefixCompareNoCase(a, b);
  if (r == 0 || StrPrefixCompareNoCase(b, a) == 0) return 0;
  return r < 0 ? -1 : 1;
}

// Counters and clip values put the larger first; names, dates and last hits (keys 0, 11, 12 and
// 14) put the smaller first. `ranking` matters only for keys 1 and 10: without it, equal byte
// counts give 1 whichever entry is passed first, so swapping the arguments does not swap the sign.
int CompareImpl(int key, const StatEntry* a, const StatEntry* b, bool ranking) {
  switch (key) {
    // Each name has its own buffer, because both may be packed addresses and a shared one would
    // end up holding the second text for both.
    case 0: {
      char ba[16], bb[16];
      return SignOf(StrICompare(GetNameInto(a, ba), GetNameInto(b, bb)));
    }
    case 1:
    case 10: {
      const int64_t x = key == 1 ? a->bytes : a->bytesIn;
      const int64_t y = key == 1 ? b->bytes : b->bytesIn;
      const int r = MostFirst(x, y);
      // Equal byte counts rank the second entry first.
      return r == 0 && !ranking ? 1 : r;
    }
    case 2: return MostFirst(a->hits, b->hits);
    case 3:
    case 9: return MostFirst(a->pages, b->pages);
    case 4: return MostFirst(a->errors, b->errors);
    case 5: return MostFirst(a->sessions, b->sessions);
    case 6: return MostFirst(a->visitors, b->visitors);
    case 7: return MostFirst(a->kind, b->kind);
    case 8: return MostFirst(a->kind2, b->kind2);
    case 11: return Three(DateOfName(a), DateOfName(b));
    case 12: return CompareNumberedNames(a, b);
    case 13: return MostFirst(a->sessionStart, b->sessionStart);
    case 14: return Three(a->lastHit, b->lastHit);
    // Orders by average duration per session in whole units: 90 over 4 sessions counts as 22.
    // Without sessions the whole duration is used, which also avoids dividing by zero.
    case 15: {
      auto perSession = [](const StatEntry* e) -> int64_t {
        return e->sessions ? static_cast<int64_t>(e->duration) / e->sessions : e->duration;
      };
      return MostFirst(perSession(a), perSession(b));
    }
    // Errors only break ties between rows with equal pages.
    case 16: {
      const int r = MostFirst(a->pages, b->pages);
      return r ? r : MostFirst(a->errors, b->errors);
    }
    case 17: return ClipMostFirst(a, b, &ClipRecord::clipLength);
    case 18: return ClipMostFirst(a, b, &ClipRecord::clipSize);
    case 19: return MostFirst(PlayTimePerHit(a), PlayTimePerHit(b));
    case 20: return ClipMostFirst(a, b, &ClipRecord::transferRate);
    case 21: return FloatMostFirst(GetEntryPercentStreamed(a), GetEntryPercentStreamed(b));
    case 22: return ClipMostFirst(a, b, &ClipRecord::maxConcurrent);
    case 23: return FloatMostFirst(GetEntryPacketLoss(a), GetEntryPacketLoss(b));
    case 24: return ClipMostFirst(a, b, &ClipRecord::quality);
    case 25: return ClipMostFirst(a, b, &ClipRecord::secsBuffered);
    case 26: return ClipMostFirst(a, b, &ClipRecord::forwards);
    case 27: return ClipMostFirst(a, b, &ClipRecord::rewinds);
    case 28: return ClipMostFirst(a, b, &ClipRecord::uninterruptedPlays);
    case 29: return FloatMostFirst(GetEntryPercentPlayed(a), GetEntryPercentPlayed(b));
    default: return 0;
  }
}

// The callback signature has no room for a key, so each key gets its own instance. The order goes
// out through `result`; the returned pointer is always null.
template <int Key>
void* SortCallback(const void* a, const void* b, int* result) {
  *result = CompareImpl(Key, static_cast<const StatEntry*>(a), static_cast<const StatEntry*>(b), false);
  return nullptr;
}

template <int... Keys>
constexpr std::array<StatCompareCallback, sizeof...(Keys)> MakeCallbacks(std::integer_sequence<int, Keys...>) {
  return {&SortCallback<Keys>...};
}

// Built at compile time so that element k is the callback of key k. Raising kSortKeyCount extends
// the table by itself, but a new key compares all rows as equal until CompareImpl has a case for
// it.
constexpr auto kSortCallbacks = MakeCallbacks(std::make_integer_sequence<int, kSortKeyCount>{});

}  // namespace

int CompareStatEntries(int key, const StatEntry* a, const StatEntry* b) {
  return CompareImpl(key, a, b, false);
}

// Used by the list's fast selection: the same order with equal byte counts
// reported as equal, which the selection treats the same way.
int RankStatEntries(int key, const StatEntry* a, const StatEntry* b) { return CompareImpl(key, a, b, true); }

bool SortKeyIsRanking(int key) {
  return key >= 0 && key < kSortKeyCount && key != 12 && key != 21 && key != 23 && key != 29;
}

StatCompareCallback StatSortCallback(int key) {
  return key >= 0 && key < kSortKeyCount ? kSortCallbacks[static_cast<size_t>(key)] : nullptr;
}

// ---- Filters ----

static bool AnyClipKind(const StatEntry* e) { return IsClipKind(e->kind); }

int FilterClipAudio(const StatEntry* e, int) { return e->kind == kKindAudio; }
int FilterClipVideo(const StatEntry* e, int) { return e->kind == kKindVideo; }
// Leaves out the live kinds, unlike AnyClipKind, which takes all four clip kinds.
int FilterClips(const StatEntry* e, int) { return e->kind == kKindAudio || e->kind == kKindVideo; }
int FilterLiveAudio(const StatEntry* e, int) { return e->kind == kKindLiveAudio; }
int FilterLiveVideo(const StatEntry* e, int) { return e->kind == kKindLiveVideo; }
int FilterLiveClips(const StatEntry* e, int) { return IsLiveClipKind(e->kind); }
int FilterClipsPlayed(const StatEntry* e, int) {
  // At least one hit must have been free of errors: 5 hits with 4 errors pass, 5 with 5 do not.
  return AnyClipKind(e) && static_cast<uint32_t>(e->errors) < e->hits;
}
int FilterClipsWithSessionStart(const StatEntry* e, int) { return AnyClipKind(e) && e->sessionStart > 0; }
int FilterClipLossVsRate(const StatEntry* e, int) {
  // The same two halves as in GetEntryPacketLoss; rows whose received and sent counts are equal
  // are left out.
  const uint64_t in = static_cast<uint64_t>(e->bytesIn);
  return AnyClipKind(e) && (in >> 32) != (in & 0xFFFFFFFFu);
}

