// The HTML report writer (output formats 0 and 1): turns the report logic's
// calls into HTML pages, writes the front page over a waiting page at close,
// and puts the small GIF pictures the pages use next to them.
//
// Text from logs is escaped wherever a cell, link, heading, anchor or comment
// writes it (html_escape.h); link targets from logs are written only when
// they are http, https, ftp or relative. Captions, icons and the header and
// footer texts are our own markup and are written as they are.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "reports/basefile.h"

// Side of the shadow images around framed graphs and tables.
constexpr int kHtmlShadeSize = 24;

// How the report index lists its links (the mode of WriteContentsList and
// WriteQuickLinkMenu): plain lines, rows of the frame's list page, a box of
// two columns, or a jump menu.
enum QuickLinkStyle : int { kLinksPlain = -1, kLinksFrameList = 0, kLinksBoxed = 1, kLinksMenu = 2 };

class htmlFile : public baseFile, public ReportGraphs, public ReportHelpCards {
 public:
  htmlFile();
  ~htmlFile() override;

  // ---- Page skeleton (html_file.cpp) ----
  int Printf(ReportOutput file, const char* format, ...) override
      __attribute__((format(printf, 3, 4)));
  void WriteFrontPage(DomainStats* domain, ReportOutput file, const char* path,
                      int logCount) override;
  void CloseReportFile(DomainStats* domain, ReportOutput file, const char* path,
                       int logCount) override;
  void WriteComment(ReportOutput file, const char* text) override;
  void WritePageHead(DomainStats* domain, ReportOutput file, const char* title) override;
  void WriteFooter(DomainStats* domain, ReportOutput file) override;
  void WriteReportEnd(DomainStats* domain, ReportOutput file) override;
  void WriteTotalsComment(ReportOutput file, DomainStats* domain) override;
  void WriteRefreshMeta(ReportOutput file) override;
  void WritePageImages(DomainStats* domain) override;
  void WriteIconFiles(DomainStats* domain) override;
  void WriteReportPage(DomainStats* domain, ReportOutput file, const char* path,
                       int logCount) override;
  void BeginGraphFrame(ReportOutput file) override;
  void EndGraphFrameFull(ReportOutput file) override;
  void EndGraphFrame(ReportOutput file, int width, int height) override;
  void WriteGraphImage(DomainStats* domain, ReportOutput file, const char* fileName,
                       const char* keyLabel, int graphFlag, int sorting) override;
  int HasHelpCards() override;
  const char* GetSearchEngineLogo(const char* engine, char* out, size_t outSize) override;

  // ---- Help cards (help_cards_html.cpp) ----
  void WriteHelpCardBlock(ReportOutput file, CKHelpCard* card, int tableWanted,
                          int graphWanted) override;
  void StyledRunsToMarkup(const StyledRuns& runs, std::string& result) override;

  // ---- Tables, rows and cells (html_tables.cpp) ----
  void WriteSectionHeading(ReportOutput file, const char* title) override;
  void BeginRow(ReportOutput file, int32_t colour, int cells) override;
  void EndRow(ReportOutput file) override;
  void BeginTable(ReportOutput file, int width) override;
  void BeginTableSpacing(ReportOutput file, int width, int spacing) override;
  void EndTable(ReportOutput file) override;
  void WriteIconCell(ReportOutput file, const char* text, const char* icon,
                     const char* altText) override;
  void WriteHelpImageLink(ReportOutput file, const char* image, const char* page,
                          const char* anchor, const char* title, int left) override;
  void BeginCentered(ReportOutput file) override;
  void EndCentered(ReportOutput file) override;
  void WriteCaption(ReportOutput file, int columns, int number, const char* text) override;
  void WriteHeaderCell(ReportOutput file, const char* text, int columns) override;
  void WriteLabelLink(ReportOutput file, const char* text, const char* link, int fontSize) override;
  void WriteLabelValue(ReportOutput file, const char* label, const char* value, int32_t colour,
                       int fontSize) override;
  void BeginLayoutTable(ReportOutput file, int width, int lead) override;
  void EndLayoutTable(ReportOutput file) override;
  void WriteLayoutTitle(ReportOutput file, const char* title, int32_t colour) override;
  void WriteLayoutSubtitle(ReportOutput file, const char* text) override;
  void BeginLayoutColumn(ReportOutput file, int widthPercent) override;
  void EndLayoutRow(ReportOutput file) override;
  void BeginDataColumn(ReportOutput file, int widthPercent) override;
  void EndDataColumn(ReportOutput file) override;
  void BeginSpacedTable(ReportOutput file, int width, int height) override;
  void BeginLeftCell(ReportOutput file) override;
  void BeginRightCell(ReportOutput file) override;
  void EndCell(ReportOutput file) override;
  void WriteTextCell(ReportOutput file, int span, int32_t colour, const char* text) override;
  void WriteLineBreaks(ReportOutput file, int count) override;
  void WriteAnchorNumber(ReportOutput file, int number) override;
  void WriteAnchorName(ReportOutput file, const char* text) override;
  void WriteBoldLine(ReportOutput file, const char* text) override;
  void WriteHeaderText(ReportOutput file, const char* text) override;
  void WriteNumberCell(ReportOutput file, int64_t number) override;
  void WriteRealCell(ReportOutput file, double value) override;
  void WriteNumberedLink(ReportOutput file, int number, const char* link,
                         const char* text) override;
  void WriteLinkCell(ReportOutput file, int span, int32_t colour, const char* link,
                     const char* text) override;
  void WriteRightTextCell(ReportOutput file, int span, int32_t colour, const char* text) override;
  void WriteSplitCell(ReportOutput file, const char* text1, const char* text2) override;

  // ---- Index pages, frames and quick links (html_index.cpp) ----
  void WriteReportIndexList(DomainStats* domain, ReportOutput file) override;
  void WriteQuickLinkMenu(ReportOutput file, const char* text, const char* link, int mode) override;
  void WriteQuickLinkPlaceholder(DomainStats* domain, ReportOutput file, const char* path) override;
  void EndQuickLinkLayout(ReportOutput file) override;
  void WriteFrameset(ReportOutput file, const char* listPage, const char* startPage) override;
  void WriteVDListFrameset(ReportOutput file) override;
  void WriteVDListHead(ReportOutput file) override;
  void WriteVDListEntry(ReportOutput file, int number, const char* folder, const char* fileName,
                        DomainStats* domain, int16_t flag) override;
  void WriteVDListEnd(ReportOutput file) override;

  // Operations of the HTML writer only.
  virtual void WriteFramePages(DomainStats* domain, ReportOutput frontFile, const char* path,
                               int logCount);
  virtual void WriteContentsList(DomainStats* domain, ReportOutput file, int days, int width,
                                 int mode);
  virtual void WriteCenterTag(ReportOutput file);
  // Puts the report list into every page of this run that holds the
  // quick-link marker, and makes the list page point at the front page.
  void SpliceQuickLinks(DomainStats* domain, const char* path, const char* ext);
  // Opens the quick-link layout when a report asked for it; after the body tag.
  void OpenQuickLinkColumn(ReportOutput file);

  // Tables opened and not yet closed (nothing reads it).
  int16_t openTables = 0;
  // The quick-link column waits for the page's body; 2 once it is open.
  int16_t quickLinkState = 0;

 protected:
  // The font tag of the report font, "" when no font is set.
  std::string FontTag() const;
  // The narrow (5) and wide (10) rules between blocks.
  const char* NarrowRule() const;
  const char* WideRule() const;
  // Writes a std::string through the raw write.
  void Write(ReportOutput file, const std::string& text) { WriteText(file, text.c_str()); }
  // A page beside the output path: its folder + name + extension.
  std::string SiblingPath(const char* path, const char* name) const;
  // Writes the list page of the frames and the quick links.
  int WriteListPage(DomainStats* domain, const char* path);
  // What `extension` points at: the output's own extension.
  std::string outputExtension;
};

// The page head of the settings with its link to the front page ("index.html")
// under the name the front page really has: the report's file name, as the
// HTML page a run writes (a split PDF run's list page included).
std::string PageHeadWithFrontPage(const char* head);
