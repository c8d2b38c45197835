#include "engine/logentry.h"

#include <cstdint>
#include <utility>

void ClearLogEntry(LogEntry* entry) {
  if (!entry) return;
  std::vector<int32_t> events = std::move(entry->events);
  *entry = LogEntry();
  events.clear();  // keeps its capacity for the next log
  entry->events = std::move(events);
}

LogEntry* CopyLogEntry(LogEntry* target, const LogEntry* source) {
  if (!target || !source || target == source) return target;
  *target = *source;  // the event vector copies into the target's own storage
  // A date held in the source's own buffer must follow into the target's.
  const auto date = reinterpret_cast<uintptr_t>(source->date);
  const auto own = reinterpret_cast<uintptr_t>(source->date_buffer);
  if (source->date && date >= own && date < own + sizeof(source->date_buffer)) {
    target->date = target->date_buffer + (date - own);
  }
  return target;
}
