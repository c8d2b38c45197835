// Read from log lines by the streaming parsers, kept in the session records
// (records/timerec.h) and listed by the session writers.
#pragma once

#include <cstdint>

// The codes of a session's events. Codes 10 to 17 are the player's controls
// (as streaming-server logs name them); a page view is stored under the
// page's 32-bit name hash read as a signed code, so every code outside 1..20
// is a page, negative ones included.
enum SessionEventCode : int32_t {
  kEventSessionStart = 1,
  kEventBytes = 2,
  kEventNextSessionTime = 3,
  kEventReferrer = 4,
  kEventErrorStatus = 5,
  kEventSessionEnd = 6,
  kEventAbort = 10,
  kEventPause = 11,
  kEventResume = 12,
  kEventForward = 13,
  kEventRewind = 14,
  kEventPlayEnd = 15,
  kEventRecordStart = 16,
  kEventRecordEnd = 17,
  kEventLastCode = 20,
};

inline bool IsPageEventCode(int32_t code) { return code < kEventSessionStart || code > kEventLastCode; }
inline bool IsPlayerControlEvent(int32_t code) { return code >= kEventAbort && code <= kEventRecordEnd; }
// The session's own bookkeeping events (start to end), not listed as lines.
inline bool IsSessionMarkEvent(int32_t code) { return code >= kEventSessionStart && code <= kEventSessionEnd; }
