// What the statistics database writer and reader share: big-endian byte
// packing, the byte form of each fixed record and the order of a domain's
// blocks.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <type_traits>
#include <utility>

#include "engine/lists/domains.h"
#include "engine/lists/statlist.h"
#include "engine/records/timerec.h"

inline void PutBE16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v >> 8);
  p[1] = static_cast<uint8_t>(v);
}
inline void PutBE32(uint8_t* p, int32_t value) {
  const uint32_t v = static_cast<uint32_t>(value);
  p[0] = static_cast<uint8_t>(v >> 24);
  p[1] = static_cast<uint8_t>(v >> 16);
  p[2] = static_cast<uint8_t>(v >> 8);
  p[3] = static_cast<uint8_t>(v);
}
inline void PutBE64(uint8_t* p, int64_t value) {
  const uint64_t v = static_cast<uint64_t>(value);
  PutBE32(p, static_cast<int32_t>(static_cast<uint32_t>(v >> 32)));
  PutBE32(p + 4, static_cast<int32_t>(static_cast<uint32_t>(v)));
}
inline uint16_t GetBE16(const uint8_t* p) {
  return static_cast<uint16_t>((p[0] << 8) | p[1]);
}
inline int32_t GetBE32(const uint8_t* p) {
  return static_cast<int32_t>((static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
                              (static_cast<uint32_t>(p[2]) << 8) | static_cast<uint32_t>(p[3]));
}
inline int64_t GetBE64(const uint8_t* p) {
  return static_cast<int64_t>((static_cast<uint64_t>(static_cast<uint32_t>(GetBE32(p))) << 32) |
                              static_cast<uint64_t>(static_cast<uint32_t>(GetBE32(p + 4))));
}

// ---- Fixed records ----
// Each fixed record of the file is described once, by a table of its
// numbers; the writer packs and the reader unpacks through that same table,
// so a number's place and width are written down in one spot only. Texts
// and the numbers that depend on what follows a record are placed by the
// named offsets beside the table.

// How a number is stored: big-endian in 1, 2, 4 or 8 bytes. k32Unsigned
// reads its 4 bytes as unsigned (a 64-bit member keeps 0..4294967295).
enum class FieldWidth : uint8_t { k8, k16, k32, k32Unsigned, k64 };

constexpr size_t FieldBytes(FieldWidth width) {
  switch (width) {
    case FieldWidth::k8: return 1;
    case FieldWidth::k16: return 2;
    case FieldWidth::k64: return 8;
    default: return 4;
  }
}

// Wider values keep their low part, as the file's widths are fixed.
inline void PutField(uint8_t* p, FieldWidth width, int64_t value) {
  switch (width) {
    case FieldWidth::k8: p[0] = static_cast<uint8_t>(value); break;
    case FieldWidth::k16: PutBE16(p, static_cast<uint16_t>(value)); break;
    case FieldWidth::k64: PutBE64(p, value); break;
    default: PutBE32(p, static_cast<int32_t>(static_cast<uint32_t>(value))); break;
  }
}
inline int64_t GetField(const uint8_t* p, FieldWidth width) {
  switch (width) {
    case FieldWidth::k8: return p[0];
    case FieldWidth::k16: return GetBE16(p);
    case FieldWidth::k32Unsigned: return static_cast<uint32_t>(GetBE32(p));
    case FieldWidth::k64: return GetBE64(p);
    default: return GetBE32(p);
  }
}

// One number of a record (or `count` of them back to back, for an array
// member). A field not `loaded` is only written: a load leaves that member
// as the new record has it. A field without `set` is worked out from others.
template <class Record>
struct RecordField {
  uint16_t offset;
  FieldWidth width;
  int64_t (*get)(const Record&, int);
  void (*set)(Record&, int, int64_t) = nullptr;
  uint16_t count = 1;
  bool loaded = false;
};

template <class T>
struct MemberTraits;
template <class C, class M>
struct MemberTraits<M C::*> {
  using Record = C;
  using Type = M;
  static constexpr uint16_t kCount = std::is_array_v<M> ? static_cast<uint16_t>(std::extent_v<M>) : 1;
};

// The i-th element of an array member, the member itself otherwise.
template <auto Member, class Record>
auto& MemberAt(Record& r, int i) {
  if constexpr (std::is_array_v<typename MemberTraits<decltype(Member)>::Type>)
    return (r.*Member)[i];
  else
    return r.*Member;
}
// A double travels as its IEEE 754 bits.
template <auto Member>
int64_t GetMember(const typename MemberTraits<decltype(Member)>::Record& r, int i) {
  const auto value = MemberAt<Member>(r, i);
  if constexpr (std::is_floating_point_v<decltype(value)>)
    return std::bit_cast<int64_t>(value);
  else
    return static_cast<int64_t>(value);
}
template <auto Member>
void SetMember(typename MemberTraits<decltype(Member)>::Record& r, int i, int64_t v) {
  auto& value = MemberAt<Member>(r, i);
  using Element = std::remove_reference_t<decltype(value)>;
  if constexpr (std::is_floating_point_v<Element>)
    value = std::bit_cast<Element>(v);
  else
    value = static_cast<Element>(v);
}

// A member written and read back.
template <auto Member>
constexpr RecordField<typename MemberTraits<decltype(Member)>::Record> Field(uint16_t offset, FieldWidth width) {
  return {offset, width, &GetMember<Member>, &SetMember<Member>, MemberTraits<decltype(Member)>::kCount, true};
}
// A member only written.
template <auto Member>
constexpr RecordField<typename MemberTraits<decltype(Member)>::Record> WrittenField(uint16_t offset,
                                                                                    FieldWidth width) {
  return {offset, width, &GetMember<Member>, &SetMember<Member>, MemberTraits<decltype(Member)>::kCount, false};
}

// Every field of the table into the record's bytes. The table is walked at
// compile time: each field becomes straight code, as loads are timed.
template <const auto& Fields, class Record>
inline void PackFields(const Record& r, uint8_t* b) {
  [&]<size_t... I>(std::index_sequence<I...>) {
    ([&] {
      constexpr const auto& f = Fields[I];
      for (int k = 0; k < f.count; ++k)
        PutField(b + f.offset + k * FieldBytes(f.width), f.width, f.get(r, k));
    }(), ...);
  }(std::make_index_sequence<std::size(Fields)>());
}
// The fields read back that lie wholly within the first `size` bytes (an
// older, shorter form of the record stops early).
template <const auto& Fields, class Record>
inline void UnpackFields(const uint8_t* b, size_t size, Record& r) {
  [&]<size_t... I>(std::index_sequence<I...>) {
    ([&] {
      constexpr const auto& f = Fields[I];
      if constexpr (f.loaded) {
        if (f.offset + f.count * FieldBytes(f.width) <= size)
          for (int k = 0; k < f.count; ++k) f.set(r, k, GetField(b + f.offset + k * FieldBytes(f.width), f.width));
      }
    }(), ...);
  }(std::make_index_sequence<std::size(Fields)>());
}

// The domain block (kDatabaseDomainBlockSize bytes): the domain's name and
// display name as texts, then its totals. A load takes the name and the
// case flag when it makes the domain, and the totals read back here.
constexpr size_t kDomainNameAt = 8;
constexpr size_t kDomainDisplayNameAt = 208;
constexpr size_t kDomainExactCaseAt = 834;
inline constexpr RecordField<DomainStats> kDomainFields[] = {
    WrittenField<&DomainStats::index>(0, FieldWidth::k32),
    Field<&DomainStats::bytesRead>(336, FieldWidth::k32Unsigned),
    Field<&DomainStats::formatCode>(340, FieldWidth::k16),
    WrittenField<&DomainStats::serverKind>(342, FieldWidth::k16),
    WrittenField<&DomainStats::startTime>(344, FieldWidth::k64),
    WrittenField<&DomainStats::processingTime>(352, FieldWidth::k64),
    Field<&DomainStats::errors>(360, FieldWidth::k32),
    Field<&DomainStats::hits>(364, FieldWidth::k32),
    Field<&DomainStats::cachedHits>(368, FieldWidth::k32),
    Field<&DomainStats::days>(372, FieldWidth::k32),
    WrittenField<&DomainStats::nameHash>(376, FieldWidth::k32),
    WrittenField<&DomainStats::badLines>(380, FieldWidth::k32),
    WrittenField<&DomainStats::reserved>(384, FieldWidth::k32),
    Field<&DomainStats::repeatVisitors>(392, FieldWidth::k32),
    WrittenField<&DomainStats::temporaryRedirects>(396, FieldWidth::k32),
    WrittenField<&DomainStats::notFound>(400, FieldWidth::k32),
    WrittenField<&DomainStats::ignoredHits>(404, FieldWidth::k32),
    Field<&DomainStats::bytes>(412, FieldWidth::k64),
    Field<&DomainStats::bytesIn>(428, FieldWidth::k64),
    Field<&DomainStats::firstDay>(444, FieldWidth::k32),
    Field<&DomainStats::lastDay>(448, FieldWidth::k32),
    WrittenField<&DomainStats::exactCase>(kDomainExactCaseAt, FieldWidth::k8),
    WrittenField<&DomainStats::webcast>(835, FieldWidth::k8),
    {840, FieldWidth::k32, [](const DomainStats& d, int) -> int64_t { return d.clickPaths.count; }},
    {844, FieldWidth::k32, [](const DomainStats& d, int) -> int64_t { return d.clickPaths.slots; }},
    WrittenField<&DomainStats::tableCounts>(848, FieldWidth::k32),
};

// The header of a statistics block (kDatabaseListHeaderSize bytes): the
// list's label as a text, then its totals. The entry count, the growth
// step and the modes are checked by the reader before it takes them.
constexpr size_t kListLabelAt = 4;
constexpr size_t kListUsedAt = 20;
constexpr size_t kListGrowStepAt = 28;
constexpr size_t kListHistoryFlagsAt = 84;
constexpr size_t kListDetailModeAt = 85;
constexpr size_t kListNameModeAt = 86;
inline constexpr RecordField<StatList> kListFields[] = {
    WrittenField<&StatList::used>(kListUsedAt, FieldWidth::k32),
    WrittenField<&StatList::capacity>(24, FieldWidth::k32),
    WrittenField<&StatList::growStep>(kListGrowStepAt, FieldWidth::k32),
    WrittenField<&StatList::growCount>(32, FieldWidth::k32),
    Field<&StatList::hits>(44, FieldWidth::k32),
    Field<&StatList::visitors>(48, FieldWidth::k32),
    Field<&StatList::pages>(52, FieldWidth::k32),
    Field<&StatList::sessions>(56, FieldWidth::k32),
    Field<&StatList::errors>(60, FieldWidth::k32),
    Field<&StatList::bytes>(64, FieldWidth::k64),
    Field<&StatList::bytesIn>(72, FieldWidth::k64),
    Field<&StatList::duration>(80, FieldWidth::k32),
    Field<&StatList::historyFlags>(kListHistoryFlagsAt, FieldWidth::k8),
    Field<&StatList::detailMode>(kListDetailModeAt, FieldWidth::k8),
    Field<&StatList::nameMode>(kListNameModeAt, FieldWidth::k8),
    WrittenField<&StatList::sessionState>(89, FieldWidth::k8),
    WrittenField<&StatList::sessionTimeout>(92, FieldWidth::k32),
    WrittenField<&StatList::cursor>(96, FieldWidth::k32),
    WrittenField<&StatList::previousHitTime>(104, FieldWidth::k32),
    WrittenField<&StatList::lastPageCode>(108, FieldWidth::k32),
    {132, FieldWidth::k32, [](const StatList&, int) -> int64_t { return 511; }},
};

// An entry record (kDatabaseEntrySize bytes). Its first word is the packed
// address, or 1 when a name is stored; then the stored name's length
// (0xFFFF for an address); at its end two flags: a history follows, a
// session or clip record follows.
constexpr size_t kEntryNameAt = 0;
constexpr size_t kEntryNameLengthAt = 4;
constexpr size_t kEntryHistoryFlagAt = 68;
constexpr size_t kEntryDetailFlagAt = 72;
inline constexpr RecordField<StatEntry> kEntryFields[] = {
    Field<&StatEntry::index>(8, FieldWidth::k32),
    Field<&StatEntry::hash>(12, FieldWidth::k32),
    Field<&StatEntry::hits>(16, FieldWidth::k32),
    Field<&StatEntry::bytes>(20, FieldWidth::k64),
    Field<&StatEntry::bytesIn>(28, FieldWidth::k64),
    Field<&StatEntry::sessions>(36, FieldWidth::k32),
    Field<&StatEntry::visitors>(40, FieldWidth::k32),
    Field<&StatEntry::kind>(44, FieldWidth::k8),
    Field<&StatEntry::kind2>(45, FieldWidth::k8),
    Field<&StatEntry::pages>(48, FieldWidth::k32),
    Field<&StatEntry::errors>(52, FieldWidth::k32),
    Field<&StatEntry::sessionStart>(56, FieldWidth::k32),
    Field<&StatEntry::lastHit>(60, FieldWidth::k32),
    Field<&StatEntry::duration>(64, FieldWidth::k32),
};

// A history's header (kDatabaseTimeRecHeaderSize bytes): its item count,
// its slots, and 1 when a second history follows. Then its items: 16 bytes
// each, 12 with a 32-bit value in files before version 5.0.
constexpr size_t kTimeRecCountAt = 4;
constexpr size_t kTimeRecSlotsAt = 8;
constexpr size_t kTimeRecSecondAt = 12;
constexpr size_t kTimeItemSize = 16;
constexpr size_t kNarrowTimeItemSize = 12;
inline constexpr RecordField<TimeRecItem> kTimeItemFields[] = {
    Field<&TimeRecItem::key>(0, FieldWidth::k32),
    Field<&TimeRecItem::value>(4, FieldWidth::k64),
    Field<&TimeRecItem::count>(12, FieldWidth::k32),
};
inline constexpr RecordField<TimeRecItem> kNarrowTimeItemFields[] = {
    Field<&TimeRecItem::key>(0, FieldWidth::k32),
    Field<&TimeRecItem::value>(4, FieldWidth::k32Unsigned),
    Field<&TimeRecItem::count>(8, FieldWidth::k32),
};

// A session record (kDatabaseSessionRecSize bytes; 40 before version 4.05,
// 44 before 5.0), then its events.
constexpr size_t kSessionEventCountAt = 28;
constexpr size_t kSessionEventSize = 8;
inline constexpr RecordField<SessionRec> kSessionFields[] = {
    Field<&SessionRec::lastPageCode>(0, FieldWidth::k32),
    Field<&SessionRec::playEnd>(4, FieldWidth::k32),
    Field<&SessionRec::pagesInSession>(8, FieldWidth::k32),
    Field<&SessionRec::longestSessionPages>(12, FieldWidth::k32),
    Field<&SessionRec::longestSessionTime>(16, FieldWidth::k32),
    Field<&SessionRec::pathStart>(20, FieldWidth::k32),
    Field<&SessionRec::pathHash>(24, FieldWidth::k32),
    WrittenField<&SessionRec::eventCount>(kSessionEventCountAt, FieldWidth::k32),
    {32, FieldWidth::k32,
     [](const SessionRec& s, int) -> int64_t { return s.eventSlots > s.eventCount ? s.eventSlots : s.eventCount; }},
    Field<&SessionRec::sessionReferrer>(36, FieldWidth::k32),
    Field<&SessionRec::bytesInSession>(40, FieldWidth::k32),
};
inline constexpr RecordField<SessionEvent> kSessionEventFields[] = {
    Field<&SessionEvent::value>(0, FieldWidth::k32),
    Field<&SessionEvent::code>(4, FieldWidth::k32),
};

// The clip record's twelve words (48 of its kDatabaseClipRecSize bytes);
// the 12 bytes of its time list behind them are references and stay 0.
inline constexpr RecordField<ClipRecord> kClipFields[] = {
    Field<&ClipRecord::unused0>(0, FieldWidth::k32),
    Field<&ClipRecord::unused1>(4, FieldWidth::k32),
    Field<&ClipRecord::clipSize>(8, FieldWidth::k32),
    Field<&ClipRecord::clipLength>(12, FieldWidth::k16),
    Field<&ClipRecord::unused3>(14, FieldWidth::k8),
    Field<&ClipRecord::quality>(15, FieldWidth::k8),
    Field<&ClipRecord::transferRate>(16, FieldWidth::k32),
    Field<&ClipRecord::secsBuffered>(20, FieldWidth::k32),
    Field<&ClipRecord::maxConcurrent>(24, FieldWidth::k16),
    Field<&ClipRecord::unused6>(26, FieldWidth::k16),
    Field<&ClipRecord::totalPlayTime>(28, FieldWidth::k32),
    Field<&ClipRecord::forwards>(32, FieldWidth::k32),
    Field<&ClipRecord::rewinds>(36, FieldWidth::k32),
    Field<&ClipRecord::uninterruptedPlays>(40, FieldWidth::k32),
    Field<&ClipRecord::unused11>(44, FieldWidth::k32),
};

// One block of a domain, in file order; the weekday lists are one row.
struct DatabaseBlock {
  const char* tag;
  StatList* DomainStats::*list;
  bool weekdayList;
};

inline constexpr DatabaseBlock kDatabaseBlocks[] = {
    {"hour", &DomainStats::hour, false},         {"wkday", &DomainStats::wkday, false},
    {"wdays", nullptr, true},                    {"month", &DomainStats::month, false},
    {"date", &DomainStats::date, false},         {"client", &DomainStats::client, false},
    {"src", &DomainStats::src, false},           {"url", &DomainStats::url, false},
    {"browser", &DomainStats::browser, false},   {"oper", &DomainStats::oper, false},
    {"robot", &DomainStats::robot, false},       {"refer", &DomainStats::refer, false},
    {"rsite", &DomainStats::rsite, false},       {"dir", &DomainStats::dir, false},
    {"groups", &DomainStats::groups, false},     {"topdir", &DomainStats::topdir, false},
    {"type", &DomainStats::type, false},         {"errtoprefs", &DomainStats::errtoprefs, false},
    {"errurl", &DomainStats::errurl, false},     {"pages", &DomainStats::pages, false},
    {"searchstr", &DomainStats::searchstr, false}, {"searchsite", &DomainStats::searchsite, false},
    {"down", &DomainStats::down, false},         {"advert", &DomainStats::advert, false},
    {"adcamp", &DomainStats::adcamp, false},     {"mplayers", &DomainStats::mplayers, false},
    {"audio", &DomainStats::audio, false},       {"video", &DomainStats::video, false},
    {"mtypes", &DomainStats::mtypes, false},     {"prot", &DomainStats::prot, false},
    {"http", &DomainStats::http, false},         {"https", &DomainStats::https, false},
    {"mail", &DomainStats::mail, false},         {"ftp", &DomainStats::ftp, false},
    {"telnet", &DomainStats::telnet, false},     {"dns", &DomainStats::dns, false},
    {"pop3", &DomainStats::pop3, false},         {"real", &DomainStats::realAudio, false},
    {"others", &DomainStats::others, false},     {"broklnk", &DomainStats::broklnk, false},
    {"intbroklnk", &DomainStats::intbroklnk, false}, {"unrecagent", &DomainStats::unrecagent, false},
    {"clusters", &DomainStats::clusters, false}, {"upload", &DomainStats::upload, false},
    {"acodec", &DomainStats::acodec, false},     {"vcodec", &DomainStats::vcodec, false},
    {"cpu", &DomainStats::cpu, false},           {"lang", &DomainStats::lang, false},
    {"billing", &DomainStats::billing, false},
};

// The blocks whose entries carry their counter map.
inline bool DatabaseBlockHasClientMap(const char* tag) {
  auto same = [](const char* a, const char* b) {
    for (; *a && *b; ++a, ++b)
      if ((*a | 0x20) != (*b | 0x20)) return false;
    return *a == *b;
  };
  return same(tag, "broklnk") || same(tag, "intbroklnk") || same(tag, "errtoprefs");
}
