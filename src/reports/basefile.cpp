/*
 * Provides the default behaviour that the report formats build on. Many output steps are empty
 * here, so the shared report logic can call them without asking whether a format supports them;
 * others forward to a related step, so that replacing one serves both. Formatted text is built in
 * buffers owned by the writer and then passes through WriteText. The constructor prepares meta
 * lines and colours from the settings, and the virtual-domain index pages later write the
 * character set and colours out, in the order head, entries, end.
 */
#include "reports/basefile.h"

#include <cstring>

#include "common/status.h"
#include "common/system.h"
#include "engine/lists/report_domain.h"
#include "reports/report_driver.h"
#include "reports/session_writer.h"
#include "settings/entities.h"
#include "settings/lang_strings.h"
#include "settings/report_definitions.h"
#include "settings/report_ids.h"
#include "settings/settings_record.h"

const std::string EmptyReportText;

// Overwrites each of its target fields completely, so it can be run again after the settings or
// the language have changed. A null writer is ignored.
void BuildPageMetaStrings(baseFile* writer) {
  if (!writer) return;
  char version[256];
  // Without a version the line is still written, holding just the platform tag.
  if (!FormatVersionLine(version, sizeof version)) version[0] = '\0';
  // A version line too long for the meta line is cut.
  if (snprintf(writer->generatorLine, sizeof writer->generatorLine,
               "<meta name=\"Generator\" content=\"%s %s\">", version, GetPlatformTag()) < 0)
    writer->generatorLine[0] = '\0';
  const char* charset = GetLangString(510);
  snprintf(writer->contentTypeLine, sizeof writer->contentTypeLine,
           "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=%s\">",
           charset ? charset : "UTF-8");
  snprintf(writer->expiryLine, sizeof writer->expiryLine,
           "<meta http-equiv=\"Expires\" content=\"0\">");
  // Page colours: 7 background, 8 text, 9 link, 10 active link, 11 visited.
  auto colour = [](char* out, int index) {
    // Six hex digits and the terminator fill the seven bytes exactly, so the mask must drop higher
    // bits or the text would be cut. A value of 255 gives 0000ff; the leading # is added by
    // WriteBodyTag.
    snprintf(out, kColourTextSize, "%06lx",
             static_cast<unsigned long>(gSettings.rgb[index]) & 0xFFFFFFUL);
  };
  colour(writer->backgroundColour, 7);
  colour(writer->textColour, 8);
  colour(writer->linkColour, 9);
  colour(writer->activeColour, 10);
  colour(writer->visitedColour, 11);
}

// The colour fields are not cleared here because BuildPageMetaStrings fills them all. The writer
// keeps the settings as they were at this moment until that function runs again.
baseFile::baseFile() {
  generatorLine[0] = contentTypeLine[0] = expiryLine[0] = '\0';
  textBuffer[0] = '\0';
  printfBuffer[0] = '\0';
  BuildPageMetaStrings(this);
}

// The writer owns its session writer, which is one reason why copying is disabled: two copies
// would delete it twice. Null is fine for delete.
baseFile::~baseFile() { delete sessionWriter; }

// Leaves a terminated string in a usable buffer, empty when the format is null or formatting
// fails. The caller's args are used up and cannot be read again.
int baseFile::FormatBounded(char* buffer, size_t size, const char* format, va_list args) {
  if (!buffer || size == 0) return 0;
  if (!format) {
    buffer[0] = '\0';
    return 0;
  }
  int n = vsnprintf(buffer, size, format, args);
  if (n < 0) {
    buffer[0] = '\0';
    return 0;
  }
  // vsnprintf returns the length the full text would have had. For a buffer of 8 and a text of 12
  // characters it gives 12, and the 7 actually stored is returned.
  return static_cast<size_t>(n) >= size ? static_cast<int>(size - 1) : n;
}

// ---- Document and report walk ----

int ReportPageFrame::BeginDocument(const std::string&, ReportOutput) { return 1; }
void ReportTypesetting::AddOutlineText(const std::string&, int, int) {}
// Null becomes an empty text, since building a std::string from a null pointer is undefined.
std::string ReportTypesetting::ConvertText(const char* text) { return text ? text : ""; }

const char* baseFile::GetColumnLayout(uint32_t tag) { return FindColumnLayout(tag); }

// Resets these switches only; totalsMode, tableRowCount and boxEntryCount keep their values.
void baseFile::ResetTableCounters() {
  tableFlagUnused = 0;
  noSubtotalsRow = 0;
  noOthersRow = 0;
  noAverageRow = 0;
  noTotalsRow = 0;
}

// ---- Raw text ----

int baseFile::WriteText(ReportOutput file, const char* text) {
  // A missing file gives 0 and writes nothing. Null text counts as empty and still gives 1, so the
  // result does not tell whether the output succeeded.
  if (!file) return 0;
  WriteOutput(text ? text : "", file);
  return 1;
}

// Entities are decoded in the finished text, which includes those that came in through the
// arguments. Text beyond 10239 characters is cut. Arguments must not point into printfBuffer, as
// it is being overwritten while they are read.
int baseFile::Printf(ReportOutput file, const char* format, ...) {
  va_list args;
  va_start(args, format);
  FormatBounded(printfBuffer, sizeof printfBuffer, format, args);
  va_end(args);
  DecodeEntities(printfBuffer);
  return WriteText(file, printfBuffer);
}

// Unlike Printf it leaves entities as they are, which HTML output needs. Its buffer also holds the
// tables' scratch area from offset 10240, so a text of 10240 characters or more overwrites that
// area, and arguments must not point into the buffer.
int baseFile::BufferPrintf(ReportOutput file, const char* format, ...) {
  va_list args;
  va_start(args, format);
  FormatBounded(textBuffer, sizeof textBuffer, format, args);
  va_end(args);
  return WriteText(file, textBuffer);
}

// ---- Pages, headings, tables ----

void ReportPageFrame::WriteFrontPage(DomainStats* d, ReportOutput file, const char* path,
                                     int logCount) {
  // By default the front page is an ordinary report page, so a format that replaces
  // WriteReportPage changes both.
  WriteReportPage(d, file, path, logCount);
}

void ReportPageFrame::CloseReportFile(DomainStats*, ReportOutput file, const char*, int) {
  // A format that replaces this step also takes over closing the file.
  CloseReportOutput(file);
}

void ReportPageFrame::WriteSectionHeading(ReportOutput, const char*) {}
void ReportPageFrame::WriteComment(ReportOutput, const char*) {}
void ReportTables::BeginRow(ReportOutput, int32_t, int) {}
void ReportTables::EndRow(ReportOutput) {}
void ReportTables::BeginTable(ReportOutput, int) {}
void ReportTables::BeginTableSpacing(ReportOutput, int, int) {}
void ReportTables::EndTable(ReportOutput) {}
void ReportTables::WriteIconCell(ReportOutput, const char*, const char*, const char*) {}
void ReportHelpCards::WriteHelpImageLink(ReportOutput, const char*, const char*, const char*,
                                         const char*, int) {}
// Zero tells callers that this format has no help cards.
int ReportHelpCards::HasHelpCards() { return 0; }
// The output string is left as it was, not cleared, so the caller has to pass it in with a defined
// content.
void ReportHelpCards::StyledRunsToMarkup(const StyledRuns&, std::string&) {}
void ReportPageFrame::WriteIconFiles(DomainStats*) {}
void ReportPageFrame::RemoveIconFiles(DomainStats*) {}
void ReportPageFrame::BeginCentered(ReportOutput) {}
void ReportPageFrame::EndCentered(ReportOutput) {}
void ReportHelpCards::WriteHelpCardBlock(ReportOutput, CKHelpCard*, int, int) {}
void ReportTables::WriteCaption(ReportOutput, int, int, const char*) {}
void ReportTables::WriteHeadTextCell(ReportOutput file, const char* text, int columns) {
  WriteHeaderCell(file, text, columns);
}
// Writes two separate cells of one column each, in argument order, not one cell across both.
void ReportTables::WriteHeaderCellPair(ReportOutput file, const char* text1, const char* text2) {
  WriteHeaderCell(file, text1, 1);
  WriteHeaderCell(file, text2, 1);
}

// ---- Page parts ----

void ReportPageFrame::WritePageHead(DomainStats*, ReportOutput, const char*) {}
void ReportGraphs::BeginGraphFrame(ReportOutput) {}
void ReportGraphs::EndGraphFrameFull(ReportOutput) {}
void ReportGraphs::EndGraphFrame(ReportOutput, int, int) {}
void ReportGraphs::WriteGraphImage(DomainStats*, ReportOutput, const char*, const char*, int,
                                   int) {}
void ReportPageFrame::WriteFooter(DomainStats*, ReportOutput) {}
void ReportPageFrame::WriteReportEnd(DomainStats*, ReportOutput) {}
void ReportPageFrame::WriteTotalsComment(ReportOutput, DomainStats*) {}

// ---- Layout ----

void ReportSummaryLayout::WriteLabelLink(ReportOutput, const char*, const char*, int) {}
void ReportSummaryLayout::WriteLabelValue(ReportOutput, const char*, const char*, int32_t, int) {}
void ReportSummaryLayout::WriteQuickLinkMenu(ReportOutput, const char*, const char*, int) {}
// The begin and end steps belong together: a format whose begin step opens an element has to
// replace the matching end step too.
void ReportSummaryLayout::BeginLayoutTable(ReportOutput, int, int) {}
void ReportSummaryLayout::EndLayoutTable(ReportOutput) {}
void ReportSummaryLayout::WriteLayoutTitle(ReportOutput, const char*, int32_t) {}
void ReportSummaryLayout::WriteLayoutSubtitle(ReportOutput, const char*) {}
void ReportSummaryLayout::BeginLayoutColumn(ReportOutput, int) {}
void ReportSummaryLayout::EndLayoutRow(ReportOutput) {}
void ReportSummaryLayout::BeginDataColumn(ReportOutput, int) {}
void ReportSummaryLayout::EndDataColumn(ReportOutput) {}
void ReportSummaryLayout::BeginSpacedTable(ReportOutput, int, int) {}
void ReportSummaryLayout::WriteQuickLinkPlaceholder(DomainStats*, ReportOutput, const char*) {}
void ReportSummaryLayout::EndQuickLinkLayout(ReportOutput) {}
void ReportPageFrame::WriteFrameset(ReportOutput, const char*, const char*) {}
void ReportPageFrame::WritePageImages(DomainStats*) {}
void ReportPageFrame::WriteRefreshMeta(ReportOutput) {}
void ReportTypesetting::SetTableFlag(int) {}
void ReportPageFrame::IncludePartFiles(ReportOutput, const char*) {}
void ReportTables::WriteBoxedText(ReportOutput, const char*) {}
void ReportTables::WriteValueCell(ReportOutput, double) {}

// ---- Cells ----

void ReportTables::BeginLeftCell(ReportOutput) {}
void ReportTables::BeginRightCell(ReportOutput) {}
void ReportTables::EndCell(ReportOutput) {}
void ReportTables::BeginTableData(int, int) {}
void ReportTables::BeginRowCells() {}
void ReportPageFrame::WriteReportIndexList(DomainStats*, ReportOutput) {}
void ReportTables::WriteTextCell(ReportOutput, int, int32_t, const char*) {}
void ReportPageFrame::WriteLineBreaks(ReportOutput, int) {}
void ReportPageFrame::WriteAnchorNumber(ReportOutput, int) {}
void ReportPageFrame::WriteAnchorName(ReportOutput, const char*) {}
void ReportPageFrame::WriteHeaderText(ReportOutput, const char*) {}
void ReportTables::WriteNumberCell(ReportOutput, int64_t) {}
void ReportTables::WriteRealCell(ReportOutput, double) {}
void ReportTables::WriteNumberedLink(ReportOutput, int, const char*, const char*) {}
// Falls back to the plain numbered link, so a format needs its own version only if the two should
// look different.
void ReportTables::WriteNumberedLinkAlt(ReportOutput file, int number, const char* link,
                                        const char* text) {
  WriteNumberedLink(file, number, link, text);
}
void ReportTables::WriteLinkCell(ReportOutput, int, int32_t, const char*, const char*) {}
// Internal and anchor links share WriteLinkCell by default; a format that tells link kinds apart
// replaces the one it needs.
void ReportTables::WriteInternalLinkCell(ReportOutput file, int span, int32_t colour,
                                         const char* link, const char* text) {
  WriteLinkCell(file, span, colour, link, text);
}
void ReportTables::WriteAnchorLinkCell(ReportOutput file, int span, int32_t colour,
                                       const char* link, const char* text) {
  WriteLinkCell(file, span, colour, link, text);
}
void ReportTables::WriteRightTextCell(ReportOutput, int, int32_t, const char*) {}
void ReportTables::WriteRightValueText(ReportOutput file, int span, int32_t colour,
                                       const char* text) {
  WriteRightTextCell(file, span, colour, text);
}
// The two texts take one column each and go through WriteRightValueText, which by default ends in
// WriteRightTextCell.
void ReportTables::WriteSplitCell(ReportOutput file, const char* text1, const char* text2) {
  WriteRightValueText(file, 1, -1, text1);
  WriteRightValueText(file, 1, -1, text2);
}

// ---- Format queries and PDF hooks ----

int ReportPageFrame::WritesSingleFile() { return 0; }
// Counts bytes as units of width, so a character stored as two bytes in UTF-8 counts as 2. Callers
// can compare such widths with each other but not with points.
double ReportTypesetting::GetTextWidth(const std::string& text) {
  return static_cast<double>(text.size());
}
void ReportTypesetting::AddCellRuns(const StyledRuns&, int) {}
void ReportTypesetting::EndTableBlock() {}
// Null means no logo, and the caller's buffer is not written, so its content must not be used.
const char* ReportTables::GetSearchEngineLogo(const char*, char*, size_t) { return nullptr; }
void ReportTypesetting::SetReportStarted(int) {}
void ReportTypesetting::SetTableOutlineOff(int) {}

// ---- Virtual-domain index pages ----

void baseFile::WriteVDListFrameset(ReportOutput) {}

// Leaves the head element open: the caller adds its title and then closes the head itself.
void baseFile::WriteHtmlStart(ReportOutput file, bool frameset) {
  WriteText(file, frameset ? kHtmlFramesetDoctype : kHtmlDoctype);
  WriteText(file, "<html>\n<head>\n");
  // The character set comes before the title so that a browser already knows it when it reads the
  // title text.
  WriteText(file, contentTypeLine);
  WriteText(file, "\n");
}

// Opens the page and a numbered list that stays open for the entries; WriteVDListEnd has to
// follow.
void baseFile::WriteVDListHead(ReportOutput file) {
  WriteHtmlStart(file);
  WriteText(file, "<title>");
  WriteText(file, "Domains");
  WriteText(file, "</title>\n</head>\n\n");
  WriteBodyTag(file);
  // The banner link opens in the target named report, as the entries do, so the list page stays in
  // view.
  const char* name = GetReportFileName(kReportVirtualHosts);
  BufferPrintf(file,
               "<a href=\"%s%s\" target=\"report\"><img src=\"VirtualBanner.gif\" "
               "border=\"0\"></a><hr>\n",
               name ? name : "", extension ? extension : "");
  BufferPrintf(file, "<font face=\"%s\"><ol>\n", gSettings.html_font);
}

void baseFile::WriteVDListEntry(ReportOutput file, int, const char* folder, const char* fileName,
                                DomainStats* d, int16_t flag) {
  const char* name = d ? ReportDomainName(d) : "";
  if (flag == 1)
    BufferPrintf(file, "\t<li><a href=\"file:///%s/%s\" target=\"report\">%s</a><br>\n",
                 folder ? folder : "", fileName ? fileName : "", name);
  else
    BufferPrintf(file, "\t<li><a href=\"%s/%s\" target=\"report\">%s</a><br>\n",
                 folder ? folder : "", fileName ? fileName : "", name);
}

void baseFile::WriteVDListEnd(ReportOutput file) {
  WriteText(file, "</ol>\n");
  WriteHtmlEnd(file);
}

// The visited colour is passed before the active one, matching the attribute order in the format;
// in the settings the active colour comes first.
void baseFile::WriteBodyTag(ReportOutput file) {
  BufferPrintf(file,
               "<body bgcolor=\"#%s\" text=\"#%s\" link=\"#%s\" vlink=\"#%s\" alink=\"#%s\">\n\n",
               backgroundColour, textColour, linkColour, visitedColour, activeColour);
}

void baseFile::WriteHtmlEnd(ReportOutput file) { WriteText(file, "</body>\n</html>"); }

// One shared object that does nothing serves as the default of each writer's graphs pointer, so
// callers need no null test. It is built on first use, which also works for writers created during
// static initialisation. Writers must not delete it.
ReportGraphs& NoReportGraphs() {
  static ReportGraphs none;
  return none;
}

ReportHelpCards& NoReportHelpCards() {
  static ReportHelpCards none;
  return none;
}

// Shared in the same way as the graphs object. Through it ConvertText returns its text unchanged.
ReportTypesetting& NoReportTypesetting() {
  static ReportTypesetting none;
  return none;
}

// The values for the flag of WriteVDListEntry: 0 gives a relative link.
int16_t baseFile::VDEntryFlagPlain() { return 0; }
// This value selects the file link with the full folder path.
int16_t baseFile::VDEntryFlagFolder() { return 1; }
void ReportTypesetting::FlushSessionListings() {}
