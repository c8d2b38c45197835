#include "engine/reading/linereader.h"

#include <algorithm>
#include <cstring>

#include "engine/core/run_threads.h"
#include "engine/reading/logentry.h"
#include "engine/reading/logformat.h"
#include "engine/reading/logsource.h"
#include "engine/core/run_state.h"

LogReader MainLogReader;

namespace {

constexpr size_t kMaxLineChars = kLogLineBufferSize - 1;

int RefillSize(const LogSource* source, const char* name) {
  if ((source && source->kind == LogSourceKind::kNetwork) || (name && name[0] == '\\')) {
    return kNetworkRefillSize;
  }
  return kLogRefillSize;
}

// Gets more bytes into data; > 0 when some came. Called once every valid
// byte is consumed, or during look-ahead, which appends to the block.
int Refill(LogReader& r, LogSource* source, const char* name) {
  if (!r.block) r.block.reset(new char[kLogBlockBufferSize]);
  size_t want = static_cast<size_t>(RefillSize(source, name));
  if (!r.look_ahead && source) {
    if (!source->ahead_chosen) {
      // Past format detection (whose reads stay on this thread), a run with
      // threads to spare reads and decompresses the log on one of its own.
      source->ahead_chosen = true;
      if (RunThreadCount() > 1) AllowLogReadAhead(source, static_cast<int>(want));
    }
    if (IsReadingAhead(source)) {
      const char* ahead = nullptr;
      const int got = TakeLogSourceBlock(source, name, &ahead);
      if (got <= 0) {
        r.data = r.block.get();  // the taken blocks are gone with the end
        r.offset = r.valid = 0;
        return got;
      }
      r.data = ahead;
      r.offset = 0;
      r.valid = static_cast<size_t>(got);
      r.data_has_nul = std::memchr(ahead, 0, r.valid) != nullptr;
      r.data_has_cr = std::memchr(ahead, '\r', r.valid) != nullptr;
      return got;
    }
  }
  r.data = r.block.get();
  size_t at = 0;
  if (r.look_ahead) {
    at = r.valid;
    const size_t room = kLogBlockBufferSize - at;
    if (room == 0) {
      r.look_ahead_full = true;
      return 0;
    }
    want = std::min(want, room);
  }
  const int got = ReadLogSource(source, name, r.block.get() + at, static_cast<int>(want));
  if (got <= 0) return got;
  // One pass over the block for each: lines are searched for NULs only in
  // a block that has one, and for CRs only in a block that has one (a log
  // with CRs has one near its start, where the pass stops).
  const bool nul = std::memchr(r.block.get() + at, 0, static_cast<size_t>(got)) != nullptr;
  const bool cr = std::memchr(r.block.get() + at, '\r', static_cast<size_t>(got)) != nullptr;
  if (r.look_ahead) {
    r.valid += static_cast<size_t>(got);
    r.data_has_nul = r.data_has_nul || nul;
    r.data_has_cr = r.data_has_cr || cr;
  } else {
    r.offset = 0;
    r.valid = static_cast<size_t>(got);
    r.data_has_nul = nul;
    r.data_has_cr = cr;
  }
  return got;
}

inline bool IsLineEnd(char c) { return c == '\n' || c == '\r'; }

// The first CR or LF in [p, stop), else stop; `cr_possible` tells whether the data
// may hold a CR at all. Two memchr passes beat a byte loop on the long runs
// of text between line ends.
inline const char* FindLineEnd(const char* p, const char* stop, bool cr_possible) {
  const void* lf = std::memchr(p, '\n', static_cast<size_t>(stop - p));
  const char* limit = lf ? static_cast<const char*>(lf) : stop;
  if (!cr_possible) return limit;
  const void* cr = std::memchr(p, '\r', static_cast<size_t>(limit - p));
  return cr ? static_cast<const char*>(cr) : limit;
}

// Consumes the run of CRs and LFs at the read offset.
void SkipLineEnds(LogReader& r, LogSource* source, const char* name) {
  for (;;) {
    if (r.offset >= r.valid && Refill(r, source, name) <= 0) return;
    const char* p = r.data + r.offset;
    const char* end = r.data + r.valid;
    const char* q = p;
    while (q < end && IsLineEnd(*q)) ++q;
    r.offset += static_cast<size_t>(q - p);
    r.position += q - p;
    if (q < end) return;
  }
}

// Consumes bytes up to the next line end and the run of line ends behind
// it. False when the log ended first.
bool DropRestOfLine(LogReader& r, LogSource* source, const char* name) {
  for (;;) {
    if (r.offset >= r.valid && Refill(r, source, name) <= 0) return false;
    const char* p = r.data + r.offset;
    const char* stop = r.data + r.valid;
    const char* q = FindLineEnd(p, stop, r.data_has_cr);
    r.offset += static_cast<size_t>(q - p);
    r.position += q - p;
    if (q < stop) {
      SkipLineEnds(r, source, name);
      return true;
    }
  }
}

// A UTF-8 byte-order mark before the first line is no part of it.
void SkipByteOrderMark(LogReader& r, LogSource* source, const char* name) {
  while (r.valid - r.offset < 3) {
    // Look-ahead keeps what it has; otherwise keep the few bytes by hand.
    if (!r.look_ahead && r.offset < r.valid) return;  // a log shorter than a mark
    if (Refill(r, source, name) <= 0) return;
  }
  const unsigned char* p = reinterpret_cast<const unsigned char*>(r.data + r.offset);
  if (p[0] == 0xEF && p[1] == 0xBB && p[2] == 0xBF) {
    r.offset += 3;
    r.position += 3;
  }
}

}  // namespace

void PrimeLogReader(LogReader& reader) {
  reader.offset = 0;
  reader.valid = 0;
  reader.data_has_nul = false;
  reader.data_has_cr = false;
  reader.position = 0;
  reader.look_ahead = false;
  reader.look_ahead_full = false;
}

void ResetLogReader(LogReader& reader) {
  reader.offset = 0;
  reader.position = 0;
  reader.look_ahead = false;
  reader.look_ahead_full = false;
}

int ReadLogLine(LogReader& r, char* line, LogSource* source, const char* name, size_t* length) {
  if (!line) {
    PrimeLogReader(r);
    return 0;
  }
  if (r.position == 0) SkipByteOrderMark(r, source, name);
  size_t stored = 0;
  bool consumed = false;
  bool nul = false;  // the line holds a NUL byte
  // A line dropped whole: counted as read and rejected, once (format
  // detection reads it again later).
  auto dropLine = [&] {
    if (!r.look_ahead) {
      ++gRunCounters.lines_read;
      ++gRunCounters.unrecognised_lines;
    }
    nul = false;
    stored = 0;
    consumed = false;
  };
  for (;;) {
    if (r.offset >= r.valid && Refill(r, source, name) <= 0) break;
    const char* p = r.data + r.offset;
    const size_t span = std::min(r.valid - r.offset, kMaxLineChars - stored);
    const char* stop = p + span;
    const char* q = FindLineEnd(p, stop, r.data_has_cr);
    const size_t n = static_cast<size_t>(q - p);
    std::memcpy(line + stored, p, n);
    if (r.data_has_nul && n && std::memchr(p, 0, n)) nul = true;
    stored += n;
    r.offset += n;
    r.position += static_cast<int64_t>(n);
    if (n) consumed = true;
    if (q < stop) {  // line end
      consumed = true;
      SkipLineEnds(r, source, name);
      if (!nul) break;
      dropLine();
      continue;
    }
    if (stored == kMaxLineChars) {
      // The line is full; a line end right here simply ends it.
      if (r.offset >= r.valid && Refill(r, source, name) <= 0) break;
      if (IsLineEnd(r.data[r.offset])) {
        SkipLineEnds(r, source, name);
        if (!nul) break;
        dropLine();
        continue;
      }
      // A longer line is dropped whole, up to its line end: a tail read as
      // a line of its own would be a hit its sender chose.
      const bool more = DropRestOfLine(r, source, name);
      dropLine();
      if (!more) break;
    }
  }
  if (nul) dropLine();  // the log's last line, without a line end
  line[stored] = '\0';
  if (length) *length = stored;
  return consumed ? 1 : 0;
}

int ReadLogLine(char* line, LogSource* source, const char* name) {
  return ReadLogLine(MainLogReader, line, source, name);
}

int DetectLogFormat(LineFields& fields, LogReader& r, LogSource* source, LogEntry* entry, const char* name) {
  LogFormatCode = kFormatUnknown;
  PrimeLogReader(r);
  r.look_ahead = true;
  for (int i = 0; i < kDetectLineLimit; ++i) {
    if (LogFormatCode != kFormatUnknown && entry && entry->date) break;
    if (!ReadLogLine(r, r.line, source, name)) break;
    ParseLogLine(fields, r.line, entry);
    if (r.look_ahead_full) break;
  }
  ResetLogReader(r);
  return 1;
}

int DetectLogFormat(LineFields& fields, LogSource* source, LogEntry* entry, const char* name) {
  return DetectLogFormat(fields, MainLogReader, source, entry, name);
}

int64_t GetLogReadPosition() { return MainLogReader.position; }
