/*
 * Splits a client's hits into sessions by the gaps between them, and keeps the entry, the list
 * totals and, in session detail mode, the entry's event record in step. TrackStatSession must run
 * before TrackClipEvents for a hit, since it sets the sessionState that tells whether a play
 * continues the same session. CloseStatSession ends the session still open after the last hit.
 * Post-calculation walks the recorded events, so their order matters.
 */
#include "engine/lists/statlist.h"

#include "engine/core/engine_settings.h"
#include "common/http_status.h"
#include "common/numbers.h"
#include "engine/reading/logformat.h"

namespace {

constexpr int32_t kHitSeconds = 30;
constexpr int32_t kStreamingMode = 3;

}  // namespace

// ---- Sessions and clip events of the hit being counted ----

static void EndSession(StatList* list, StatEntry* e, SessionRec* rec, int32_t lastHit, int32_t nextTime) {
  // A last hit earlier than the start still gives a positive length. Bytes, end and next time must
  // stay adjacent and in this order, because ReopenClosedSessions recognises a close by that
  // sequence.
  int64_t length = static_cast<int64_t>(lastHit) - e->sessionStart;
  if (length < 0) length = -length;
  const int32_t d = AddClamped32(0, length);
  e->duration = AddClamped32(e->duration, d);
  list->duration = AddClamped32(list->duration, d);
  if (rec) {
    SessionRecAdd(rec, kEventBytes, static_cast<int32_t>(rec->bytesInSession));
    SessionRecAdd(rec, kEventSessionEnd, lastHit);
    SessionRecAdd(rec, kEventNextSessionTime, nextTime);
    if (d > rec->longestSessionTime) rec->longestSessionTime = d;
    if (rec->pagesInSession > rec->longestSessionPages) rec->longestSessionPages = rec->pagesInSession;
  }
}

// Returns the page code recorded before this hit, 0 without a session record. Outside streaming
// mode, with a 30-minute limit and hits at 1000, 1100 and 3000, the second stays in the session
// and the third opens a new one (1900 - 30 is over 1800); the first session lasts 100 seconds plus
// the 30 added at its opening.
int32_t TrackStatSession(StatList* list, StatEntry* e, uint32_t bytes, int32_t time, int32_t previousHitTime,
                         int32_t mask, int32_t pageCode, int32_t status) {
  if (!list || !e) return 0;
  SessionRec* rec = list->detailMode == kDetailSession ? e->session : nullptr;
  const int32_t result = rec ? rec->lastPageCode : 0;
  const int64_t hitLength = EngineAnalysisMode() == kStreamingMode ? list->sessionTimeout : kHitSeconds;

  uint8_t state = 0;
  if (e->sessions == 0) {
    e->duration = 0;
    if (rec) rec->bytesInSession = 0;
    state = 1;
  } else {
    int64_t gap = static_cast<int64_t>(time) - previousHitTime;
    // A hit older than the previous one counts as no gap, so it does not split the session.
    if (gap < 0) gap = 0;
    if (gap - hitLength > static_cast<int64_t>(EngineSessionTimeMinutes()) * 60) {
      EndSession(list, e, rec, previousHitTime, time);
      state = 2;
    }
  }
  list->sessionState = state;
  if (state) {
    e->duration = AddClamped32(e->duration, kHitSeconds);
    list->duration = AddClamped32(list->duration, kHitSeconds);
    ++e->sessions;
    ++list->sessions;
    e->sessionStart = time;
    if (rec) {
      rec->pagesInSession = 0;
      SessionRecAdd(rec, kEventSessionStart, time);
      if ((mask & kCountSessionReferrer) && list->cursor != 0)
        SessionRecAdd(rec, kEventReferrer, list->cursor);
    }
  }
  if (pageCode != 0 && rec) {
    ++rec->pagesInSession;
    // Goes in before its page, because the session walk applies an error status to the page event
    // that follows.
    if (status > kHttpTemporaryRedirect) SessionRecAdd(rec, kEventErrorStatus, status);
    SessionRecAdd(rec, pageCode, time);
    rec->lastPageCode = pageCode;
  }
  if (rec) rec->bytesInSession += bytes;
  return result;
}

StatEntry* CloseStatSession(StatList* list, StatEntry* e, int32_t time) {
  if (!list || !e) return e;
  SessionRec* rec = list->detailMode == kDetailSession ? e->session : nullptr;
  // Room for just the closing events (see EndSession): a record closed
  // after reading grows no more in its pass.
  SessionRecReserve(rec, 3);
  // Equal end and next times mark this close as one a later pass may take back; a close on a real
  // gap has a later next time.
  EndSession(list, e, rec, time, time);
  return e;
}

StatEntry* TrackClipEvents(StatList* list, StatEntry* client, StatEntry* clipEntry, const ClipHitInfo& hit,
                           int32_t time, int32_t status) {
  if (!list || !client || !clipEntry || !client->session || !clipEntry->clip) return client;
  SessionRec* rec = client->session;
  ClipRecord* clip = clipEntry->clip;
  // The last second played: a start at 100 with duration 10 ends at 109.
  const int32_t end = hit.duration ? time + hit.duration - 1 : time;
  const bool ended = status <= kHttpNoStatus || status == kHttpRequestTimeout;
  const bool isClip = IsClipKind(clipEntry->kind);
  // Moves lastHit only forward; CloseLastSession ends the session there.
  auto laterEnd = [client, end] {
    if (end > client->lastHit) client->lastHit = end;
  };

  if (hit.events && hit.events[0] != 0) {
    int32_t added = 0, forwards = 0, rewinds = 0;
    for (const int32_t* p = hit.events; p[0] != 0; p += 2) {
      const int32_t value = p[1] == 1 ? time + list->sessionTimeout : p[1];
      SessionRecAdd(rec, p[0], value);
      ++added;
      if (p[0] == kEventForward) ++forwards;
      if (p[0] == kEventRewind) ++rewinds;
    }
    if (isClip) {
      clip->forwards += static_cast<uint32_t>(forwards);
      clip->rewinds += static_cast<uint32_t>(rewinds);
      if (forwards == 0 && rewinds == 0 && hit.duration > 0 && hit.duration >= clip->clipLength)
        ++clip->uninterruptedPlays;
      if (ended && added == 0) SessionRecAdd(rec, kEventPlayEnd, end);
      laterEnd();
    }
  } else if (hit.logFormatCode == kFormatWindowsMedia || hit.hasCpuAndLanguage) {
    if (hit.startPosition == 0 && hit.duration > 0 && hit.duration == clip->clipLength && status <= kHttpNoStatus)
      ++clip->uninterruptedPlays;
    const bool live = IsLiveClipKind(clipEntry->kind);
    if (static_cast<uint32_t>(list->lastPageCode) == clipEntry->hash && list->sessionState == 0 && !live) {
      // After a play that ended at position 59, a start at 120 counts as a forward and one at 20
      // as a rewind. playEnd is overwritten only after this comparison.
      if (hit.startPosition > rec->playEnd) {
        ++clip->forwards;
        SessionRecPop(rec);
        SessionRecAdd(rec, kEventForward, time);
      } else if (hit.startPosition < rec->playEnd) {
        ++clip->rewinds;
        SessionRecPop(rec);
        SessionRecAdd(rec, kEventRewind, time);
      }
    }
    rec->playEnd = hit.duration ? hit.startPosition + hit.duration - 1 : hit.startPosition;
    if (ended) {
      SessionRecAdd(rec, kEventPlayEnd, end);
      laterEnd();
    }
  } else {
    if (ended) {
      SessionRecAdd(rec, kEventPlayEnd, end);
      laterEnd();
    }
    if (hit.byteCount == static_cast<int64_t>(clip->clipSize)) ++clip->uninterruptedPlays;
  }
  return client;
}

