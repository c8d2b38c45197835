// The session listing writer: one extra report file per visitor that lists
// every visit in time order. The base walks the visitor's event list and
// decides what is shown; the formats derive their own writers and override
// the output operations. Each report writer owns one.
//
// Text from logs (visitor, page, referrer, browser names) reaches the output
// operations unescaped; every format escapes it where it writes it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "reports/report_output.h"

class baseFile;
struct DomainStats;
struct StatEntry;
struct StatList;
struct SessionRec;

constexpr size_t kSessionLinkSize = 10240;
constexpr size_t kSessionPrintfSize = 16384;

// Player control event names of the codes 10 to 17.
extern const char* const PlayerControlNames[8];

class CKSessionWriter {
 public:
  // `ext` is borrowed: the owner's listing-file extension (".html").
  explicit CKSessionWriter(const char* ext = "", baseFile* owner = nullptr);
  CKSessionWriter(const CKSessionWriter&) = delete;
  CKSessionWriter& operator=(const CKSessionWriter&) = delete;
  virtual ~CKSessionWriter();

  // Appends "-<index><ext>" to the name in `name` (made a plain file name
  // first) and opens the listing beside the report; 1 when opened.
  virtual int OpenSessionFile(DomainStats* domain, FILE** file, char* name, size_t nameSize,
                              int32_t index);
  virtual void WriteSessionLine(ReportOutput file, int number, const char* text,
                                const char* baseUrl, const char* name, int index);
  virtual void WriteStreamEvent(ReportOutput file, DomainStats* domain, int32_t code,
                                int pageNumber, int32_t time, const char* baseUrl);
  virtual void WritePlayerControlEvent(ReportOutput file, int pageNumber, int32_t time,
                                       int nameIndex);
  // The listing of entry `index` of `list`. Returns `name` (now the listing
  // file's name) when the listing was written, nullptr when the entry has
  // no events or its file cannot be opened.
  virtual char* WriteVisitorSessions(DomainStats* domain, StatList* list, char* name,
                                     size_t nameSize, const char* title, const char* siteBase,
                                     const char* visitor, int32_t index);
  // A writer of the same format for one listing written on a pool thread;
  // null where listings go into the writer's own document.
  virtual CKSessionWriter* NewListingWriter() const;
  virtual void WriteListingHead(ReportOutput file, const char* visitor, const char* averageLength,
                                const char* browser, const char* os);
  virtual void WriteNoteLine(ReportOutput file, const char* text);
  virtual void WriteDetailPercent(ReportOutput file, const char* label, double value);
  virtual void WriteDetailCount(ReportOutput file, const char* label, int count);
  virtual void WriteDetailSize(ReportOutput file, const char* label, int64_t value);
  virtual void WriteDetailText(ReportOutput file, const char* label, const char* text);
  virtual void WriteSummarySize(ReportOutput file, const char* label, int64_t value);
  virtual void WriteOmittedSessions(ReportOutput file, int count);
  virtual void WriteVisitorTotals(ReportOutput file, int64_t bytesUsed, int64_t bytesSent, int days,
                                  int omittedSessions);
  virtual void WriteTimeOnline(ReportOutput file, int32_t totalSeconds, int days);
  virtual void WriteOmittedPages(ReportOutput file, int count);
  virtual void WriteSessionLength(ReportOutput file, const char* text);
  virtual void WriteSessionHead(ReportOutput file, int32_t colour, int number, const char* date);
  virtual void WriteDaySeparator(ReportOutput file);
  virtual void EndSessionRow(ReportOutput file);
  virtual void WriteNoteText(ReportOutput file, const std::string& text);
  virtual void EndSession(ReportOutput file);
  virtual void WriteDetailLine(ReportOutput file, const char* text);
  virtual void WriteSummaryLine(ReportOutput file, const char* text);
  virtual void WriteComment(ReportOutput file, const char* text);
  virtual void BeginSessionBody(ReportOutput file);
  virtual int KeepsFileOpen();
  virtual void WriteListingPageHead(DomainStats* domain, ReportOutput file, const char* title);
  virtual void WriteListingPageEnd(DomainStats* domain, ReportOutput file);
  virtual int Printf(ReportOutput file, const char* format, ...)
      __attribute__((format(printf, 3, 4)));

  int32_t currentCode = 0;
  int32_t linesWritten = 0;
  int32_t SessionLineLimit = 0;
  int32_t listingDownloads = 0;
  int64_t listingDownloadBytes = 0;
  int32_t sessionDownloads = 0;
  int32_t plays = 0;
  int64_t sessionDownloadBytes = 0;
  int32_t failedFlag = 0;
  char linkBuffer[kSessionLinkSize];
  const char* extension;
  baseFile* owner;

 protected:
  void ResetListingCounters();
  // The listing of entry `e` into its opened file, which it closes.
  void WriteListing(DomainStats* domain, const StatEntry* e, ReportOutput file, const char* title,
                    const char* siteBase, const char* visitor, const char* browser, const char* os);
  // Steps of WriteListing: a session's closing lines, the visitor's totals.
  void WriteSessionSummary(ReportOutput file, const SessionRec* rec, int32_t at, int32_t lastStart,
                           int32_t lastEventTime, int32_t hidden, bool rightAfterStart,
                           uint32_t sessionBytes);
  void WriteListingTotals(ReportOutput file, const StatEntry* e, int days, int hiddenSessions);
  // The name, entry and low 32 bits of the bytes of the hash's entry; the
  // writer of a pool thread leaves the list's current entry alone.
  const char* NameByHash(StatList* list, uint32_t hash, const StatEntry** entry, uint32_t* bytes);
  // Writes the text through the report output layer (file or live link).
  int WriteRaw(ReportOutput file, const std::string& text);
  // A line being built; kept from line to line so that its room is reused.
  std::string line_;

 private:
  char printfBuffer_[kSessionPrintfSize];
  bool sharedLists_ = false;
};

// Makes the text a plain file name in place: every byte other than letters,
// digits, '-', '_' and '.' becomes '_', and a leading '.' too, so that a
// listing name built from log data stays in the report folder.
void MakeSafeListingName(char* name);
