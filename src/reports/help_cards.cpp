/*
 * Finds the explanation card of a report, reads it and hands it to the report writer for layout.
 * Write goes from the report id to a base name, HelpCardPath turns that into a file path, and Read
 * collects the lines of each section into one marked-up string. ParseStyledTextRuns then splits
 * these strings into runs of one style each, which the writer's helpCards object lays out between
 * two page comments.
 */
#include "reports/help_cards.h"

#include <cstring>

#include "common/strings.h"
#include "settings/home_folder_access.h"
#include "settings/lang_strings.h"
#include "settings/report_catalogue.h"
#include "settings/report_definitions.h"
#include "settings/settings_record.h"

namespace {

struct RunTag {
  const char* text;
  uint8_t bit;
  bool closes;
};

// The order is free, because each tag ends in '>' and none is the start of another; "<br>" is
// handled before this table is searched.
const RunTag kRunTags[] = {
    {"<b>", kRunBold, false},       {"<i>", kRunItalic, false},
    {"<u>", kRunUnderline, false},  {"</b>", kRunBold, true},
    {"</i>", kRunItalic, true},     {"</u>", kRunUnderline, true},
};

void AddRun(StyledRuns& runs, uint8_t style, std::string text) {
  StyledTextRun run;
  run.style = style;
  run.text = std::move(text);
  runs.push_back(std::move(run));
}

enum Section { kNone, kOverview, kGraph, kTable };

}  // namespace

// Text collects in pending until a tag changes the style, then leaves as one run. For example
// "a<b>b</b><br>" gives "a" with style 0, "b" with style 1 and an empty run with style 8.
void ParseStyledTextRuns(StyledRuns& runs, const char* text) {
  if (!text) return;
  uint8_t style = 0;
  std::string pending;
  const char* p = text;
  while (*p) {
    const char* lt = std::strchr(p, '<');
    if (!lt) {
      pending.append(p);
      break;
    }
    pending.append(p, static_cast<size_t>(lt - p));
    if (StrNICompare(lt, "<br>", 4) == 0) {
      // A break always makes a run, even with no text before it, so blank lines survive. The
      // current style carries on after it.
      AddRun(runs, static_cast<uint8_t>(style | kRunLineBreak), std::move(pending));
      pending.clear();
      p = lt + 4;
      continue;
    }
    const RunTag* tag = nullptr;
    for (const RunTag& t : kRunTags)
      if (StrNICompare(lt, t.text, std::strlen(t.text)) == 0) {
        tag = &t;
        break;
      }
    if (!tag) {
      // Only the '<' itself is taken as text, so a real tag right behind it is still found.
      pending += '<';
      p = lt + 1;
      continue;
    }
    if (!pending.empty()) AddRun(runs, style, std::move(pending));
    pending.clear();
    // Styles are bits and not a stack: one end tag switches its style off however often it was
    // opened.
    style = tag->closes ? static_cast<uint8_t>(style & ~tag->bit)
                        : static_cast<uint8_t>(style | tag->bit);
    p = lt + std::strlen(tag->text);
  }
  if (!pending.empty()) AddRun(runs, style, std::move(pending));
}

std::string HelpCardPath(const char* language, const char* baseName) {
  std::string path = GetHomeFolder();
  if (!path.empty() && path.back() == '/') path.pop_back();
  path += "/Languages/";
  path += language ? language : "";
  path += "/HelpCards/";
  path += baseName ? baseName : "";
  path += ".txt";
  return path;
}

int CKHelpCard::Read(const char* path) {
  FILE* file = path ? fopen(path, "r") : nullptr;
  if (!file) return 0;
  // Indexed by Section; slot kNone stays empty because text before the first marker is dropped.
  std::string texts[4];
  Section section = kNone;
  std::string line;
  char chunk[1024];
  bool done = false;
  while (!done && fgets(chunk, sizeof chunk, file)) {
    line += chunk;
    // One fgets call takes at most 1023 characters, so a line of 1500 is joined from two chunks
    // before it is compared with the markers. The feof test is for a last line without a newline.
    if (line.back() != '\n' && !feof(file)) continue;  // long line: read on
    if (!line.empty() && line.back() == '\n') line.pop_back();
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Markers count only at the start of a line, and whatever follows them on that line is
    // dropped.
    if (StrNICompare(line.c_str(), "<!--OVERVIEW-->", 15) == 0) {
      section = kOverview;
    } else if (StrNICompare(line.c_str(), "<!--GRAPH-->", 12) == 0) {
      section = kGraph;
    } else if (StrNICompare(line.c_str(), "<!--TABLE-->", 12) == 0) {
      section = kTable;
    } else if (StrNICompare(line.c_str(), "<!--END-->", 10) == 0) {
      done = true;
    } else if (section != kNone && (line.empty() || line[0] != '#')) {
      // Lines that start with '#' are skipped as notes. The added "<br>" keeps the line ends of
      // the card file, as the parser knows no newline.
      texts[section] += line;
      texts[section] += "<br>";
    }
    line.clear();
  }
  fclose(file);
  ParseStyledTextRuns(overview, texts[kOverview].c_str());
  ParseStyledTextRuns(graph, texts[kGraph].c_str());
  ParseStyledTextRuns(table, texts[kTable].c_str());
  return 1;
}

void CKHelpCard::Write(DomainStats*, ReportOutput file, baseFile* writer, int id) {
  // The helpCards pointer is followed without a test, so a writer must have set it before this
  // call.
  if (!writer || !writer->helpCards->HasHelpCards()) return;
  const ReportDefinition* def = FindReportDef(id);
  const ReportFlagWord* flags = GetReportFlags(id);
  const char* title = nullptr;
  if (def && flags) title = GetLangString(def->title);
  if (!title || !*title) title = "Report";
  // A report without a definition or flags gets all parts of the card.
  int graphWanted = 1, tableWanted = 1, helpWanted = 1;
  if (def && flags) {
    graphWanted = (*flags & kReportFlagGraph) != 0;
    tableWanted = (*flags & kReportFlagTable) != 0;
    helpWanted = (*flags & kReportFlagHelp) != 0;
  }
  if (!helpWanted) return;
  int row = FindReportRowById(id, gSettings.AnalysisMode);
  // The single-weekday pages have hidden rows of their own.
  if (row < 0) row = FindReportRowById(id, kAnalysisModeHidden);
  const char* base = row >= 0 ? GetReportBaseNameByRow(row) : nullptr;
  if (!base) return;

  CKHelpCard card;
  // The name holds markup too; the layout parses it into runs like the sections.
  card.name = std::string("Help Card: <b>") + title + "</b>";
  const char* language = gSettings.language[0] ? gSettings.language : "English";
  if (!card.Read(HelpCardPath(language, base).c_str()) &&
      !card.Read(HelpCardPath("English", base).c_str()))
    return;

  writer->WriteLineBreaks(file, 0);
  writer->WriteComment(file, "Start-HelpCard");
  writer->WriteAnchorName(file, "HELPCARD");
  // The table switch comes before the graph switch here, the reverse of the order of the sections
  // in a card.
  writer->helpCards->WriteHelpCardBlock(file, &card, tableWanted, graphWanted);
  writer->WriteComment(file, "End-HelpCard");
  writer->WriteLineBreaks(file, 1);
}
