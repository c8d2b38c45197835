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

int baseFile::BeginDocument(const std::string&, FILE*) { return 1; }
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

int baseFile::WriteText(FILE* file, const char* text) {
  if (!file) return 0;
  WriteOutput(text ? text : "", file);
  return 1;
}

int baseFile::Printf(FILE* file, const char* format, ...) {
  va_list args;
  va_start(args, format);
  FormatBounded(printfBuffer, sizeof printfBuffer, format, args);
  va_end(args);
  DecodeEntities(printfBuffer);
  return WriteText(file, printfBuffer);
}

int baseFile::BufferPrintf(FILE* file, const char* format, ...) {
  va_list args;
  va_start(args, format);
  FormatBounded(textBuffer, sizeof textBuffer, format, args);
  va_end(args);
  return WriteText(file, textBuffer);
}

// ---- Pages, headings, tables ----

void baseFile::WriteFrontPage(DomainStats* d, FILE* file, const char* path, int logCount) {
  WriteReportPage(d, file, path, logCount);
}

void baseFile::CloseReportFile(DomainStats*, FILE* file, const char*, int) {
  CloseReportOutput(file);
}

void baseFile::WriteSectionHeading(FILE*, const char*) {}
void baseFile::WriteComment(FILE*, const char*) {}
void baseFile::BeginRow(FILE*, int32_t, int) {}
void baseFile::EndRow(FILE*) {}
void baseFile::BeginTable(FILE*, int) {}
void baseFile::BeginTableSpacing(FILE*, int, int) {}
void baseFile::EndTable(FILE*) {}
void baseFile::WriteIconCell(FILE*, const char*, const char*, const char*) {}
void baseFile::WriteHelpImageLink(FILE*, const char*, const char*, const char*, const char*, int) {}
int baseFile::HasHelpCards() { return 0; }
void baseFile::StyledRunsToMarkup(const StyledRuns&, std::string&) {}
void baseFile::WriteIconFiles(DomainStats*) {}
void baseFile::RemoveIconFiles(DomainStats*) {}
void baseFile::BeginCentered(FILE*) {}
void baseFile::EndCentered(FILE*) {}
void baseFile::WriteHelpCardBlock(FILE*, CKHelpCard*, int, int) {}
void baseFile::WriteCaption(FILE*, int, int, const char*) {}
void baseFile::WriteHeadTextCell(FILE* file, const char* text, int columns) {
  WriteHeaderCell(file, text, columns);
}
void baseFile::WriteHeaderCellPair(FILE* file, const char* text1, const char* text2) {
  WriteHeaderCell(file, text1, 1);
  WriteHeaderCell(file, text2, 1);
}

// ---- Page parts ----

void baseFile::WritePageHead(DomainStats*, FILE*, const char*) {}
void baseFile::BeginGraphFrame(FILE*) {}
void baseFile::EndGraphFrameFull(FILE*) {}
void baseFile::EndGraphFrame(FILE*, int, int) {}
void baseFile::WriteGraphImage(DomainStats*, FILE*, const char*, const char*, int, int) {}
void baseFile::WriteFooter(DomainStats*, FILE*) {}
void baseFile::WriteReportEnd(DomainStats*, FILE*) {}
void baseFile::WriteTotalsComment(FILE*, DomainStats*) {}

// ---- Layout ----

void baseFile::WriteLabelLink(FILE*, const char*, const char*, int) {}
void baseFile::WriteLabelValue(FILE*, const char*, const char*, int32_t, int) {}
void baseFile::WriteQuickLinkMenu(FILE*, const char*, const char*, int) {}
void baseFile::BeginLayoutTable(FILE*, int, int) {}
void baseFile::EndLayoutTable(FILE*) {}
void baseFile::WriteLayoutTitle(FILE*, const char*, int32_t) {}
void baseFile::WriteLayoutSubtitle(FILE*, const char*) {}
void baseFile::BeginLayoutColumn(FILE*, int) {}
void baseFile::EndLayoutRow(FILE*) {}
void baseFile::BeginDataColumn(FILE*, int) {}
void baseFile::EndDataColumn(FILE*) {}
void baseFile::BeginSpacedTable(FILE*, int, int) {}
void baseFile::WriteQuickLinkPlaceholder(DomainStats*, FILE*, const char*) {}
void baseFile::EndQuickLinkLayout(FILE*) {}
void baseFile::WriteFrameset(FILE*, const char*, const char*) {}
void baseFile::WritePageImages(DomainStats*) {}
void baseFile::WriteRefreshMeta(FILE*) {}
void baseFile::SetTableFlag(int) {}
void baseFile::IncludePartFiles(FILE*, const char*) {}
void baseFile::WriteBoxedText(FILE*, const char*) {}
void baseFile::WriteValueCell(FILE*, double) {}
void baseFile::ClickStreamHook() {}

// ---- Cells ----

void baseFile::BeginLeftCell(FILE*) {}
void baseFile::BeginRightCell(FILE*) {}
void baseFile::EndCell(FILE*) {}
void baseFile::BeginTableData(int, int) {}
void baseFile::BeginRowCells() {}
void baseFile::WriteReportIndexList(DomainStats*, FILE*) {}
void baseFile::WriteTextCell(FILE*, int, int32_t, const char*) {}
void baseFile::WriteLineBreaks(FILE*, int) {}
void baseFile::WriteAnchorNumber(FILE*, int) {}
void baseFile::WriteAnchorName(FILE*, const char*) {}
void baseFile::WriteHeaderText(FILE*, const char*) {}
void baseFile::WriteNumberCell(FILE*, int64_t) {}
void baseFile::WriteRealCell(FILE*, double) {}
void baseFile::WriteNumberedLink(FILE*, int, const char*, const char*) {}
void baseFile::WriteNumberedLinkAlt(FILE* file, int number, const char* link, const char* text) {
  WriteNumberedLink(file, number, link, text);
}
void baseFile::WriteLinkCell(FILE*, int, int32_t, const char*, const char*) {}
void baseFile::WriteInternalLinkCell(FILE* file, int span, int32_t colour, const char* link,
                                     const char* text) {
  WriteLinkCell(file, span, colour, link, text);
}
void baseFile::WriteAnchorLinkCell(FILE* file, int span, int32_t colour, const char* link,
                                   const char* text) {
  WriteLinkCell(file, span, colour, link, text);
}
void baseFile::WriteRightTextCell(FILE*, int, int32_t, const char*) {}
void baseFile::WriteRightValueText(FILE* file, int span, int32_t colour, const char* text) {
  WriteRightTextCell(file, span, colour, text);
}
void baseFile::WriteSplitCell(FILE* file, const char* text1, const char* text2) {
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

void baseFile::WriteVDListFrameset(FILE*) {}

void baseFile::WriteHtmlStart(FILE* file, bool frameset) {
  WriteText(file, frameset ? kHtmlFramesetDoctype : kHtmlDoctype);
  WriteText(file, "<html>\n<head>\n");
  WriteText(file, contentTypeLine);
  WriteText(file, "\n");
}

void baseFile::WriteVDListHead(FILE* file) {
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

void baseFile::WriteVDListEntry(FILE* file, int, const char* folder, const char* fileName,
                                DomainStats* d, int16_t flag) {
  const char* name = d ? ReportDomainName(d) : "";
  if (flag == 1)
    BufferPrintf(file, "\t<li><a href=\"file:///%s/%s\" target=\"report\">%s</a><br>\n",
                 folder ? folder : "", fileName ? fileName : "", name);
  else
    BufferPrintf(file, "\t<li><a href=\"%s/%s\" target=\"report\">%s</a><br>\n",
                 folder ? folder : "", fileName ? fileName : "", name);
}

void baseFile::WriteVDListEnd(FILE* file) {
  WriteText(file, "</ol>\n");
  WriteHtmlEnd(file);
}

void baseFile::WriteBodyTag(FILE* file) {
  BufferPrintf(file,
               "<body bgcolor=\"#%s\" text=\"#%s\" link=\"#%s\" vlink=\"#%s\" alink=\"#%s\">\n\n",
               backgroundColour, textColour, linkColour, visitedColour, activeColour);
}

void baseFile::WriteHtmlEnd(FILE* file) { WriteText(file, "</body>\n</html>"); }

int16_t baseFile::VDEntryFlagPlain() { return 0; }
int16_t baseFile::VDEntryFlagFolder() { return 1; }
void baseFile::FlushSessionListings() {}
