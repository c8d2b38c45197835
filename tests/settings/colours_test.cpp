/*
 * Checks the colours of a settings record: defaults, themes, colours read from the body tag of a
 * page header, and the graph colour options. In the record's rgb array, slots 1 to 6 are cell
 * colours and 7 to 11 page colours. The graph colour rows are not part of the record but sit in
 * one global table, so the tests that use it reset it first, and the one that changes it resets it
 * again at the end.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "settings/colours.h"
#include "settings_fixture.h"
#include "support/test_support.h"

TEST(Colours, DefaultsAndShades) {
  RecordHolder r;
  EXPECT_EQ(std::string(r->colour_tag, 4), "-RGB");
  EXPECT_EQ(r->rgb[1], 0x999999);
  EXPECT_EQ(r->rgb[6], 0x99CCCC);
  // Page colours: background, text, link, active, visited.
  EXPECT_EQ(r->rgb[7], 0xFFFFFF);
  EXPECT_EQ(r->rgb[8], 0x000000);
  EXPECT_EQ(r->rgb[9], 0x0000FF);
  EXPECT_EQ(r->rgb[10], 0xFF0088);  // as alink and vlink of the default page header
  EXPECT_EQ(r->rgb[11], 0xFF0000);
  EXPECT_EQ(r->graphrgb[0], 0xFF0033);
  // The shade is half of each channel, rounded down: FF becomes 7F and 33 (51) becomes 19 (25).
  EXPECT_EQ(r->graphrgb_shade[0], 0x7F0019);
  EXPECT_EQ(r->graphtypecolor[1].grid, 0xDDDDDD);
  EXPECT_EQ(r->graphtypecolor[5].grid, 0x6E6E6E);
  EXPECT_EQ(r->graphtypecolor[7].grid, 0x141478);
  EXPECT_EQ(r->graphtypecolor[7].border_low, 0x555555);
}

TEST(Colours, StreamingCellColours) {
  RecordHolder r;
  r->AnalysisMode = 3;
  // The defaults depend on AnalysisMode, so they have to be set again after the mode changes.
  SetDefaultColours(r.get());
  EXPECT_EQ(r->rgb[1], 0x0294FF);
  EXPECT_EQ(r->rgb[6], 0xCCDDEE);
}

TEST(Colours, ScaleColourClampsEachChannel) {
  EXPECT_EQ(ScaleColour(50, 0xFF0033), 0x7F0019);
  // Doubling 80 gives 256, which is held at FF; without the limit it would carry over into the
  // next channel. 10 simply becomes 20.
  EXPECT_EQ(ScaleColour(200, 0x80FF10), 0xFFFF20);
  EXPECT_EQ(ScaleColour(0, 0xFFFFFF), 0);
}

TEST(Colours, ParseColourValue) {
  struct Case {
    const char* text;
    int32_t colour;
  } cases[] = {{"#ff0088", 0xFF0088}, {"RED", 0xFF0000}, {"purple", 0},   {nullptr, 0},
               {"=#00ff00 x", 0x00FF00}, {"Blue", 0x0000FF}, {"white", 0xFFFFFF}};
  // Names match in any case and an unknown one gives 0, as does a null text. The message needs its
  // own null check, because a null char pointer must not be streamed.
  for (const Case& c : cases) EXPECT_EQ(ParseColourValue(c.text), c.colour) << (c.text ? c.text : "null");
}

TEST(Colours, ThemesSetTheSixCellColours) {
  RecordHolder r;
  ApplyTheme(r.get(), 4);
  EXPECT_EQ(r->rgb[1], 0x3080C0);
  EXPECT_EQ(r->rgb[6], 0x50A0F0);
  // A theme replaces only slots 1 to 6, so the page background keeps its default white.
  EXPECT_EQ(r->rgb[7], 0xFFFFFF);
  ApplyTheme(r.get(), 0);
  // For theme 0 only the range is checked: no bit may be set above the 24 of a colour.
  for (int i = 1; i <= 6; ++i) EXPECT_EQ(r->rgb[i] & ~0xFFFFFF, 0);
  ApplyTheme(r.get(), 9);  // no such theme
}

TEST(Colours, BodyColoursMatchWholeAttributeNames) {
  RecordHolder r;
  // alink and vlink stand before link on purpose: a plain search for "link=" would stop inside
  // "alink=" and read 111111 as the link colour.
  std::snprintf(r->htmlhead, sizeof r->htmlhead,
                "<html><body alink=#111111 vlink=#222222 link=#333333 text=#444444 bgcolor=#555555>x");
  ReadBodyColours(r.get());
  EXPECT_EQ(r->rgb[7], 0x555555);
  EXPECT_EQ(r->rgb[8], 0x444444);
  EXPECT_EQ(r->rgb[9], 0x333333);
  EXPECT_EQ(r->rgb[10], 0x111111);
  EXPECT_EQ(r->rgb[11], 0x222222);
}

TEST(Colours, BodyColoursLeaveMissingNamesAndReadNamedColours) {
  RecordHolder r;
  std::snprintf(r->htmlhead, sizeof r->htmlhead, "<BODY BGCOLOR=black TEXT=#ABCDEF>");
  ReadBodyColours(r.get());
  EXPECT_EQ(r->rgb[7], 0x000000);
  EXPECT_EQ(r->rgb[8], 0xABCDEF);
  // The tag has no LINK attribute, so slot 9 keeps its default blue.
  EXPECT_EQ(r->rgb[9], 0x0000FF);
  r->htmlhead[0] = '\0';
  // 1 is a marker that no default uses here; it must survive, because an empty header has no body
  // tag to read.
  r->rgb[7] = 1;
  ReadBodyColours(r.get());
  EXPECT_EQ(r->rgb[7], 1);
}

TEST(GraphColours, TableRowsAndScratchRow) {
  ResetGraphColourTable();
  GraphColourRow* hourly = FindGraphColour(3);
  EXPECT_EQ(hourly->report_id, 3);
  EXPECT_EQ(hourly->style, 2);
  EXPECT_EQ(hourly->background, 0x8C8CF0);
  GraphColourRow* last = FindGraphColour(147);
  EXPECT_EQ(last->style, 5);
  // A report without a row still gets a usable one, never null: general colours, with the id that
  // was asked for filled in.
  GraphColourRow* missing = FindGraphColour(1000);
  EXPECT_EQ(missing->report_id, 1000);
  EXPECT_EQ(missing->style, 1);
  EXPECT_EQ(missing->light, 0xCBD6E7);
  EXPECT_EQ(DefaultGraphColours[0].report_id, 0);
  EXPECT_EQ(DefaultGraphColours[kDefaultGraphColourRows - 1].report_id, 147);
}

TEST(GraphColours, GraphTypeOption) {
  RecordHolder r;
  // After the option name come the type and six hex colours without "#"; the first goes to label,
  // the last to border.
  const char* args[] = {"graphtypecolor", "2", "010203", "040506", "070809", "0a0b0c", "0d0e0f", "101112"};
  ParseGraphTypeColourOption(8, args, 0, r.get());
  EXPECT_EQ(r->graphtypecolor[2].label, 0x010203);
  EXPECT_EQ(r->graphtypecolor[2].border, 0x101112);
  const char* zero[] = {"graphtypecolor", "0", "111111", "111111", "111111", "111111", "111111", "111111"};
  GraphTypeColours before[8];
  // A copy of all eight types is compared afterwards, which shows that type 0 is refused without
  // changing any entry.
  std::memcpy(before, r->graphtypecolor, sizeof before);
  ParseGraphTypeColourOption(8, zero, 0, r.get());
  EXPECT_EQ(std::memcmp(before, r->graphtypecolor, sizeof before), 0);
}

TEST(GraphColours, GraphColourOptionAndWrittenLines) {
  ResetGraphColourTable();
  // The written lines take the graph type colours from gSettings, so the global record needs its
  // defaults first. The lists it holds are freed at the end.
  SetDefaultSettings(&gSettings, 0);
  const char* args[] = {"graphcolor", "hourly", "111111", "222222", "333333", "444444", "1"};
  // Returns the id of the report named, 3 for hourly, or -1 when no report has that name.
  EXPECT_EQ(ParseGraphColourOption(7, args, 0), 3);
  GraphColourRow* row = FindGraphColour(3);
  EXPECT_EQ(row->light, 0x111111);
  EXPECT_EQ(row->background, 0x444444);
  EXPECT_EQ(row->style, 1);
  const char* unknown[] = {"graphcolor", "nosuchreport", "111111", "222222", "333333", "444444"};
  EXPECT_EQ(ParseGraphColourOption(6, unknown, 0), -1);

  testsupport::TempDir dir;
  std::string path = dir.file("colours.txt");
  FILE* f = std::fopen(path.c_str(), "w");
  ASSERT_NE(f, nullptr);
  WriteGraphColourLines(f, gSettings);
  std::fclose(f);
  std::string text = testsupport::ReadFile(path);
  // The row is written in the same form in which the option is read, including the style at the
  // end.
  EXPECT_NE(text.find("\ngraphcolor hourly 111111 222222 333333 444444 1\n"), std::string::npos) << text;
  EXPECT_NE(text.find("graphtypecolor 5 000000 6e6e6e f0f0f0 ffffff 555555 000000\n"), std::string::npos);
  ResetGraphColourTable();
  FreeSettingsLists(&gSettings);
}
