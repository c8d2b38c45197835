// The HTML layout of a help card.
#include "graphics/graph_layout.h"
#include "reports/help_cards.h"
#include "reports/html_file.h"
#include "settings/settings_record.h"

// Each run opens and closes its own tags, so no style leaks into the next run or the table cell
// around it. The break comes after the end tags.
void htmlFile::StyledRunsToMarkup(const StyledRuns& runs, std::string& result) {
  result.clear();
  for (const StyledTextRun& run : runs) {
    if (run.style & kRunBold) result += "<b>";
    if (run.style & kRunItalic) result += "<i>";
    if (run.style & kRunUnderline) result += "<u>";
    result += run.text;
    if (run.style & kRunBold) result += "</b>";
    if (run.style & kRunItalic) result += "</i>";
    if (run.style & kRunUnderline) result += "</u>";
    if (run.style & kRunLineBreak) result += "\n<br>";
  }
}

void htmlFile::WriteHelpCardBlock(ReportOutput file, CKHelpCard* card, int tableWanted,
                                  int graphWanted) {
  if (!card) return;
  StyledRuns caption;
  ParseStyledTextRuns(caption, card->name.c_str());
  // Leaves before any table is opened, so a card without text gives no empty frame.
  if (caption.empty() || (card->overview.empty() && card->graph.empty() && card->table.empty()))
    return;
  std::string markup;
  helpCards->StyledRunsToMarkup(caption, markup);
  BeginCentered(file);
  BeginTable(file, GetGraphWidth());
  BeginRow(file, gSettings.rgb[1], 1);
  // The caption spans two columns plus one for each wanted part: 4 with graph and table, 3 with
  // only one of them. The count follows the switches, even when a wanted section turns out empty.
  WriteCaption(file, 2 + (graphWanted ? 1 : 0) + (tableWanted ? 1 : 0), 0, markup.c_str());
  EndRow(file);
  struct Section {
    const StyledRuns* runs;
    bool wanted;
    const char* icon;
    const char* alt;
  } sections[] = {
      {&card->overview, true, "OverviewIcon.gif", "Report Overview"},
      {&card->graph, graphWanted != 0, "GraphIcon.gif", "Graph Description"},
      {&card->table, tableWanted != 0, "TableIcon.gif", "Table Description"},
  };
  // Rows come out in the order overview, graph, table. The overview has no switch and is left out
  // only when it has no text.
  for (const Section& s : sections) {
    if (!s.wanted || s.runs->empty()) continue;
    helpCards->StyledRunsToMarkup(*s.runs, markup);
    BeginRow(file, gSettings.rgb[3], 1);
    WriteIconCell(file, markup.c_str(), s.icon, s.alt);
    EndRow(file);
  }
  EndTable(file);
  helpCards->WriteHelpImageLink(file, "Top.gif", currentFileName.c_str(), nullptr,
                                "Go back to the top.", 0);
  EndCentered(file);
}
