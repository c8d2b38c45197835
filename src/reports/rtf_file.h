// The RTF report writer (output type 3). Like the HTML writer it writes the
// front page and each report (and each session listing) as a document of its
// own; closing the writer joins those parts into the report file in the
// order they were written, embeds their graph images and deletes the parts.
//
// Every text that may come from logs is written through RtfText, so that
// no log text can open or close a group or spell a control word.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "reports/basefile.h"

// The text for RTF output: entities decoded, then '\', '{' and '}' escaped
// with a backslash and control bytes written as \'hh.
std::string RtfText(const char* text);

// Index in the document's colour table of the colour nearest to 0xRRGGBB.
int ClosestRtfColor(int32_t colour);
// The colour table entry of an index (0 to 255) as 0xRRGGBB.
int32_t RtfColorEntry(int index);

// The document head that opens every part, ending in the end-of-colour-table
// comment that the joining looks for.
const std::string& RtfDocumentHead();

class rtfFile : public baseFile, public ReportGraphs {
 public:
  rtfFile();
  ~rtfFile() override;

  void CloseReportFile(DomainStats* domain, ReportOutput file, const char* path,
                       int logCount) override;
  void WriteComment(ReportOutput file, const char* text) override;
  void BeginRow(ReportOutput file, int32_t colour, int cells) override;
  void EndRow(ReportOutput file) override;
  void BeginTable(ReportOutput file, int width) override;
  void BeginTableSpacing(ReportOutput file, int width, int spacing) override;
  void EndTable(ReportOutput file) override;
  void WriteCaption(ReportOutput file, int columns, int number, const char* text) override;
  void WriteHeaderCell(ReportOutput file, const char* text, int columns) override;
  void WritePageHead(DomainStats* domain, ReportOutput file, const char* title) override;
  void WriteGraphImage(DomainStats* domain, ReportOutput file, const char* fileName,
                       const char* keyLabel, int graphFlag, int sorting) override;
  void WriteFooter(DomainStats* domain, ReportOutput file) override;
  void WriteReportEnd(DomainStats* domain, ReportOutput file) override;
  void WriteLabelLink(ReportOutput file, const char* text, const char* link, int fontSize) override;
  void WriteLabelValue(ReportOutput file, const char* label, const char* value, int32_t colour,
                       int fontSize) override;
  void WriteLayoutSubtitle(ReportOutput file, const char* text) override;
  void IncludePartFiles(ReportOutput file, const char* reportPath) override;
  void BeginLeftCell(ReportOutput file) override;
  void EndCell(ReportOutput file) override;
  void WriteTextCell(ReportOutput file, int span, int32_t colour, const char* text) override;
  void WriteRightTextCell(ReportOutput file, int span, int32_t colour, const char* text) override;
  void WriteLineBreaks(ReportOutput file, int count) override;
  void WriteBoldLine(ReportOutput file, const char* text) override;
  void WriteHeaderText(ReportOutput file, const char* text) override;
  void WriteNumberCell(ReportOutput file, int64_t number) override;
  void WriteRealCell(ReportOutput file, double value) override;
  void WriteInternalLinkCell(ReportOutput file, int span, int32_t colour, const char* link,
                             const char* text) override;
  void WriteAnchorLinkCell(ReportOutput file, int span, int32_t colour, const char* link,
                           const char* text) override;
  void WriteNumberedLink(ReportOutput file, int number, const char* link,
                         const char* text) override;
  void WriteNumberedLinkAlt(ReportOutput file, int number, const char* link,
                            const char* text) override;
  void WriteLinkCell(ReportOutput file, int span, int32_t colour, const char* link,
                     const char* text) override;

  // Operations of the RTF writer only.
  virtual void WriteRowDefinition(ReportOutput file, int32_t colour, int cells);
  virtual void WriteCellText(ReportOutput file, const char* text);

  // Hyperlinks opened in the current cell.
  int16_t linkCount = 0;

 protected:
  void Write(ReportOutput file, const std::string& text) { WriteText(file, text.c_str()); }
  // A cell whose content is RTF already.
  void WriteRawCell(ReportOutput file, const std::string& rtf);
};

// Joins the part documents recorded after the report file into it (see
// rtfFile); `reportPath` names the report file, whose folder holds the
// parts' images.
void AssembleRtfReport(baseFile* writer, ReportOutput file, const char* reportPath);
// Embeds the PNG named by `name` (up to its first blank, a plain file name
// in the report's folder) as picture data, then deletes it.
void EmbedRtfImage(ReportOutput file, const char* reportPath, const char* name);
