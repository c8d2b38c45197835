// What the statistics database writer and reader share: big-endian byte
// packing, the clip record's byte form and the order of a domain's blocks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "engine/domains.h"
#include "engine/timerec.h"

// The high byte goes first whatever the host's own byte order, so 0x1234 is stored as 12 34. The
// writes are single bytes, so p needs no alignment, just two writable bytes.
inline void PutBE16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v >> 8);
  p[1] = static_cast<uint8_t>(v);
}
// The value passes through uint32_t so that the shifts work on its plain bit pattern. A negative
// number keeps its two's complement form: -2 is stored as FF FF FF FE, and GetBE32 turns that back
// into -2.
inline void PutBE32(uint8_t* p, int32_t value) {
  const uint32_t v = static_cast<uint32_t>(value);
  p[0] = static_cast<uint8_t>(v >> 24);
  p[1] = static_cast<uint8_t>(v >> 16);
  p[2] = static_cast<uint8_t>(v >> 8);
  p[3] = static_cast<uint8_t>(v);
}
// The upper half goes to p and the lower half to p + 4, which keeps all eight bytes in falling
// order of weight.
inline void PutBE64(uint8_t* p, int64_t value) {
  const uint64_t v = static_cast<uint64_t>(value);
  PutBE32(p, static_cast<int32_t>(static_cast<uint32_t>(v >> 32)));
  PutBE32(p + 4, static_cast<int32_t>(static_cast<uint32_t>(v)));
}
inline void PutBEDouble(uint8_t* p, double value) {
  int64_t bits;
  // memcpy takes over the bit pattern without converting the number, so a fraction, an infinity or
  // a negative zero is kept exactly.
  memcpy(&bits, &value, sizeof bits);
  PutBE64(p, bits);
}
inline uint16_t GetBE16(const uint8_t* p) {
  return static_cast<uint16_t>((p[0] << 8) | p[1]);
}
inline int32_t GetBE32(const uint8_t* p) {
  // Each byte is widened to uint32_t before it is shifted. As a plain int, a first byte of 0x80 or
  // more would be shifted into the sign bit.
  return static_cast<int32_t>((static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
                              (static_cast<uint32_t>(p[2]) << 8) | static_cast<uint32_t>(p[3]));
}
inline int64_t GetBE64(const uint8_t* p) {
  // The inner casts to uint32_t stop sign extension. Without the one on the lower half, a stored
  // FF FF FF FE there would turn all 32 upper bits into ones and wipe out the upper half.
  return static_cast<int64_t>((static_cast<uint64_t>(static_cast<uint32_t>(GetBE32(p))) << 32) |
                              static_cast<uint64_t>(static_cast<uint32_t>(GetBE32(p + 4))));
}

// The clip record's twelve words (48 bytes); the 12 bytes of its time list
// behind them are references and stay 0.
inline void PackClipRecord(const ClipRecord* c, uint8_t* b) {
  PutBE32(b + 0, c->unused0);
  PutBE32(b + 4, c->unused1);
  PutBE32(b + 8, static_cast<int32_t>(c->clipSize));
  // The word at offset 12 is split into a 16-bit length and two single bytes, and the word at 24
  // into two 16-bit values. Each part is therefore packed by itself at its own offset.
  PutBE16(b + 12, c->clipLength);
  b[14] = c->unused3;
  b[15] = c->quality;
  PutBE32(b + 16, static_cast<int32_t>(c->transferRate));
  PutBE32(b + 20, static_cast<int32_t>(c->secsBuffered));
  PutBE16(b + 24, c->maxConcurrent);
  PutBE16(b + 26, c->unused6);
  PutBE32(b + 28, static_cast<int32_t>(c->totalPlayTime));
  PutBE32(b + 32, static_cast<int32_t>(c->forwards));
  PutBE32(b + 36, static_cast<int32_t>(c->rewinds));
  PutBE32(b + 40, static_cast<int32_t>(c->uninterruptedPlays));
  PutBE32(b + 44, c->unused11);
}
// Mirrors PackClipRecord offset for offset, so a change to one needs the same change in the other.
// Only the fields assigned here are written; the rest of the record stays as the caller set it up.
inline void UnpackClipRecord(const uint8_t* b, ClipRecord* c) {
  c->unused0 = GetBE32(b + 0);
  c->unused1 = GetBE32(b + 4);
  // An unsigned value survives the detour through int32_t: 4,000,000,000 comes out of GetBE32 as a
  // negative number and the cast restores it.
  c->clipSize = static_cast<uint32_t>(GetBE32(b + 8));
  c->clipLength = GetBE16(b + 12);
  c->unused3 = b[14];
  c->quality = b[15];
  c->transferRate = static_cast<uint32_t>(GetBE32(b + 16));
  c->secsBuffered = static_cast<uint32_t>(GetBE32(b + 20));
  c->maxConcurrent = GetBE16(b + 24);
  c->unused6 = GetBE16(b + 26);
  c->totalPlayTime = static_cast<uint32_t>(GetBE32(b + 28));
  c->forwards = static_cast<uint32_t>(GetBE32(b + 32));
  c->rewinds = static_cast<uint32_t>(GetBE32(b + 36));
  c->uninterruptedPlays = static_cast<uint32_t>(GetBE32(b + 40));
  c->unused11 = GetBE32(b + 44);
}

// One block of a domain, in file order; the weekday lists are one row.
struct DatabaseBlock {
  const char* tag;
  // Names the member of a DomainStats this block stands for, not a list itself; it has to be
  // applied to a domain to reach one. It is null in the weekday row, so weekdayList must be tested
  // first.
  StatList* DomainStats::*list;
  bool weekdayList;
};

// The row order is the block order in the file, so moving or inserting a row changes the layout
// for writer and reader alike. A tag need not match its member's name: "real" stands for
// realAudio.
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
  // Setting bit 0x20 folds ASCII letters to lower case, so "BrokLnk" matches "broklnk".
  auto same = [](const char* a, const char* b) {
    for (; *a && *b; ++a, ++b)
      if ((*a | 0x20) != (*b | 0x20)) return false;
    // The loop ends when either text does. Both must be at their final zero here, so a mere prefix
    // such as "errtopref" does not match.
    return *a == *b;
  };
  return same(tag, "broklnk") || same(tag, "intbroklnk") || same(tag, "errtoprefs");
}
