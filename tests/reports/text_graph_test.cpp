// The text graph beside an HTML graph: labels as the table shows them,
// cut by the columns they take, never inside an escape; bars aligned.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/lists/statlist.h"
#include "reports/report_tables_recorder.h"
#include "reports/text_graph.h"
#include "settings/layout_tags.h"
#include "support/test_support.h"

namespace {

// The graph of `names` (hits 10, 9, ...) in a table of the given kind: the
// label part (up to the bar) of each item line.
std::vector<std::string> GraphLabels(uint32_t kind, const std::vector<std::string>& names) {
  TableSettingsScope scope;
  TableDomain d;
  StatList* list = d.AddList(kReportListCount, 0);
  uint32_t hits = 10;
  for (const std::string& name : names) {
    StatEntry* e = FindOrAddStat(list, name.c_str());
    e->hits = hits--;
  }
  FILE* file = tmpfile();
  WriteTextGraph(d.get(), file, list, kind, 10);
  std::string text;
  rewind(file);
  for (int c; (c = fgetc(file)) != EOF;) text += static_cast<char>(c);
  fclose(file);
  std::vector<std::string> labels;
  size_t at = 0;
  for (size_t end; (end = text.find('\n', at)) != std::string::npos; at = end + 1) {
    const std::string line = text.substr(at, end - at);
    const size_t bar = line.find(" |=");
    if (bar != std::string::npos) labels.push_back(line.substr(0, bar));
  }
  return labels;
}

size_t Columns(const std::string& label) {
  size_t used = 0;
  CutToColumns(label, 1000, &used);
  return used;
}

}  // namespace

TEST(TextGraph, LabelsAreShownAsTheTableShowsThem) {
  const auto labels = GraphLabels(kLayoutFiles, {"/pct-invalid%FF%FE.html",
                                                 "/caf%C3%A9/%E4%B8%AD%E6%96%87.html",
                                                 "/a<b>&%1B.html"});
  ASSERT_EQ(labels.size(), 3u);
  // Bad bytes as "\xhh", the escape kept whole (22 columns cut before it).
  EXPECT_EQ(labels[0], "/pct-invalid\\xff\\xfe.h");
  // Decoded; the two CJK characters take four of the 15 columns.
  EXPECT_EQ(labels[1], "/caf\xC3\xA9/\xE4\xB8\xAD\xE6\x96\x87.html       ");
  EXPECT_EQ(labels[2], "/a&lt;b&gt;&amp;\\x1b.html       ");
  // Host names of a visitor table read as in the table.
  EXPECT_EQ(GraphLabels(kLayoutClients, {"com.example.www"})[0], "www.example.com       ");
}

TEST(TextGraph, CutsByDisplayWidthAndNeverInsideAnEscape) {
  const std::string wide = "/\xE6\x96\x87\xE7\xAB\xA0\xE4\xB8\xAD\xE6\x96\x87\xE6\x96\x87"
                           "\xE7\xAB\xA0\xE4\xB8\xAD\xE6\x96\x87\xE6\x96\x87\xE7\xAB\xA0"
                           "\xE4\xB8\xAD.html";  // "/" and 12 wide characters
  const auto labels = GraphLabels(kLayoutFiles, {wide, "/abcdefghijklmnopqrs%FF%FF", "/x%00"});
  ASSERT_EQ(labels.size(), 3u);
  // 1 + 10 wide characters = 21 columns; the 11th would make 23.
  EXPECT_EQ(labels[0], wide.substr(0, 1 + 10 * 3) + " ");
  // 20 columns, then "\xff" would run to 24: cut before it, padded.
  EXPECT_EQ(labels[1], "/abcdefghijklmnopqrs  ");
  for (const std::string& l : labels) EXPECT_EQ(Columns(l), 22u) << l;

  size_t used = 0;
  EXPECT_EQ(CutToColumns("ab\\x4", 4, &used), 4u);  // no escape: plain characters
  EXPECT_EQ(TextDisplayWidth(0x4E2D), 2);
  EXPECT_EQ(TextDisplayWidth(0xFF21), 2);
  EXPECT_EQ(TextDisplayWidth(0x00E9), 1);
  EXPECT_EQ(TextDisplayWidth(0x0301), 0);
}
