/*
 * Checks the graph code from axis and unit arithmetic up to finished image files, and the
 * plain-text graph besides. GraphTest sets the global gSettings and colour table to defaults and
 * points output at a scratch folder; AddList then hangs filled lists on a fresh domain. A drawing
 * test picks a style by changing the kSpareId colour row, calls DrawReportGraph and reads the
 * named file back, and ExpectGif decodes it to check its size. Text graph tests capture the output
 * through TextGraph and split it with Lines. Settings and colours are shared by the whole process,
 * so TearDown puts them back for the next test.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "common/utf8.h"
#include "engine/lists/domains.h"
#include "engine/lists/statlist.h"
#include "graphics/graph_files.h"
#include "graphics/graph_layout.h"
#include "graphics/graph_renderer.h"
#include "graphics/raster/raster_image.h"
#include "graphics/standard_plot.h"
#include "reports/text_graph.h"
#include "graphics/world_map.h"
#include "engine/lists/report_domain.h"
#include "settings/colours.h"
#include "settings/lang_strings.h"
#include "settings/report_catalogue.h"
#include "settings/settings_record.h"
#include "support/gif_reader.h"
#include "support/test_support.h"

namespace {

using testsupport::ReadFile;
using testsupport::TempDir;

// Settings with graph files going to a scratch folder.
class GraphTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetDefaultSettings(&gSettings, 0);
    ResetGraphColourTable();
    // Only the folder part matters to the tests: graph files are expected beside this page, which
    // is why they are looked up with dir.file().
    std::snprintf(gSettings.out, sizeof gSettings.out, "%s/index.html", dir.path().c_str());
    gSettings.reportformat = 0;
    gSettings.imageformat = 0;
    gSettings.multidomains = 0;
    gSettings.multiwebcasts = 0;
    domain = new DomainStats{};
    std::snprintf(domain->name, sizeof domain->name, "%s", "example.com");
    domain->days = 10;
    domain->firstDay = 1041379200;  // 2003-01-01
    // Nine days after the first gives ten days counting both ends, in step with days = 10.
    domain->lastDay = domain->firstDay + 9 * 86400;
  }
  // The lists go before the domain, because each was initialised with a pointer to it. Resetting
  // the colour table undoes the styles that tests write into the spare row.
  void TearDown() override {
    for (StatList* l : lists) {
      DestroyStatList(l);
      delete l;
    }
    delete domain;
    SetDefaultSettings(&gSettings, 0);
    ResetGraphColourTable();
  }

  // Entry i gets 100 * (count - i) hits, so entries are in falling order: a count of 3 gives 300,
  // 200 and 100, and a list total of 600. A test that edits an entry afterwards leaves that total
  // as it was unless it changes list->hits too.
  StatList* AddList(ReportList role, int count, const char* prefix = "item") {
    StatList* list = new StatList{};
    // An empty list is still set up with room for one entry, so a size of zero is never passed.
    InitStatList(list, domain, count > 0 ? count : 1);
    for (int i = 0; i < count; ++i) {
      std::string name = std::string(prefix) + std::to_string(i);
      StatEntry* e = FindOrAddStat(list, name.c_str());
      e->hits = static_cast<uint32_t>(100 * (count - i));
      e->bytes = 5000 * (count - i);
      e->pages = 10 * (count - i);
      e->errors = i;
      e->lastHit = domain->firstDay + i * 86400;
      list->hits += e->hits;
      list->bytes += e->bytes;
      list->pages += e->pages;
    }
    *GetDomainListSlot(domain, role) = list;
    // A second call for the same role takes over the domain's slot; the earlier list stays
    // recorded here, so TearDown still frees it.
    lists.push_back(list);
    return list;
  }

  std::string ReadBytes(const std::string& path) {
    return ReadFile(path);
  }

  TempDir dir;
  DomainStats* domain = nullptr;
  std::vector<StatList*> lists;
};

// A spare report id whose row is the shared spare row; its style is set
// per case.
constexpr int kSpareId = 148;

// Decodes the bytes rather than trusting the header, so a file with a damaged body fails too. An
// ASSERT here returns from this helper only: the calling test goes on after the failure.
void ExpectGif(const std::string& bytes, int width, int height) {
  ASSERT_GE(bytes.size(), 6u);
  EXPECT_EQ(bytes.substr(0, 4), "GIF8");
  RasterImage* image = ImageCreateFromGifData(reinterpret_cast<const unsigned char*>(bytes.data()),
                                              bytes.size());
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->width, width);
  EXPECT_EQ(image->height, height);
  ImageDestroy(image);
}

}  // namespace

// Zero and negative values must give 10, so the axis keeps a length even without data. 100 and
// 1000 are their own maximum, but 40 goes up to 50, and 10001 jumps to 12000.
TEST(GraphHelpers, NiceAxisMaximum) {
  const struct {
    double v;
    double expected;
  } cases[] = {{0, 10},     {-5, 10},     {9.9, 10},      {40, 50},       {99.5, 100},
               {100, 100},  {150, 160},   {1000, 1000},   {1234, 1400},   {9999, 10000},
               {10001, 12000}};
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(NiceAxisMaximum(c.v), c.expected) << c.v;
}

// Each channel is worked on alone and fractions are dropped: 50 % of 0xFF is 127.5, giving 0x7F.
// Results below zero stop at zero. In BlendColors the percentage is the share of the second
// colour, so at 70 the green channel is 0.7 * 255 = 178.5, giving 0xB2.
TEST(GraphHelpers, ColoursAreScaledAndBlendedPerChannel) {
  EXPECT_EQ(ShadeColor(50, 0xFF8010), 0x7F4008);
  EXPECT_EQ(ShadeColor(150, 0x808080), 0xC0C0C0);
  EXPECT_EQ(ShadeColor(-20, 0xFFFFFF), 0);
  EXPECT_EQ(BlendColors(70, 0xFF0000, 0xFFFFFF), 0xFFB2B2);
  EXPECT_EQ(BlendColors(0, 0x123456, 0xFFFFFF), 0x123456);
  EXPECT_EQ(BlendColors(100, 0x123456, 0xFFFFFF), 0xFFFFFF);
}

// Kind 1 moves to a unit at each power of 1024, kind 2 only at one million. The unit column is a
// language string number, with -1 for none; 5 << 32 is twenty times 2^30, hence "20.00".
TEST(GraphHelpers, ValuesWithUnits) {
  const struct {
    int kind;
    int64_t v;
    const char* text;
    int unit;
  } cases[] = {{1, 1023, "1023", -1},          {1, 1024, "1.0", 285},
               {1, 1 << 20, "1.0", 286},       {1, int64_t{1} << 30, "1.00", 287},
               {1, int64_t{5} << 32, "20.00", 287}, {2, 999999, "999999", -1},
               {2, 1000000, "1.00M", -1}};
  char text[64];
  for (const auto& c : cases) {
    FormatValueWithUnits(c.kind, text, sizeof text, c.v);
    const char* unit = c.unit >= 0 ? GetLangString(c.unit) : nullptr;
    EXPECT_EQ(std::string(text), std::string(c.text) + (unit ? unit : ""));
  }
  FormatValueWithUnits(1, text, 4, int64_t{1} << 30);  // cut, never overflowed
  EXPECT_EQ(std::strlen(text), 3u);
}

// Sizes are formatted in integers; the text must be printf's to the byte,
// ties (an exact .x5) rounding to even as printf does.
TEST(GraphHelpers, SizesReadAsPrintfWritesThem) {
  // The reference result. Dividing by a power of two is exact in a double, so rounding happens
  // only in the conversion above 2^53 and in printf itself. Negative values take the first branch
  // and print as plain numbers.
  auto printfText = [](int64_t v) {
    char text[64];
    const double d = static_cast<double>(v);
    if (v < 1024)
      std::snprintf(text, sizeof text, "%lld", static_cast<long long>(v));
    else if (v < (int64_t{1} << 20))
      std::snprintf(text, sizeof text, "%.1f%s", d / 1024.0, Lang(285));
    else if (v <= 0x3FFFFFFF)
      std::snprintf(text, sizeof text, "%.1f%s", d / 1048576.0, Lang(286));
    else
      std::snprintf(text, sizeof text, "%.2f%s", d / 1073741824.0, Lang(287));
    return std::string(text);
  };
  std::vector<int64_t> values;
  for (int64_t v = -3; v < (int64_t{1} << 14); ++v) values.push_back(v);
  // Exact ties (v * 10^decimals lands half way between two steps) and their
  // neighbours, in each unit.
  const struct {
    // The unit is 2^shift bytes, and scale is 10 to the number of decimals printed.
    int shift;
    int64_t scale;
  } units[] = {{10, 10}, {20, 10}, {30, 100}};
  for (const auto& u : units) {
    for (int64_t k = 0; k < 200000; ++k) {
      // A tie needs v * scale / 2^shift to equal k + 0.5, so v is this number divided by scale.
      // With shift 10, scale 10 and k = 12 it is 12800, so v = 1280: exactly 1.25 units, which
      // rounds to the even 1.2.
      const int64_t twice = (int64_t{2} * k + 1) << (u.shift - 1);
      // For this k the tie falls between two whole byte counts, so no value can hit it.
      if (twice % u.scale) continue;
      for (int64_t v : {twice / u.scale - 1, twice / u.scale, twice / u.scale + 1}) values.push_back(v);
    }
  }
  // The fixed seed gives the same values on each run, so a failure can be repeated.
  std::mt19937_64 random(99);
  // The shift leaves values below 2^bits. 53 and 54 lie on either side of the point where a double
  // stops holding each integer exactly.
  for (int bits : {20, 30, 40, 53, 54, 62})
    for (int i = 0; i < 5000; ++i) values.push_back(static_cast<int64_t>(random() >> (64 - bits)));
  values.push_back(INT64_MAX);
  char text[64];
  for (int64_t v : values) {
    FormatValueWithUnits(1, text, sizeof text, v);
    // ASSERT stops at the first mismatch, as a systematic error would otherwise report a failure
    // for a huge number of values.
    ASSERT_EQ(std::string(text), printfText(v)) << v;
  }
  // Cut as snprintf cuts.
  for (size_t size = 1; size < 8; ++size) {
    // A size of 1 has room for the terminator alone and must give an empty string. The loop starts
    // there because size - 1 would wrap round at 0.
    FormatValueWithUnits(1, text, size, 1536);
    EXPECT_EQ(std::string(text), printfText(1536).substr(0, size - 1));
  }
}

// The wider setting enlarges format 0 by half, 600 x 432 to 900 x 648, but changes nothing for
// formats 2 and 3. The history preset has its own height under format 3, 527 instead of 400.
TEST_F(GraphTest, GraphSizesFollowTheOutputFormat) {
  const struct {
    int format, wider, width, height;
  } cases[] = {{0, 0, 600, 432}, {0, 1, 900, 648}, {3, 0, 732, 400}, {3, 1, 732, 400},
               {2, 1, 600, 432}, {5, 0, 600, 432}};
  for (const auto& c : cases) {
    gSettings.reportformat = static_cast<uint8_t>(c.format);
    gSettings.wider = static_cast<uint8_t>(c.wider);
    EXPECT_EQ(GetGraphWidth(), c.width);
    EXPECT_EQ(GetGraphHeight(), c.height);
  }
  gSettings.reportformat = 3;
  GraphLayout layout;
  SetHistoryGraphPreset(nullptr, &layout);
  EXPECT_EQ(layout.height, 527);
  EXPECT_EQ(layout.style, kGraphHistory);
}

// Settings pile up through the test: wider is still 1 for the session and pie presets, and
// corporate_look joins it. The order of the calls is therefore part of the expected values.
TEST_F(GraphTest, PresetsSetTheirStyleFields) {
  GraphLayout layout;
  gSettings.style = 1;
  SetVertBarGraphPreset(nullptr, &layout);
  EXPECT_EQ(layout.barGap, 8);
  EXPECT_EQ(layout.legend, 0);
  gSettings.style = 0;
  SetVertBarGraphPreset(nullptr, &layout);
  EXPECT_EQ(layout.barGap, 3);
  Set3DVBarGraphPreset(nullptr, &layout);
  EXPECT_EQ(layout.style, kGraph3DBars);
  EXPECT_EQ(layout.itemLimit, 4);
  EXPECT_EQ(layout.depth, 7);
  gSettings.wider = 1;
  SetHorzBarGraphPreset(nullptr, &layout);
  EXPECT_EQ(layout.leftMargin, 270);
  EXPECT_EQ(layout.itemLimit, 25);
  gSettings.corporate_look = 1;
  SetSessionGraphPreset(nullptr, &layout);
  EXPECT_EQ(layout.gridColour, 0xC8C8C8);
  EXPECT_EQ(layout.leftMargin, 40);
  SetPieGraphPreset(nullptr, &layout);
  EXPECT_EQ(layout.height, 430);
}

TEST_F(GraphTest, EveryStyleWritesAValidGraphFile) {
  StatList* list = AddList(kListUrl, 40);
  // These two lists are not passed to DrawReportGraph; it can reach them only through the domain.
  AddList(kListClient, 3);
  AddList(kListDate, 10);
  for (int style : {0, 1, 2, 3, 4, 5, 6, 8}) {
    // The report id passed below leads to this colour row, so changing its style is enough to
    // select another kind of graph.
    FindGraphColour(kSpareId)->style = style;
    const std::string name = "style" + std::to_string(style);
    StandardPlot plot;
    EXPECT_EQ(DrawReportGraph(&plot, domain, list, kSpareId, 0, name.c_str(), "Title", "Key", 2,
                              0, 0),
              1);
    ExpectGif(ReadBytes(dir.file(name + ".gif")), 600, style == 3 ? 430 : 432);
  }
}

// Having nothing to draw still counts as done: the call returns 1 for an empty list, an all-zero
// list and no list. The plot must hold no image afterwards.
TEST_F(GraphTest, EmptyAndZeroListsDrawWithoutDividingByZero) {
  StatList* empty = AddList(kListUrl, 0);
  StatList* zeros = AddList(kListPage, 3);
  for (int i = 0; i < 3; ++i) GetStatEntry(zeros, i)->hits = 0;
  // AddList has already summed 600 hits into the total, so clearing the entries alone would leave
  // the list inconsistent.
  zeros->hits = 0;
  for (int style : {0, 1, 2, 3, 4, 5, 6, 8}) {
    FindGraphColour(kSpareId)->style = style;
    // The cast gives all three elements one type; a bare nullptr would stop the braced list from
    // being deduced.
    for (StatList* list : {empty, zeros, static_cast<StatList*>(nullptr)}) {
      StandardPlot plot;
      EXPECT_EQ(DrawReportGraph(&plot, domain, list, kSpareId, 0, "g", "T", nullptr, 2, 0, 0), 1);
      EXPECT_EQ(plot.image, nullptr);
    }
  }
}

TEST_F(GraphTest, ImageTypeFollowsTheOutputFormat) {
  StatList* list = AddList(kListUrl, 5);
  FindGraphColour(kSpareId)->style = 1;
  gSettings.imageformat = 3;  // BMP in HTML output becomes GIF
  StandardPlot plot;
  DrawReportGraph(&plot, domain, list, kSpareId, 0, "bmp", "T", "K", 2, 0, 0);
  ExpectGif(ReadBytes(dir.file("bmp.gif")), 600, 432);

  gSettings.reportformat = 3;  // RTF writes PNG whatever the setting
  gSettings.imageformat = 0;
  DrawReportGraph(&plot, domain, list, kSpareId, 0, "rtf", "T", "K", 2, 0, 0);
  // A PNG file has these letters in its second to fourth bytes. If the file is missing the string
  // is empty, and substr(1) throws, which also fails the test.
  EXPECT_EQ(ReadBytes(dir.file("rtf.png")).substr(1, 3), "PNG");

  gSettings.reportformat = 2;  // PDF: no file for a bar graph
  DrawReportGraph(&plot, domain, list, kSpareId, 0, "pdf", "T", "K", 2, 0, 0);
  EXPECT_TRUE(ReadBytes(dir.file("pdf.gif")).empty());
  EXPECT_EQ(plot.image, nullptr);
}

TEST_F(GraphTest, ThumbnailIsAJpegNamedAfterTheGraph) {
  StatList* list = AddList(kListUrl, 5);
  constexpr int kPagesReport = 70;
  // The pointer leads into gSettings itself, so setting the bit switches the thumbnail on for this
  // report and keeps its other flags.
  ReportFlagWord* flags = GetReportFlagsPtrOf(gSettings, kPagesReport);
  ASSERT_NE(flags, nullptr);
  *flags |= 0x10;
  StandardPlot plot;
  DrawReportGraph(&plot, domain, list, kPagesReport, 0, "thumb", "T", "K", 2, 0, 0);
  const std::string jpeg = ReadBytes(dir.file("thumb_t.jpg"));
  ASSERT_GE(jpeg.size(), 2u);
  // The cast is needed where char is signed, as 0xFF would otherwise compare as -1. FF D8 is the
  // marker that opens a JPEG.
  EXPECT_EQ(static_cast<unsigned char>(jpeg[0]), 0xFF);
  EXPECT_EQ(static_cast<unsigned char>(jpeg[1]), 0xD8);
}

// No CreateImage call is made, so each drawing method must return without touching an image, and
// saving must leave no file. An unknown font number falls back to font 1.
TEST_F(GraphTest, PlotWithoutImageDrawsNothing) {
  StandardPlot plot;
  plot.DrawText(1, 0, 0, "x", 0);
  plot.DrawLine(0, 0, 0, 10, 10);
  plot.FillRect(0, 0, 0, 10, 10);
  plot.DrawBar(0, 0, 10, 10, 0, 0, 0, 3);
  const PlotPoint p[3] = {{0, 0}, {5, 5}, {0, 5}};
  plot.FillPolygon(p, 3, 0);
  plot.SaveImage(domain, "none");
  EXPECT_EQ(plot.image, nullptr);
  EXPECT_TRUE(ReadBytes(dir.file("none.gif")).empty());
  EXPECT_EQ(StandardPlot::GetFont(7), StandardPlot::GetFont(1));
}

TEST_F(GraphTest, TextHelpers) {
  StandardPlot plot;
  EXPECT_EQ(plot.ConvertText(nullptr), "");
  // Labels are log text: entity-like text is shown as logged.
  EXPECT_EQ(plot.ConvertText("caf&eacute; &gt;"), "caf&eacute; &gt;");
  // Log bytes of no UTF-8 character and control bytes are shown, not drawn.
  EXPECT_EQ(plot.ConvertText("a\xE9\x1b"), "a\\xe9\\x1b");

  const double w4 = plot.GetTextWidth("abcd", 1);
  // Exactly the width of "abcd...", so a text that just fits must be accepted. The last argument
  // chooses which end survives: 1 keeps the start, 0 puts the dots first and keeps the tail.
  const double room = w4 + plot.GetTextWidth("...", 1);
  EXPECT_EQ(plot.FitTextToWidth("abcdefghij", room, 1, 1), "abcd...");
  EXPECT_EQ(plot.FitTextToWidth("abcdefghij", room + 0.5, 1, 0).substr(0, 3), "...");
  EXPECT_EQ(plot.FitTextToWidth("", 1, 1, 0), "...");

  // UTF-8 is drawn by character: "é" is the Latin-1 glyph, a character
  // outside the fonts is never '?', and no fit cuts a character.
  EXPECT_EQ(plot.GetTextWidth("\xC3\xA9", 1), plot.GetTextWidth("\xE9", 1));
  EXPECT_GT(plot.GetTextWidth("\xD0\xBB", 1), 1);
  std::string cyrillic;
  // Makes 24 characters of two bytes each. The three widths below move the cutting point, and a
  // cut at an odd byte would leave half a character and fail the validity check.
  for (int i = 0; i < 12; ++i) cyrillic += "\xD0\xBB\xD0\xB8";
  for (int keepStart : {0, 1})
    for (double width : {room, room + 3, room + 7}) {
      const std::string fit = plot.FitTextToWidth(cyrillic.c_str(), width, 1, keepStart);
      EXPECT_TRUE(testsupport::IsValidUtf8(fit.data(), fit.size())) << keepStart << " " << width;
      EXPECT_LT(fit.size(), cyrillic.size());
    }
}

TEST_F(GraphTest, ColourOfAnIndexOutsideThePaletteReadsEntryZero) {
  StandardPlot plot;
  // The palette belongs to the image, so the image comes first and the colours are allocated in it
  // before being read.
  plot.CreateImage(10, 10, 0);
  plot.AllocateBasicColours();
  EXPECT_EQ(plot.GetColourRGB(300), plot.GetColourRGB(0));
  plot.DestroyImage();
}

// The attribute is matched in either case, and the quotes and the # are optional. A missing
// attribute, one without a value and a null header all give white.
TEST(GraphFiles, ShadeBackgroundFromTheHeader) {
  EXPECT_EQ(ShadeBackgroundFromHeader("<body bgcolor=\"#336699\">"), 0x336699);
  EXPECT_EQ(ShadeBackgroundFromHeader("<BODY BGCOLOR=ffffff>"), 0xFFFFFF);
  EXPECT_EQ(ShadeBackgroundFromHeader("<body>"), 0xFFFFFF);
  EXPECT_EQ(ShadeBackgroundFromHeader("<body bgcolor>"), 0xFFFFFF);
  EXPECT_EQ(ShadeBackgroundFromHeader(nullptr), 0xFFFFFF);
}

TEST_F(GraphTest, ShadeImagesAreWrittenForFramedHtmlOnly) {
  std::snprintf(gSettings.htmlhead, sizeof gSettings.htmlhead, "%s", "<body bgcolor=\"#336699\">");
  StandardPlot plot;
  plot.WriteShadeImages(nullptr);  // no frames: no page would use them
  EXPECT_FALSE(testsupport::FileExists(dir.file("bshad.gif")));
  gSettings.shadow = 1;
  plot.WriteShadeImages(nullptr);
  ExpectGif(ReadBytes(dir.file("bshad.gif")), 600, 24);
  ExpectGif(ReadBytes(dir.file("cshad.gif")), 24, 24);
  ExpectGif(ReadBytes(dir.file("rshad.gif")), 24, 215);
  gSettings.reportformat = 2;
  // The file from the earlier pass has to go first, or its old bytes would hide whether format 2
  // wrote anything.
  std::remove(dir.file("bshad.gif").c_str());
  plot.WriteShadeImages(nullptr);
  EXPECT_TRUE(ReadBytes(dir.file("bshad.gif")).empty());
}

TEST_F(GraphTest, WorldMapColoursTheRankedRegions) {
  StatList* regions = AddList(kListRegion, 2);
  // For this list kind holds the region number; 0 means no region.
  GetStatEntry(regions, 0)->kind = 1;
  GetStatEntry(regions, 1)->kind = 0;  // passed over
  FindGraphColour(kSpareId)->style = 9;
  StandardPlot plot;
  EXPECT_EQ(DrawReportGraph(&plot, domain, regions, kSpareId, 0, "World", "T", "K", 2, 0, 0), 1);
  ExpectGif(ReadBytes(dir.file("World.gif")), 620, 310);
  EXPECT_EQ(WorldMapGroupOfRegion(1), 5);
  EXPECT_EQ(WorldMapGroupOfRegion(8), 0);

  gSettings.reportformat = 5;  // Excel: no map, still done
  EXPECT_EQ(DrawReportGraph(&plot, domain, regions, kSpareId, 0, "World2", "T", "K", 2, 0, 0), 1);
  EXPECT_TRUE(ReadBytes(dir.file("World2.gif")).empty());
}

// ---- Text graph ----

namespace {


// The buffer and size are only certain once the stream is closed, so fclose comes before the copy.
// The buffer comes from malloc and belongs to the caller, hence the free.
std::string TextGraph(StatList* list, int maxItems) {
  char* buffer = nullptr;
  size_t size = 0;
  FILE* f = open_memstream(&buffer, &size);
  WriteTextGraph(nullptr, f, list, 0, maxItems);
  std::fclose(f);
  std::string out(buffer, size);
  std::free(buffer);
  return out;
}

// Returns only lines that end in a newline; text after the last one is dropped, so "a\nb" gives
// just "a".
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0, nl;
  while ((nl = text.find('\n', start)) != std::string::npos) {
    lines.push_back(text.substr(start, nl - start));
    start = nl + 1;
  }
  return lines;
}

}  // namespace

TEST_F(GraphTest, TextGraphBars) {
  // With the digit AddList adds, each name has 30 characters. The first 22 end at "of"; escaping
  // turns "<b>" into nine characters, so label and " |" together take 30.
  StatList* list = AddList(kListUrl, 3, "<b>a-very-long-name-of-thirty");
  // The list total still reads 600, yet this entry must fill the bar: length is measured against
  // the largest entry, not the total.
  GetStatEntry(list, 0)->hits = 100;
  GetStatEntry(list, 1)->hits = 1;
  GetStatEntry(list, 2)->hits = 50;
  const std::vector<std::string> lines = Lines(TextGraph(list, 10));
  ASSERT_EQ(lines.size(), 9u);
  EXPECT_EQ(lines[0], "<NOSCRIPT><PRE style=\"display:inline-block; text-align:left\">");
  EXPECT_EQ(lines[8], "</PRE></NOSCRIPT>");
  // The name is cut to 22 characters and escaped; the full bar is 55 long.
  EXPECT_EQ(lines[3].substr(0, 30), "&lt;b&gt;a-very-long-name-of |");
  const std::string bar = lines[3].substr(lines[3].find('|') + 1);
  EXPECT_EQ(bar.size(), 55u);
  EXPECT_EQ(bar.substr(0, 5), "====+");
  EXPECT_EQ(lines[4].back(), '|');  // 1 % gets no bar
  gSettings.wider = 1;
  const std::vector<std::string> wide = Lines(TextGraph(list, 10));
  EXPECT_EQ(wide[3].size() - wide[3].find('|') - 1, 82u);
}

// Names are cut by characters, never inside a UTF-8 character or a shown
// "\xhh"; the maximum gets all 55 characters whatever its value.
TEST_F(GraphTest, TextGraphCutsByCharactersAndFillsTheMaximum) {
  std::string cyrillic;
  for (int i = 0; i < 15; ++i) cyrillic += "\xd0\xbb\xd0\xb8";  // 30 characters
  struct Case {
    std::string name;
    std::string label;  // the first 22 characters, as shown
    int64_t hits;
  } cases[] = {
      {cyrillic, cyrillic.substr(0, 44), 7},
      {"/caf\xc3\xa9.html", "/caf\xc3\xa9.html", 17},
      {std::string(20, 'a') + "\xd1" + "z", std::string(20, 'a'), 57},
  };
  for (const Case& c : cases) {
    // Each pass replaces the domain's URL list. AddList also puts a 0 after the name, so only the
    // start of the row is compared with the label.
    StatList* list = AddList(kListUrl, 1, c.name.c_str());
    // As the only entry this is the maximum, and values like 7 or 17 would show a length rounded
    // down to 54.
    GetStatEntry(list, 0)->hits = c.hits;
    const std::vector<std::string> lines = Lines(TextGraph(list, 10));
    ASSERT_EQ(lines.size(), 7u);
    const std::string& row = lines[3];
    EXPECT_EQ(row.substr(0, c.label.size()), c.label) << c.name;
    const size_t bar = row.find(" |");
    // Shorter labels are padded to 22 characters. In the third case the bad byte would be shown as
    // four characters with only two places left, so it is dropped whole and spaces follow the 20
    // letters.
    EXPECT_EQ(testsupport::Utf8CharCount(row.data(), bar), 22u) << row;
    EXPECT_TRUE(testsupport::IsValidUtf8(row.data(), row.size())) << row;
    EXPECT_EQ(row.size() - bar - 2, 55u) << c.hits;
  }
}

// No rows leaves the six frame lines, whether the limit is 0 or the list is null. Entries without
// hits keep their rows but get no bar, so two of them make eight lines.
TEST_F(GraphTest, TextGraphWithoutItemsOrHits) {
  StatList* list = AddList(kListUrl, 2);
  EXPECT_EQ(Lines(TextGraph(list, 0)).size(), 6u);
  for (int i = 0; i < 2; ++i) GetStatEntry(list, i)->hits = 0;
  const std::vector<std::string> lines = Lines(TextGraph(list, 5));
  ASSERT_EQ(lines.size(), 8u);
  EXPECT_EQ(lines[3].back(), '|');
  EXPECT_EQ(Lines(TextGraph(nullptr, 5)).size(), 6u);
}
