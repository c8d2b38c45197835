#include "reports/basefile.h"

#include <cstring>

#include "common/status.h"
#include "common/system.h"
#include "engine/report_domain.h"
#include "reports/report_driver.h"
#include "reports/session_writer.h"
#include "settings/entities.h"
#include "settings/lang_strings.h"
#include "settings/report_definitions.h"
#include "settings/report_ids.h"
#include "settings/settings_record.h"

const std::string EmptyReportText;

void BuildPageMetaStrings(baseFile* writer) {
  if (!writer) return;
  char version[256];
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
    snprintf(out, kColourTextSize, "%06lx",
             static_cast<unsigned long>(gSettings.rgb[index]) & 0xFFFFFFUL);
  };
  colour(writer->backgroundColour, 7);
  colour(writer->textColour, 8);
  colour(writer->linkColour, 9);
  colour(writer->activeColour, 10);
  colour(writer->visitedColour, 11);
}

baseFile::baseFile() {
  generatorLine[0] = contentTypeLine[0] = expiryLine[0] = '\0';
  textBuffer[0] = '\0';
  printfBuffer[0] = '\0';
  BuildPageMetaStrings(this);
}

baseFile::~baseFile() { delete sessionWriter; }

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
  return static_cast<size_t>(n) >= size ? static_cast<int>(size - 1) : n;
}

// ---- Document and report walk ----

int baseFile::BeginDocument(const std::string&, ReportOutput) { return 1; }
void baseFile::AddOutlineText(const std::string&, int, int) {}
std::string baseFile::ConvertText(const char* text) { return text ? text : ""; }

const char* baseFile::GetColumnLayout(uint32_t tag) { return FindColumnLayout(tag); }

void baseFile::ResetTableCounters() {
  tableFlagUnused = 0;
  noSubtotalsRow = 0;
  noOthersRow = 0;
  noAverageRow = 0;
  noTotalsRow = 0;
}

// ---- Raw text ----

int baseFile::WriteText(ReportOutput file, const char* text) {
  if (!file) return 0;
  WriteOutput(text ? text : "", file);
  return 1;
}

int baseFile::Printf(ReportOutput file, const char* format, ...) {
  va_list args;
  va_start(args, format);
  FormatBounded(printfBuffer, sizeof printfBuffer, format, args);
  va_end(args);
  DecodeEntities(printfBuffer);
  return WriteText(file, printfBuffer);
}

int baseFile::BufferPrintf(ReportOutput file, const char* format, ...) {
  va_list args;
  va_start(args, format);
  FormatBounded(textBuffer, sizeof textBuffer, format, args);
  va_end(args);
  return WriteText(file, textBuffer);
}

// ---- Pages, headings, tables ----

void baseFile::WriteFrontPage(DomainStats* d, ReportOutput file, const char* path, int logCount) {
  WriteReportPage(d, file, path, logCount);
}

void baseFile::CloseReportFile(DomainStats*, ReportOutput file, const char*, int) {
  CloseReportOutput(file);
}

void baseFile::WriteSectionHeading(ReportOutput, const char*) {}
void baseFile::WriteComment(ReportOutput, const char*) {}
void baseFile::BeginRow(ReportOutput, int32_t, int) {}
void baseFile::EndRow(ReportOutput) {}
void baseFile::BeginTable(ReportOutput, int) {}
void baseFile::BeginTableSpacing(ReportOutput, int, int) {}
void baseFile::EndTable(ReportOutput) {}
void baseFile::WriteIconCell(ReportOutput, const char*, const char*, const char*) {}
void baseFile::WriteHelpImageLink(ReportOutput, const char*, const char*, const char*, const char*, int) {}
int baseFile::HasHelpCards() { return 0; }
void baseFile::StyledRunsToMarkup(const StyledRuns&, std::string&) {}
void baseFile::WriteIconFiles(DomainStats*) {}
void baseFile::RemoveIconFiles(DomainStats*) {}
void baseFile::BeginCentered(ReportOutput) {}
void baseFile::EndCentered(ReportOutput) {}
void baseFile::WriteHelpCardBlock(ReportOutput, CKHelpCard*, int, int) {}
void baseFile::WriteCaption(ReportOutput, int, int, const char*) {}
void baseFile::WriteHeadTextCell(ReportOutput file, const char* text, int columns) {
  WriteHeaderCell(file, text, columns);
}
void baseFile::WriteHeaderCellPair(ReportOutput file, const char* text1, const char* text2) {
  WriteHeaderCell(file, text1, 1);
  WriteHeaderCell(file, text2, 1);
}

// ---- Page parts ----

void baseFile::WritePageHead(DomainStats*, ReportOutput, const char*) {}
void baseFile::BeginGraphFrame(ReportOutput) {}
void baseFile::EndGraphFrameFull(ReportOutput) {}
void baseFile::EndGraphFrame(ReportOutput, int, int) {}
void baseFile::WriteGraphImage(DomainStats*, ReportOutput, const char*, const char*, int, int) {}
void baseFile::WriteFooter(DomainStats*, ReportOutput) {}
void baseFile::WriteReportEnd(DomainStats*, ReportOutput) {}
void baseFile::WriteTotalsComment(ReportOutput, DomainStats*) {}

// ---- Layout ----

void baseFile::WriteLabelLink(ReportOutput, const char*, const char*, int) {}
void baseFile::WriteLabelValue(ReportOutput, const char*, const char*, int32_t, int) {}
void baseFile::WriteQuickLinkMenu(ReportOutput, const char*, const char*, int) {}
void baseFile::BeginLayoutTable(ReportOutput, int, int) {}
void baseFile::EndLayoutTable(ReportOutput) {}
void baseFile::WriteLayoutTitle(ReportOutput, const char*, int32_t) {}
void baseFile::WriteLayoutSubtitle(ReportOutput, const char*) {}
void baseFile::BeginLayoutColumn(ReportOutput, int) {}
void baseFile::EndLayoutRow(ReportOutput) {}
void baseFile::BeginDataColumn(ReportOutput, int) {}
void baseFile::EndDataColumn(ReportOutput) {}
void baseFile::BeginSpacedTable(ReportOutput, int, int) {}
void baseFile::WriteQuickLinkPlaceholder(DomainStats*, ReportOutput, const char*) {}
void baseFile::EndQuickLinkLayout(ReportOutput) {}
void baseFile::WriteFrameset(ReportOutput, const char*, const char*) {}
void baseFile::WritePageImages(DomainStats*) {}
void baseFile::WriteRefreshMeta(ReportOutput) {}
void baseFile::SetTableFlag(int) {}
void baseFile::IncludePartFiles(ReportOutput, const char*) {}
void baseFile::WriteBoxedText(ReportOutput, const char*) {}
void baseFile::WriteValueCell(ReportOutput, double) {}
void baseFile::ClickStreamHook() {}

// ---- Cells ----

void baseFile::BeginLeftCell(ReportOutput) {}
void baseFile::BeginRightCell(ReportOutput) {}
void baseFile::EndCell(ReportOutput) {}
void baseFile::BeginTableData(int, int) {}
void baseFile::BeginRowCells() {}
void baseFile::WriteReportIndexList(DomainStats*, ReportOutput) {}
void baseFile::WriteTextCell(ReportOutput, int, int32_t, const char*) {}
void baseFile::WriteLineBreaks(ReportOutput, int) {}
void baseFile::WriteAnchorNumber(ReportOutput, int) {}
void baseFile::WriteAnchorName(ReportOutput, const char*) {}
void baseFile::WriteHeaderText(ReportOutput, const char*) {}
void baseFile::WriteNumberCell(ReportOutput, int64_t) {}
void baseFile::WriteRealCell(ReportOutput, double) {}
void baseFile::WriteNumberedLink(ReportOutput, int, const char*, const char*) {}
void baseFile::WriteNumberedLinkAlt(ReportOutput file, int number, const char* link, const char* text) {
  WriteNumberedLink(file, number, link, text);
}
void baseFile::WriteLinkCell(ReportOutput, int, int32_t, const char*, const char*) {}
void baseFile::WriteInternalLinkCell(ReportOutput file, int span, int32_t colour, const char* link,
                                     const char* text) {
  WriteLinkCell(file, span, colour, link, text);
}
void baseFile::WriteAnchorLinkCell(ReportOutput file, int span, int32_t colour, const char* link,
                                   const char* text) {
  WriteLinkCell(file, span, colour, link, text);
}
void baseFile::WriteRightTextCell(ReportOutput, int, int32_t, const char*) {}
void baseFile::WriteRightValueText(ReportOutput file, int span, int32_t colour, const char* text) {
  WriteRightTextCell(file, span, colour, text);
}
void baseFile::WriteSplitCell(ReportOutput file, const char* text1, const char* text2) {
  WriteRightValueText(file, 1, -1, text1);
  WriteRightValueText(file, 1, -1, text2);
}

// ---- Format queries and PDF hooks ----

int baseFile::WritesSingleFile() { return 0; }
double baseFile::GetTextWidth(const std::string& text) { return static_cast<double>(text.size()); }
void baseFile::AddCellRuns(const StyledRuns&, int) {}
void baseFile::EndTableBlock() {}
const char* baseFile::GetSearchEngineLogo(const char*, char*, size_t) { return nullptr; }
void baseFile::SetReportStarted(int) {}
void baseFile::SetTableOutlineOff(int) {}

// ---- Virtual-domain index pages ----

void baseFile::WriteVDListFrameset(ReportOutput) {}

void baseFile::WriteHtmlStart(ReportOutput file, bool frameset) {
  WriteText(file, frameset ? kHtmlFramesetDoctype : kHtmlDoctype);
  WriteText(file, "<html>\n<head>\n");
  WriteText(file, contentTypeLine);
  WriteText(file, "\n");
}

void baseFile::WriteVDListHead(ReportOutput file) {
  WriteHtmlStart(file);
  WriteText(file, "<title>");
  WriteText(file, "Domains");
  WriteText(file, "</title>\n</head>\n\n");
  WriteBodyTag(file);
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

void baseFile::WriteBodyTag(ReportOutput file) {
  BufferPrintf(file,
               "<body bgcolor=\"#%s\" text=\"#%s\" link=\"#%s\" vlink=\"#%s\" alink=\"#%s\">\n\n",
               backgroundColour, textColour, linkColour, visitedColour, activeColour);
}

void baseFile::WriteHtmlEnd(ReportOutput file) { WriteText(file, "</body>\n</html>"); }

int16_t baseFile::VDEntryFlagPlain() { return 0; }
int16_t baseFile::VDEntryFlagFolder() { return 1; }
void baseFile::FlushSessionListings() {}
