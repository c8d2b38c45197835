// Reading and writing a compact database (".vkdb"): the parsed hits
// themselves, one gzip chunk per day behind a day index. All numbers are
// big-endian; the file is read back as outside input, so every count, length
// and offset in it is checked before use.
#pragma once

#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/reading/logentry.h"

constexpr int kCompactDbBlockEntries = 3650;
constexpr size_t kCompactDbEntrySize = 20;
constexpr size_t kCompactDbBlockSize = 4 + kCompactDbBlockEntries * kCompactDbEntrySize + 8;  // 73012
constexpr int kCompactDbFrameRecords = 10;

struct CompactDayIndexEntry {
  int32_t first_time = 0;  // time value of the day's first record
  int64_t offset = 0;      // file offset of the day's chunk
  int32_t records = 0;
  int32_t payload = 0;  // payload bytes of the chunk's records
};

// A byte buffer with a read cursor: one frame of records.
struct RecordBuffer {
  std::vector<uint8_t> data;
  size_t cursor = 0;

  void Clear() {
    data.clear();
    cursor = 0;
  }
  void PutU16(uint16_t value);
  void PutInt32(int32_t value);
  // A u16 length and the bytes, or 0xFFFF alone for a null text.
  void PutString(const char* text);
  // A u16 count and that many int32.
  void PutIntList(const std::vector<int32_t>& values);
  // The buffer as one frame (int32 byte count, bytes); empties it. 1 done.
  int WriteFrame(gzFile stream);
  // Replaces the buffer with the next frame. 1 done, 0 at a damaged or
  // missing frame.
  int ReadFrame(gzFile stream);

  int GetU16(uint16_t* value);
  int GetInt32(int32_t* value);
  // Points at the next text (length 0xFFFF: *text null). 1 done.
  int GetString(const uint8_t** text, uint16_t* length);
};

class CKV5Database {
 public:
  CKV5Database();
  virtual ~CKV5Database();
  CKV5Database(const CKV5Database&) = delete;
  CKV5Database& operator=(const CKV5Database&) = delete;

  // Opens (creating with mode 0600) the compact database of the name; a new
  // file gets the extended flag given. 1 when ready, 0 on failure.
  int Open(const char* name, int extended);
  // Appends the hit. 1 done, 0 refused or failed.
  int WriteRecord(const LogEntry* entry);
  // Selects the days whose first record lies in [from, to] and opens the
  // first; gives their payload total when asked. 1 done, 0 otherwise.
  int SelectRange(int64_t* total_bytes, int32_t from, int32_t to);
  // The next record into the entry; its texts stay valid until the next
  // call. Gives the record's payload size when asked. 1 done, 0 at the end
  // or on failure.
  int ReadRecord(LogEntry* entry, int32_t* size);
  void Close();
  int64_t CountRecords() const;

  int State() const { return state_; }
  int Extended() const { return extended_; }
  const std::vector<CompactDayIndexEntry>& Index() const { return index_; }

 private:
  int BeginDay(int32_t time);
  int EndDay();
  int FlushIndex();
  int OpenDay(size_t day);
  void CloseDay();
  int ReadIndex(int64_t file_size, int32_t count);
  int DecodeRecord(LogEntry* entry, int32_t* size);
  void Reset();

  int state_ = 0;  // 0 closed, 1 open, 2 writing a day, 3 reading, 4 failed
  std::string file_name_;
  int fd_ = -1;
  gzFile day_stream_ = nullptr;
  std::vector<CompactDayIndexEntry> index_;
  int32_t first_day_ = 0;
  int64_t total_bytes_ = 0;
  int extended_ = 0;
  int32_t day_time_ = 0;
  int64_t day_offset_ = 0;
  int32_t day_records_ = 0;
  int32_t day_payload_ = 0;
  size_t read_cursor_ = 0;
  size_t read_end_ = 0;
  int32_t day_records_read_ = 0;
  RecordBuffer buffer_;
  int frame_records_left_ = 0;
  std::string last_log_name_;
  // Not part of the format: the stream the descriptor belongs to, and the
  // storage the texts of a read entry point into.
  FILE* file_ = nullptr;
  bool name_stored_in_day_ = false;
  std::vector<char> text_;
};
