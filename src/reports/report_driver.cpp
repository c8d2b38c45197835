#include "reports/report_driver.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include "common/run_failures.h"
#include "common/dates.h"
#include "common/paths.h"
#include "common/pathtokens.h"
#include "common/run_failures.h"
#include "common/debuglog.h"
#include "common/status.h"
#include "engine/core/diagnostics.h"
#include "engine/hits/hit_pipeline.h"
#include "graphics/image_queue.h"
#include "reports/basefile.h"
#include "reports/domain_record.h"
#include "reports/listing_pool.h"
#include "reports/live_output.h"
#include "engine/lists/report_domain.h"
#include "reports/report_state.h"
#include "settings/lang_strings.h"
#include "settings/report_catalogue.h"
#include "settings/settings_record.h"
#include "common/written_files.h"
#include "common/checked_output.h"
#include "engine/run/process.h"

namespace {

constexpr size_t kReportPathSize = 1024;
// Threads for graph images: more gain little, a report set has a few dozen
// per table group.
constexpr int kWriterThreads = 4;

// Set by RegisterReportLayerHooks only.
ReportLayerHooks gReportLayerHooks;

baseFile* BuildWriter(int output_type) {
  if (gReportLayerHooks.make_writer) return gReportLayerHooks.make_writer(output_type);
  return NewReportWriter(output_type);
}

}  // namespace

void RegisterReportLayerHooks(const ReportLayerHooks& hooks) { gReportLayerHooks = hooks; }
const ReportLayerHooks& RegisteredReportLayerHooks() { return gReportLayerHooks; }

bool IsMultiDomainRun() { return IsMultiDomainSplit(); }

int WriteOutput(const char* text, ReportOutput file) {
  if (!text || !file) return 1;
  file.Write(text, strlen(text));
  return 1;
}

int WriteOutputChecked(ReportOutput file, const char* text) {
  if (!file) return 0;
  return WriteOutput(text, file);
}

void CloseOutputFile(FILE* file) {
  if (file) fclose(file);
}

void FlushReportOutput(ReportOutput file) {
  if (FILE* f = file.file()) fflush(f);
}

void CloseReportOutput(ReportOutput file) {
  FILE* f = file.file();
  if (!f) return;
  fflush(f);
  fclose(f);
  if (f == CurrentReportFile) CurrentReportFile = nullptr;
}

int RunReportWriter(int16_t server_kind, int log_count) {
  LoadLanguage(gSettings.language, 0);
  baseFile* writer = BuildWriter(gSettings.reportformat);
  if (!writer) {
    DebugPrintf("No report writer for output type %d", gSettings.reportformat);
    return 0;
  }
  writer->WriteDomains(server_kind, log_count);
  delete writer;
  return 1;
}

int RunLiveReportWriter(void*, int socket) {
  if (gSettings.reportformat != kFormatPdf) {
    baseFile* writer = BuildWriter(gSettings.reportformat);
    if (writer) {
      LiveReportSink sink(socket);
      writer->WriteReportPage(GetRunDomain(0), &sink, nullptr, 1);
      delete writer;
    }
  }
  return 0;
}

std::string DomainReportPath(DomainStats* d, std::string* folderOut) {
  char folder[kReportPathSize];
  folder[0] = '\0';
  const int overridden = MakeReportDomainPath(d, gSettings.out, folder, sizeof folder);
  char raw[kReportPathSize];
  char name[kReportPathSize];
  snprintf(raw, sizeof raw, "%s", PathFileName(gSettings.out));
  ExpandPathTokens(raw, name, sizeof name);
  if (folderOut) *folderOut = folder;
  return std::string(folder) + (overridden ? "/" : "") + name;
}

namespace {

// The report file of a domain, its folder made; false (the failure told)
// for a path too long to hold.
bool MakeReportFilePath(DomainStats* d, char* path, size_t size) {
  if (IsMultiDomainRun()) {
    std::string folder;
    const std::string joined = DomainReportPath(d, &folder);
    MakeDirs(folder.c_str());
    if (joined.size() >= size) {
      // Never cut a path: the page would land somewhere else.
      const char* reason = strerror(ENAMETOOLONG);
      ReportFailure(kExitOutput, "cannot write report file", joined.c_str(), reason);
      return false;
    }
    snprintf(path, size, "%s", joined.c_str());
  } else if (strchr(gSettings.out, '{')) {
    char folder[kReportPathSize];
    char expanded[kReportPathSize];
    PathDirPart(gSettings.out, folder);
    ExpandPathTokens(folder, expanded, sizeof expanded);
    MakeDirs(expanded);
    snprintf(path, size, "%s%s", expanded, PathFileName(gSettings.out));
  } else {
    snprintf(path, size, "%s", gSettings.out);
  }
  return true;
}

}  // namespace

int baseFile::WriteDomains(int16_t value, int logCount) {
  ResetTableCounters();
  ResetDayMonthNames();
  const int highest = GetHighestDomainIndex();
  ReportDomainCount = highest;
  ClearDomainCounts();

  // HTML graph images are encoded on threads of their own while the pages
  // are written; nothing reads them before the report set is done.
  const int helpers = std::min(RunThreadCount() - 1, kWriterThreads);
  if (outputType == kFormatHtml && helpers > 0) StartImageWriter(helpers);
  // So are the visitor session listings, on threads of their own: the
  // report thread waits for them after each table of visitors, when the
  // image threads have little to do, so they take every thread of the run.
  if (helpers > 0) StartListingWriters(RunThreadCount() - 1);
  // The pages replace an earlier report only once this whole one is written
  // and has a report in it; a stop before that leaves the earlier one.
  HoldOutputRenames();

  int total = 1;
  if (IsMultiDomainRun()) {
    if (outputType == kFormatHtml) {
      total = WriteReportVDList(value);
    } else if (baseFile* html = BuildWriter(kFormatHtml)) {
      // The list pages are HTML: they take .html names, and a PDF run's
      // named file becomes a PDF index of the domains' documents.
      html->vdPagesAsHtml = true;
      total = html->WriteReportVDList(value);
      delete html;
      if (outputType == kFormatPdf) WriteDomainIndex();
    }
  }

  for (int i = 0; i <= highest; ++i) UpdateDomainTableCounts(GetRunDomain(i));

  int number = 1;
  int reports = 0;
  for (int i = 0; i <= highest && GetProcessStatus() == kStatusOk; ++i) {
    DomainStats* d = GetRunDomain(i);
    if (!d) continue;
    domain = d;
    PrepareDomainForReport(d);
    if (GetDomainHits(d) <= 0) {
      ShowStatus("Zero Requests");
      continue;
    }

    char path[kReportPathSize];
    if (!MakeReportFilePath(d, path, sizeof path)) continue;

    FILE* file = OpenOutputFile(path, outputType == kFormatExcel ? "wb" : "w");
    CurrentReportFile = file;
    if (!file) {
      TellReportOpenFailure(path, errno);
      continue;
    }
    ProgressLinePrintf("Writing Domain %d of %d : '%s'...", number, total, ReportDomainName(d));
    ++number;
    BeginDocument(EmptyReportText, file);
    ClearReportedBits(gSettings);
    WriteFrontPage(d, file, path, logCount);
    WriteAllReports(d);
    reports += ReportsDone;
    CloseReportFile(d, file, path, logCount);
    PrintCatalogMessage(654);
  }
  FinishListingWriters();
  FinishImageWriter();
  // Front pages without a single report (an analysis mode that has no
  // report for these logs) are no report.
  if (number > 1 && reports == 0 && GetProcessStatus() == kStatusOk && RunExitStatus() == kExitOk) {
    DiscardHeldOutputs();
    ReportFailure(kExitOutput, "no report written", gSettings.out,
                  ("no report of this analysis mode has data in these logs" + EarlierReportNote()).c_str());
  } else if (GetProcessStatus() != kStatusOk || OutputWritingFailed()) {
    // A stopped run or a failed page: not one page of an earlier report
    // is replaced.
    DiscardHeldOutputs();
  } else {
    ReleaseHeldOutputs();
  }
  return 1;
}
