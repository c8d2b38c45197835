// pdfFile: the document side of the PDF report writer (text lines, the
// report page, graphs, icons, bookmarks and session listings).
#include "reports/pdf_file.h"

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "common/debuglog.h"
#include "common/paths.h"
#include "common/pathtokens.h"
#include "common/status.h"
#include "common/system.h"
#include "engine/domains.h"
#include "graphics/graph_layout.h"
#include "graphics/pdf_plot.h"
#include "graphics/standard_plot.h"
#include "pdf/pdf_help_section.h"
#include "pdf/pdf_text_block.h"
#include "reports/help_cards.h"
#include "reports/pdf_icons.h"
#include "reports/report_driver.h"
#include "reports/report_state.h"
#include "reports/report_utils.h"
#include "reports/session_pdf.h"
#include "settings/lang_strings.h"
#include "settings/report_catalogue.h"
#include "settings/report_flags_access.h"
#include "settings/settings_record.h"
#include "common/written_files.h"

namespace {

constexpr int kReportIdSummary = 1;
constexpr int kReportIdWorldMap = 105;
// Tested as a bit, so it can be combined with other style bits: style 9 (8 + 1) also ends its line
// in StyledRunsToMarkup.
constexpr int kRunBreakBit = 8;

// The bookmarks of these seven ids go one level deeper than those of other graphs, see
// DrawReportGraphHook.
bool IsWeekdayReport(int id) { return id >= 9 && id <= 15; }

// "hh:mm:ss.t" of a time span in seconds.
std::string ElapsedClock(double x) {
  // The tenth is cut off, not rounded: 3725.48 gives "01:02:05.4". Hours run on past 24. A
  // negative span would put minus signs into the fields, so callers pass zero or more.
  const long whole = static_cast<long>(x);
  char text[64];
  snprintf(text, sizeof text, "%02ld:%02ld:%02ld.%ld", whole / 3600, (whole / 60) % 60,
           whole % 60, static_cast<long>(x * 10.0) % 10);
  return text;
}

}  // namespace

baseFile* NewPdfReportWriter() {
  // This is a copy, so the divisor set below does not reach the global settings.
  PDFSettings s = gSettings.pdf;
  // Table text shrinks with the number of columns on the page.
  s.scale_divisor = s.page.column_count;
  return new pdfFile(s);
}

pdfFile::pdfFile(PDFSettings s)
    : baseFile(), PDFFile(s.page, PDFTableStyle::FromSettings(s)), settings(s) {
  outputType = kOutputPdf;
  extension = "pdf";
  ResetPdfTable();
  // The session writer is handed `this` and the extension, so it is made last, once the extension
  // is set.
  sessionWriter = new CKPDFSessionWriter(extension, this, PDFTableStyle::FromSettings(s));
}

// PDFFile's destructor closes a document left open; baseFile's deletes the
// session writer.
pdfFile::~pdfFile() = default;

CKPDFSessionWriter* pdfFile::SessionWriter() {
  // The cast relies on sessionWriter still being the object made in the constructor.
  return static_cast<CKPDFSessionWriter*>(sessionWriter);
}

// ---- Text ----

const char* pdfFile::ConvertText(const char* text) {
  // The result lives in one static buffer that the next call overwrites. Copy it before converting
  // another text, and do not call this from two threads at once. Null gives "".
  static std::string converted;
  converted = text ? text : "";
  DecodeBasicEntities(converted);
  PDFFont::DecodeEntities(converted);
  return converted.c_str();
}

int pdfFile::BeginDocument(const std::string&, FILE* file) {
  // The document takes its name from the settings; the name passed in is not used.
  return PDFFile::Open(gSettings.out, file);
}

void pdfFile::CloseReportFile(DomainStats*, FILE* file, const char* path, int) {
  const int closed = PDFFile::Close();
  // The pointer is dropped whether or not closing worked, so later code does not write to a
  // finished file.
  if (file == CurrentReportFile) CurrentReportFile = nullptr;
  if (!closed) {
    // The writer's own error text comes first; errno is the fallback when there is none.
    const char* why = errorText.empty() ? strerror(errno) : errorText.c_str();
    PrintCatalogMessage(677, path ? path : gSettings.out, why);
  }
}

void pdfFile::WriteTextLines(FILE*, const char* lines) {
  if (!lines) return;
  PDFTextLineList list;
  // `lines` holds several strings back to back, each with its own terminator, and an empty one
  // ends the list: "A\0B\0\0" gives the two lines A and B. An empty line in the middle would
  // therefore cut off the rest.
  for (const char* p = lines; *p; p += strlen(p) + 1) {
    PDFTextLine line;
    line.text = ConvertText(p);
    line.align = 0;
    line.advance = -1;
    line.style = 1;
    line.size = 9;
    list.push_back(line);
  }
  PDFFile::WriteTextLines(list, 0, 0);
}

int pdfFile::HasHelpCards() { return 1; }

void pdfFile::StyledRunsToMarkup(const StyledRuns& runs, std::string& result) {
  for (const StyledTextRun& run : runs) {
    // The text is appended, so whatever `result` held before stays in front.
    result += run.text;
    if (run.style & kRunBreakBit) result += '\n';
  }
}

// These parts of an HTML page are not wanted in the PDF; the empty bodies let shared code call
// them without effect.
void pdfFile::BeginCentered(FILE*) {}
void pdfFile::EndCentered(FILE*) {}
void pdfFile::WritePageHead(DomainStats*, FILE*, const char*) {}
void pdfFile::BeginGraphFrame(FILE*) {}
void pdfFile::EndGraphFrameFull(FILE*) {}
void pdfFile::EndGraphFrame(FILE*, int, int) {}
void pdfFile::WriteGraphImage(DomainStats*, FILE*, const char*, const char*, int, int) {}
void pdfFile::WriteFooter(DomainStats*, FILE*) {}
void pdfFile::WriteQuickLinkMenu(FILE*, const char*, const char*, int) {}
void pdfFile::BeginSpacedTable(FILE*, int, int) {}
void pdfFile::WriteTitledCell(FILE*, int, const char*, const char*) {}

void pdfFile::WriteHelpCardBlock(FILE*, CKHelpCard* card, int tableWanted, int graphWanted) {
  if (!card) return;
  PDFHelpCardText text;
  auto copy = [this](const StyledRuns& from, PDFStyledRuns& to) {
    for (const StyledTextRun& run : from) {
      PDFStyledRun r;
      r.style = run.style;
      r.text = ConvertText(run.text.c_str());
      to.push_back(r);
    }
  };
  StyledRuns caption;
  // The card's name is parsed into styled runs first, so the caption takes the same path through
  // `copy` as the other three parts, which are runs already.
  ParseStyledTextRuns(caption, card->name.c_str());
  copy(caption, text.caption);
  copy(card->overview, text.overview);
  copy(card->graph, text.graph);
  copy(card->table, text.table);
  PDFFile::WriteTextSection(text, tableWanted, graphWanted);
}

void pdfFile::WriteLabelValue(FILE*, const char* label, const char* value, int32_t, int) {
  const std::string text = ConvertText(label);
  const std::string shown = value ? value : "";
  // A null value is passed on as null, so a label without a value stays distinct from one whose
  // value is empty.
  PDFFile::AddLabelValueLine(text, value ? &shown : nullptr);
}

void pdfFile::WriteLayoutTitle(FILE*, const char* title, int32_t) {
  PDFFile::AddHeadingLine(ConvertText(title));
}

void pdfFile::WriteLayoutSubtitle(FILE*, const char* text) {
  PDFFile::AddSubHeadingLine(ConvertText(text));
}

void pdfFile::WriteLineBreaks(FILE*, int count) {
  // Graphs and new pages leave the font without a size (-1): the breaks
  // then use the default size rather than moving by one point.
  const int size = font->currentSize > 0 ? font->currentSize : font->defaultSize;
  for (int i = 0; i < count; ++i) currentY += font->GetLineHeightForSize(size);
}

void pdfFile::WriteBoldLine(FILE* file, const char* text) { WriteText(file, text); }
void pdfFile::WriteHeaderText(FILE* file, const char* text) { WriteText(file, text); }
// Only the text is kept; span, colour and link are dropped.
void pdfFile::WriteExternalLinkCell(FILE* file, int, int32_t, const char*, const char* text) {
  WriteText(file, text);
}

void pdfFile::WriteBoldPairRow(FILE* file, const char* text1, const char* text2) {
  WriteBoldLine(file, text1);
  WriteBoldLine(file, text2);
}

int pdfFile::WritesSingleFile() { return 1; }

double pdfFile::GetTextWidth(const std::string& text) { return PDFFile::MeasureDataText(text); }

// ---- Elapsed time (debug log only) ----

void pdfFile::LogElapsedTime(DomainStats* d, const char* label, int64_t value) {
  // Without a domain, or when the clock was set back, the time shown is zero, as ElapsedClock
  // needs a span that is not negative.
  const double x = d ? NowFloatSeconds() - d->startTime : 0.0;
  DebugPrintf("Time: %s, %s: %" PRId64, ElapsedClock(x > 0 ? x : 0).c_str(), label ? label : "",
              value);
}

void pdfFile::WriteRunTimeLine(DomainStats* d, FILE*) {
  if (!d) return;
  const double x = NowFloatSeconds() - d->startTime;
  // The span is the divisor below, so zero has to stop here.
  if (x <= 0) return;
  char text[256];
  // Both rates are per minute: 1200 hits in 30 seconds give 1200 * 60 / 30 = 2400, and 10485760
  // bytes in that time give 20.00, with 1048576 bytes to the megabyte.
  snprintf(text, sizeof text, "%s, %.0f Files/Min, %.2f Megs/Min", ElapsedClock(x).c_str(),
           static_cast<double>(d->hits) * 60 / x,
           static_cast<double>(d->bytesRead) * 60 / x / 1048576);
  DebugPrintf("Time taken: %s", text);
}

// ---- Bookmarks ----

int pdfFile::AddEntry(std::string& entry, const std::string& text, int level, bool force) {
  // Each entry carries its own text only, never the texts before it.
  entry = text;
  // An empty text makes no bookmark. The 0 lets DrawReportGraphHook see this and keep the old
  // reportEntryText.
  if (entry.empty()) return 0;
  return PDFFile::AddOutlineEntry(entry, level, force);
}

void pdfFile::AddOutlineText(const std::string& text, int level, int flag) {
  const std::string converted = ConvertText(text.c_str());
  if (level == 0 && !flag) {
    // A group heading: its entry is made when its first report has a page
    // (an entry made now would lose its page when this page ends). The
    // walker's closing empty call clears it.
    groupHeading = converted;
    return;
  }
  // All other entries are made at once, including a level 0 one with the flag set. The text stays
  // in outlineText, where WriteReportPage picks it up.
  AddEntry(outlineText, converted, level, flag != 0);
}

void pdfFile::FlushGroupHeading() {
  // Only the first graph after a group heading finds one waiting; the heading is cleared below, so
  // it appears once per group.
  if (groupHeading.empty()) return;
  std::string entry;
  // Entries of earlier blocks have their pages; a waiting one must not be
  // renamed by the heading.
  if (outlineRoot) outlineRoot->ClearPendingLinks();
  AddEntry(entry, groupHeading, 0, false);
  groupHeading.clear();
}

void pdfFile::SetTableFlag(int value) { levelOneOutlineFlag = value; }

void pdfFile::SetReportStarted(int value) {
  reportStarted = value;
  // The break is only noted here. BreakForNewReport carries it out, so a report that writes
  // nothing leaves no blank page.
  pageBreakPending = value;
  if (value) reportEntryText.clear();
}

void pdfFile::SetTableOutlineOff(int value) {
  tableOutlineOff = value;
  suppressTableOutline = value;
}

void pdfFile::BreakForNewReport() {
  if (!pageBreakPending) return;
  // Cleared first, so further calls for the same report do not break again.
  pageBreakPending = 0;
  PDFFile::EndPage();
  PDFFile::NewPage();
}

// ---- Report page ----

void pdfFile::WriteLogFilesLine(FILE* file, int logCount, const char* name) {
  char heading[512];
  snprintf(heading, sizeof heading, "%s:", Lang(2));
  WriteLayoutTitle(file, heading, -1);
  // Without this setting only the heading is written, and logFilesText and documentTitle keep
  // their values.
  if (!gSettings.headtitle) return;
  std::string logs;
  // A multi-domain run or a single log shows the log name. Several logs show the site address, or
  // a count if that is shorter than 8 characters: three logs and an empty address give "3 log
  // files".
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
  char source[2048];
  char expanded[2048];
  // Text beyond 2047 characters is cut here. logFilesText gets the expanded logs alone, while
  // documentTitle gets the heading in front of them.
  snprintf(source, sizeof source, "%s", logs.c_str());
  ExpandPathTokens(source, expanded, sizeof expanded);
  logFilesText = expanded;
  documentTitle = joined;
}

void pdfFile::WriteReportPage(DomainStats* d, FILE* file, const char* path, int logCount) {
  if (!IsReportOn(kReportIdSummary)) return;
  baseFile::WriteReportPage(d, file, path, logCount);
  PDFFile::AddPageTitleLines(gSettings.report_title);
  const std::string summary = ConvertText(Lang(59));
  // The flag makes the bookmark at once instead of holding it back as a group heading, so
  // outlineText is filled for the next line.
  AddOutlineText(Lang(59), 0, 1);
  pendingLinkMarker = outlineText;
  if (outlineRoot) {
    // The page has to exist before the bookmark can point to it: NewPage sets currentPage, whose
    // object number is then put into the waiting entries. Clearing them afterwards keeps later
    // pages from claiming them.
    PDFFile::NewPage();
    const int page = currentPage ? currentPage->objectNumber : -1;
    PDFFile::AssignPendingLinks(page);
    std::string marker = "<LINK0>" + summary;
    outlineRoot->ResolveLinkMarkers(marker, page);
    outlineRoot->ClearPendingLinks();
  }
  PDFFile::WriteTextLines(textQueue, 0, 0);
  // The summary keeps its page to itself; what follows starts on a new one.
  PDFFile::EndPage();
  PDFFile::NewPage();
}

// ---- Graphs ----

int pdfFile::DrawReportGraphHook(DomainStats* d, StatList* list, int id, uint32_t kind,
                                 const char* fileName, const char* keyLabel, const char* title,
                                 int sortKey, int rowLimit, int graphTitleId) {
  // With id 0 the graph is only drawn by the image plotter: no page is started and no bookmark
  // made.
  if (id == 0) {
    StandardPlot plot;
    const int drawn = DrawReportGraph(&plot, d, list, id, kind, fileName, title, keyLabel,
                                      sortKey, rowLimit, graphTitleId);
    plot.DestroyImage();
    return drawn;
  }
  // Every graph starts a page (or a column).
  reportStarted = 0;
  // The page is started right here, so a break still pending would make BreakForNewReport add
  // another one.
  pageBreakPending = 0;
  PDFFile::EndPage();
  PDFFile::NewPage();
  PDFGraphStyle style;
  style.Assign(settings.graph);

  // This has to come after NewPage, so that the heading points to this page, and before AddEntry,
  // so that it stands above the graph's own bookmark.
  FlushGroupHeading();
  const std::string converted = ConvertText(title);
  std::string entry;
  if (AddEntry(entry, converted, IsWeekdayReport(id) ? 2 : 1, false) > 0)
    reportEntryText = converted;

  int drawn = 0;
  if (id == kReportIdWorldMap) {
    // The map is a raster image: drawn to a JPEG, placed, then removed.
    StandardPlot plot;
    drawn = DrawReportGraph(&plot, d, list, id, kind, fileName, title, keyLabel, sortKey,
                            rowLimit, graphTitleId);
    plot.DestroyImage();
    // An empty path means that no image was saved, and then nothing is placed. Otherwise the file
    // has to stay on disk until PlaceGraphImage has returned.
    const std::string image = plot.savedImagePath;
    if (!image.empty()) {
      PDFFile::PlaceGraphImage(image);
      std::remove(image.c_str());
      RemoveWrittenFile(image.c_str());
    }
  } else {
    // The plot starts at the current column and height and takes the column's width. Its timings
    // go to the debug log through the callback.
    PDFPlot plot([this, d](const char* label, int64_t value) { LogElapsedTime(d, label, value); },
                 pageSetup, font.get(), &style, PDFFile::GetColumnLeft(), currentY,
                 static_cast<float>(PDFFile::GetColumnWidth()));
    drawn = DrawReportGraph(&plot, d, list, id, kind, fileName, title, keyLabel, sortKey,
                            rowLimit, graphTitleId);
    // The finished drawing is handed to the page together with its height.
    PDFFile::PlacePlotGraphics(plot.GetGraphData(), plot.GetHeightPoints());
  }
  // The bookmark gets its target only now that the graph is placed. Clearing the waiting entries
  // keeps the next graph from changing this one.
  if (outlineRoot && currentPage) {
    outlineRoot->ResolveLinkMarkers(entry, currentPage->objectNumber);
    outlineRoot->ClearPendingLinks();
  }
  return drawn;
}

// ---- Icons ----

void pdfFile::WriteIconFiles(DomainStats*) {
  char folder[1024];
  PathDirPart(gSettings.out, folder);
  for (int i = 0; i < kPdfIconCount; ++i) {
    const PdfIcon& icon = kPdfIcons[i];
    // Folder and name are joined without a separator, so the folder has to end with its own.
    iconPaths[i] = std::string(folder) + icon.fileName;
    FILE* out = OpenOutputFile(iconPaths[i].c_str(), "wb");
    bool written = false;
    if (out) {
      written = std::fwrite(icon.data, 1, icon.size, out) == icon.size;
      // fclose stands first so that it also runs after a short write. Its result counts too,
      // because buffered data may fail to reach the disk only then.
      written = std::fclose(out) == 0 && written;
    }
    // The set of an earlier call is freed first. An icon that cannot be written leaves null here,
    // which users of iconSets have to expect.
    delete iconSets[i];
    iconSets[i] = nullptr;
    if (!written) {
      DebugPrintf("PDF icon %s not written", iconPaths[i].c_str());
      continue;
    }
    PDFImageSet* set = PDFFile::CreateIconImage(iconPaths[i]);
    if (set && PDFFile::LoadJpegIntoImage(iconPaths[i], set)) {
      // The placement stays empty until the help card places the icon.
      set->draw = std::string("/") + icon.fileName + " Do\rQ\r";
    }
    iconSets[i] = set;
  }
}

void pdfFile::RemoveIconFiles(DomainStats*) {
  // Emptying each path makes a second call harmless and skips icons that were never given one.
  for (std::string& path : iconPaths) {
    if (path.empty()) continue;
    std::remove(path.c_str());
    // Zipping and uploading after the run send only files that exist.
    RemoveWrittenFile(path.c_str());
    path.clear();
  }
}

// ---- Session listings ----

void pdfFile::FlushSessionListings() {
  CKPDFSessionWriter* writer = SessionWriter();
  // Blocks are written in the order they were queued. `block` refers into the queue, so it is
  // removed only after it has been written; empty ones are just dropped.
  while (writer && !writer->pendingBlocks.empty()) {
    PDFTextLineList& block = writer->pendingBlocks.front();
    if (!block.empty()) PDFFile::WriteTextLines(block, 0, 0);
    writer->pendingBlocks.pop_front();
  }
  // The next text starts a new column or page.
  currentY = static_cast<float>(pageSetup.PDFPageHeight);
}
