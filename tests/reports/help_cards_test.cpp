/*
 * Parses the help cards' mini markup into styled runs, reads card files into sections and writes a
 * card into a page, then holds the shipped English cards against the report catalogue and the
 * graph table. Expected values are mostly short strings built by Describe, or fragments searched
 * for in the written page. The settings record and the home folder are process-wide state, so a
 * test that points the home folder elsewhere saves the old one first and puts it back at its end.
 */
#include "reports/help_cards.h"

#include <gtest/gtest.h>

#include <cstring>

#include "reports/html_file.h"
#include "graphics/graph_layout.h"
#include "settings/colours.h"
#include "settings/home_folder_access.h"
#include "settings/report_catalogue.h"
#include "settings/settings_record.h"
#include "support/test_support.h"

namespace {

// Joins the runs as "[style:text]", so one string comparison checks where the text was split, each
// style number and the order. No runs give an empty string.
std::string Describe(const StyledRuns& runs) {
  std::string out;
  for (const StyledTextRun& r : runs) out += "[" + std::to_string(r.style) + ":" + r.text + "]";
  return out;
}

}  // namespace

// Style numbers add up: 1 for b, 2 for i, 4 for u, and 8 for a run that a br ends. So
// "<u>u<br>v</u>" gives 12 (4 + 8) for "u" and 4 for "v", since the underline goes on after the
// break. A second br in a row gives an empty run of style 8, and a "<" before a space stays text.
TEST(HelpCards, StyledRunsFollowTheMiniMarkup) {
  struct Case {
    const char* text;
    const char* runs;
  } cases[] = {
      {"a<b>b</b>c", "[0:a][1:b][0:c]"},
      {"x<br><br>", "[8:x][8:]"},
      {"1 < 2 <i>y</i>", "[0:1 < 2 ][2:y]"},
      {"<B>up</B>", "[1:up]"},
      {"<b><i>z</i></b>", "[3:z]"},
      {"<u>u<br>v</u>", "[12:u][4:v]"},
      {"", ""},
  };
  for (const Case& c : cases) {
    StyledRuns runs;
    ParseStyledTextRuns(runs, c.text);
    EXPECT_EQ(Describe(runs), c.runs) << c.text;
  }
  htmlFile w;
  StyledRuns runs;
  ParseStyledTextRuns(runs, "<b><i>z</i></b><br>");
  std::string markup;
  w.StyledRunsToMarkup(runs, markup);
  EXPECT_EQ(markup, "<b><i>z</b></i>\n<br>");
}

// Section markers match in either case. A "#" drops its line only in the first column, so " #
// kept" stays, and a blank line inside a section becomes an empty run.
TEST(HelpCards, SectionsSkipCommentsAndStopAtEnd) {
  testsupport::TempDir dir;
  testsupport::WriteFile(dir.file("card.txt"),
                         "ignored\n<!--overview-->\nfirst\n# comment\n # kept\n\n<!--GRAPH-->\n"
                         "g\n<!--TABLE-->\nt\n<!--END-->\nafter\n");
  CKHelpCard card;
  ASSERT_EQ(card.Read(dir.file("card.txt").c_str()), 1);
  EXPECT_EQ(Describe(card.overview), "[8:first][8: # kept][8:]");
  EXPECT_EQ(Describe(card.graph), "[8:g]");
  EXPECT_EQ(Describe(card.table), "[8:t]");
  EXPECT_EQ(card.Read(dir.file("none.txt").c_str()), 0);
}

TEST(HelpCards, WriteFallsBackToEnglishAndLaysOutTheCard) {
  SetDefaultSettings(&gSettings, 1);
  std::string home = GetHomeFolder();
  testsupport::TempDir dir;
  SetHomeFolder(dir.path().c_str());
  std::string folder = dir.path() + "/Languages/English/HelpCards";
  testsupport::RunProgram({"/bin/mkdir", "-p", folder});
  testsupport::WriteFile(folder + "/Hourly.txt",
                         "<!--OVERVIEW-->\nBusy <b>hours</b>\n<!--TABLE-->\nRows\n<!--END-->\n");
  // The temporary home holds no folder for this language, so the card can only come from the
  // English one.
  std::strcpy(gSettings.language, "Klingon");
  // The pointer leads to the live flag word, so the changes made through it here and further down
  // steer what Write does for report 3.
  ReportFlagWord* flags = GetReportFlags(3);
  ASSERT_NE(flags, nullptr);
  *flags = kReportFlagOn | kReportFlagTable | kReportFlagGraph | kReportFlagHelp;

  FILE* out = tmpfile();
  htmlFile w;
  CKHelpCard::Write(nullptr, out, &w, 3);
  fflush(out);
  // The position after writing is the page's length. It must be taken before the rewind, which
  // sets it back to 0.
  std::string page(static_cast<size_t>(ftell(out)), '\0');
  rewind(out);
  page.resize(fread(page.data(), 1, page.size(), out));
  EXPECT_NE(page.find("Start-HelpCard"), std::string::npos);
  EXPECT_NE(page.find("<a name=\"HELPCARD\"></a>"), std::string::npos);
  EXPECT_NE(page.find("Busy <b>hours</b>"), std::string::npos) << page;
  EXPECT_NE(page.find("OverviewIcon.gif"), std::string::npos);
  EXPECT_NE(page.find("TableIcon.gif"), std::string::npos);
  EXPECT_EQ(page.find("GraphIcon.gif"), std::string::npos);  // empty section
  EXPECT_NE(page.find("Help Card: <b>"), std::string::npos);

  // Help bit off: nothing at all.
  *flags &= ~kReportFlagHelp;
  long before = ftell(out);
  CKHelpCard::Write(nullptr, out, &w, 3);
  fflush(out);
  EXPECT_EQ(ftell(out), before);
  fclose(out);
  SetHomeFolder(home.c_str());
  SetDefaultSettings(&gSettings, 1);
}

TEST(HelpCards, EveryCatalogueReportShipsAnEnglishCard) {
  for (int row = 0; row < kReportTableRows; ++row) {
    const char* base = GetReportBaseNameByRow(row);
    if (!base) continue;
    // The home folder macro is joined without a separator, so it has to end in a slash.
    std::string path = std::string(XVLTX_HOME_DIR) + "Languages/English/HelpCards/" + base + ".txt";
    CKHelpCard card;
    ASSERT_EQ(card.Read(path.c_str()), 1) << path;
    EXPECT_FALSE(card.overview.empty()) << base;
    EXPECT_FALSE(card.table.empty()) << base;
  }
}

// The graph section describes the graph as it is drawn: line graphs and
// pies are no bars.
TEST(HelpCards, GraphSectionsDescribeTheGraphAsDrawn) {
  SetDefaultSettings(&gSettings, 0);
  ResetGraphColourTable();
  const std::string home = GetHomeFolder();
  SetHomeFolder(XVLTX_HOME_DIR);
  int checked = 0;
  for (int mode : {gSettings.AnalysisMode, 3}) {
    for (int id = 1; id < 200; ++id) {
      const GraphColourRow* colour = FindGraphColour(id);
      // The lookup can return a row that belongs to another report. Such a row says nothing about
      // how this report is drawn, so it is passed over.
      if (!colour || colour->report_id != id) continue;
      const char* shape = colour->style == kGraphLine ? "line" : colour->style == kGraphPie ? "pie" : nullptr;
      if (!shape) continue;
      int row = FindReportRowById(id, mode);
      if (row < 0) row = FindReportRowById(id, kAnalysisModeHidden);
      const char* base = row >= 0 ? GetReportBaseNameByRow(row) : nullptr;
      if (!base) continue;
      CKHelpCard card;
      if (!card.Read(HelpCardPath("English", base).c_str())) continue;
      std::string graph;
      for (const StyledTextRun& r : card.graph) graph += r.text;
      EXPECT_NE(graph.find(shape), std::string::npos) << base << ": " << graph;
      EXPECT_EQ(graph.find("bar"), std::string::npos) << base << ": " << graph;
      ++checked;
    }
  }
  SetHomeFolder(home.c_str());
  // The loop skips ids silently for several reasons, a card that can't be read among them. This
  // floor keeps the test from passing after comparing next to nothing.
  EXPECT_GE(checked, 10);
}
