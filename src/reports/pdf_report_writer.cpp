// PDFReportWriter: the document side of the PDF report writer (text lines, the
// report page, graphs, icons, bookmarks and session listings).
#include "reports/pdf_report_writer.h"

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "common/checked_output.h"
#include "common/debuglog.h"
#include "common/paths.h"
#include "common/pathtokens.h"
#include "common/status.h"
#include "common/system.h"
#include "engine/lists/domains.h"
#include "graphics/graph_layout.h"
#include "graphics/pdf_plot.h"
#include "graphics/standard_plot.h"
#include "pdf/pdf_help_section.h"
#include "pdf/pdf_language.h"
#include "pdf/pdf_text_block.h"
#include "reports/help_cards.h"
#include "reports/pdf_icons.h"
#include "reports/report_driver.h"
#include "reports/report_state.h"
#include "reports/report_utils.h"
#include "settings/report_info.h"
#include "settings/report_definitions.h"
#include "reports/report_file.h"
#include "reports/session_pdf.h"
#include "settings/lang_strings.h"
#include "settings/report_catalogue.h"
#include "settings/report_flags_access.h"
#include "settings/settings_record.h"
#include "common/written_files.h"

namespace {

// When this bit is set in a run's style, StyledRunsToMarkup ends the run with a newline. It
// ignores the other style bits.
constexpr int kRunBreakBit = 8;

// Relies on the weekday ids being consecutive from Sunday to Saturday. DrawReportGraphHook files
// these reports one outline level deeper than the others.
bool IsWeekdayReport(int id) { return id >= kReportSunday && id <= kReportSaturday; }

// "hh:mm:ss.t" of a time span in seconds.
std::string ElapsedClock(double x) {
  // Truncates instead of rounding: 3725.48 gives whole = 3725 and the text "01:02:05.4". Hours are
  // not wrapped at 24, so long runs simply show more digits.
  const long whole = static_cast<long>(x);
  char text[64];
  snprintf(text, sizeof text, "%02ld:%02ld:%02ld.%ld", whole / 3600, (whole / 60) % 60,
           whole % 60, static_cast<long>(x * 10.0) % 10);
  return text;
}

}  // namespace

baseFile* NewPdfReportWriter() {
  // A copy, so the divisor set below does not leak into the global settings.
  PDFSettings s = gSettings.pdf;
  // Table text shrinks with the number of columns on the page.
  s.scale_divisor = s.page.column_count;
  return new PDFReportWriter(s);
}

PDFReportWriter::PDFReportWriter(PDFSettings s)
    : baseFile(), PDFDocument(s.page, PDFTableStyle::FromSettings(s)), settings(s) {
  outputType = kFormatPdf;
  extension = "pdf";
  ResetPdfTable();
  // SessionWriter() casts this pointer back without a check, so only a CKPDFSessionWriter may be
  // stored here.
  sessionWriter = new CKPDFSessionWriter(extension, this, PDFTableStyle::FromSettings(s));
  // The object implements these three interfaces itself. The pointers refer back to it and must
  // not be deleted on their own.
  graphs = this;
  helpCards = this;
  typesetting = this;
}

// PDFDocument's destructor closes a document left open; baseFile's deletes the
// session writer.
PDFReportWriter::~PDFReportWriter() = default;

CKPDFSessionWriter* PDFReportWriter::SessionWriter() {
  return static_cast<CKPDFSessionWriter*>(sessionWriter);
}

// ---- Text ----

std::string PDFReportWriter::ConvertText(const char* text) {
  // A null text becomes an empty string, so results of language lookups can be passed in untested.
  std::string converted = text ? text : "";
  DecodeBasicEntities(converted);
  PDFFont::DecodeEntities(converted);
  return converted;
}

// The title argument is ignored; WriteLogFilesLine sets documentTitle later. The session writer
// lives longer than one document, so its listing state is reset here before the new file is
// opened.
int PDFReportWriter::BeginDocument(const std::string&, ReportOutput file) {
  if (CKPDFSessionWriter* writer = SessionWriter()) {
    writer->listedVisitors.clear();
    writer->skippingListing = false;
  }
  documentLanguage = PDFLanguageTag(InUseLanguageName());
  // Each document has its own title (the index's never carries over).
  documentTitle.clear();
  return PDFDocument::Open(gSettings.out, file.file());
}

void PDFReportWriter::CloseReportFile(DomainStats*, ReportOutput file, const char* path, int) {
  // When PDFDocument left no error text, the message falls back on errno, so no call that may
  // change errno should come between the close and that use.
  const int closed = PDFDocument::Close();
  // Done even when closing failed, so that CurrentReportFile does not keep referring to a file
  // that is finished with.
  if (file == CurrentReportFile) CurrentReportFile = nullptr;
  if (!closed) {
    const char* why = errorText.empty() ? strerror(errno) : errorText.c_str();
    PrintCatalogMessage(677, path ? path : gSettings.out, why);
  }
}

int PDFReportWriter::HasHelpCards() { return 1; }

// Appends to result without clearing it. Runs "a" with the break bit and "b" without it add
// "a\nb".
void PDFReportWriter::StyledRunsToMarkup(const StyledRuns& runs, std::string& result) {
  for (const StyledTextRun& run : runs) {
    result += run.text;
    if (run.style & kRunBreakBit) result += '\n';
  }
}

// The shared report logic calls these primitives for every output type. Here they are empty: the
// document does its own page layout, and graphs are placed by DrawReportGraphHook, not by
// WriteGraphImage.
void PDFReportWriter::BeginCentered(ReportOutput) {}
void PDFReportWriter::EndCentered(ReportOutput) {}
void PDFReportWriter::WritePageHead(DomainStats*, ReportOutput, const char*) {}
void PDFReportWriter::BeginGraphFrame(ReportOutput) {}
void PDFReportWriter::EndGraphFrameFull(ReportOutput) {}
void PDFReportWriter::EndGraphFrame(ReportOutput, int, int) {}
void PDFReportWriter::WriteGraphImage(DomainStats*, ReportOutput, const char*, const char*, int,
                                      int) {}
void PDFReportWriter::WriteFooter(DomainStats*, ReportOutput) {}
void PDFReportWriter::WriteQuickLinkMenu(ReportOutput, const char*, const char*, int) {}
void PDFReportWriter::BeginSpacedTable(ReportOutput, int, int) {}

void PDFReportWriter::WriteHelpCardBlock(ReportOutput, CKHelpCard* card, int tableWanted,
                                         int graphWanted) {
  if (!card) return;
  // FlushSessionListings moves currentY to the page height to force a new column or page. If
  // nothing has been placed since, the card goes back to where the listings ended: with listings
  // ending at 300 on a page 842 high, currentY is 842 here and returns to 300. A smaller currentY
  // means other text has already started, and it is left alone.
  if (listingsEndY > 0 && currentY >= static_cast<float>(pageSetup.PDFPageHeight))
    currentY = listingsEndY;
  listingsEndY = 0;
  PDFHelpCardText text;
  // Style bits are carried over unchanged; only the text of each run is converted.
  auto copy = [this](const StyledRuns& from, PDFStyledRuns& to) {
    for (const StyledTextRun& run : from) {
      PDFStyledRun r;
      r.style = run.style;
      r.text = ConvertText(run.text.c_str());
      to.push_back(r);
    }
  };
  // The name is still a markup string and has to be parsed into runs first, while the other three
  // parts of the card are stored as runs already.
  StyledRuns caption;
  ParseStyledTextRuns(caption, card->name.c_str());
  copy(caption, text.caption);
  copy(card->overview, text.overview);
  copy(card->graph, text.graph);
  copy(card->table, text.table);
  PDFDocument::WriteTextSection(text, tableWanted, graphWanted);
}

// Only the label is converted; the value may hold log text and is passed on as it is. A null value
// reaches the document as "no value", which is distinct from an empty string.
void PDFReportWriter::WriteLabelValue(ReportOutput, const char* label, const char* value, int32_t,
                                      int) {
  const std::string text = ConvertText(label);
  const std::string shown = value ? value : "";
  PDFDocument::AddLabelValueLine(text, value ? &shown : nullptr);
}

void PDFReportWriter::WriteLayoutTitle(ReportOutput, const char* title, int32_t) {
  PDFDocument::AddHeadingLine(ConvertText(title));
}

void PDFReportWriter::WriteLayoutSubtitle(ReportOutput, const char* text) {
  PDFDocument::AddSubHeadingLine(ConvertText(text));
}

void PDFReportWriter::WriteLineBreaks(ReportOutput, int count) {
  // Graphs and new pages leave the font without a size (-1): the breaks
  // then use the default size rather than moving by one point.
  const int size = font->currentSize > 0 ? font->currentSize : font->defaultSize;
  // Only the position moves down. Nothing is queued and the end of the page is not tested here; a
  // count of zero or less does nothing.
  for (int i = 0; i < count; ++i) currentY += font->GetLineHeightForSize(size);
}

// Text variants are table cells in the PDF.
void PDFReportWriter::WriteBoldLine(ReportOutput file, const char* text) { WriteText(file, text); }
void PDFReportWriter::WriteHeaderText(ReportOutput file, const char* text) {
  WriteText(file, text);
}

int PDFReportWriter::WritesSingleFile() { return 1; }

double PDFReportWriter::GetTextWidth(const std::string& text) {
  return PDFDocument::MeasureDataText(text);
}

// ---- Elapsed time (debug log only) ----

void PDFReportWriter::LogElapsedTime(DomainStats* d, const char* label, int64_t value) {
  // Without a domain the time is logged as zero, and a negative span, as after a clock change, is
  // shown as zero too.
  const double x = d ? NowFloatSeconds() - d->startTime : 0.0;
  DebugPrintf("Time: %s, %s: %" PRId64, ElapsedClock(x > 0 ? x : 0).c_str(), label ? label : "",
              value);
}

void PDFReportWriter::WriteRunTimeLine(DomainStats* d, ReportOutput) {
  if (!d) return;
  const double x = NowFloatSeconds() - d->startTime;
  // Also keeps the divisions below from dividing by zero. For example, 12000 hits and 50 MiB in 30
  // seconds give 24000 Files/Min and 100.00 Megs/Min.
  if (x <= 0) return;
  char text[256];
  snprintf(text, sizeof text, "%s, %.0f Files/Min, %.2f Megs/Min", ElapsedClock(x).c_str(),
           static_cast<double>(d->hits) * 60 / x,
           static_cast<double>(d->bytesRead) * 60 / x / 1048576);
  DebugPrintf("Time taken: %s", text);
}

// ---- Bookmarks ----

int PDFReportWriter::AddEntry(std::string& entry, const std::string& text, int level, bool force) {
  // Each entry carries its own text only, never the texts before it.
  entry = text;
  // Empty text makes no bookmark. Callers test for a result above 0 to learn whether an entry was
  // added.
  if (entry.empty()) return 0;
  return PDFDocument::AddOutlineEntry(entry, level, force);
}

void PDFReportWriter::AddOutlineText(const std::string& text, int level, int flag) {
  const std::string converted = ConvertText(text.c_str());
  // A level 0 text with a flag skips the wait and is added at once, as WriteReportPage needs for
  // the summary. Entries that are added leave their text in outlineText.
  if (level == 0 && !flag) {
    // A group heading: its entry is made when its first report has a page
    // (an entry made now would lose its page when this page ends). The
    // walker's closing empty call clears it.
    groupHeading = converted;
    return;
  }
  AddEntry(outlineText, converted, level, flag != 0);
}

void PDFReportWriter::FlushGroupHeading() {
  if (groupHeading.empty()) return;
  std::string entry;
  // Entries of earlier blocks have their pages; a waiting one must not be
  // renamed by the heading.
  if (outlineRoot) outlineRoot->ClearPendingLinks();
  AddEntry(entry, groupHeading, 0, false);
  // Clearing the heading makes it appear once, before the first report of its group; later reports
  // return at the top.
  groupHeading.clear();
}

void PDFReportWriter::SetTableFlag(int value) { levelOneOutlineFlag = value; }

// Only notes that a page break is due. BreakForNewReport carries it out, or a graph cancels it
// because it opens its own page. The end of earlier listings is forgotten, so that a help card of
// this report cannot jump back to them.
void PDFReportWriter::SetReportStarted(int value) {
  reportStarted = value;
  pageBreakPending = value;
  listingsEndY = 0;
  if (value) reportEntryText.clear();
}

// The writer's table code and the inherited state each have their own copy of this switch; both
// must change together.
void PDFReportWriter::SetTableOutlineOff(int value) {
  tableOutlineOff = value;
  suppressTableOutline = value;
}

void PDFReportWriter::BreakForNewReport() {
  if (!pageBreakPending) return;
  // Cleared first, so a report gets this break at most once however many primitives ask for it.
  pageBreakPending = 0;
  PDFDocument::EndPage();
  PDFDocument::NewPage();
}

// ---- Report page ----

void PDFReportWriter::WriteLogFilesLine(ReportOutput file, int logCount, const char* name) {
  char heading[512];
  snprintf(heading, sizeof heading, "%s:", Lang(2));
  WriteLayoutTitle(file, heading, -1);
  // With this setting off, only the heading line is written, and logFilesText and documentTitle
  // keep their present values.
  if (!gSettings.headtitle) return;
  std::string logs;
  // Several logs in a single-domain run are named by the site URL, or by their count if that URL
  // is shorter than 8 characters: 5 logs and an empty URL give "5 log files". In the other cases
  // the name passed in is used, and null counts as empty.
  if (IsMultiDomainRun() || logCount < 2) {
    logs = name ? name : "";
  } else if (strlen(gSettings.siteurl) < 8) {
    char count[64];
    snprintf(count, sizeof count, "%d log files", logCount);
    logs = count;
  } else {
    logs = gSettings.siteurl;
  }
  std::string joined = std::string(heading) + " " + logs;
  DecodeBasicEntities(joined);
  PDFFont::DecodeEntities(joined);
  // The two results differ: documentTitle gets the heading and the decoded text, while
  // logFilesText gets the text alone with its path tokens expanded. Text beyond 2047 bytes is cut
  // here.
  char source[2048];
  char expanded[2048];
  snprintf(source, sizeof source, "%s", logs.c_str());
  ExpandPathTokens(source, expanded, sizeof expanded);
  logFilesText = expanded;
  documentTitle = joined;
}

void PDFReportWriter::WriteReportPage(DomainStats* d, ReportOutput file, const char* path,
                                      int logCount) {
  if (!IsReportOn(kReportSummary)) return;
  // The shared logic calls back into the overrides above. Their text lines collect in textQueue
  // and reach the page only with WriteTextLines near the end.
  baseFile::WriteReportPage(d, file, path, logCount);
  PDFDocument::AddPageTitleLines(gSettings.report_title);
  const std::string summary = ConvertText(Lang(59));
  // The flag makes the entry now, and the next line reads outlineText, so the two must stay in
  // this order.
  AddOutlineText(Lang(59), 0, 1);
  pendingLinkMarker = outlineText;
  if (outlineRoot) {
    // The page has to exist before the links are assigned, because its object number is their
    // target; -1 stands for no page.
    PDFDocument::NewPage();
    const int page = currentPage ? currentPage->objectNumber : -1;
    PDFDocument::AssignPendingLinks(page);
    std::string marker = "<LINK0>" + summary;
    outlineRoot->ResolveLinkMarkers(marker, page);
    outlineRoot->ClearPendingLinks();
  }
  PDFDocument::WriteTextLines(textQueue, 0, 0);
  PDFDocument::EndPage();
  PDFDocument::NewPage();
}

// ---- Graphs ----

int PDFReportWriter::DrawReportGraphHook(DomainStats* d, StatList* list, int id, uint32_t kind,
                                         const char* fileName, const char* keyLabel,
                                         const char* title, int sortKey, int rowLimit,
                                         int graphTitleId) {
  if (id == kReportVirtualHosts) {
    StandardPlot plot;
    // This hook receives keyLabel before title, but DrawReportGraph and DrawPlotGraph take title
    // first. Both are plain strings, so the compiler would not notice a swap.
    const int drawn = DrawReportGraph(&plot, d, list, id, kind, fileName, title, keyLabel,
                                      sortKey, rowLimit, graphTitleId);
    plot.DestroyImage();
    return drawn;
  }
  // Every graph starts a page (or a column).
  reportStarted = 0;
  pageBreakPending = 0;
  PDFDocument::EndPage();
  PDFDocument::NewPage();
  PDFGraphStyle style;
  style.Assign(settings.graph);

  // Must follow NewPage, so that the heading has a page, and precede the report's own entry, so
  // that the entry falls below it.
  FlushGroupHeading();
  const std::string converted = ConvertText(title);
  std::string entry;
  // Weekday reports go to level 2, other reports to level 1. The text is remembered only if the
  // bookmark was really added.
  if (AddEntry(entry, converted, IsWeekdayReport(id) ? 2 : 1, false) > 0)
    reportEntryText = converted;

  int drawn = 0;
  if (id == kReportRegions) {
    // The map is a raster image: drawn to a JPEG, placed, then removed.
    StandardPlot plot;
    drawn = DrawReportGraph(&plot, d, list, id, kind, fileName, title, keyLabel, sortKey,
                            rowLimit, graphTitleId);
    plot.DestroyImage();
    const std::string image = plot.savedImagePath;
    // An empty path means that no image was saved, so there is nothing to place or remove.
    if (!image.empty()) {
      PDFDocument::PlaceGraphImage(image, HeldOutputPath(image));
      RemoveOutputFile(image);
      RemoveWrittenFile(image.c_str());
    }
  } else {
    drawn = DrawPlotGraph(d, list, id, kind, fileName, title, keyLabel, sortKey, rowLimit,
                          graphTitleId);
  }
  // The entry still holds the link marker from AddEntry; it is resolved to the page that is
  // current after drawing. Pending links are then cleared so that the next report does not inherit
  // them.
  if (outlineRoot && currentPage) {
    outlineRoot->ResolveLinkMarkers(entry, currentPage->objectNumber);
    outlineRoot->ClearPendingLinks();
  }
  return drawn;
}

int PDFReportWriter::DrawPlotGraph(DomainStats* d, StatList* list, int id, uint32_t kind,
                                   const char* fileName, const char* title, const char* keyLabel,
                                   int sortKey, int rowLimit, int graphTitleId) {
  PDFGraphStyle style;
  style.Assign(settings.graph);
  // The plot borrows the font and the local style, so it must not outlive this call. It starts at
  // the current line and is as wide as the column.
  PDFPlot plot([this, d](const char* label, int64_t value) { LogElapsedTime(d, label, value); },
               pageSetup, font.get(), &style, PDFDocument::GetColumnLeft(), currentY,
               static_cast<float>(PDFDocument::GetColumnWidth()));
  const int drawn = DrawReportGraph(&plot, d, list, id, kind, fileName, title, keyLabel, sortKey,
                                    rowLimit, graphTitleId);
  // Drawing only collects operators in the plot; this call puts them on the page, using the height
  // the finished plot reports.
  PDFDocument::PlacePlotGraphics(plot.GetGraphData(), plot.GetHeightPoints());
  return drawn;
}

void PDFReportWriter::DrawVirtualHostsGraph() {
  const ReportDefinition* def = FindReportDef(kReportVirtualHosts);
  const ReportFlagWord* flags = GetReportFlags(kReportVirtualHosts);
  // Nothing is drawn without a definition, flags, at least one domain or the graph flag. The
  // emptiness test also protects the access to VDListOrder[0] below.
  if (!def || !flags || VDListOrder.empty() || !(*flags & kReportFlagGraph)) return;
  const char* title = GetLangString(def->title);
  const char* keyLabel = GetLangString(def->key_label);
  // Title and key label stand in for each other when one is null or empty. If both are missing
  // they become "", so neither is null when the graph is drawn.
  if (!title || !title[0]) title = keyLabel;
  if (!keyLabel || !keyLabel[0]) keyLabel = title;
  if (!title) title = keyLabel = "";
  const char* fileName = GetReportFileName(kReportVirtualHosts);
  DrawPlotGraph(VDListOrder[0], nullptr, kReportVirtualHosts, ReportLayout(kReportVirtualHosts),
                fileName ? fileName : "", title, keyLabel, ReportSortingKey(*flags),
                ReportRowLimit(ReportTableSizeCode(*flags)), 0);
}

// ---- Icons ----

// The icons are decoded from the program's own bytes: files written here
// could still be held under temporary names while the report is written.
void PDFReportWriter::WriteIconFiles(DomainStats*) {
  for (int i = 0; i < kPdfIconCount; ++i) {
    const PdfIcon& icon = kPdfIcons[i];
    // Frees the icon of an earlier call; deleting a null slot is harmless. If decoding then fails,
    // the slot stays null and the remaining icons are still made.
    delete iconSets[i];
    iconSets[i] = PDFDocument::CreateJpegIconImage(icon.fileName, icon.data, icon.size);
    if (!iconSets[i]) {
      DebugPrintf("PDF icon %s not decoded", icon.fileName);
      continue;
    }
    // The placement stays empty until the help card places the icon.
    iconSets[i]->draw = std::string("/") + icon.fileName + " Do\rQ\r";
  }
}

// ---- Session listings ----

void PDFReportWriter::FlushSessionListings() {
  CKPDFSessionWriter* writer = SessionWriter();
  while (writer && !writer->pendingBlocks.empty()) {
    // A reference into the queue, so the block may be popped only after it has been written. Empty
    // blocks are dropped without output.
    PDFTextLineList& block = writer->pendingBlocks.front();
    if (!block.empty()) PDFDocument::WriteTextLines(block, 0, 0);
    writer->pendingBlocks.pop_front();
  }
  // The next report's text starts a new column or page; the help card of
  // this report may still follow the listings where they end.
  listingsEndY = currentY;
  currentY = static_cast<float>(pageSetup.PDFPageHeight);
}
