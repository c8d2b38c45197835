/*
 * Turns report settings and statistics lists into report pages, and builds the front page and the
 * pages that list the domains of a split run. WriteReportFile reads a report's flag word and opens
 * or borrows its output, WriteReportBody settles rows, sorting and graph, and WriteReportTablePart
 * adds the tables. The front page goes through WriteReportPageBody, which relies on the heading
 * that WriteLogFilesLine stores. WriteReportVDList runs before the per-domain loop of the driver,
 * because it fixes the domain order and may set the display names. CurrentReportFile and
 * VDListOrder are shared with the driver and other writers.
 */
#include "reports/report_file.h"

#include <cstdio>
#include <cerrno>
#include <cstring>
#include <strings.h>

#include "common/checked_output.h"
#include "common/run_failures.h"
#include "common/dates.h"
#include "common/debuglog.h"
#include "common/paths.h"
#include "common/pathtokens.h"
#include "common/status.h"
#include "engine/lists/statlist.h"
#include "settings/vhost_map.h"
#include "graphics/standard_plot.h"
#include "reports/text_graph.h"
#include "reports/basefile.h"
#include "reports/billing.h"
#include "reports/domain_record.h"
#include "reports/help_cards.h"
#include "reports/html_images.h"
#include "engine/lists/report_domain.h"
#include "reports/report_driver.h"
#include "reports/report_state.h"
#include "reports/report_utils.h"
#include "reports/url_route.h"
#include "settings/lang_strings.h"
#include "settings/report_catalogue.h"
#include "settings/report_definitions.h"
#include "settings/report_info.h"
#include "settings/settings_record.h"
#include "common/written_files.h"

namespace {



constexpr size_t kPathSize = 1024;
constexpr size_t kNameSize = 256;

// Cuts the tail to the space that is left and keeps the text terminated; a null tail adds nothing.
void Append(char* text, size_t size, const char* tail) {
  const size_t used = strlen(text);
  if (used + 1 < size) snprintf(text + used, size - used, "%s", tail ? tail : "");
}

}  // namespace

// Maps the table size code to rows: 1 to 5 give 10 to 50, 6 to 10 give 100 to 500 (7 gives 100 * 7
// - 500 = 200). Other codes give 0, which WriteReportBody takes as no limit.
int16_t ReportRowLimit(int c) {
  if (c >= 1 && c <= 5) return static_cast<int16_t>(10 * c);
  if (c >= 6 && c <= 10) return static_cast<int16_t>(100 * c - 500);
  return 0;
}

// The cast to a signed type before the shift carries the top bit down, so a key field of all ones
// comes out as -1, the value WriteReportBody tests for before it sorts.
int16_t ReportSortingKey(ReportFlagWord word) {
  return static_cast<int16_t>(static_cast<int32_t>(word) >> kReportSortingShift);
}

// Leaves without output when the report has no definition or flag word, is switched off, or has
// neither table nor graph chosen. The order matters: the written flag is set only after these
// tests.
void baseFile::WriteReportFile(DomainStats* d, StatList* list, int id) {
  const ReportDefinition* def = FindReportDef(id);
  if (!def) return;
  const uint32_t kind = ReportLayout(id);
  const char* title = GetLangString(def->title);
  const char* keyLabel = GetLangString(def->key_label);
  char fileName[kNameSize];
  const char* base = GetReportFileName(id);
  snprintf(fileName, sizeof fileName, "%s", base ? base : "");

  ReportFlagWord* flags = GetReportFlags(id);
  if (!flags) return;
  // A copy, so the choices below rest on the settings as they were before the written flag is
  // added.
  const ReportFlagWord word = *flags;
  if (!(word & kReportFlagOn) || !(word & (kReportFlagTable | kReportFlagGraph))) return;
  const int16_t rowLimit = ReportRowLimit(ReportTableSizeCode(word));
  const int16_t sortKey = ReportSortingKey(word);
  int16_t tableFlag = (word & kReportFlagTable) ? 1 : 0;
  int16_t graphFlag = (word & kReportFlagGraph) ? 1 : 0;
  *flags |= kReportFlagWritten;

  // Title and key label stand in for each other when one is missing or empty. If both are null,
  // the third line makes them empty strings, so later code gets no null text.
  if (!title || !title[0]) title = keyLabel;
  if (!keyLabel || !keyLabel[0]) keyLabel = title;
  if (!title) title = keyLabel = "";

  // With 30 days or fewer the table and graph are dropped, but the page is still opened and gets
  // its head and footer.
  if (kind == kLayoutRecentDays && d && d->days <= 30) tableFlag = graphFlag = 0;

  char path[kPathSize];
  PathJoin(path, gSettings.out, fileName);
  // Reports of a domain go into the folder the driver made for it.
  if (IsMultiDomainRun() && d && kind != kLayoutNormal && kind != kLayoutVirtualHosts)
    MakeDomainFilePath(d, fileName, path, sizeof path - 8);

  // The virtual-host index is always an HTML page.
  const char* ext = (id == kReportVirtualHosts && !IsHtmlFormat(outputType)) ? ".html" : extension;
  // MakeDomainFilePath was given 8 bytes less than the buffer, which leaves room for an extension
  // such as ".html" here.
  Append(path, sizeof path, ext);
  currentFileName = std::string(fileName) + (ext ? ext : "");

  // Single-file formats write into the domain's file; the index page is a
  // file of its own in every format.
  const bool single = WritesSingleFile() && id != kReportVirtualHosts;
  // CurrentReportFile is opened by WriteDomains, which also reports a failed open; that is why a
  // null file is reported below only when this method opened it.
  FILE* file = single ? CurrentReportFile : OpenOutputFile(path, "w");
  if (!file) {
    if (!single) TellReportOpenFailure(path, errno);
    return;
  }
  DebugPrintf("Writing to file '%s'", path);

  // The placeholder before the body and the closing of its layout after it depend on this one
  // flag, so they stay paired.
  const bool quickLinks = gSettings.html_quickindex && !gSettings.html_frames &&
                          kind != kLayoutVirtualHosts;
  if (quickLinks) WriteQuickLinkPlaceholder(d, file, path);
  WriteReportBody(d, list, file, fileName, id, kind, title, keyLabel, fileName, rowLimit, sortKey,
                  graphFlag, tableFlag);
  // Shared state: put back to zero so that the next report does not start from this one's row.
  GraphTableFirstRow = 0;
  if (quickLinks) EndQuickLinkLayout(file);
  WriteFooter(d, file);
  // The shared file must stay open for the domain's next reports; WriteDomains has it closed after
  // the last one.
  if (!single) CloseReportOutput(file);
}

namespace {

// What a report's own id changes of its sorting and its graph's title.
void ReportSortChoice(int id, int* key, int* direction, int* graphTitleId) {
  switch (id) {
    case kReportTimeSlot: *key = 14; break;
    case kReportPagesLeast: *key = 2; *direction = 0; break;
    case kReportEntryPages: *graphTitleId = 264; break;
    case kReportExitPages: *graphTitleId = 265; break;
    case kReportPagesVisitedUnlisted: *graphTitleId = 232; break;
    case kReportPlayersVsOs:
    case kReportBrowsersVsOs: *key = 2; break;
    case kReportCpuTypes:
    case kReportLanguages:
    case kReportCirculation:
    case kReportLoyalty:
    case kReportTimeOnline: *key = 6; break;
    default: break;
  }
}

}  // namespace

void baseFile::WriteReportBody(DomainStats* d, StatList* list, ReportOutput file,
                               const char* fileName, int id, uint32_t kind, const char* title,
                               const char* keyLabel, const char* fileName2, int16_t rowLimit,
                               int16_t sortKey, int16_t graphFlag, int16_t tableFlag) {
  const int count = GetStatCount(list);
  // Limits of 0 and 1 mean no limit. With a limit of 20, 35 entries give 20 rows and 12 entries
  // give 12.
  auto limited = [rowLimit](int v) { return (v > rowLimit && rowLimit > 1) ? rowLimit : v; };
  int n = limited(count);
  int start = 0;
  int direction = 1;
  int graphTitleId = 0;
  int key = sortKey;

  // A key whose column the layout lacks falls back to 2. The report's own choice comes afterwards
  // and replaces the result without another such test.
  if (!IsColumnKindInLayout(key, id)) key = 2;
  ReportSortChoice(id, &key, &direction, &graphTitleId);

  // Each layout settles its row range, sorts the list in place and may change the key. Graph and
  // table are written afterwards from the same n, start and key, so a new layout has to leave all
  // of them consistent here.
  switch (kind) {
    case kLayoutMeanPath: graphFlag = 0; break;
    case kLayoutHours:
    case kLayoutHourHistory:
    case kLayoutNormal:
    case kLayoutWeek:
    case kLayoutLoyalty: break;
    case kLayoutDays:
    case kLayoutMonths:
      // Every day (month) of the period: the row limit is for ranked lists.
      n = count;
      SortStatList(list, 14, -1, 1);
      break;
    case kLayoutRecentDays:
      // Keeps the last 31 entries in list order without sorting: 45 entries give start 14 and rows
      // 14 to 44.
      if (count > 31) {
        start = count - 31;
        n = 31;
      }
      break;
    case kLayoutTimeSlots:
      n = count;
      // The limit is raised to the full count because the graph receives rowLimit rather than n.
      rowLimit = static_cast<int16_t>(count);
      SortStatList(list, 0, -1, direction);
      key = 6;
      break;
    case kLayoutEntryPages:
      // The rows are counted by CountEntriesWithPages instead of the plain list count, and the row
      // limit is applied to that number.
      n = limited(CountEntriesWithPages(list));
      SortStatList(list, 9, n, direction);
      key = 9;
      break;
    case kLayoutExitPages:
      n = limited(CountEntriesWithLastHit(list));
      SortStatList(list, 13, n, direction);
      key = 13;
      break;
    case kLayoutBrokenLinks:
      SortStatList(list, 16, n, direction);
      key = 9;
      graphTitleId = 299;
      break;
    case kLayoutKeyVisitors:
    case kLayoutKeyPagesTo:
    case kLayoutKeyPagesFrom: SortStatList(list, key, -1, 1); break;
    case kLayoutBilling:
      // The billing title from the settings replaces both the report title and the key label, in
      // the heading as well as in the graph and table.
      title = keyLabel = gSettings.billingsetup_title;
      ComputeBillingCharges(list, &gSettings, &gSettings.billingcharges);
      if (key != -1) SortStatList(list, key, n, direction);
      break;
    case kLayoutVirtualHosts: graphFlag = 1; break;
    default:
      // A key of -1 leaves the list in the order it already has.
      if (key != -1) SortStatList(list, key, 10 * n, direction);
      break;
  }

  char heading[kNameSize * 2];
  snprintf(heading, sizeof heading, "%s  %s", d ? d->name : "", title ? title : "");
  WritePageHead(d, file, heading);
  WriteTotalsComment(file, d);
  WriteReportEnd(d, file);
  // Must come before the graph and the table: with a graph, the PDF bookmark belongs to the graph
  // and the table makes none. It is set for each report, so a report without a graph gets its
  // table bookmark back.
  typesetting->SetTableOutlineOff(graphFlag ? 1 : 0);

  const bool help = helpCards->HasHelpCards() && IsReportHelpOn(id);
  if (graphFlag) {
    // The graph is drawn first, and the call after it puts the image into the page.
    graphs->DrawReportGraphHook(d, list, id, kind, fileName, keyLabel, title, key, rowLimit,
                                graphTitleId);
    graphs->WriteGraphImage(d, file, fileName2, keyLabel, graphFlag, key);
    if (help) {
      helpCards->WriteHelpImageLink(file, "Help.gif", fileName, "HELPCARD", "Go the Help Card.", 0);
      typesetting->EndTableBlock();
    } else {
      WriteLineBreaks(file, 2);
    }
    WriteLineBreaks(file, 2);
    // Text graphs are for plain HTML output only. The list test is needed because the virtual-host
    // report is called with a null list, and other callers may pass one too.
    if (outputType == kFormatHtml && gSettings.textgraphs && kind != kLayoutVirtualHosts && list)
      WriteTextGraph(d, file, list, kind, n);
  }

  WriteReportTablePart(d, list, file, fileName, title, keyLabel, id, kind, start, n, graphFlag,
                       tableFlag, rowLimit, key);
  // Every page whose Help icon points at it carries the card.
  CKHelpCard::Write(d, file, this, id);
}

// The mean-path and virtual-host layouts return before the table flag is looked at, so their
// tables are written even when it is 0.
void baseFile::WriteReportTablePart(DomainStats* d, StatList* list, ReportOutput file,
                                    const char* fileName, const char* title, const char* keyLabel,
                                    int id, uint32_t kind, int start, int n, int graphFlag,
                                    int tableFlag, int rowLimit, int key) {
  if (kind == kLayoutNone) return;
  if (kind == kLayoutMeanPath) {
    WriteMeanPathsTable(d, file, rowLimit);
    return;
  }
  if (kind == kLayoutVirtualHosts) {
    WriteVirtualDomainTable(d, file, title, keyLabel);
    return;
  }
  if (!tableFlag) return;
  // The main table comes first; the layouts in the switch then add detail tables built from the
  // same list.
  WriteReportTable(d, list, file, fileName, title, keyLabel, static_cast<int16_t>(id), kind, start,
                   n, graphFlag);
  switch (kind) {
    case kLayoutServerErrors:
      // A row limit of 0 or 1 is handed on as 0, in line with the rule that such limits do not cut
      // rows.
      WriteErrorTraversalTables(d, file, fileName, list, start, n, GetDomainList(d, kListReferrer),
                                Lang(231), Lang(313), Lang(213), rowLimit > 1 ? rowLimit : 0);
      break;
    case kLayoutBrokenLinks:
      // The same writer as for server errors, but paired with the URL list instead of the
      // referrers, with a single label and no row limit.
      WriteErrorTraversalTables(d, file, fileName, list, start, n, GetDomainList(d, kListUrl),
                                Lang(308), nullptr, nullptr, 0);
      break;
    case kLayoutSearchEngines: WriteSearchEnginesTables(d, file, list, n, rowLimit, key); break;
    case kLayoutKeyVisitors: WriteKeyVisitorTables(d, file, list, n, key); break;
    case kLayoutKeyPagesTo: WriteKeyPagePathsKpag(d, file, this, key); break;
    case kLayoutKeyPagesFrom: WriteKeyPagePathsKpaf(d, file, this, key); break;
    default: break;
  }
}

// Flushes but does not close, since the output may be a live connection's sink that belongs to the
// caller.
void baseFile::WriteReportPage(DomainStats* d, ReportOutput file, const char* path, int logCount) {
  WriteReportPageBody(d, file, path, logCount);
  WriteFooter(d, file);
  FlushReportOutput(file);
}

void baseFile::WriteReportPageBody(DomainStats* d, ReportOutput file, const char*, int logCount) {
  // Has to run before the summary layout, which shows logFilesText as its title.
  WriteLogFilesLine(file, logCount, d ? d->name : "");
  WritePageHead(d, file, gSettings.report_title[0] ? gSettings.report_title : Lang(37));
  WriteReportEnd(d, file);
  WriteRefreshMeta(file);
  // Decides whether the page gets an outer table with the report index beside the period and
  // session blocks. The table is opened and closed under this same flag, so both places must
  // change together.
  const bool summary = IsReportOn(kReportSummary) != 0;
  if (summary) {
    WriteRunTimeLine(d, file);
    WriteLineBreaks(file, 2);
    BeginSpacedTable(file, 620, 480);
    BeginLayoutColumn(file, 20);
    WriteLayoutTitle(file, logFilesText.c_str(), -1);
  }
  BeginLayoutColumn(file, 20);
  BeginLayoutTable(file, 0, 0);
  WriteReportIndexList(d, file);
  EndLayoutTable(file);
  EndDataColumn(file);
  if (summary) {
    const int days = d ? d->days : 0;
    BeginDataColumn(file, 40);
    WritePeriodBlock(d, file, days, 0, 2);
    EndDataColumn(file);
    BeginDataColumn(file, 40);
    WriteSessionsBlock(d, file, days, 0, 2);
    EndDataColumn(file);
    EndLayoutRow(file);
    EndLayoutTable(file);
    WriteLineBreaks(file, 2);
  }
}

// Writes the current time and the processing speed. With timestat off, both still go into the
// page, but as comments.
void baseFile::WriteRunTimeLine(DomainStats* d, ReportOutput file) {
  if (!d || !file) return;
  BeginSpacedTable(file, 0, 0);
  BeginLayoutColumn(file, 40);
  char now[128];
  FormatDateTimeNamed(NowSeconds(), now, sizeof now);
  if (gSettings.timestat)
    WriteBoldLine(file, now);
  else
    WriteComment(file, now);
  EndDataColumn(file);
  BeginLayoutColumn(file, 0);
  const double x = d->processingTime;
  // Guards the divisions below against a processing time that was never set.
  if (x > 0.0) {
    const long whole = static_cast<long>(x);
    char line[512];
    // A time of 3725.5 seconds prints as 01:02:05.5; the tenth is the last digit of 37255. The
    // rates are per minute, so 7451 hits in that time give 120, and bytes are divided by 1048576
    // for megabytes.
    snprintf(line, sizeof line, "%s: %02ld:%02ld:%02ld.%ld, %.0f %s, %.2f %s/%s", Lang(38),
             whole / 3600, (whole / 60) % 60, whole % 60, static_cast<long>(x * 10.0) % 10,
             d->hits * 60.0 / x, Lang(39), d->bytesRead * 60.0 / x / 1048576.0, Lang(286),
             Lang(405));
    if (gSettings.timestat)
      WriteHeaderText(file, line);
    else
      WriteComment(file, line);
  }
  EndDataColumn(file);
  EndLayoutRow(file);
  EndLayoutTable(file);
  WriteTotalsComment(file, d);
}

// Writes nothing to the output: it builds the heading and keeps it in logFilesText for the front
// page.
void baseFile::WriteLogFilesLine(ReportOutput, int count, const char* name) {
  char text[kPathSize];
  const char* heading = Lang(2);
  if (!name) name = "";
  // The first matching case wins. One log file, several domains or virtual-host mode show the
  // domain name; otherwise a site URL longer than seven characters is shown, and failing that the
  // number of log files, with the name if there is one.
  if (!gSettings.headtitle)
    snprintf(text, sizeof text, "%s", heading);
  else if (gSettings.multireport_mode == kMultiReportVirtualHost || count < 2 || GetHighestDomainIndex() > 0)
    snprintf(text, sizeof text, "%s: %s", heading, name);
  else if (strlen(gSettings.siteurl) > 7)
    snprintf(text, sizeof text, "%s: %s", heading, gSettings.siteurl);
  else if (name[0])
    snprintf(text, sizeof text, "%s: %s (%d log files)", heading, name, count);
  else
    snprintf(text, sizeof text, "%s: (%d log files)", heading, count);
  char expanded[kPathSize];
  // If the path tokens cannot be expanded, the heading is kept with its tokens as written.
  if (ExpandPathTokens(text, expanded, sizeof expanded))
    logFilesText = expanded;
  else
    logFilesText = text;
}

namespace {

// The domains of the run in the list's order (VDListOrder), linked in that
// order; returns how many.
int OrderVDList(bool webcast) {
  const int highest = GetHighestDomainIndex();
  // Rebuilt from the domain table on each call, with empty entries left out, so count can be
  // smaller than highest + 1.
  VDListOrder.clear();
  for (int i = 0; i <= highest; ++i)
    if (DomainStats* d = GetRunDomain(i)) VDListOrder.push_back(d);
  const int count = static_cast<int>(VDListOrder.size());
  if (webcast) {
    // Webcast runs keep the first two domains in place and sort only from the third on.
    if (highest > 1 && count > 2) SortDomains(VDListOrder.data() + 2, count - 2, 0);
  } else if (count > 1) {
    const int by = gSettings.vdsortby;
    // Months and weeks by name would put 01-2016 before 10-2015.
    const int byName = gSettings.multi_period != 0 ? 11 : 0;
    // The first domain stays in front. Only sort choices 1, 2, 3 and 11 are used as set: a choice
    // of 5 becomes 11 in a run split by periods and 0 otherwise.
    SortDomains(VDListOrder.data() + 1, count - 1, by == 1 || by == 2 || by == 3 || by == 11 ? by : byName);
  }
  // Relinks the domains to match the sorted order and ends the chain with null. Each domain is
  // given the highest table index as its domain count, not the length of this list.
  for (int i = 0; i < count; ++i) {
    VDListOrder[i]->next = i + 1 < count ? VDListOrder[i + 1] : nullptr;
    SetDomainCount(VDListOrder[i], highest);
  }
  return count;
}

}  // namespace

// Returns how many domains were listed, which the driver shows as the total in its progress line,
// or 0 when the index page cannot be opened.
int baseFile::WriteReportVDList(int) {
  // When both split settings are on, multidomains wins and the run is not handled as webcasts.
  const bool webcast = gSettings.multidomains == 0 && gSettings.multiwebcasts != 0;
  PrintCatalogMessage(1029);

  char out[kPathSize];
  snprintf(out, sizeof out, "%s", gSettings.out);
  char path[kPathSize];
  if (!ExpandPathTokens(out, path, sizeof path)) snprintf(path, sizeof path, "%s", out);
  {
    // The folder of the front page, never a folder named like the page.
    char folder[kPathSize];
    PathDirPart(path, folder);
    if (folder[0]) MakeDirs(folder);
  }
  // Changing the extension here also affects the index page and the virtual-host report below. For
  // a PDF run it leaves the configured name free for the PDF index that WriteDomainIndex makes.
  if (outputType > kFormatHtmlFramed || vdPagesAsHtml) {
    extension = ".html";
    ReplaceExtension(path, ".html");
  }

  if (FILE* frames = OpenOutputFile(path, "w")) {
    WriteVDListFrameset(frames);
    CloseOutputFile(frames);
    char banner[kPathSize];
    PathJoin(banner, path, "VirtualBanner.gif");
    WriteVirtualBanner(banner);
  } else {
    // A failed frameset page is reported but does not end the work; without the index page below
    // there is nothing to list into, so that failure does.
    TellReportOpenFailure(path, errno);
  }

  char index[kPathSize];
  char name[kNameSize];
  snprintf(name, sizeof name, "frm_index%s", extension ? extension : "");
  PathJoin(index, path, name);
  FILE* file = OpenOutputFile(index, "w");
  if (!file) {
    ReportFailure(kExitOutput, "cannot write report file", index, strerror(errno));
    return 0;
  }
  WriteVDListHead(file);

  // Fills VDListOrder, which outlives this call: WriteDomainIndex reads it later to list the
  // domains in the same order.
  const int count = OrderVDList(webcast);

  if (!gSettings.corporate_look) {
    StandardPlot plot;
    plot.WriteShadeImages(nullptr);
  }
  WritePageImages(nullptr);

  char outputName[kPathSize];
  snprintf(outputName, sizeof outputName, "%s", PathFileName(path));
  char folderOfOut[kPathSize];
  PathDirPart(path, folderOfOut);
  int listed = 0;
  for (int i = 0; i < count; ++i) {
    DomainStats* d = VDListOrder[i];
    // Domains without hits are skipped before the counter moves, so the listed numbers have no
    // gaps.
    if (GetDomainHits(d) < 1) continue;
    ++listed;
    // The display name is set before the folder calls below. With sequencedir the third listed
    // domain becomes "0003"; it counts listed domains, not positions in VDListOrder.
    if (gSettings.sequencedir) {
      snprintf(d->displayName, sizeof d->displayName, "%04d", listed);
    } else if (webcast) {
      SanitizeFileName(i == 1 ? Lang(360) : d->name, d->displayName, sizeof d->displayName);
    }
    // A virtual-host path entry gives the domain a folder of its own.
    char folder[kPathSize];
    // A nonzero result means the domain has a configured folder, which is then linked instead of
    // the one made from its name.
    if (MakeReportDomainPath(d, path, folder, sizeof folder)) {
      StripTrailingSlash(folder);
      // Folders with a drive letter, or with a slash as their third character, keep their slashes
      // as they are.
      if (folder[1] != ':' && (folder[0] == '\0' || folder[1] == '\0' || folder[2] != '/'))
        ToForwardSlashes(folder);
      const char* relative = folder;
      const size_t outLength = strlen(folderOfOut);
      // Makes the link relative to this page, ignoring case: with "/www/out/" as the page's
      // folder, "/www/Out/shop" becomes "shop". A folder elsewhere keeps its full path.
      if (outLength && strncasecmp(folder, folderOfOut, outLength) == 0) relative += outLength;
      WriteVDListEntry(file, listed, relative, outputName, d, VDEntryFlagFolder());
    } else {
      // The folder the driver makes for the domain, relative to this page.
      MakeDomainFolderName(d, folder, sizeof folder);
      WriteVDListEntry(file, listed, folder, outputName, d, VDEntryFlagPlain());
    }
  }
  WriteVDListEnd(file);
  CloseOutputFile(file);

  // Switched on by force, because WriteReportFile leaves without output for a report that is off
  // or has neither table nor graph.
  if (ReportFlagWord* flags = GetReportFlags(kReportVirtualHosts))
    *flags |= kReportFlagOn | kReportFlagTable | kReportFlagGraph;
  // The report needs no statistics list, so null is passed; the first domain in the order only
  // stands for the page's heading and totals.
  if (count > 0) WriteReportFile(VDListOrder[0], nullptr, kReportVirtualHosts);
  return listed;
}
