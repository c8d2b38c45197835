/*
 * Replays the event record of one visitor as a listing and leaves its look to virtual line
 * writers. WriteVisitorSessions opens the output and either runs WriteListing at once or queues it
 * on the listing pool with a writer of its own. WriteListing reads the events in order, numbers
 * sessions and pages, and calls the hooks for heads, page lines, session summaries and totals,
 * which a report format overrides where it needs its own layout. Counters and line buffers are
 * members, so one writer object can work on only one listing at a time.
 */
#include "reports/session_writer.h"
#include "reports/report_utils.h"

#include "graphics/graph_renderer.h"

#include <array>
#include <charconv>
#include <cinttypes>
#include <cstdarg>
#include <cstring>

#include "common/numbers.h"
#include "common/dates.h"
#include "common/debuglog.h"
#include "common/paths.h"
#include "common/url.h"
#include "engine/classify/classify.h"
#include "engine/lists/statentry.h"
#include "engine/lists/statlist.h"
#include "engine/records/timerec.h"
#include "reports/basefile.h"
#include "reports/html_escape.h"
#include "reports/listing_pool.h"
#include "engine/lists/report_domain.h"
#include "reports/report_driver.h"
#include "reports/value_cells.h"
#include "settings/lang_strings.h"
#include "settings/report_flags_access.h"
#include "settings/settings_record.h"
#include "common/written_files.h"

// The order follows the event codes: WriteListing subtracts kEventAbort from the code and uses the
// result as the index here. A new name needs the bound of 8 in WritePlayerControlEvent changed
// too.
const char* const PlayerControlNames[8] = {"Abort", "Pause",  "Resume", "Forward",
                                           "Reverse", "Stop", "RECON",  "RECSTOP"};

namespace {

constexpr size_t kListingPathSize = 1024;
constexpr int32_t kSessionHeadColours[2] = {-1, 0xE0E0E0};


std::string Clock(int32_t seconds) {
  char buf[64];
  FormatClock(seconds, buf, sizeof buf);
  return buf;
}

std::string DateTime(int32_t t) {
  char buf[64];
  FormatDateTime(t, buf, sizeof buf);
  return buf;
}

// A copy of a text that may be null.
struct HeldText {
  explicit HeldText(const char* given) : text(given ? given : ""), null(!given) {}
  // Null and empty stay different, because a line writer may leave out a line for null only, as
  // the PDF head does.
  const char* get() const { return null ? nullptr : text.c_str(); }
  std::string text;
  bool null;
};

std::string Bytes(int64_t v) {
  char buf[kCellTextSize];
  FormatValueWithUnits(1, buf, sizeof buf, v);
  return buf;
}

// The name of the entry of `list` whose index field is `index`; null when
// the list has none (the kind bytes of a client hold those indexes).
const char* NameByIndex(StatList* list, int index) {
  if (!list || index == kKindUnset) return nullptr;
  for (int32_t i = 0; i < list->used; ++i) {
    StatEntry* e = GetStatEntry(list, i);
    if (e && e->index == index) return GetName(e);
  }
  return nullptr;
}

}  // namespace

// Works in place, byte by byte, so the length never changes: "../a b" becomes "_._a_b", and a
// character of two UTF-8 bytes becomes two underscores. A dot is allowed except at the start.
// Different names can end up equal; the index that OpenSessionFile appends keeps their files
// apart.
void MakeSafeListingName(char* name) {
  if (!name) return;
  for (char* p = name; *p; ++p) {
    unsigned char c = static_cast<unsigned char>(*p);
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
              c == '-' || c == '_' || c == '.';
    if (!ok || (p == name && c == '.')) *p = '_';
  }
}

CKSessionWriter::CKSessionWriter(const char* ext, baseFile* ownerWriter)
    : extension(ext ? ext : ""), owner(ownerWriter) {
  linkBuffer[0] = '\0';
  printfBuffer_[0] = '\0';
}

CKSessionWriter::~CKSessionWriter() = default;

// Runs before the first event of a listing. Without it the downloads, the line count and a pending
// failed mark of the previous visitor would carry over.
void CKSessionWriter::ResetListingCounters() {
  linesWritten = 0;
  listingDownloads = 0;
  listingDownloadBytes = 0;
  sessionDownloads = 0;
  plays = 0;
  sessionDownloadBytes = 0;
  failedFlag = 0;
}

int CKSessionWriter::WriteRaw(ReportOutput file, const std::string& text) {
  return WriteOutputChecked(file, text.c_str());
}

int CKSessionWriter::Printf(ReportOutput file, const char* format, ...) {
  va_list args;
  va_start(args, format);
  int n = format ? vsnprintf(printfBuffer_, sizeof printfBuffer_, format, args) : 0;
  va_end(args);
  if (n < 0) printfBuffer_[0] = '\0';
  return WriteOutputChecked(file, printfBuffer_);
}

// ---- Opening ----

int CKSessionWriter::OpenSessionFile(DomainStats* d, FILE** file, char* name, size_t nameSize,
                                     int32_t index) {
  if (!file || !name || nameSize == 0) return 0;
  *file = nullptr;
  MakeSafeListingName(name);
  size_t used = strlen(name);
  // The name "host" with index 7 and the extension ".html" becomes "host-7.html". The name has to
  // end within nameSize, because the room left is nameSize minus its length; a suffix that does
  // not fit is cut.
  snprintf(name + used, nameSize - used, "-%ld%s", static_cast<long>(index), extension);

  char path[kListingPathSize];
  if (IsMultiDomainRun() && d) {
    char folder[kListingPathSize];
    folder[0] = '\0';
    int overridden = MakeReportDomainPath(d, gSettings.out, folder, sizeof folder);
    snprintf(path, sizeof path, "%s%s%s", folder, overridden ? "/" : "", name);
  } else {
    char folder[kListingPathSize];
    PathDirPart(gSettings.out, folder);
    snprintf(path, sizeof path, "%s%s", folder, name);
  }
  *file = OpenOutputFile(path, "w+");
  if (!*file) DebugPrintf("Session listing: cannot open %s", path);
  return *file ? 1 : 0;
}

// ---- The walk ----

char* CKSessionWriter::WriteVisitorSessions(DomainStats* d, StatList* list, char* name,
                                            size_t nameSize, const char* title,
                                            const char* siteBase, const char* visitor,
                                            int32_t index) {
  StatEntry* e = GetStatEntry(list, index);
  if (!e || !e->session || SessionRecCount(e->session) <= 0) return nullptr;
  FILE* file = nullptr;
  // No file, no link: the table keeps a plain cell rather than pointing at
  // a listing that was never written.
  if (!OpenSessionFile(d, &file, name, nameSize, index)) return nullptr;

  const char* browser = NameByIndex(GetDomainList(d, kListBrowser), e->kind);
  const char* os = NameByIndex(GetDomainList(d, kListOperSys), e->kind2);

  // Remote page titles come over the network: those listings stay here.
  CKSessionWriter* helper =
      ListingWritersRunning() && !gSettings.remotetitle ? NewListingWriter() : nullptr;
  // Without a helper the listing is complete when this method returns. With one, only the name is
  // ready by then, and the file is filled by the queued job.
  if (!helper) {
    WriteListing(d, e, file, title, siteBase, visitor, browser, os);
    return name;
  }
  // The pool threads look names up without moving the lists' current
  // entries, so the indexes must be whole before they start.
  RehashStatList(GetDomainList(d, kListUrl));
  RehashStatList(GetDomainList(d, kListReferrer));
  // Switches NameByHash in the helper to PeekStatByHash.
  helper->sharedLists_ = true;
  // The texts may live in buffers the report thread reuses for its next row.
  QueueListing([helper, d, e, file, held = std::array<HeldText, 5>{HeldText(title), HeldText(siteBase),
                                                                  HeldText(visitor), HeldText(browser),
                                                                  HeldText(os)}] {
    // The job holds d and e as bare pointers, so the domain and the visitor's entry must stay in
    // place until it has run. WriteListing also closes the file, unless KeepsFileOpen says
    // otherwise.
    helper->WriteListing(d, e, file, held[0].get(), held[1].get(), held[2].get(), held[3].get(),
                         held[4].get());
    delete helper;
  });
  return name;
}

void CKSessionWriter::WriteListing(DomainStats* d, const StatEntry* e, ReportOutput file,
                                   const char* title, const char* siteBase, const char* visitor,
                                   const char* browser, const char* os) {
  WriteListingPageHead(d, file, title);
  // A visitor without a counted session has no average.
  std::string average = Clock(e->sessions > 0 ? e->duration / e->sessions : 0);
  WriteListingHead(file, visitor, average.c_str(), browser, os);

  // The record is a series of codes with values. The value is a time for session starts and page
  // events, a running total for kEventBytes, a hash for kEventReferrer and a failure mark for
  // kEventErrorStatus. For a page event the code itself is the hash of the URL.
  const SessionRec* rec = e->session;
  const int32_t count = SessionRecCount(rec);
  SessionLineLimit = count;
  ResetListingCounters();
  if (gSettings.sessionLimit > 0 && gSettings.sessionLimit < SessionLineLimit)
    SessionLineLimit = gSettings.sessionLimit;

  int sessionNumber = 0, pageNumber = 0, days = 0, hiddenSessions = 0;
  int32_t lastStart = 0, lastEventTime = 0, hidden = 0, previousCode = 1;
  // The record keeps the visitor's bytes as a running total at each
  // session's end: a session's own bytes are the step from the one before.
  uint32_t bytesBefore = 0;
  const bool debug = GetDebugLevel() != 0;

  for (int32_t i = 0; i < count; ++i) {
    const int32_t code = SessionRecCode(rec, i);
    const int32_t value = SessionRecValue(rec, i);
    currentCode = code;
    if (debug) {
      char note[96];
      snprintf(note, sizeof note, "index=%ld, 0x%08lx, %ld", static_cast<long>(i),
               static_cast<unsigned long>(static_cast<uint32_t>(code)), static_cast<long>(value));
      WriteComment(file, note);
    }
    switch (code) {
      case kEventSessionStart:
        ++sessionNumber;
        // Days are whole multiples of 86400 seconds, and one is counted when a session starts in a
        // later day than the start before it. Starts at 172700 and 172900 fall in days 1 and 2 and
        // count as two days, though only 200 seconds apart; the first counts because lastStart
        // begins at 0.
        if (value / 86400 > lastStart / 86400) {
          ++days;
          if (hiddenSessions == 0) WriteDaySeparator(file);
        }
        // hidden is never set back within a listing: once an event has passed the limit, later
        // sessions get no head, referrer or summary and only raise hiddenSessions. The session in
        // which the limit was reached still gets its summary, because hiddenSessions is 0 until
        // the next start.
        if (hidden == 0)
          WriteSessionHead(file, kSessionHeadColours[sessionNumber % 2], sessionNumber,
                           DateTime(value).c_str());
        else
          ++hiddenSessions;
        lastStart = lastEventTime = value;
        break;
      // Running totals of 1000 and then 1500 give the second session 500 bytes. The subtraction is
      // unsigned, so a total that has wrapped from 4294967000 to 500 still gives 796. The page
      // number restarts here, so the pages of the next session begin at 1 again.
      case kEventBytes:
        if (hiddenSessions == 0)
          WriteSessionSummary(file, rec, i, lastStart, lastEventTime, hidden,
                              previousCode == kEventSessionStart,
                              static_cast<uint32_t>(value) - bytesBefore);
        bytesBefore = static_cast<uint32_t>(value);
        pageNumber = 0;
        break;
      case kEventNextSessionTime:
        EndSessionRow(file);
        EndSession(file);
        break;
      case kEventReferrer:
        if (hiddenSessions == 0) {
          const StatEntry* ref = nullptr;
          uint32_t refBytes = 0;
          const char* refName =
              NameByHash(GetDomainList(d, kListReferrer), static_cast<uint32_t>(value), &ref, &refBytes);
          if (refName && ref) {
            const std::string copy = refName;
            // Number 0 marks the line as a referrer. It is not counted in linesWritten, so it uses
            // up nothing of the limit.
            WriteSessionLine(file, 0, nullptr, siteBase, copy.c_str(), 0);
          }
        }
        break;
      case kEventErrorStatus: failedFlag = value; break;
      default:
        if (IsPlayerControlEvent(code)) {
          WritePlayerControlEvent(file, pageNumber, value, code - kEventAbort);
        } else if (IsPageEventCode(code)) {
          ++pageNumber;
          WriteStreamEvent(file, d, code, pageNumber, value, siteBase);
        }
        break;
    }
    // With a limit of 2 the third page raises linesWritten to 3 and is the first to count as
    // hidden.
    if (!IsSessionMarkEvent(code)) {
      lastEventTime = value;
      // Events past the limit are counted, not listed.
      if (linesWritten > SessionLineLimit) ++hidden;
    }
    previousCode = code;
  }

  WriteListingTotals(file, e, days, hiddenSessions);
  WriteListingPageEnd(d, file);
  // A format without a file of its own, such as the PDF one, has nothing to close here.
  if (!KeepsFileOpen()) CloseOutputFile(file.file());
}

// The end of a listed session: the pages left out, its length, its bytes
// and downloads. The session's end holds its last hit, page or not; a record
// without one ends at its last page.
void CKSessionWriter::WriteSessionSummary(ReportOutput file, const SessionRec* rec, int32_t at,
                                          int32_t lastStart, int32_t lastEventTime, int32_t hidden,
                                          bool rightAfterStart, uint32_t sessionBytes) {
  if (hidden != 0) WriteOmittedPages(file, hidden);
  int32_t last = lastEventTime;
  if (at + 1 < SessionRecCount(rec) && SessionRecCode(rec, at + 1) == kEventSessionEnd &&
      SessionRecValue(rec, at + 1) >= lastStart)
    last = SessionRecValue(rec, at + 1);
  // The last hit is given 30 seconds. A start at 1000 and a last hit at 1300 give 1300 + (30 -
  // 1000) = 330, and a session with a single hit lasts 30. The 30 is a 64-bit value so that
  // subtracting lastStart cannot overflow.
  int32_t length = last ? AddClamped32(last, int64_t{30} - lastStart) : 30;
  // A length below 1 means that the last time lies 30 seconds or more before the start. The
  // visible note is kept for a negative length with no event between the start and the byte total;
  // otherwise the value goes to WriteComment, which the base leaves empty.
  if (rightAfterStart && length < 0) {
    WriteNoteText(file, Lang(454));
  } else if (length < 1) {
    char note[96];
    snprintf(note, sizeof note, "Duration < 0 = %ld, (%08lx)", static_cast<long>(length),
             static_cast<unsigned long>(static_cast<uint32_t>(length)));
    WriteComment(file, note);
  } else {
    WriteSessionLength(file, Clock(length).c_str());
  }
  WriteSummarySize(file, Lang(441), sessionBytes);
  if (sessionDownloads) {
    std::string text = std::to_string(sessionDownloads) + " (" + Bytes(sessionDownloadBytes) + ")";
    WriteDetailText(file, Lang(443), text.c_str());
    sessionDownloads = 0;
    sessionDownloadBytes = 0;
  }
}

// The visitor's totals under the sessions.
void CKSessionWriter::WriteListingTotals(ReportOutput file, const StatEntry* e, int days,
                                         int hiddenSessions) {
  if (hiddenSessions) WriteOmittedSessions(file, hiddenSessions);
  // Testing days here keeps a zero divisor away from the averages in both hooks.
  if (days) {
    WriteVisitorTotals(file, e->bytes, e->bytesIn, days, hiddenSessions);
    WriteTimeOnline(file, e->duration, days);
  }
  if (linesWritten) {
    char text[64];
    // linesWritten also counts player controls and the pages past the limit, so the average does
    // not depend on how much was listed: 12 lines in 5 sessions give 2.40.
    float perSession = e->sessions > 0 ? static_cast<float>(linesWritten) / e->sessions : 0.0f;
    snprintf(text, sizeof text, "%0.2f", static_cast<double>(perSession));
    WriteDetailText(file, Lang(442), text);
  }
  if (listingDownloads) {
    std::string text =
        std::to_string(listingDownloads) + " (" + Bytes(listingDownloadBytes) + ")";
    WriteDetailText(file, Lang(444), text.c_str());
  }
}

// A writer on the report thread uses the normal lookup, which may move the list's current entry. A
// pool writer peeks instead and relies on RehashStatList having run before its job was queued; its
// byte count is the low 32 bits of the entry's total.
const char* CKSessionWriter::NameByHash(StatList* list, uint32_t hash, const StatEntry** entry,
                                        uint32_t* bytes) {
  if (!sharedLists_) {
    StatEntry* found = nullptr;
    const char* name = GetStatNameBytesByHash(list, hash, &found, bytes);
    *entry = found;
    return name;
  }
  const StatEntry* found = hash ? PeekStatByHash(list, hash) : nullptr;
  *entry = found;
  *bytes = found ? static_cast<uint32_t>(static_cast<uint64_t>(found->bytes) & 0xFFFFFFFFu) : 0;
  return found ? GetName(found) : nullptr;
}

// Null makes WriteVisitorSessions write the listing on the calling thread. An override returns a
// new object, which the queued job deletes after its one listing.
CKSessionWriter* CKSessionWriter::NewListingWriter() const { return nullptr; }

void CKSessionWriter::WriteStreamEvent(ReportOutput file, DomainStats* d, int32_t code,
                                       int pageNumber, int32_t time, const char* baseUrl) {
  if (code == 0) return;
  const StatEntry* entry = nullptr;
  uint32_t bytes = 0;
  const char* name = NameByHash(GetDomainList(d, kListUrl), static_cast<uint32_t>(code), &entry, &bytes);
  // The walk has already advanced the page number, so an unknown hash leaves a gap in the
  // numbering unless debugging shows it. It does not raise linesWritten either.
  if (!name || !entry) {
    if (GetDebugLevel() != 0) {
      char missing[64];
      snprintf(missing, sizeof missing, "Can not find HashId[%d]", code);
      WriteSessionLine(file, pageNumber, DateTime(time).c_str(), baseUrl, missing, 0);
    }
    return;
  }
  const int kind = entry->kind;
  // Counted before the limit is tested, so downloads that are not listed still enter the totals.
  if (kind == kKindDownload) {
    ++listingDownloads;
    ++sessionDownloads;
    listingDownloadBytes += bytes;
    sessionDownloadBytes += bytes;
  }
  // The counter rises even when no line is written, and WriteListing finds the hidden events by
  // comparing it with the limit.
  if (linesWritten++ < SessionLineLimit) {
    std::string text = DateTime(time);
    if (kind == kKindDownload)
      text += " Download ";
    else if (kind == kKindUpload)
      text += " Upload ";
    else if (IsClipKind(kind)) {
      text += " Play ";
      ++plays;
    }
    if (failedFlag) text += " Failed ";
    // In firewall mode kind2 of a URL entry serves as the protocol index; in the other modes 0
    // selects a line without a protocol.
    const int index = gSettings.AnalysisMode == kAnalysisModeFirewall ? entry->kind2 : 0;
    WriteSessionLine(file, pageNumber, text.c_str(), baseUrl, name, index);
  }
  failedFlag = 0;
}

void CKSessionWriter::WritePlayerControlEvent(ReportOutput file, int pageNumber, int32_t time,
                                              int nameIndex) {
  // A control counts as a line like a page does. The null base address makes WriteSessionLine show
  // its name as plain text, without a link.
  if (linesWritten++ < SessionLineLimit && nameIndex >= 0 && nameIndex < 8)
    WriteSessionLine(file, pageNumber, DateTime(time).c_str(), nullptr,
                     PlayerControlNames[nameIndex], 0);
}

// ---- Lines of the base ----

// The page line is HTML in the base; names and links from logs are escaped
// and a link target that is not plainly safe is shown as text only.
void CKSessionWriter::WriteSessionLine(ReportOutput file, int number, const char* text,
                                       const char* baseUrl, const char* name, int index) {
  if (!name) name = "";
  JoinUrl(linkBuffer, sizeof linkBuffer, baseUrl ? baseUrl : "", name);
  const char flag = index == -1 ? '*' : ' ';
  char title[512];
  const char* fetched = number > 0 ? RemotePageTitle(linkBuffer, title, sizeof title) : nullptr;
  const char* shown = fetched ? fetched : name;
  // Only a site path or a web address leads anywhere.
  auto appendAnchor = [&](const char* target) {
    // Both tests are needed: the name must be a site path or a web address, and the finished
    // target must pass as a link too. A name that fails either one is still shown, as escaped
    // text.
    if (!IsSiteOrWebAddress(name) || !IsSafeLinkTarget(target)) {
      AppendHtmlText(line_, shown);
      return;
    }
    line_ += "<a href=\"";
    AppendHtmlAttribute(line_, target);
    line_ += "\">";
    AppendHtmlText(line_, shown);
    line_ += "</a>";
  };
  // The line is built in one buffer kept from line to line.
  line_.clear();
  if (number == 0) {
    line_ += "<b> ";
    AppendHtmlText(line_, Lang(236));
    line_ += ":  ";
    appendAnchor(name);
    line_ += flag;
    line_ += " </b> <br>\n";
  } else {
    char num[16];
    line_.append(num, static_cast<size_t>(std::to_chars(num, num + sizeof num, number).ptr - num));
    line_ += ". ";
    AppendHtmlText(line_, text ? text : "");
    if (index > 0) {
      const char* protocol = index < kProtocolNameCount ? ProtocolNames[index] : ProtocolNames[0];
      line_ += " <b>";
      line_ += protocol;
      line_ += "</b> ";
      appendAnchor(linkBuffer);
      line_ += flag;
      line_ += "<br>\n";
    } else if (!baseUrl || !baseUrl[0]) {
      line_ += " ";
      AppendHtmlText(line_, shown);
      line_ += " <br>\n";
    } else {
      line_ += " ";
      appendAnchor(linkBuffer);
      line_ += flag;
      line_ += "<br>\n";
    }
  }
  WriteRaw(file, line_);
}

void CKSessionWriter::WriteListingHead(ReportOutput, const char*, const char*, const char*,
                                       const char*) {}
void CKSessionWriter::WriteNoteLine(ReportOutput, const char*) {}

void CKSessionWriter::WriteDetailPercent(ReportOutput file, const char* label, double value) {
  if (!label) return;
  char text[512];
  snprintf(text, sizeof text, "%s %.2f%%", label, value);
  WriteDetailLine(file, text);
}

void CKSessionWriter::WriteDetailCount(ReportOutput file, const char* label, int count) {
  if (!label) return;
  char text[512];
  snprintf(text, sizeof text, "%s %d", label, count);
  WriteDetailLine(file, text);
}

// A size of zero gives no line at all, while WriteDetailCount does print a zero.
void CKSessionWriter::WriteDetailSize(ReportOutput file, const char* label, int64_t value) {
  if (value == 0) return;
  std::string text = std::string(label ? label : "") + " " + Bytes(value);
  WriteDetailLine(file, text.c_str());
}

void CKSessionWriter::WriteDetailText(ReportOutput file, const char* label, const char* text) {
  std::string line = std::string(label ? label : "") + " " + (text ? text : "");
  WriteDetailLine(file, line.c_str());
}

void CKSessionWriter::WriteSummarySize(ReportOutput file, const char* label, int64_t value) {
  if (value == 0) return;
  std::string text = std::string(label ? label : "") + " " + Bytes(value);
  WriteSummaryLine(file, text.c_str());
}

void CKSessionWriter::WriteOmittedSessions(ReportOutput, int) {}

void CKSessionWriter::WriteVisitorTotals(ReportOutput file, int64_t bytesUsed, int64_t bytesSent,
                                         int days, int omitted) {
  if (omitted) {
    WriteDetailText(file, Lang(449), "");
    WriteDetailText(file, "", "");
    WriteDetailCount(file, Lang(448), omitted);
  }
  WriteDetailCount(file, Lang(433), days);
  WriteDetailSize(file, Lang(434), bytesUsed);
  if (gSettings.AnalysisMode == kAnalysisModeStreaming) {
    // The two halves are counts: lost (a) of sent (b).
    const int64_t a = static_cast<int64_t>((static_cast<uint64_t>(bytesSent) >> 32) & 0xFFFFFFFFu);
    // The value 21474836680 is 5 * 4294967296 + 200, so it stands for 5 lost of 200 sent.
    const int64_t b = static_cast<int64_t>(static_cast<uint64_t>(bytesSent) & 0xFFFFFFFFu);
    WriteDetailPercent(file, Lang(326),
                       b < 1 ? 0.0 : static_cast<double>(b - a) / static_cast<double>(b));
  } else {
    WriteDetailSize(file, Lang(435), bytesSent);
  }
  // For a single day the average would only repeat the total, so it takes at least two days.
  if (days >= 2) WriteDetailSize(file, Lang(436), bytesUsed / days);
}

void CKSessionWriter::WriteTimeOnline(ReportOutput file, int32_t total, int days) {
  WriteDetailText(file, Lang(437), Clock(total).c_str());
  if (days >= 2) WriteDetailText(file, Lang(438), Clock(total / days).c_str());
}

void CKSessionWriter::WriteOmittedPages(ReportOutput file, int count) {
  WriteSummarySize(file, Lang(447), count);
}

void CKSessionWriter::WriteSessionLength(ReportOutput file, const char* text) {
  if (text) WriteDetailText(file, Lang(439), text);
}

void CKSessionWriter::WriteSessionHead(ReportOutput, int32_t, int, const char*) {}
void CKSessionWriter::WriteDaySeparator(ReportOutput) {}
void CKSessionWriter::EndSessionRow(ReportOutput) {}
void CKSessionWriter::WriteNoteText(ReportOutput file, const std::string& text) {
  WriteNoteLine(file, text.c_str());
}
void CKSessionWriter::EndSession(ReportOutput) {}
void CKSessionWriter::WriteDetailLine(ReportOutput, const char*) {}
void CKSessionWriter::WriteSummaryLine(ReportOutput, const char*) {}
void CKSessionWriter::WriteComment(ReportOutput, const char*) {}
void CKSessionWriter::BeginSessionBody(ReportOutput) {}
int CKSessionWriter::KeepsFileOpen() { return 0; }
// Called before the first and after the last line of a listing, so a format can put its page frame
// around the lines.
void CKSessionWriter::WriteListingPageHead(DomainStats*, ReportOutput, const char*) {}
void CKSessionWriter::WriteListingPageEnd(DomainStats*, ReportOutput) {}
