/*
 * Checks the report definitions, the column layouts they refer to, and the titles and file names
 * made from them. A report id leads to a definition, whose four-letter layout tag is turned into a
 * number that selects a column layout. Titles depend on the loaded language and several functions
 * read the global record, so those tests run on the GlobalRecord fixture. The last two tests cover
 * the string helpers by themselves.
 */
#include "settings/report_definitions.h"

#include <gtest/gtest.h>

#include <string>

#include "settings/lang_strings.h"
#include "settings/report_catalogue.h"

namespace {

// The global record in web mode with nothing on, restored afterwards.
class GlobalRecord : public ::testing::Test {
 protected:
  // The mode isn't set explicitly: web mode comes from the defaults of ReportFlagSettings. The old
  // record must be saved before it is overwritten.
  void SetUp() override {
    saved_ = GlobalReportSettings();
    GlobalReportSettings() = ReportFlagSettings{};
    LoadLanguage("English", 1);
  }
  // Runs even when an ASSERT ends the test body early, so the global record is restored then too.
  void TearDown() override { GlobalReportSettings() = saved_; }
  ReportFlagSettings saved_;
};

uint32_t Code(const char* four) { return FourCharCode(four); }

TEST(ReportDefinitions, TableSizesAndSampleRows) {
  int rows = 0;
  while (ReportDefinitionTable[rows].title != 0) ++rows;
  EXPECT_EQ(rows, kReportDefinitionRows);
  int layouts = 0;
  while (ColumnLayoutTable[layouts]) ++layouts;
  EXPECT_EQ(layouts, kColumnLayoutCount);

  // An id can have several definitions: 127 is in row 62 with layout lang and in row 109 with
  // type.
  struct Def {
    int row, id;
    const char* layout;
    int title, label;
  } const samples[] = {
      {0, 0, "virt", 125, 249},   {1, 3, "hour", 60, 402},    {21, 17, "tslo", 161, 334},
      {33, 39, "Avvt", 173, 315}, {62, 127, "lang", 202, 339}, {104, 66, "prot", 117, 293},
      {109, 127, "type", 103, 339}, {122, 95, "bill", 203, 352}, {127, 147, "clus", 151, 305},
  };
  for (const Def& d : samples) {
    const ReportDefinition& def = ReportDefinitionTable[d.row];
    EXPECT_EQ(def.report_id, d.id) << d.row;
    EXPECT_STREQ(def.layout_tag, d.layout) << d.row;
    EXPECT_EQ(def.title, d.title) << d.row;
    EXPECT_EQ(def.key_label, d.label) << d.row;
  }
  EXPECT_STREQ(ColumnLayoutTable[9], "tslot, Uvisitors,Usessions,pages,errors,cost, name");
  EXPECT_STREQ(ColumnLayoutTable[57], "Lalt, cath          ,capl-packetloss,visitors,cost, urlpage");
  EXPECT_STREQ(ColumnLayoutTable[74],
               "bill,  bCID,bMax,bMBtransfered,bMBallowance,bExcessCharge,bTotalCharge,bCustomer");
}

TEST(ReportDefinitions, LayoutLookupAndColumns) {
  // Four characters decide the match, so "tslo" finds the layout that begins with "tslot".
  EXPECT_STREQ(FindColumnLayout(Code("tslo")), ColumnLayoutTable[9]);
  EXPECT_STREQ(FindColumnLayout(Code("xxxx")), "none,  name");
  // Row 0 of the definitions uses this tag although no layout has it, so it gets the default.
  EXPECT_STREQ(FindColumnLayout(Code("virt")), "none,  name");
  EXPECT_STREQ(FindColumnLayout(Code("CLIP")), "none,  name");  // case matters
  // The first character goes into the highest byte and missing ones count as zero: "ab" is
  // 0x61620000.
  EXPECT_EQ(Code("ab"), static_cast<uint32_t>('a' << 24 | 'b' << 16));
}

TEST_F(GlobalRecord, DefinitionLookupsAndTitles) {
  const ReportDefinition* def = FindReportDef(126);
  ASSERT_NE(def, nullptr);
  EXPECT_EQ(def->title, 201);  // never the later "Browsers / Operating Systems" row
  EXPECT_EQ(FindReportDef(126), def);
  EXPECT_EQ(FindReportDef(8), nullptr);
  EXPECT_EQ(GetReportTitle(8), nullptr);
  // File names come from the catalogue title, so id 8 has one without a definition. The base name
  // isn't used: id 72 has base name PagesLeast but gives Pages(LeastVisited).
  EXPECT_STREQ(GetReportFileName(8), "Weekdays");
  EXPECT_STREQ(GetReportTitle(3), "Hourly");
  EXPECT_STREQ(GetReportTitle(6), "Recent Days");
  EXPECT_STREQ(GetReportFileName(6), "RecentDaily");
  EXPECT_STREQ(GetReportFileName(72), "Pages(LeastVisited)");
  EXPECT_STREQ(GetReportFileName(133), "Spiders-Robots");
  EXPECT_STREQ(GetReportFileName(9), "Sunday");  // hidden row through the fallback
  EXPECT_STREQ(GetReportFileName(17), "TimeslotAnalysis");  // no web row: English title
  EXPECT_EQ(GetReportFileName(999), nullptr);
  EXPECT_STREQ(GetReportFileNameByRow(4), "Hourly");
  // Takes a row, not an id: row 6 is Daily, while id 6 above is Recent Days.
  EXPECT_STREQ(GetReportTitleByRow(6), "Daily");
  EXPECT_STREQ(GetReportFileNameByKeyword(GlobalReportSettings(), "recentdaily"), "RecentDaily");
  EXPECT_EQ(GetReportFileNameByKeyword(GlobalReportSettings(), "nosuch"), nullptr);
}

TEST_F(GlobalRecord, ColumnUseAndDefinedCounts) {
  EXPECT_EQ(AnyReportUsesColumn("Session"), 0);
  EXPECT_EQ(CountDefinedReportsOn(), 0);
  GlobalReportSettings().ReportFlags[15] = kReportFlagOn | kReportFlagTable;  // Hourly
  EXPECT_EQ(AnyReportUsesColumn("Session"), 1);
  EXPECT_EQ(AnyReportUsesColumn("cmce"), 0);
  EXPECT_EQ(AnyReportUsesColumn(nullptr), 0);
  EXPECT_EQ(CountDefinedReportsOn(), 1);
  // Here the on bit is enough, without table or graph. Weekdays shares the word but has no
  // definition, so the total is 1 + 7 = 8.
  GlobalReportSettings().ReportFlags[20] = kReportFlagOn;  // the seven weekday reports
  EXPECT_EQ(CountDefinedReportsOn(), 8);
}

TEST(FileNames, SanitizeFileName) {
  struct Case {
    const char* in;
    const char* out;
  } const cases[] = {
      {"Pages (Least Visited)", "Pages(LeastVisited)"},
      {"Spiders/Robots", "Spiders-Robots"},
      {"a\\b", "a-b"},
      {"q\"*:<>?|z", "q_______z"},
      {"tab\there", "tab_here"},
      {"caf\xE9", "caf_"},
      {"", ""},
  };
  char out[64];
  for (const Case& c : cases) {
    EXPECT_EQ(SanitizeFileName(c.in, out, sizeof out), 1) << c.in;
    EXPECT_STREQ(out, c.out) << c.in;
  }
  EXPECT_EQ(SanitizeFileName(nullptr, out, sizeof out), 0);
  EXPECT_EQ(SanitizeFileName("x", nullptr, 4), 0);
  char small[4];
  // Too long a name is cut to three characters plus the terminator and still counts as success.
  EXPECT_EQ(SanitizeFileName("abcdefgh", small, sizeof small), 1);
  EXPECT_STREQ(small, "abc");
}

// A run of the same escaped character gives a single escape, while different ones in a row each
// get their own, as the tab and newline show.
TEST(FileNames, EscapeControlChars) {
  struct Case {
    const char* in;
    const char* out;
  } const cases[] = {
      {"a  b", "a%20b"},
      {"a b c", "a%20b%20c"},
      {"x\t\ny", "x%09%0ay"},
      {"\xE9\xE9t\xE9", "%e9t%e9"},
      {"plain", "plain"},
  };
  char out[64];
  for (const Case& c : cases) EXPECT_STREQ(EscapeControlChars(c.in, out, sizeof out), c.out) << c.in;
  std::string big(20000, 'a');
  // The 'z' filling holds no zero byte, so the length measured below depends on the terminator the
  // call writes. The buffer is larger than the input, so the limit does the cutting.
  std::string buf(20010, 'z');
  EscapeControlChars(big.c_str(), buf.data(), buf.size());
  EXPECT_EQ(std::string(buf.c_str()).size(), kEscapeControlCharsLimit);
  char tiny[5];
  // After "ab" two bytes remain besides the terminator, but "%20" needs three, so output stops
  // there.
  EXPECT_STREQ(EscapeControlChars("ab cd", tiny, sizeof tiny), "ab");  // no half escape
}

}  // namespace
