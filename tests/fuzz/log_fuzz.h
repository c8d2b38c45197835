// What the log-parser targets share: a fuzz input read as a log, its lines
// cut as the line reader cuts them and each copied into a line buffer of its
// own size, so that a parser reading or writing past it is caught.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string_view>

struct LineFields;
struct LogEntry;

using LineParser = int (*)(LineFields&, char*, LogEntry*);

// Default settings, once per process.
void PrepareLogFuzzing();

// A new log: format unknown, no field map, no header date, the entry clear.
void ResetLogState(LogEntry* entry);

// Calls `each` with every line of the input, in order: lines end at CR or LF,
// a longer line is cut at the reader's limit.
template <typename Each>
void ForEachLine(const uint8_t* data, size_t size, Each each) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find_first_of("\r\n", at);
    if (end == std::string_view::npos) end = text.size();
    each(text.substr(at, end - at));
    at = text.find_first_not_of("\r\n", end);
    if (at == std::string_view::npos) break;
  }
}

// Reads the input as one log: header lines (and every line when `dispatch`)
// go through ParseLogLine as a run hands them over, each data line also to
// every parser given, on a fresh copy (they cut the line in place).
void FeedLog(const uint8_t* data, size_t size, std::initializer_list<LineParser> parsers, bool dispatch);
