/*
 * Runs one fuzz input through the log parsers as a single log. Parser globals are reset first,
 * because header lines leave state there that later data lines are read by, and an earlier input
 * must not decide the result. Lines then go one by one through a shared buffer.
 */
#include "log_fuzz.h"

#include <cstring>
#include <memory>

#include "common/dateformats.h"
#include "engine/reading/field_maps.h"
#include "engine/reading/linereader.h"
#include "engine/reading/logentry.h"
#include "engine/reading/logformat.h"
#include "settings/settings_record.h"

namespace {

// Exactly one line buffer: anything past it is outside the allocation.
char* LineBufferFor(std::string_view line) {
  // The allocation is reused, so a returned pointer holds its line only until the next call.
  static std::unique_ptr<char[]> buffer(new char[kLogLineBufferSize]);
  const size_t n = std::min(line.size(), static_cast<size_t>(kLogLineBufferSize - 1));
  std::memcpy(buffer.get(), line.data(), n);
  buffer[n] = '\0';
  return buffer.get();
}

}  // namespace

void PrepareLogFuzzing() {
  static const bool ready = [] {
    SetDefaultSettings(&gSettings, 0);
    return true;
  }();
  (void)ready;
}

void ResetLogState(LogEntry* entry) {
  LogFormatCode = kFormatUnknown;
  ServerKind = kServerUnknown;
  HeaderDateText[0] = '\0';
  ClearFieldMap(&gLogFieldMap);
  ClearFieldMap(&SavedFieldMap);
  std::memset(gStreamFieldMap.column, 0, sizeof gStreamFieldMap.column);
  ResetZeroByteOverride();
  NormalizeLogDateByOrder(nullptr, nullptr, 0, 0);
  if (entry) ClearLogEntry(entry);
}

void FeedLog(const uint8_t* data, size_t size, std::initializer_list<LineParser> parsers, bool dispatch) {
  PrepareLogFuzzing();
  static LogEntry entry;
  // The entry is static and outlives the input, so it is cleared here along with the globals.
  ResetLogState(&entry);
  LineFields fields;
  ForEachLine(data, size, [&](std::string_view line) {
    char* text = LineBufferFor(line);
    const bool header = IsLogHeaderLine(text);
    if (header || dispatch) ParseLogLine(fields, text, &entry);
    if (header) return;
    for (LineParser parse : parsers) parse(fields, LineBufferFor(line), &entry);
  });
}
