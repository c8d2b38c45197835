/*
 * Checks the report table and the functions that find reports in it and read or change their flag
 * words. A report goes by several numbers that must not be mixed up: Hourly is table row 4, report
 * id 3 and flag word 15. Most tests build a ReportFlagSettings record with RecordInMode, set
 * entries of ReportFlags, and look at the result through the lookups, the counts or the raw bits.
 * The stat line tests write the record out as text, and one of them reads that text back into a
 * second record.
 */
#include "settings/report_catalogue.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace {

// Only the mode is set. StatBlockPerMode relies on the flag words of such a record starting at
// zero, as it expects everything off and both codes 0.
ReportFlagSettings RecordInMode(int mode) {
  ReportFlagSettings rec;
  rec.AnalysisMode = mode;
  return rec;
}

// Goes through a real file because WriteReportFlagLines writes to a FILE*. The file is closed
// before it is read, since buffered output may not have reached it until then. If it can't be
// opened the result is empty, which the callers' line counts then show as a failure.
std::string FlagBlock(const ReportFlagSettings& rec) {
  testsupport::TempDir dir;
  std::string path = dir.file("stat.txt");
  FILE* f = fopen(path.c_str(), "w");
  if (!f) return "";
  WriteReportFlagLines(rec, f);
  fclose(f);
  return testsupport::ReadFile(path);
}

// A newline at the very end adds no empty element, so the size equals the number of lines written.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

std::vector<std::string> Split(const std::string& line) {
  std::vector<std::string> out;
  std::istringstream in(line);
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

TEST(ReportTable, CountsAndSampleRows) {
  int headings = 0, web = 0, streaming = 0, hidden = 0;
  for (int r = 0; r < kReportTableRows; ++r) {
    const ReportTableRow& row = ReportTable[r];
    ASSERT_NE(row.title, nullptr) << r;
    EXPECT_GE(row.flag_word, 0);
    EXPECT_LT(row.flag_word, kReportFlagWordCount);
    // Headings are told apart first because they carry a kind too: row 75, >Streaming Summary, has
    // kind 3 and would otherwise be counted as a streaming report.
    if (row.title[0] == '>') {
      ++headings;
      EXPECT_EQ(row.keyword, nullptr) << r;
      EXPECT_EQ(row.base_name, nullptr) << r;
    } else if (row.kind == kReportKindHidden) {
      ++hidden;
    } else if (row.kind == kReportKindWeb) {
      ++web;
    } else if (row.kind == kReportKindStreaming) {
      ++streaming;
      // The prefix keeps base names apart where both kinds have the report: timeonline is Timeon
      // in row 74 and strm_Timeon in row 123.
      EXPECT_EQ(strncmp(row.base_name, "strm_", 5), 0) << r;
    }
  }
  // The four counts add up to the whole table: 17 + 58 + 41 + 8 = 124, so the last valid row is
  // 123.
  EXPECT_EQ(headings, 17);
  EXPECT_EQ(web, 58);
  EXPECT_EQ(streaming, 41);
  EXPECT_EQ(hidden, 8);
  // The array has one entry beyond kReportTableRows, whose null title marks the end.
  EXPECT_EQ(ReportTable[kReportTableRows].title, nullptr);

  struct Row {
    int row, kind;
    const char *title, *keyword;
    int word, id;
    const char* base;
  } const samples[] = {
      {0, 5, "VirtualHost", "vhost", 13, 0, nullptr},
      {4, 1, "Hourly", "hourly", 15, 3, "Hourly"},
      {11, 5, "Tuesday", "tueday", 20, 11, "Tueday"},
      {16, 5, "Sunday", "sunday", 20, 9, "Sunday"},
      {26, 1, "Pages (Least Visited)", "pagesleast", 28, 72, "PagesLeast"},
      {44, 1, "Domains", "seconddomain", 52, 103, "2nddomain"},
      {74, 1, "Time Online", "timeonline", 86, 144, "Timeon"},
      {75, 3, ">Streaming Summary", nullptr, 14, 0, nullptr},
      {85, 3, "TimeSlot", "timeslot", 128, 17, "strm_Timeslot"},
      {106, 3, "Media Players Used", "mplayers", 71, 123, "strm_MPlayers"},
      {111, 3, "Protocols Used by Clips", "protocols", 130, 66, "strm_ClipProtocol"},
      {120, 3, "Billing Customers", "billing", 83, 95, "strm_BillingCustomers"},
      {123, 3, "Time Online", "timeonline", 86, 144, "strm_Timeon"},
  };
  // EXPECT_STREQ takes two null pointers as equal, so rows without a keyword or base name need no
  // special case.
  for (const Row& s : samples) {
    const ReportTableRow& row = ReportTable[s.row];
    EXPECT_EQ(row.kind, s.kind) << s.row;
    EXPECT_STREQ(row.title, s.title) << s.row;
    EXPECT_STREQ(row.keyword, s.keyword) << s.row;
    EXPECT_EQ(row.flag_word, s.word) << s.row;
    EXPECT_EQ(row.report_id, s.id) << s.row;
    EXPECT_STREQ(row.base_name, s.base) << s.row;
  }
}

// Mode 0 admits the three kinds tried here, modes 1 and 2 admit kind 1 but not 3, and mode 5
// admits 5 but not 1. The out-of-range modes -1 and 6 reject kind 1.
TEST(ReportTable, ModesSeeTheirKinds) {
  struct Case {
    int kind, mode, seen;
  } const cases[] = {
      {1, 0, 1}, {3, 0, 1}, {5, 0, 1}, {1, 1, 1}, {3, 1, 0}, {5, 1, 0}, {1, 2, 1}, {3, 2, 0},
      {1, 3, 0}, {3, 3, 0}, {1, 4, 0}, {5, 5, 1}, {1, 5, 0}, {1, 6, 0}, {1, -1, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(IsReportKindInMode(c.kind, c.mode), c.seen) << c.kind << "/" << c.mode;
}

TEST(ReportLookup, KeywordsAreWholeAndIgnoreCase) {
  EXPECT_EQ(FindReportRowByKeyword("HOURLY", 1), 4);
  EXPECT_EQ(FindReportRowByKeyword("hour", 1), -1);
  EXPECT_EQ(FindReportRowByKeyword("hourlyx", 1), -1);
  EXPECT_EQ(FindReportRowByKeyword("timeslot", 1), -1);  // streaming only
  EXPECT_EQ(FindReportRowByKeyword("timeslot", 0), 85);
  EXPECT_EQ(FindReportRowByKeyword(nullptr, 0), -1);
  EXPECT_EQ(GetReportIdByKeyword("Sunday"), 9);
  EXPECT_EQ(GetReportIdByKeyword("nosuch"), -1);
  ReportFlagSettings rec = RecordInMode(1);
  rec.ReportFlags[15] = 0x1234;
  ReportFlagWord w = 0;
  EXPECT_EQ(FindReportByKeyword(rec, "Hourly", &w), 4);
  EXPECT_EQ(w, 0x1234u);
  // Group names are given without the leading '>' of the title, and case is ignored here as well.
  EXPECT_EQ(FindGroupRowByName(rec, "traffic"), 3);
  EXPECT_EQ(FindGroupRowByName(rec, "Billing"), -1);  // a streaming heading
}

TEST(ReportLookup, ByIdAndHiddenFallback) {
  ReportFlagSettings rec = RecordInMode(1);
  // Row 0 is of the hidden kind, yet id 0 finds it even in modes that hide such rows.
  for (int mode : {0, 1, 3, 4, 5}) EXPECT_EQ(FindReportRowById(0, mode), 0) << mode;
  EXPECT_EQ(FindReportRowById(9, 1), -1);
  EXPECT_EQ(FindReportRowById(9, 0), 16);
  EXPECT_EQ(FindReportRowById(3, 0), 4);  // the web row before the streaming one
  // Follows a hit for the same id in mode 0; that row must not be returned for a mode that does
  // not show it.
  EXPECT_EQ(FindReportRowById(3, 3), -1);
  EXPECT_EQ(FindReportRowById(3, 1), 4);
  EXPECT_EQ(FindReportRowById(3, 1), 4);  // remembered row
  EXPECT_EQ(FindReportRowById(2, 1), -1);  // a heading's id
  EXPECT_EQ(FindGroupRowById(2, 1), 3);
  EXPECT_EQ(FindGroupRowById(94, 1), -1);
  EXPECT_EQ(FindGroupRowById(94, 0), 119);

  // FindReportRowById gives -1 for Sunday in mode 1, but the flag and title getters still reach
  // its hidden row. A streaming row gets no such fallback, so id 17 yields null below.
  EXPECT_EQ(GetReportFlagsPtrOf(rec, 9), &rec.ReportFlags[20]);  // Sunday shares "weekdays"
  EXPECT_EQ(GetReportFlagsPtr(rec, 9, 0), &rec.ReportFlags[20]);
  EXPECT_EQ(GetReportFlagsPtr(rec, 17, 1), nullptr);  // TimeSlot: streaming only
  EXPECT_EQ(GetReportFlagsPtr(rec, 999, 1), nullptr);
  EXPECT_STREQ(GetReportTableTitle(rec, 9), "Sunday");
  EXPECT_STREQ(GetReportTableTitle(rec, 6), "Recent Daily");
  EXPECT_EQ(GetReportTableTitle(rec, 17), nullptr);
  EXPECT_STREQ(GetActiveReportKeyword(rec, 3), "hourly");
  EXPECT_EQ(GetActiveReportKeyword(rec, 0), nullptr);  // vhost is hidden in web mode
  EXPECT_EQ(GetReportRowTitle(124), nullptr);
  EXPECT_EQ(GetReportIdByRow(-1), -1);
}

TEST(ReportFlags, DefaultSelection) {
  ReportFlagSettings rec = RecordInMode(1);
  // Starting from all ones shows that the call also zeroes the words of reports the mode doesn't
  // show, instead of leaving them as they were.
  for (ReportFlagWord& w : rec.ReportFlags) w = 0xFFFFFFFF;
  SetDefaultReportSelection(rec);
  // The word is (2 << 26) | (4 << 16) | 0xF: sorting code 2, table size code 4 and four single-bit
  // flags.
  EXPECT_EQ(rec.ReportFlags[15], 0x0804000Fu);                       // hourly
  EXPECT_EQ(rec.ReportFlags[13], 0u);                                // vhost: hidden row
  EXPECT_EQ(rec.ReportFlags[128], 0u);                               // timeslot: streaming
  // Same defaults with sorting code 6 in place of 2, which makes 0x1804000F.
  EXPECT_EQ(rec.ReportFlags[85], (0x0804000Fu & ~kReportSortingMask) | (6u << 26));  // loyalty
  EXPECT_EQ(ReportSortingCode(rec.ReportFlags[86]), 6);             // timeonline
  // Words 144 and 145 belong to load balancing, which has no row in the report table, so a pass
  // over the rows alone would miss them.
  EXPECT_EQ(rec.ReportFlags[144], 0x08040007u);
  EXPECT_EQ(rec.ReportFlags[145], 0x08040007u);
  EXPECT_EQ(ReportTableSizeCode(rec.ReportFlags[15]), 4);
}

TEST(ReportFlags, BulkOperations) {
  ReportFlagSettings rec = RecordInMode(1);
  SetDefaultReportSelection(rec);
  SetAllReportSorting(rec, 3);
  SetAllReportTableSize(rec, 1023);
  SetAllReportGraphs(rec, 0);
  // Sorting 3 gives 0x0C000000 and size 1023 gives 0x03FF0000. The size fills its ten bits without
  // spilling into the sorting code, and 0xB is the default 0xF without the graph bit 0x4.
  EXPECT_EQ(rec.ReportFlags[15], 0x0FFF000Bu);
  SetHistoryReportsOn(rec, 0);
  EXPECT_FALSE(rec.ReportFlags[16] & kReportFlagOn);  // hourlyhistory
  EXPECT_TRUE(rec.ReportFlags[15] & kReportFlagOn);
  TurnReportOff(rec, "HOURLY");
  EXPECT_FALSE(rec.ReportFlags[15] & kReportFlagOn);
  // 63 is the largest six-bit code and sets the top bit of the word, so it must be read back
  // unsigned.
  SetReportSorting(rec, "daily", 63);
  EXPECT_EQ(ReportSortingCode(rec.ReportFlags[17]), 63);
  for (ReportFlagWord& w : rec.ReportFlags) w |= kReportFlagWritten;
  ClearReportedBits(rec);
  EXPECT_FALSE(rec.ReportFlags[15] & kReportFlagWritten);
  SetAllReportFlagWords(rec, 0);
  EXPECT_EQ(rec.ReportFlags[128], 0u);
  EXPECT_STREQ(SetReportFlagsByRow(rec, 4, 0x5), "Hourly");
  EXPECT_EQ(SetReportFlagsByRow(rec, 124, 0x5), nullptr);
}

TEST(ReportFlags, GroupCounts) {
  ReportFlagSettings rec = RecordInMode(1);
  // Eight rows share word 20, so setting one word raises the count by eight, hidden day rows
  // included.
  rec.ReportFlags[20] = kReportFlagOn | kReportFlagTable;  // weekdays and the seven days
  EXPECT_EQ(CountGroupReportsOnByName(rec, "Traffic"), 8);
  EXPECT_EQ(CountGroupReportsReportedByName(rec, "Traffic"), 0);
  rec.ReportFlags[20] |= kReportFlagWritten;
  EXPECT_EQ(CountGroupReportsReportedByName(rec, "Traffic"), 8);
  // The count starts at the row of the id passed in. From weekdays, id 8, all eight rows still lie
  // ahead, itself included; from Monthly they are already behind.
  EXPECT_EQ(CountGroupReportsOn(rec, 2), 8);   // heading id: from its first report
  EXPECT_EQ(CountGroupReportsOn(rec, 16), 0);  // from Monthly on
  EXPECT_EQ(CountGroupReportsOn(rec, 8), 8);
  rec.ReportFlags[85] = kReportFlagOn | kReportFlagGraph;
  EXPECT_EQ(CountGroupReportsOnByName(rec, "Marketing"), 1);
  rec.ReportFlags[86] = kReportFlagOn;  // on without table or graph: not enabled
  EXPECT_EQ(CountGroupReportsOnByName(rec, "Marketing"), 1);
  for (const char* group : {"Streaming Content", "Advertising", "Firewall"})
    EXPECT_EQ(CountGroupReportsOnByName(rec, group), 0) << group;
  // A report that is on gives its row number, not 1.
  EXPECT_EQ(IsReportKeywordOn(rec, "loyalty"), 73);
  EXPECT_EQ(IsReportKeywordOn(rec, "timeonline"), 0);
  EXPECT_EQ(IsReportKeywordWritten(rec, "weekdays"), 9);
}

TEST(ReportFlags, GlobalRecordQueries) {
  ReportFlagSettings& g = GlobalReportSettings();
  // A full copy, put back at the end because the global record outlives this test. The checks in
  // between are EXPECT, not ASSERT, so a failure doesn't skip the restore.
  ReportFlagSettings saved = g;
  g = RecordInMode(1);
  g.ReportFlags[15] = kReportFlagOn | kReportFlagHelp | kReportFlagTable;
  g.ReportFlags[17] = kReportFlagOn | kReportFlagWritten;  // on and written, but no table/graph
  EXPECT_EQ(IsReportOn(3), 1);
  EXPECT_EQ(IsReportHelpOn(3), 1);
  EXPECT_EQ(IsReportWritten(3), 0);
  g.ReportFlags[15] |= kReportFlagWritten;
  EXPECT_EQ(IsReportWritten(3), 1);
  EXPECT_EQ(IsReportWritten(5), 0);
  EXPECT_EQ(IsReportOn(999), 0);
  EXPECT_EQ(GetReportFlags(3), &g.ReportFlags[15]);
  g = saved;
}

TEST(ReportFlags, StatLinesRoundTrip) {
  ReportFlagSettings rec = RecordInMode(1);
  SetDefaultReportSelection(rec);
  rec.ReportFlags[15] = kReportFlagOn | kReportFlagTable | kReportFlagHelp | kReportFlagThumbnail |
                        kReportFlagWritten | (10u << 16) | (2u << 26);
  // The on bit is left out: the line must start with "-stat" and still carry the other settings.
  rec.ReportFlags[17] = kReportFlagGraph | (63u << 26) | (1023u << 16);  // top bit set
  std::vector<std::string> lines = Lines(FlagBlock(rec));
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(lines[0], "");
  EXPECT_EQ(lines[1], "# +stat {name} {tableon} {graphon} {sorting} {tablesize}");
  EXPECT_EQ(lines[2], "#");
  EXPECT_EQ(lines[3], "# >Summary");
  EXPECT_EQ(lines[4], "+stat summary tableon graphon 2 4 helpon");
  bool saw_hourly = false, saw_daily = false;
  ReportFlagSettings back = RecordInMode(1);
  int reports = 0;
  for (const std::string& line : lines) {
    if (line.empty() || line[0] == '#') continue;
    ++reports;
    std::vector<std::string> words = Split(line);
    ASSERT_EQ(words.size(), 7u) << line;
    // The pointers refer to the strings in words, which must stay unchanged until
    // ApplyReportFlagLine returns.
    std::vector<const char*> tokens;
    for (const std::string& w : words) tokens.push_back(w.c_str());
    EXPECT_EQ(ApplyReportFlagLine(back, 7, tokens.data()), 1) << line;
    saw_hourly |= line == "+stat hourly tableon graphoff 2 10 helpon";
    // Sorting codes are written unsigned.
    saw_daily |= line == "-stat daily tableoff graphon 63 1023 helpoff";
  }
  EXPECT_TRUE(saw_hourly);
  EXPECT_TRUE(saw_daily);
  EXPECT_EQ(reports, 58);  // the web reports
  // The thumbnail and written bits are not restored; everything else is.
  for (int i = 0; i < kReportFlagWordCount; ++i) {
    // The defaults set the load balancing words in rec, but no stat line carries them, so they
    // stay zero in back and would not compare equal.
    if (i < 14 || i == 144 || i == 145) continue;  // headings, load balancing
    EXPECT_EQ(back.ReportFlags[i], rec.ReportFlags[i] & ~(kReportFlagThumbnail | kReportFlagWritten)) << i;
  }
  const char* short_line[] = {"+stat", "hourly", "tableon", "graphon", "2"};
  EXPECT_EQ(ApplyReportFlagLine(back, 5, short_line), 0);
  // Has the six tokens a line needs, so it is turned down for its keyword and not for its length.
  const char* unknown[] = {"+stat", "nosuch", "tableon", "graphon", "2", "4"};
  EXPECT_EQ(ApplyReportFlagLine(back, 6, unknown), 0);
  // "1" means the same as tableon or graphon. The seventh token is optional, and without it help
  // stays off.
  const char* numeric[] = {"+stat", "hourly", "1", "1", "3", "5"};
  EXPECT_EQ(BuildReportFlagWord(6, numeric), kReportFlagOn | kReportFlagTable | kReportFlagGraph | (3u << 26) | (5u << 16));
  // Older files wrote the sorting code signed.
  const char* old_signed[] = {"-stat", "daily", "tableoff", "graphon", "-1", "1023", "helpoff"};
  EXPECT_EQ(BuildReportFlagWord(7, old_signed), kReportFlagGraph | (63u << 26) | (1023u << 16));
}

TEST(ReportFlags, StatBlockPerMode) {
  // A mode that shows no rows still writes the three header lines.
  EXPECT_EQ(Lines(FlagBlock(RecordInMode(3))).size(), 3u);
  EXPECT_EQ(Lines(FlagBlock(RecordInMode(4))).size(), 3u);
  std::vector<std::string> all = Lines(FlagBlock(RecordInMode(0)));
  // In mode 0 each row writes one line, so row r is found at index 3 + r.
  ASSERT_EQ(all.size(), 3u + kReportTableRows);
  EXPECT_EQ(all[3], "-stat vhost tableoff graphoff 0 0 helpoff");
  EXPECT_EQ(all[3 + 75], "# >Streaming Summary");
  EXPECT_EQ(all.back(), "-stat timeonline tableoff graphoff 0 0 helpoff");
}

}  // namespace
