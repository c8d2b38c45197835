/*
 * Checks how the definitions of search engines, robots and browsers are read from a text file with
 * bracketed sections, and how a host is then labelled with its engine. The tests go from single
 * lines to sections to whole files. An AgentDefinitions holds one array for each section, and a
 * section that is missing leaves its array alone. The line parsers and file readers return 1 on
 * success and 0 otherwise.
 */
#include "settings/definitions.h"

#include <gtest/gtest.h>

#include <string>

#include "support/test_support.h"

namespace {

using testsupport::TempDir;
using testsupport::WriteFile;

TEST(DefinitionsLines, SearchEngineLineForms) {
  // A search engine line needs two commas: "Bing,bing.com" is refused, while "Bing,bing.com," is
  // taken without keys. An empty key between two commas is kept, but a comma at the end adds none.
  // Spaces around the parts are dropped.
  struct Case {
    const char* line;
    int taken;
    const char* name;
    const char* pattern;
    std::vector<std::string> keys;
  } cases[] = {
      {"Google, google. , q=", 1, "Google", "google.", {"q="}},
      {"  Yahoo!,yahoo.,p=,q=", 1, "Yahoo!", "yahoo.", {"p=", "q="}},
      {"Bing,bing.com", 0, "", "", {}},
      {"Bing,bing.com,", 1, "Bing", "bing.com", {}},
      {"X,x.,q=,,p=", 1, "X", "x.", {"q=", "", "p="}},
      {"X,x., q= ,", 1, "X", "x.", {"q="}},
      {"nocomma", 0, "", "", {}},
  };
  for (const Case& c : cases) {
    SearchEngineDef e;
    EXPECT_EQ(c.taken, ParseSearchEngineLine(&e, c.line)) << c.line;
    // Only the return value counts for a refused line; its fields are not compared.
    if (!c.taken) continue;
    EXPECT_EQ(c.name, e.name) << c.line;
    EXPECT_EQ(c.pattern, e.pattern) << c.line;
    EXPECT_EQ(c.keys, e.keys) << c.line;
  }
  SearchEngineDef e;
  // A key of 300 characters is cut to the limit, and the line is still taken.
  ASSERT_EQ(1, ParseSearchEngineLine(&e, ("E,e.," + std::string(300, 'k')).c_str()));
  EXPECT_EQ(kMaxQueryKeyLength, e.keys.at(0).size());
}

TEST(DefinitionsLines, NamePatternLineForms) {
  NamePatternDef p;
  // Spaces around both parts go, and so does the carriage return that a file with DOS line ends
  // leaves behind.
  ASSERT_EQ(1, ParseNamePatternLine(&p, "  Googlebot  ,   Googlebot/2.1  \r"));
  EXPECT_EQ("Googlebot", p.name);
  EXPECT_EQ("Googlebot/2.1", p.pattern);
  // Only the first comma separates. The rest belongs to the pattern, with its commas and inner
  // spaces.
  ASSERT_EQ(1, ParseNamePatternLine(&p, "R,a,b, c"));
  EXPECT_EQ("a,b, c", p.pattern);
  EXPECT_EQ(0, ParseNamePatternLine(&p, "no comma here"));
}

TEST(DefinitionsSections, CommentsBlankLinesAndBracketsInsideLines) {
  std::vector<NamePatternDef> pairs;
  // Of these lines only two become entries: the comment, the blank lines and the line without a
  // comma are passed over.
  ParseNamePatternSection(&pairs, "\n# comment\n\nA,a\r\n #B,b\nnocomma\n");
  ASSERT_EQ(2u, pairs.size());
  EXPECT_EQ("A", pairs[0].name);
  EXPECT_EQ("#B", pairs[1].name);  // only a '#' in the first column is a comment
  // A section text beginning with '#' leaves the array as it was.
  ParseNamePatternSection(&pairs, "#x\nC,c\n");
  EXPECT_EQ(2u, pairs.size());

  TempDir dir;
  const std::string path = dir.file("VTXSettings.txt");
  ASSERT_TRUE(WriteFile(path,
                        "intro\n[Robots]\nR1,r1\nR2,has[bracket\nR3,r3\n"
                        "[Browsers]\nB1,b1\n"));
  AgentDefinitions defs;
  // Entered before reading, to show that a file without a [Search Engines] section does not clear
  // the array.
  defs.searchEngines.push_back({"Kept", "kept", {"q="}});
  ASSERT_EQ(1, ReadDefinitionsFile(&defs, path.c_str()));
  // "R2,has[bracket" is cut to "has", and R3 is lost with the rest of the section, so two entries
  // remain instead of three. Reading goes on at [Browsers].
  ASSERT_EQ(2u, defs.robots.size());  // the '[' ends the section's text
  EXPECT_EQ("has", defs.robots[1].pattern);
  ASSERT_EQ(1u, defs.browsers.size());
  ASSERT_EQ(1u, defs.searchEngines.size());  // missing section: array kept
  EXPECT_EQ("Kept", defs.searchEngines[0].name);
  EXPECT_EQ("R1", defs.robots[0].name);
}

TEST(DefinitionsFile, KeysAndCommasAreReadBack) {
  TempDir dir;
  const std::string path = dir.file("defs.txt");
  ASSERT_TRUE(WriteFile(path,
                        "[Search Engines]\nGoogle,google.,q=,as_q=\nNoKeys,nokeys.,\n\n[Robots]\nBot,bot/\n"
                        "Commas,a,b\n\n[Browsers]\nFirefox,Firefox/\n\n"));
  AgentDefinitions back;
  ASSERT_EQ(1, ReadDefinitionsFile(&back, path.c_str()));
  ASSERT_EQ(2u, back.searchEngines.size());
  EXPECT_EQ((std::vector<std::string>{"q=", "as_q="}), back.searchEngines[0].keys);
  EXPECT_TRUE(back.searchEngines[1].keys.empty());
  EXPECT_EQ("a,b", back.robots[1].pattern);
  EXPECT_EQ("Firefox/", back.browsers[0].pattern);
}

TEST(DefinitionsFile, FileOfWholeBlocksIsReadWhole) {
  // Builds a file of exactly 2048 bytes: comment lines up to 2043, then the five bytes of the only
  // entry. Padding with '#' keeps the filler a comment.
  std::string text = "[Robots]\n";
  while (text.size() < 2048 - 5) text += "#....\n";
  text.resize(2048 - 5, '#');
  text += "\nZ,zz";  // the last bytes of the second block
  ASSERT_EQ(2048u, text.size());
  TempDir dir;
  ASSERT_TRUE(WriteFile(dir.file("d.txt"), text));
  AgentDefinitions defs;
  ASSERT_EQ(1, ReadDefinitionsFile(&defs, dir.file("d.txt").c_str()));
  ASSERT_EQ(1u, defs.robots.size());
  // Losing the final byte of the full block would give "z". The entry also has no line end after
  // it and must still be read.
  EXPECT_EQ("zz", defs.robots[0].pattern);
}

TEST(DefinitionsFile, MissingFileLeavesArraysEmpty) {
  AgentDefinitions defs;
  EXPECT_EQ(0, LoadDefinitions(&defs, "/nonexistent/VTXSettings.txt"));
  EXPECT_TRUE(defs.robots.empty());
}

TEST(DefinitionsLabels, SearchEngineLabel) {
  AgentDefinitions defs;
  defs.searchEngines = {{"Google", "google.", {"q="}}};
  // The pattern "google." only has to occur somewhere in the text, so any country's host matches.
  EXPECT_STREQ("Google", FindSearchEngineName(&defs, "http://www.google.de/search?q=x"));
  EXPECT_EQ(nullptr, FindSearchEngineName(&defs, "http://www.GOOGLE.de/"));  // case-sensitive
  // A known engine is shown with the host in brackets; a host that matches no engine is returned
  // unchanged.
  EXPECT_EQ("Google (www.google.com)", FormatSearchEngineLabel(&defs, "www.google.com"));
  EXPECT_EQ("example.org", FormatSearchEngineLabel(&defs, "example.org"));
}

// The shipped file is what every run reads; it must hold all three sections.
TEST(DefinitionsFile, ShippedFileHasAllSections) {
  AgentDefinitions defs;
  // The macro is joined to the file name as a string literal, so it must itself be a literal that
  // ends in a slash.
  ASSERT_EQ(1, ReadDefinitionsFile(&defs, XVLTX_HOME_DIR "VTXSettings.txt"));
  // These are lower bounds, so entries can be added to the shipped file without changing the test.
  EXPECT_GT(defs.searchEngines.size(), 20u);
  EXPECT_GT(defs.robots.size(), 50u);
  EXPECT_GT(defs.browsers.size(), 20u);
  for (const SearchEngineDef& e : defs.searchEngines) EXPECT_FALSE(e.keys.empty()) << e.name;
  for (const NamePatternDef& p : defs.robots) EXPECT_FALSE(p.pattern.empty()) << p.name;
}

}  // namespace
