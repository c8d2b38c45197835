// The byte form of the database's fixed records: the writer and the reader
// both go through one field table per record, so a fault in a table would
// pass any save-and-load test unseen. Each table is checked on its own.
#include <gtest/gtest.h>
#include <zlib.h>

#include <memory>
#include <vector>

#include "engine/database/database.h"
#include "engine/database/database_layout.h"

namespace {

struct Bytes {
  size_t offset;
  size_t size;
};

// Gives every number of the record a value whose bytes are all non-zero,
// packs it and checks that every field lies within the record, sharing no
// byte with another or with the texts and flags placed beside the table;
// that a fresh record unpacked from the bytes holds each loaded field as it
// was; and that the bytes are still those stored databases hold (by their
// CRC-32: a change here makes every existing database unreadable).
template <const auto& Fields, class Record>
void CheckRecord(const char* what, size_t size, std::vector<Bytes> beside, uint32_t crc) {
  SCOPED_TRACE(what);
  std::vector<int> owner(size, -1);
  for (const Bytes& b : beside) {
    ASSERT_LE(b.offset + b.size, size);
    for (size_t i = b.offset; i < b.offset + b.size; ++i) owner[i] = 1000;
  }
  auto record = std::make_unique<Record>();
  int number = 0;
  for (const auto& f : Fields) {
    const size_t width = FieldBytes(f.width);
    for (int k = 0; k < f.count; ++k, ++number) {
      const size_t at = f.offset + k * width;
      ASSERT_LE(at + width, size) << "field at " << f.offset;
      for (size_t i = at; i < at + width; ++i) {
        EXPECT_EQ(owner[i], -1) << "byte " << i << " taken twice";
        owner[i] = number;
      }
      int64_t value = 0;
      for (size_t i = 0; i < width; ++i) value |= static_cast<int64_t>((number * 8 + i) % 127 + 1) << (8 * i);
      if (f.set) f.set(*record, k, value);
    }
  }
  std::vector<uint8_t> bytes(size);
  PackFields<Fields>(*record, bytes.data());
  auto loaded = std::make_unique<Record>();
  UnpackFields<Fields>(bytes.data(), size, *loaded);
  for (const auto& f : Fields) {
    for (int k = 0; k < f.count && f.set; ++k) {
      EXPECT_EQ(f.get(*loaded, k), f.loaded ? f.get(*record, k) : 0) << "field at " << f.offset << "[" << k << "]";
    }
  }
  EXPECT_EQ(crc32(0, bytes.data(), static_cast<uInt>(size)), crc);
}

}  // namespace

TEST(DatabaseLayout, EveryRecordTableRoundTripsAndKeepsItsBytes) {
  CheckRecord<kDomainFields, DomainStats>(
      "domain", kDatabaseDomainBlockSize,
      {{kDomainNameAt, kDomainNameSize}, {kDomainDisplayNameAt, kDomainDisplayNameSize}}, 1310446978u);
  CheckRecord<kListFields, StatList>("list", kDatabaseListHeaderSize, {{kListLabelAt, sizeof StatList::label}},
                                     2925532557u);
  CheckRecord<kEntryFields, StatEntry>(
      "entry", kDatabaseEntrySize,
      {{kEntryNameAt, 4}, {kEntryNameLengthAt, 2}, {kEntryHistoryFlagAt, 4}, {kEntryDetailFlagAt, 4}}, 1490492059u);
  CheckRecord<kTimeItemFields, TimeRecItem>("time item", kTimeItemSize, {}, 1326789439u);
  CheckRecord<kNarrowTimeItemFields, TimeRecItem>("old time item", kNarrowTimeItemSize, {}, 3636711949u);
  CheckRecord<kSessionFields, SessionRec>("session", kDatabaseSessionRecSize, {}, 3337592690u);
  CheckRecord<kSessionEventFields, SessionEvent>("event", kSessionEventSize, {}, 1704477634u);
  CheckRecord<kClipFields, ClipRecord>("clip", kDatabaseClipRecSize, {}, 546189851u);
}

// Older files hold shorter session records: what lies past their end is
// left as a new record has it.
TEST(DatabaseLayout, ShorterSessionRecordsLoadWhatTheyHold) {
  uint8_t bytes[kDatabaseSessionRecSize];
  for (size_t i = 0; i < sizeof bytes; ++i) bytes[i] = static_cast<uint8_t>(i + 1);
  for (const size_t size : {size_t{40}, size_t{44}, kDatabaseSessionRecSize}) {
    SessionRec rec{};
    UnpackFields<kSessionFields>(bytes, size, rec);
    EXPECT_EQ(rec.pathHash, GetBE32(bytes + 24)) << size;
    EXPECT_EQ(rec.sessionReferrer, static_cast<uint32_t>(GetBE32(bytes + 36))) << size;
    EXPECT_EQ(rec.bytesInSession, size > 40 ? static_cast<uint32_t>(GetBE32(bytes + 40)) : 0u) << size;
    EXPECT_EQ(rec.eventCount, 0) << size;  // the events read after it count themselves
  }
}
