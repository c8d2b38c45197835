/*
 * Stores log hits as gzip chunks appended to one file and reads them back record by record.
 * WriteRecord opens a chunk when the day changes and packs hits into length-prefixed frames;
 * FlushIndex closes it, then writes the chained index blocks and the header. SelectRange picks
 * chunks and ReadRecord decodes them. state_ steers all this: 0 closed, 1 idle, 2 writing a day, 3
 * reading, 4 failed until closed. Chunks share one file position, so only one is open at a time.
 */
#include "engine/database/compact_db_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <ctime>

#include "common/dates.h"
#include "common/pathtokens.h"
#include "engine/database/compact_db.h"
#include "engine/database/database_layout.h"
#include "common/confined_output.h"
#include "common/written_files.h"

namespace {

// A length of 0xFFFF marks a null text, so real texts end at 0xFFFE bytes and an empty one, with
// length 0, stays distinct from null.
constexpr uint16_t kAbsentText = 0xFFFF;
constexpr size_t kMaxTextLength = 0xFFFE;
constexpr int kBaseTexts = 14;
constexpr int kExtendedTexts = 9;
// The largest record the format can hold, and so the largest frame a reader
// accepts.
constexpr size_t kMaxRecordBytes =
    (kBaseTexts + kExtendedTexts) * (2 + kMaxTextLength) + 16 + 48 + 2 + 0xFFFF * 4;
// One record can take 23 texts of 65536 bytes with their length prefix, 66 bytes of numbers and
// count, and 65535 events of 4 bytes: 1769534 bytes in all.
constexpr size_t kMaxFrameBytes = kMaxRecordBytes * kCompactDbFrameRecords;

// Loops because pwrite may store only part of the data, and retries when a signal interrupts it.
// It writes at a given offset and leaves the file position alone. Returns 1 only when every byte
// was written.
int WriteAll(int fd, const uint8_t* data, size_t size, int64_t offset) {
  while (size) {
    const ssize_t n = pwrite(fd, data, size, static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return 0;
    data += n;
    size -= static_cast<size_t>(n);
    offset += n;
  }
  return 1;
}

// The end of the file before size bytes counts as a failure, so callers never see a partly filled
// buffer as good.
int ReadAll(int fd, uint8_t* data, size_t size, int64_t offset) {
  while (size) {
    const ssize_t n = pread(fd, data, size, static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return 0;
    data += n;
    size -= static_cast<size_t>(n);
    offset += n;
  }
  return 1;
}

// gzread returns an int, so a request is held to 1 GiB, well within its range.
int GzReadAll(gzFile stream, uint8_t* data, size_t size) {
  while (size) {
    const unsigned chunk = size > (1u << 30) ? (1u << 30) : static_cast<unsigned>(size);
    const int n = gzread(stream, data, chunk);
    if (n <= 0) return 0;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return 1;
}

// The layout is 4 + 8 + 4 + 4 bytes, big-endian; ReadIndex takes entries apart at the same offsets
// 0, 4, 12 and 16.
void PackEntry(const CompactDayIndexEntry& e, uint8_t* p) {
  PutBE32(p, e.first_time);
  PutBE64(p + 4, e.offset);
  PutBE32(p + 12, e.records);
  PutBE32(p + 16, e.payload);
}

// Dates are "MM/DD/YYYY" with years 1970 to 2038.
int HitTime(const LogEntry* entry, int32_t* out) {
  if (!entry->date) return 0;
  std::tm t{};
  if (!ParseDateText(entry->date, &t, 0)) return 0;
  if (entry->time) ParseClockText(entry->time, &t);
  // tm_year counts from 1900, so 70 to 138 are the years 1970 to 2038. The fields are checked
  // before the conversion so that an odd date is refused, not carried over into another day.
  if (t.tm_sec < 0 || t.tm_sec > 59 || t.tm_min < 0 || t.tm_min > 59 || t.tm_hour < 0 || t.tm_hour > 23 ||
      t.tm_mday < 1 || t.tm_mday > 31 || t.tm_mon < 0 || t.tm_mon > 11 || t.tm_year < 70 || t.tm_year > 138 ||
      t.tm_isdst > 0)
    return 0;
  *out = TmToSeconds(&t);
  return 1;
}

// Holds a value at the nearest end of the range: 3000000000 becomes 2147483647.
int32_t ClampToInt32(int64_t value) {
  if (value > INT32_MAX) return INT32_MAX;
  if (value < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(value);
}

}  // namespace

// ---- RecordBuffer ------------------------------------------------------

void RecordBuffer::PutU16(uint16_t value) {
  uint8_t b[2];
  PutBE16(b, value);
  data.insert(data.end(), b, b + 2);
}

void RecordBuffer::PutInt32(int32_t value) {
  uint8_t b[4];
  PutBE32(b, value);
  data.insert(data.end(), b, b + 4);
}

// The length must be at most kMaxTextLength, or the cast would cut it and the reader would lose
// its place; WriteRecord checks this before it packs anything.
void RecordBuffer::PutString(const char* text) {
  if (!text) {
    PutU16(kAbsentText);
    return;
  }
  const size_t length = strlen(text);
  PutU16(static_cast<uint16_t>(length));
  data.insert(data.end(), reinterpret_cast<const uint8_t*>(text), reinterpret_cast<const uint8_t*>(text) + length);
}

void RecordBuffer::PutIntList(const std::vector<int32_t>& values) {
  PutU16(static_cast<uint16_t>(values.size()));
  for (int32_t v : values) PutInt32(v);
}

// An empty buffer writes nothing and succeeds, since ReadFrame refuses a frame of length 0. The
// buffer is cleared only after both writes succeed.
int RecordBuffer::WriteFrame(gzFile stream) {
  if (data.empty()) return 1;
  uint8_t b[4];
  PutBE32(b, static_cast<int32_t>(data.size()));
  if (gzwrite(stream, b, 4) != 4) return 0;
  if (gzwrite(stream, data.data(), static_cast<unsigned>(data.size())) != static_cast<int>(data.size())) return 0;
  Clear();
  return 1;
}

int RecordBuffer::ReadFrame(gzFile stream) {
  Clear();
  uint8_t b[4];
  if (!GzReadAll(stream, b, 4)) return 0;
  const int32_t length = GetBE32(b);
  // The length comes from the file, so it is bounded before the resize; a damaged value cannot ask
  // for an arbitrary amount of memory.
  if (length <= 0 || static_cast<size_t>(length) > kMaxFrameBytes) return 0;
  data.resize(static_cast<size_t>(length));
  if (!GzReadAll(stream, data.data(), data.size())) {
    Clear();
    return 0;
  }
  return 1;
}

// The cursor moves only after a check that the bytes are there. It therefore never passes the end,
// and the unsigned subtraction cannot wrap.
int RecordBuffer::GetU16(uint16_t* value) {
  if (data.size() - cursor < 2) return 0;
  *value = GetBE16(data.data() + cursor);
  cursor += 2;
  return 1;
}

int RecordBuffer::GetInt32(int32_t* value) {
  if (data.size() - cursor < 4) return 0;
  *value = GetBE32(data.data() + cursor);
  cursor += 4;
  return 1;
}

// The text returned points into the frame, has no terminating NUL and lasts until the buffer is
// cleared or refilled. A null text is a success with *text null.
int RecordBuffer::GetString(const uint8_t** text, uint16_t* length) {
  if (!GetU16(length)) return 0;
  if (*length == kAbsentText) {
    *text = nullptr;
    return 1;
  }
  if (data.size() - cursor < *length) return 0;
  *text = data.data() + cursor;
  cursor += *length;
  return 1;
}

// ---- CKV5Database ------------------------------------------------------

CKV5Database::CKV5Database() { buffer_.data.reserve(102400); }

CKV5Database::~CKV5Database() { Close(); }

// Only forgets the handles and does not close them, so Close must release the stream and the file
// first.
void CKV5Database::Reset() {
  state_ = 0;
  file_name_.clear();
  fd_ = -1;
  file_ = nullptr;
  day_stream_ = nullptr;
  index_.clear();
  first_day_ = 0;
  total_bytes_ = 0;
  extended_ = 0;
  day_time_ = 0;
  day_offset_ = 0;
  day_records_ = 0;
  day_payload_ = 0;
  read_cursor_ = 0;
  read_end_ = 0;
  day_records_read_ = 0;
  buffer_.Clear();
  frame_records_left_ = 0;
  last_log_name_.clear();
  name_stored_in_day_ = false;
}

// An open day is finished and indexed first, while the descriptor is still usable. fd_ belongs to
// file_, so the fclose closes it too. On an object that is already closed this does nothing
// harmful and may be repeated.
void CKV5Database::Close() {
  if (state_ == 2) FlushIndex();
  if (day_stream_) gzclose(day_stream_);
  day_stream_ = nullptr;
  if (file_) fclose(file_);
  Reset();
}

// Closes whatever was open before. An empty file gets a fresh header and index block; any other
// must carry the right magic, version and a readable index. Every failure leaves the object
// closed.
int CKV5Database::Open(const char* name, int extended) {
  Close();
  char path[kPathTokenBufferSize];
  MakeCompactDatabaseName(name, 1, path, sizeof path);
  if (!path[0]) return 0;
  // Create it private first; the written-file list then sees it opened for
  // update like any other file a run writes.
  const int created = OpenOutputFd(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  // A negative result does not stop the open: O_EXCL also fails when the database exists already,
  // and the update open below decides.
  if (created >= 0) close(created);
  FILE* file = OpenOutputFile(path, "r+b");
  if (!file) return 0;
  file_ = file;
  fd_ = fileno(file);
  file_name_ = path;
  struct stat st;
  if (fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
    Close();
    return 0;
  }
  uint8_t header[kCompactDbHeaderSize] = {};
  if (st.st_size == 0) {
    memcpy(header, "VXXDB", 6);
    memcpy(header + 6, "5.0", 4);
    header[28] = extended ? 1 : 0;
    // The first index block has its fixed place right behind the 32-byte header. It is reserved
    // now because the day chunks are appended after it.
    std::vector<uint8_t> block(kCompactDbBlockSize, 0);
    if (!WriteAll(fd_, header, sizeof header, 0) || !WriteAll(fd_, block.data(), block.size(), 32)) {
      Close();
      return 0;
    }
    extended_ = extended ? 1 : 0;
    state_ = 1;
    return 1;
  }
  if (!ReadAll(fd_, header, sizeof header, 0) || memcmp(header, "VXXDB", 6) != 0 ||
      memcmp(header + 6, "5.0", 4) != 0) {
    Close();
    return 0;
  }
  const int32_t count = GetBE32(header + 12);
  first_day_ = GetBE32(header + 16);
  total_bytes_ = GetBE64(header + 20);
  // For an existing file the stored flag decides the record layout and the caller's argument is
  // ignored, as all its records must decode alike.
  extended_ = header[28] != 0 ? 1 : 0;
  if (!ReadIndex(st.st_size, count)) {
    Close();
    return 0;
  }
  state_ = 1;
  return 1;
}

// Follows the chain of index blocks from offset 32 until count entries are read. The count is
// first tested against the file size, so the reserve below stays in proportion to the file. With a
// count of 0 no block is read.
int CKV5Database::ReadIndex(int64_t file_size, int32_t count) {
  if (count < 0 || static_cast<int64_t>(count) * static_cast<int64_t>(kCompactDbEntrySize) > file_size) return 0;
  index_.reserve(static_cast<size_t>(count));
  int64_t block = 32;
  std::vector<uint8_t> bytes;
  while (index_.size() < static_cast<size_t>(count)) {
    uint8_t b[8];
    if (block < 32 || block > file_size - 4 || !ReadAll(fd_, b, 4, block)) return 0;
    const int32_t n = GetBE32(b);
    // Every block must bring entries, so a chain of blocks cannot loop.
    if (n <= 0 || n > kCompactDbBlockEntries) return 0;
    // A block may hold more entries than the header still counts; the surplus is left unread.
    const size_t wanted = std::min(static_cast<size_t>(n), static_cast<size_t>(count) - index_.size());
    bytes.resize(wanted * kCompactDbEntrySize);
    if (!ReadAll(fd_, bytes.data(), bytes.size(), block + 4)) return 0;
    for (size_t i = 0; i < wanted; ++i) {
      const uint8_t* p = bytes.data() + i * kCompactDbEntrySize;
      CompactDayIndexEntry e;
      e.first_time = GetBE32(p);
      e.offset = GetBE64(p + 4);
      e.records = GetBE32(p + 12);
      e.payload = GetBE32(p + 16);
      if (e.offset < static_cast<int64_t>(kCompactDbHeaderSize) || e.offset >= file_size || e.records < 0) return 0;
      index_.push_back(e);
    }
    if (index_.size() == static_cast<size_t>(count)) break;
    // The link to the next block lies behind all n entries of this one, not behind a fixed
    // capacity.
    const int64_t next_at = block + 4 + static_cast<int64_t>(n) * static_cast<int64_t>(kCompactDbEntrySize);
    if (!ReadAll(fd_, b, 8, next_at)) return 0;
    block = GetBE64(b);
  }
  return 1;
}

// The chunk begins at the end of the file. The duplicated descriptor shares its position with fd_,
// so the gzip stream writes from there, while gzclose closes only the duplicate and fd_ stays
// open.
int CKV5Database::BeginDay(int32_t time) {
  const off_t end = lseek(fd_, 0, SEEK_END);
  if (end < 0) return 0;
  const int copy = fcntl(fd_, F_DUPFD_CLOEXEC, 0);
  if (copy < 0) return 0;
  day_stream_ = gzdopen(copy, "wb");
  if (!day_stream_) {
    close(copy);
    return 0;
  }
  day_time_ = time;
  day_offset_ = end;
  day_records_ = 0;
  day_payload_ = 0;
  buffer_.Clear();
  name_stored_in_day_ = false;
  return 1;
}

int CKV5Database::EndDay() {
  if (!day_stream_) return 1;
  int ok = buffer_.WriteFrame(day_stream_);
  // gzclose stands first in the expression so that the stream is released even when the last frame
  // could not be written.
  ok = (gzclose(day_stream_) == Z_OK) && ok;
  day_stream_ = nullptr;
  buffer_.Clear();
  // A chunk that did not reach the file is not indexed: the reader would
  // fail on it.
  if (ok) {
    index_.push_back({day_time_, day_offset_, day_records_, day_payload_});
    // The total comes from the file and may be anything: hold it at the top.
    total_bytes_ = day_payload_ > INT64_MAX - total_bytes_ ? INT64_MAX : total_bytes_ + day_payload_;
  }
  day_time_ = 0;
  day_offset_ = 0;
  day_records_ = 0;
  day_payload_ = 0;
  return ok;
}

// Finishes the open day, then writes the index blocks and last the header that counts them. Any
// failure sets state 4, which refuses further reads and writes until the file is closed.
int CKV5Database::FlushIndex() {
  if (!EndDay()) {
    state_ = 4;
    return 0;
  }
  // SelectRange and a later load rely on time order; the stable sort keeps chunks with equal times
  // in the order they were written.
  std::stable_sort(index_.begin(), index_.end(), [](const CompactDayIndexEntry& a, const CompactDayIndexEntry& b) {
    return a.first_time < b.first_time;
  });
  const off_t end = lseek(fd_, 0, SEEK_END);
  if (end < 0) {
    state_ = 4;
    return 0;
  }
  std::vector<uint8_t> block;
  size_t done = 0;
  int64_t at = 32;
  int number = 0;
  // The body runs once even for an empty index, which then writes a block with 0 entries.
  do {
    const size_t n = std::min(index_.size() - done, static_cast<size_t>(kCompactDbBlockEntries));
    const bool last = done + n == index_.size();
    // The first block stays at 32 and further ones go behind the data. With three blocks and a
    // file end of 5000, they lie at 32, 5000 and 5000 + kCompactDbBlockSize, and the last one
    // links to 0.
    const int64_t next = last ? 0 : (number == 0 ? static_cast<int64_t>(end) : at + kCompactDbBlockSize);
    block.assign(4 + n * kCompactDbEntrySize + 8, 0);
    PutBE32(block.data(), static_cast<int32_t>(n));
    for (size_t i = 0; i < n; ++i) PackEntry(index_[done + i], block.data() + 4 + i * kCompactDbEntrySize);
    PutBE64(block.data() + 4 + n * kCompactDbEntrySize, next);
    if (!WriteAll(fd_, block.data(), block.size(), at)) {
      state_ = 4;
      return 0;
    }
    done += n;
    at = next;
    ++number;
  } while (done < index_.size());
  // These 16 bytes replace header bytes 12 to 27: count, first day and total. The magic, the
  // version and the extended flag at 28 stay as they were.
  uint8_t header[16];
  PutBE32(header, static_cast<int32_t>(index_.size()));
  PutBE32(header + 4, first_day_);
  PutBE64(header + 8, total_bytes_);
  if (!WriteAll(fd_, header, sizeof header, 12)) {
    state_ = 4;
    return 0;
  }
  state_ = 1;
  return 1;
}

// Accepts hits only in state 1 or 2, so not during a range read. All size checks come before the
// first byte is packed; a refused hit leaves the buffer and the open day unchanged.
int CKV5Database::WriteRecord(const LogEntry* entry) {
  if (!entry || (state_ != 1 && state_ != 2)) return 0;
  // This order is the order in the file and must match the field table in DecodeRecord. Slot 0 is
  // the log name, set further down only when it has to be stored.
  const char* texts[kBaseTexts + kExtendedTexts] = {
      nullptr,          entry->date,       entry->time,       entry->client,       entry->url,
      entry->agent,     entry->status,     entry->method,     entry->vhost,        entry->referrer,
      entry->cookie,    entry->user,       entry->destination, entry->protocol,    entry->client_cpu,
      entry->client_os, entry->os_version, entry->player_id,  entry->player_language, entry->player_version,
      entry->audio_codec, entry->video_codec, entry->extra_text};
  const int text_count = extended_ ? kBaseTexts + kExtendedTexts : kBaseTexts;
  const char* log_name = entry->file ? entry->file : "";
  // What the format cannot hold is refused whole rather than cut.
  if (strlen(log_name) > kMaxTextLength) return 0;
  for (int i = 1; i < text_count; ++i)
    if (texts[i] && strlen(texts[i]) > kMaxTextLength) return 0;
  if (extended_ && entry->events.size() > 0xFFFF) return 0;

  int32_t t = 0;
  const bool valid = HitTime(entry, &t);
  // Days are counted in 86400-second steps: 86399 falls in day 0 and 86400 in day 1. Going back to
  // an earlier day opens a new chunk as well, so one day may own several.
  bool new_day;
  if (valid)
    new_day = state_ != 2 || t / 86400 != day_time_ / 86400;
  else {
    // A hit without a usable time joins the open day. If none is open, it starts a chunk under the
    // time of the last index entry, or 0 for an empty index.
    new_day = state_ != 2;
    if (new_day) t = index_.empty() ? 0 : index_.back().first_time;
  }
  if (new_day) {
    if (state_ == 2 && !EndDay()) {
      state_ = 4;
      return 0;
    }
    if (!BeginDay(t)) {
      state_ = 4;
      return 0;
    }
    // Zero stands for not set yet, so the first chunk always sets it and later ones only lower it.
    if (first_day_ == 0 || first_day_ > t) first_day_ = t;
    state_ = 2;
  }
  // The log name is stored only when it changes, but always in the first record of a chunk.
  // Reading can therefore start at any chunk without knowing the ones before.
  if (!name_stored_in_day_ || last_log_name_ != log_name) {
    texts[0] = log_name;
    last_log_name_ = log_name;
    name_stored_in_day_ = true;
  }
  // Starts with the four 32-bit numbers each record has. Length prefixes are not counted: a date
  // of 10 and a time of 8 characters with no other text give 16 + 18 = 34.
  int64_t payload = 16;
  for (int i = 0; i < text_count; ++i) {
    buffer_.PutString(texts[i]);
    if (texts[i]) payload += static_cast<int64_t>(strlen(texts[i]));
  }
  buffer_.PutInt32(entry->port);
  buffer_.PutInt32(entry->duration);
  // Byte counts beyond the 32-bit field are held at its top, not wrapped.
  buffer_.PutInt32(ClampToInt32(entry->bytes));
  buffer_.PutInt32(ClampToInt32(static_cast<int64_t>(std::min<uint64_t>(entry->bytes_in, INT32_MAX))));
  if (extended_) {
    const int32_t numbers[12] = {entry->extra_number,  entry->server_cpu,   entry->file_length,
                                 entry->file_size,     entry->buffer_count, entry->buffer_time,
                                 entry->quality,       entry->packets_sent, entry->packets_received,
                                 entry->average_bandwidth, entry->start_time, entry->play_duration};
    for (int32_t v : numbers) buffer_.PutInt32(v);
    buffer_.PutIntList(entry->events);
    payload += 48 + 4 * static_cast<int64_t>(entry->events.size());
  }
  ++day_records_;
  day_payload_ = ClampToInt32(static_cast<int64_t>(day_payload_) + payload);
  // Frames end at fixed multiples of the day's record count, which ReadRecord relies on to know
  // when the next one starts. A shorter remainder is written by EndDay.
  if (day_records_ % kCompactDbFrameRecords == 0 && !buffer_.WriteFrame(day_stream_)) {
    state_ = 4;
    return 0;
  }
  return 1;
}

// The seek comes before the duplication because both descriptors share one position; the gzip
// reader starts at the chunk's offset.
int CKV5Database::OpenDay(size_t day) {
  const CompactDayIndexEntry& e = index_[day];
  if (lseek(fd_, static_cast<off_t>(e.offset), SEEK_SET) < 0) return 0;
  const int copy = fcntl(fd_, F_DUPFD_CLOEXEC, 0);
  if (copy < 0) return 0;
  day_stream_ = gzdopen(copy, "rb");
  if (!day_stream_) {
    close(copy);
    return 0;
  }
  day_records_read_ = 0;
  frame_records_left_ = 0;
  buffer_.Clear();
  return 1;
}

void CKV5Database::CloseDay() {
  if (day_stream_) gzclose(day_stream_);
  day_stream_ = nullptr;
  buffer_.Clear();
  frame_records_left_ = 0;
  day_records_read_ = 0;
}

// Writes out an open day first, so that its hits can be found too. A chunk is chosen by the time
// it was opened with, both limits included, not by the times of its single hits. Returns 0 when
// none matches.
int CKV5Database::SelectRange(int64_t* total_bytes, int32_t from, int32_t to) {
  if (state_ == 2 && !FlushIndex()) return 0;
  if (state_ != 1) return 0;
  size_t first = index_.size();
  size_t end = index_.size();
  int64_t total = 0;
  for (size_t i = 0; i < index_.size(); ++i) {
    const int32_t t = index_[i].first_time;
    if (t < from || t > to) continue;
    if (first == index_.size()) first = i;
    // The range is half open: matches at entries 2, 3 and 4 give first 2 and end 5.
    end = i + 1;
    total += index_[i].payload;
  }
  if (first == index_.size()) return 0;
  if (!OpenDay(first)) {
    state_ = 4;
    return 0;
  }
  read_cursor_ = first;
  read_end_ = end;
  if (total_bytes) *total_bytes = total;
  state_ = 3;
  return 1;
}

// Without a chosen range it starts one over all times from 0 up. At the end of the range it
// returns 0 and goes back to state 1, so one more call starts again from the first chunk. A
// damaged frame or record sets state 4.
int CKV5Database::ReadRecord(LogEntry* entry, int32_t* size) {
  if (!entry) return 0;
  if (state_ != 3 && !SelectRange(nullptr, 0, INT32_MAX)) return 0;
  // A loop rather than a single test, because a chunk in the index may hold 0 records and is then
  // passed over.
  while (day_records_read_ >= index_[read_cursor_].records) {
    CloseDay();
    if (read_cursor_ + 1 >= read_end_) {
      state_ = 1;
      read_cursor_ = 0;
      read_end_ = 0;
      return 0;
    }
    ++read_cursor_;
    if (!OpenDay(read_cursor_)) {
      state_ = 4;
      return 0;
    }
  }
  if (frame_records_left_ == 0) {
    if (!buffer_.ReadFrame(day_stream_)) {
      state_ = 4;
      return 0;
    }
    // Set to the full count even for a chunk's shorter last frame; the record count in the index
    // ends the chunk before the difference matters.
    frame_records_left_ = kCompactDbFrameRecords;
    // Each text takes at least two bytes in the frame, so this holds every
    // text of a record with its terminating NUL.
    if (text_.size() < buffer_.data.size()) text_.resize(buffer_.data.size());
  }
  if (!DecodeRecord(entry, size)) {
    state_ = 4;
    return 0;
  }
  --frame_records_left_;
  ++day_records_read_;
  return 1;
}

// Reads exactly what WriteRecord packed, in the same order, and copies each text into text_ with a
// NUL. text_ is filled from its start for every record, so the strings of an entry last only until
// the next read.
int CKV5Database::DecodeRecord(LogEntry* entry, int32_t* size) {
  ClearLogEntry(entry);
  char** fields[kBaseTexts + kExtendedTexts] = {
      nullptr,           &entry->date,        &entry->time,       &entry->client,          &entry->url,
      &entry->agent,     &entry->status,      &entry->method,     &entry->vhost,           &entry->referrer,
      &entry->cookie,    &entry->user,        &entry->destination, &entry->protocol,       &entry->client_cpu,
      &entry->client_os, &entry->os_version,  &entry->player_id,  &entry->player_language, &entry->player_version,
      &entry->audio_codec, &entry->video_codec, &entry->extra_text};
  const int text_count = extended_ ? kBaseTexts + kExtendedTexts : kBaseTexts;
  int64_t payload = 16;
  size_t used = 0;
  for (int i = 0; i < text_count; ++i) {
    const uint8_t* text;
    uint16_t length;
    if (!buffer_.GetString(&text, &length)) return 0;
    // An absent text leaves its field as ClearLogEntry set it; an absent log name means the one of
    // the record before.
    if (!text) continue;
    if (text_.size() - used < static_cast<size_t>(length) + 1) return 0;
    char* out = text_.data() + used;
    memcpy(out, text, length);
    out[length] = '\0';
    used += static_cast<size_t>(length) + 1;
    payload += length;
    if (i == 0)
      last_log_name_.assign(out, length);
    else
      *fields[i] = out;
  }
  // Points into the object's own string, which a later record with another log name overwrites.
  entry->file = last_log_name_.data();
  int32_t bytes_in = 0;
  int32_t bytes = 0;
  if (!buffer_.GetInt32(&entry->port) || !buffer_.GetInt32(&entry->duration) || !buffer_.GetInt32(&bytes) ||
      !buffer_.GetInt32(&bytes_in))
    return 0;
  entry->bytes = bytes;
  entry->bytes_in = bytes_in > 0 ? static_cast<uint64_t>(bytes_in) : 0;
  if (extended_) {
    int32_t* numbers[12] = {&entry->extra_number,  &entry->server_cpu,   &entry->file_length,
                            &entry->file_size,     &entry->buffer_count, &entry->buffer_time,
                            &entry->quality,       &entry->packets_sent, &entry->packets_received,
                            &entry->average_bandwidth, &entry->start_time, &entry->play_duration};
    for (int32_t* n : numbers)
      if (!buffer_.GetInt32(n)) return 0;
    uint16_t count;
    if (!buffer_.GetU16(&count)) return 0;
    // This one check covers the whole list, so the reads in the loop below cannot fail.
    if (buffer_.data.size() - buffer_.cursor < static_cast<size_t>(count) * 4) return 0;
    entry->events.resize(count);
    for (uint16_t i = 0; i < count; ++i) buffer_.GetInt32(&entry->events[i]);
    payload += 48 + 4 * static_cast<int64_t>(count);
  }
  if (size) *size = ClampToInt32(payload);
  return 1;
}

// Adds up the index only; hits of a day still being written count once that day has ended.
int64_t CKV5Database::CountRecords() const {
  int64_t total = 0;
  for (const CompactDayIndexEntry& e : index_) total += e.records;
  return total;
}
