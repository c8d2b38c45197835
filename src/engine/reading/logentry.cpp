/*
 * Empties, copies and fills a reused log entry. Its texts are plain pointers, so the care goes
 * into pointers that lead into the entry's own buffers and into the event vector's storage.
 */
#include "engine/reading/logentry.h"

#include <cstdint>
#include <cstring>
#include <utility>

void ClearLogEntry(LogEntry* entry) {
  if (!entry) return;
  // Taken out first, because assigning a fresh entry over this one would give up the vector's
  // storage.
  std::vector<int32_t> events = std::move(entry->events);
  *entry = LogEntry();
  events.clear();  // keeps its capacity for the next log
  entry->events = std::move(events);
}

void ClearParsedFields(LogEntry* entry) {
  if (!entry) return;
  char* const file = entry->file;
  const int32_t line_number = entry->line_number;
  ClearLogEntry(entry);
  entry->file = file;
  entry->line_number = line_number;
}

LogEntry* CopyLogEntry(LogEntry* target, const LogEntry* source) {
  if (!target || !source || target == source) return target;
  *target = *source;  // the event vector copies into the target's own storage
  // A date held in the source's own buffer must follow into the target's.
  const auto date = reinterpret_cast<uintptr_t>(source->date);
  const auto own = reinterpret_cast<uintptr_t>(source->date_buffer);
  if (source->date && date >= own && date < own + sizeof(source->date_buffer)) {
    // The offset is kept: a date 3 bytes into the source's buffer lands 3 bytes into the target's.
    target->date = target->date_buffer + (date - own);
  }
  const auto time = reinterpret_cast<uintptr_t>(source->time);
  const auto own_time = reinterpret_cast<uintptr_t>(source->time_buffer);
  if (source->time && time >= own_time && time < own_time + sizeof(source->time_buffer)) {
    target->time = target->time_buffer + (time - own_time);
  }
  return target;
}

void StoreEntryTime(LogEntry* entry, const char* text) {
  if (!entry) return;
  if (!text) {
    entry->time = nullptr;
    return;
  }
  if (text != entry->time_buffer) {
    const size_t n = strnlen(text, sizeof(entry->time_buffer) - 1);
    // At most 15 characters leave room for the NUL; memmove, since text may point further into
    // this same buffer.
    std::memmove(entry->time_buffer, text, n);
    entry->time_buffer[n] = '\0';
  }
  entry->time = entry->time_buffer;
}
